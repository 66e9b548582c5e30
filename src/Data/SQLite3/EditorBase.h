#pragma once

// The base of the design-page editors that turn an edited copy of a schema object into
// the script that changes the database.

#include "System/NotifyProperty.h"

#include <QString>
#include <QStringList>

namespace Jorv::SQLite3 {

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

// The text of a list of script items, as the editors store it.
QString ScriptText(const QStringList &Items);

} // namespace Jorv::SQLite3
