#pragma once

// The base of the design-page editors that turn an edited copy of a schema object into
// the script that changes the database.

#include "System/NotifyProperty.h"

#include <QString>
#include <QStringList>

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;

class TSQLiteBaseEditor : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)

public:
    TSQLiteBaseEditor() = default;

    // The last computed script is not empty.
    bool Modified() const { return FModified; }
    void SetModified(bool Value);

    // Appends the change script, one statement per item, each ended by ";" and CRLF.
    virtual void GetSQL(QStringList &SQL) = 0;
    // Recomputes the script.
    virtual void Refresh() = 0;

private:
    bool FModified = false;
};

// What the design pages raise in place of ErrorText when a change that renamed its
// object failed because some other object of the database no longer compiles; empty
// when that is not what happened.
QString GetRenameFailureMessage(const QString &ErrorText, bool Renamed);
// The same for a rebuild that would have left a view or trigger that uses the table
// broken, which SQLite's check of the schema at the end of the rebuild found.
QString GetRebuildFailureMessage(const QString &ErrorText, bool Rebuilt);

// The text of a list of script items, as the editors store it.
QString ScriptText(const QStringList &Items);

// Runs a design script on Database in one call, the way every design page applies
// one. A script switches foreign_keys and legacy_alter_table for its run and works
// inside SavepointName; whether it succeeds or fails, afterwards the savepoint is no
// longer open (rolled back and released after a failure) and both switches are as
// they were before the script, so that later deletes cascade as before. The error of
// a failed script passes on.
void RunDesignScript(TDLSQLiteDatabase &Database, const QString &Script, const QString &SavepointName);

} // namespace Jorv::SQLite3
