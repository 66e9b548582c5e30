#pragma once

#include "Data/DbCommon/TypeMapping.h"
#include "System/Collections.h"
#include "System/NotifyProperty.h"

namespace Jorv::DbCommon {

// One mapping as the settings keep and the user edits it. DisplayType is the field
// type's name, read from and written to DataType.
class TDLTypeMappingExt : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString DeclaredType READ DeclaredType WRITE SetDeclaredType)
    Q_PROPERTY(Jorv::System::FieldTypes::TFieldType DataType READ DataType WRITE SetDataType)
    Q_PROPERTY(QString DisplayType READ DisplayType WRITE SetDisplayType)

public:
    Q_INVOKABLE TDLTypeMappingExt();
    TDLTypeMappingExt(const QString &DeclaredType, TFieldType DataType);

    const QString &DeclaredType() const { return FDeclaredType; }
    void SetDeclaredType(const QString &Value);
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType Value);
    QString DisplayType() const;
    // A name that fits no field type sets ftUnknown.
    void SetDisplayType(const QString &Value);

private:
    QString FDeclaredType;
    TFieldType FDataType = System::ftUnknown;
};

// The settings' list of mappings; it owns its items.
class TDLTypeMappingsExt : public System::TJorvObjectList<TDLTypeMappingExt>
{
    Q_OBJECT

public:
    Q_INVOKABLE TDLTypeMappingsExt();

    // By declared type, A to Z without regard to case.
    void Sort();
    // A copy of Source's items, and its owns-items flag.
    void Assign(const TDLTypeMappingsExt &Source);
    // Declared types as they stand, not upper-cased.
    void Assign(const TDLTypeMappings &Source);
    void AssignTo(TDLTypeMappings &Target) const;

    // Upper-cases the declared type; EAssertionFailed when it is listed already.
    TDLTypeMappingExt *AddTypeMapping(const QString &DeclaredType, TFieldType DataType);
    TDLTypeMappingExt *FindDeclaredType(const QString &DeclaredType) const;
    // Adds the mapping only when the declared type is not listed.
    void EnsureTypeMapping(const QString &DeclaredType, TFieldType DataType);
    // Every mapping of Source whose declared type is missing; nothing for null.
    void EnsureFrom(const TDLTypeMappings *Source);
    // The type names that STRICT tables allow.
    void EnsureSQLiteTypeMappings();
};

} // namespace Jorv::DbCommon
