#pragma once

// The per-object choice of an engine that copies schema objects.

#include "System/Collections.h"

#include <QObject>

#include <memory>

namespace Jorv::DataMigration {

class TObjectOption : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IncludeStructure READ IncludeStructure WRITE SetIncludeStructure)
    Q_PROPERTY(bool IncludeData READ IncludeData WRITE SetIncludeData)

public:
    Q_INVOKABLE TObjectOption() = default;
    ~TObjectOption() override;

    // The source's schema item; not owned.
    QObject *Source() const { return FSource; }
    // Makes Dest a fresh copy of the item (none for null); the same item again keeps
    // the copy and whatever the caller changed in it.
    void SetSource(QObject *Value);
    // The copy the engine creates at the destination; a caller may rename or change it
    // without touching the source's schema.
    QObject *Dest() const { return FDest.get(); }

    bool IncludeStructure() const { return FIncludeStructure; }
    void SetIncludeStructure(bool Value) { FIncludeStructure = Value; }
    bool IncludeData() const { return FIncludeData; }
    void SetIncludeData(bool Value) { FIncludeData = Value; }

private:
    QObject *FSource = nullptr; // Not owned.
    std::unique_ptr<QObject> FDest;
    bool FIncludeStructure = true;
    bool FIncludeData = true;
};

using TObjectOptionList = System::TJorvObjectList<TObjectOption>;

} // namespace Jorv::DataMigration
