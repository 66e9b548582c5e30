#pragma once

#include "Data/SQLite3/DataTypesStorage.h"
#include "System/Platform/Interface.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace Jorv::DbCommon {
class TDLTypeMappingsExt;
}

namespace Stelvane {

class TFileAssociationList;

// The enumerations have a namespace of their own so that the meta-object system knows
// their names, which the settings file stores. Properties spell them with that scope.
namespace BaseSettingsEnums {
Q_NAMESPACE

// Letter case of the keywords in generated SQL.
enum TCapitalization { cpUpperCase, cpLowerCase };
Q_ENUM_NS(TCapitalization)
// How generated SQL quotes identifiers.
enum TQuoteChars { qcDoubleQuotes, qcBrackets };
Q_ENUM_NS(TQuoteChars)
// Whether a table redesign uses ALTER TABLE where SQLite can, or always rebuilds.
enum TTableRestructureMode { trmAlterTable, trmRebuild };
Q_ENUM_NS(TTableRestructureMode)

} // namespace BaseSettingsEnums
using BaseSettingsEnums::TCapitalization;
using BaseSettingsEnums::TQuoteChars;
using BaseSettingsEnums::TTableRestructureMode;
using enum BaseSettingsEnums::TCapitalization;
using enum BaseSettingsEnums::TQuoteChars;
using enum BaseSettingsEnums::TTableRestructureMode;

// The options that the data layer and the SQL tools read. Readers of object lists give
// the settings' own lists, which may be changed in place (the settings still announce
// the change); string lists are handed out as copies, so they change through their
// writers. Every writer copies what it is given.
class IStelvaneBaseSettings : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{F12F5DB3-460E-4E29-8FBC-4C17940CA85E}")

    virtual bool AutoRefreshData() const = 0;
    virtual void SetAutoRefreshData(bool value) = 0;
    virtual QString Language() const = 0;
    virtual void SetLanguage(const QString &value) = 0;
    virtual QString GridPageSetup() const = 0;
    virtual void SetGridPageSetup(const QString &value) = 0;
    virtual QString EditorPageSetup() const = 0;
    virtual void SetEditorPageSetup(const QString &value) = 0;
    virtual bool RememberOpenDatabases() const = 0;
    virtual void SetRememberOpenDatabases(bool value) = 0;
    virtual bool RememberEncryptionKeys() const = 0;
    virtual void SetRememberEncryptionKeys(bool value) = 0;
    virtual bool SortDatabases() const = 0;
    virtual void SetSortDatabases(bool value) = 0;
    virtual bool OpenExportedFile() const = 0;
    virtual void SetOpenExportedFile(bool value) = 0;
    virtual bool UseDefaultAlias() const = 0;
    virtual void SetUseDefaultAlias(bool value) = 0;
    virtual bool OpenDatabasesAsReadOnly() const = 0;
    virtual void SetOpenDatabasesAsReadOnly(bool value) = 0;
    virtual bool AlwaysShowOpenOptionsDialog() const = 0;
    virtual void SetAlwaysShowOpenOptionsDialog(bool value) = 0;
    virtual TCapitalization Capitalization() const = 0;
    virtual void SetCapitalization(TCapitalization value) = 0;
    virtual TQuoteChars QuoteChars() const = 0;
    virtual void SetQuoteChars(TQuoteChars value) = 0;
    virtual bool RestoreQuotingStyle() const = 0;
    virtual void SetRestoreQuotingStyle(bool value) = 0;
    virtual TTableRestructureMode TableRestructureMode() const = 0;
    virtual void SetTableRestructureMode(TTableRestructureMode value) = 0;
    virtual QString DefaultEncryptionKey() const = 0;
    virtual void SetDefaultEncryptionKey(const QString &value) = 0;
    virtual QString SQLiteLibrary() const = 0;
    virtual void SetSQLiteLibrary(const QString &value) = 0;
    virtual Jorv::DbCommon::TDLTypeMappingsExt &TypeMappings() = 0;
    virtual void SetTypeMappings(const Jorv::DbCommon::TDLTypeMappingsExt &value) = 0;
    virtual int CheckUpdateDays() const = 0;
    virtual void SetCheckUpdateDays(int value) = 0;
    virtual bool ShowRecordNumbers() const = 0;
    virtual void SetShowRecordNumbers(bool value) = 0;
    virtual bool ShowRowid() const = 0;
    virtual void SetShowRowid(bool value) = 0;
    virtual QStringList RecentDatabases() const = 0;
    virtual void SetRecentDatabases(const QStringList &value) = 0;
    virtual QStringList RecentSQLScripts() const = 0;
    virtual void SetRecentSQLScripts(const QStringList &value) = 0;
    virtual QStringList RecentScripts() const = 0;
    virtual void SetRecentScripts(const QStringList &value) = 0;
    virtual QStringList DefaultDBExtensions() const = 0;
    virtual void SetDefaultDBExtensions(const QStringList &value) = 0;
    virtual TFileAssociationList &FileAssociations() = 0;
    virtual void SetFileAssociations(const TFileAssociationList &value) = 0;
    virtual bool CodeCompletionEnabled() const = 0;
    virtual void SetCodeCompletionEnabled(bool value) = 0;
    virtual bool CodeCompletionAutoInvoke() const = 0;
    virtual void SetCodeCompletionAutoInvoke(bool value) = 0;
    // Milliseconds.
    virtual int CodeCompletionDelay() const = 0;
    virtual void SetCodeCompletionDelay(int value) = 0;
    virtual bool CodeTemplateEnabled() const = 0;
    virtual void SetCodeTemplateEnabled(bool value) = 0;
    virtual QString CodeTemplates() const = 0;
    virtual void SetCodeTemplates(const QString &value) = 0;
    virtual bool AutoInstallGenericCollations() const = 0;
    virtual void SetAutoInstallGenericCollations(bool value) = 0;
    virtual Jorv::SQLite3::TNumTimeType NumTimeType() const = 0;
    virtual Jorv::SQLite3::TTimeType TimeType() const = 0;
    virtual void SetNumTimeType(Jorv::SQLite3::TNumTimeType value) = 0;
    virtual void SetTimeType(Jorv::SQLite3::TTimeType value) = 0;
    virtual Jorv::SQLite3::TGuidType GuidType() const = 0;
    virtual void SetGuidType(Jorv::SQLite3::TGuidType value) = 0;
    // Words separated by ";".
    virtual QString BooleanTrueValues() const = 0;
    virtual void SetBooleanTrueValues(const QString &value) = 0;
    virtual QString BooleanFalseValues() const = 0;
    virtual void SetBooleanFalseValues(const QString &value) = 0;
};

// The registered service; raises "Service factory not found for " and the identifier
// when nothing serves it.
std::shared_ptr<IStelvaneBaseSettings> StelvaneBaseSettings();

} // namespace Stelvane
