#include "Data/SQLite3/EditorBase.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"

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

QString GetRebuildFailureMessage(const QString &ErrorText, bool Rebuilt)
{
    if (!Rebuilt || !ErrorText.toLower().contains(QStringLiteral("error in ")))
        return {};
    const QString crlf = QStringLiteral("\r\n");
    return QCoreApplication::translate("Stelvane", "This change was not applied, because it would break another object in the database:")
           + crlf + crlf + QStringLiteral("    ") + ErrorText.trimmed() + crlf + crlf
           + QCoreApplication::translate("Stelvane", "Rebuilding the table does not rewrite the views and triggers that use its columns. ")
           + QCoreApplication::translate("Stelvane", "Change or drop the object named above first, or keep what it uses, then try again. "
                                                     "Nothing has been changed.");
}

QString ScriptText(const QStringList &Items)
{
    QString text;
    for (const QString &item : Items)
        text += item + QStringLiteral("\r\n");
    return text;
}

namespace {

// Runs a statement whose failure only means that there was nothing to undo.
void EditorBaseTry(TDLSQLiteDatabase &Database, const QString &SQL)
{
    try {
        Database.Execute(SQL);
    } catch (const std::exception &) {
    }
}

QString EditorBaseSwitch(TDLSQLiteDatabase &Database, const char *Pragma)
{
    const QString value = Database.GetStringValue(QStringLiteral("PRAGMA ") + QLatin1StringView(Pragma)).trimmed();
    return value == u'1' ? QStringLiteral("on") : QStringLiteral("off");
}

void EditorBaseRestore(TDLSQLiteDatabase &Database, const QString &ForeignKeys, const QString &LegacyAlterTable)
{
    EditorBaseTry(Database, QStringLiteral("PRAGMA foreign_keys = ") + ForeignKeys);
    EditorBaseTry(Database, QStringLiteral("PRAGMA legacy_alter_table = ") + LegacyAlterTable);
}

} // namespace

void RunDesignScript(TDLSQLiteDatabase &Database, const QString &Script, const QString &SavepointName)
{
    const QString foreignKeys = EditorBaseSwitch(Database, "foreign_keys");
    const QString legacyAlterTable = EditorBaseSwitch(Database, "legacy_alter_table");
    const bool inTransaction = Database.GetInTransaction();
    try {
        Database.Execute(Script);
    } catch (...) {
        // The script stopped somewhere inside its savepoint, or before or after it: the
        // savepoint is undone when it is still open, and nothing else is touched. A
        // savepoint that began the transaction is rolled back with it, since releasing
        // it would commit, and a commit writes the file's change counter.
        const QString savepoint = Data::QuoteIdentifierAlways(SavepointName);
        if (!inTransaction && Database.GetInTransaction()) {
            EditorBaseTry(Database, QStringLiteral("ROLLBACK"));
        } else {
            EditorBaseTry(Database, QStringLiteral("ROLLBACK TO ") + savepoint);
            EditorBaseTry(Database, QStringLiteral("RELEASE ") + savepoint);
        }
        EditorBaseRestore(Database, foreignKeys, legacyAlterTable);
        throw;
    }
    EditorBaseRestore(Database, foreignKeys, legacyAlterTable);
}

} // namespace Jorv::SQLite3
