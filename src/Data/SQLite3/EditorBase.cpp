#include "Data/SQLite3/EditorBase.h"
#include <QCoreApplication>

namespace Jorv::SQLite3 {

void TSQLiteBaseEditor::SetModified(bool Value)
{
    if (FModified == Value)
        return;
    FModified = Value;
    NotifyPropertyChanged(QStringLiteral("Modified"));
}

QString GetRenameFailureMessage(const QString &ErrorText, bool Renamed)
{
    // SQLite reports "error in view v: ..." (or trigger) when a rename cannot carry the
    // new name into an object that is already broken; the plain error says nothing
    // about which object to mend.
    if (!Renamed || !ErrorText.toLower().contains(QStringLiteral("error in ")))
        return {};
    const QString crlf = QStringLiteral("\r\n");
    return QCoreApplication::translate("Stelvane", "This change was not applied, because another object in the database no longer works:")
           + crlf + crlf + QStringLiteral("    ") + ErrorText.trimmed() + crlf + crlf
           + QCoreApplication::translate("Stelvane", "Renaming carries the new name into every view and trigger that refers to the old ")
           + QCoreApplication::translate("Stelvane", "one, and SQLite cannot do that while any of them is broken.") + crlf + crlf
           + QCoreApplication::translate("Stelvane", "Correct or drop the object named above, then try again. Nothing has been changed.");
}

QString ScriptText(const QStringList &Items)
{
    QString text;
    for (const QString &item : Items)
        text += item + QStringLiteral("\r\n");
    return text;
}

} // namespace Jorv::SQLite3
