#pragma once

// The checks the designers run on a table, index, trigger or view while it is being
// designed: required parts, names used twice in the design or already taken in the
// database, and SQLite's own reading of the statement the design would produce. They
// keep no state and raise nothing: findings go as lines into an error list (which
// keeps a design from being applied) and a warning list (which is only shown).

#include <QObject>
#include <QString>
#include <QStringList>

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;
class TSQLiteIndexInfo;
class TSQLiteTableInfo;
class TSQLiteTriggerInfo;
class TSQLiteViewInfo;

// The error of a text that goes on after its statement: a user's expression or clause
// must not end a statement and start another one inside the change script.
inline constexpr const char *UnexpectedTextAfterExpression = "Unexpected text after the expression.";

// The connection of the schema model at the end of the item's owner chain; none when
// the chain ends elsewhere.
TDLSQLiteDatabase *FindOwningDatabase(QObject *Item);
bool IsDatabaseConnected(TDLSQLiteDatabase *Database);
// SQLite's syntax error of the text; empty when not connected, for a blank text and for
// any failure that is no syntax error (a missing table, say).
QString GetSyntaxError(TDLSQLiteDatabase *Database, const QString &SQL);
// The syntax error of "SELECT " and the expression; empty for a blank expression.
QString GetExpressionSyntaxError(TDLSQLiteDatabase *Database, const QString &Expression);
// Whether SQLite would end a statement inside the text, at a ";" outside literals,
// comments and trigger bodies: whatever follows it would run as a statement of its
// own. False when not connected.
bool EndsStatementEarly(TDLSQLiteDatabase *Database, const QString &SQL);
// The same for "SELECT " and the expression.
bool ExpressionEndsStatementEarly(TDLSQLiteDatabase *Database, const QString &Expression);
// CREATE TRIGGER of the trigger on its table or view; empty for any other owner.
QString GetTriggerCreateSQL(QObject *Owner, const TSQLiteTriggerInfo &Trigger);

void ValidateTrigger(TDLSQLiteDatabase *Database, QObject *Owner, const TSQLiteTriggerInfo &Trigger,
                     QStringList &Errors, QStringList &Warnings);
void ValidateIndex(TDLSQLiteDatabase *Database, const TSQLiteTableInfo *Table, const TSQLiteIndexInfo &Index,
                   QStringList &Errors, QStringList &Warnings);
void ValidateObjectNames(TDLSQLiteDatabase *Database, const TSQLiteTableInfo &Table, QStringList &Errors);
void ValidateTableIndexesAndTriggers(TDLSQLiteDatabase *Database, const TSQLiteTableInfo &Table,
                                     QStringList &Errors, QStringList &Warnings);
void ValidateViewTriggers(TDLSQLiteDatabase *Database, const TSQLiteViewInfo &View, QStringList &Errors,
                          QStringList &Warnings);

// Cleared, then the design's index names followed by its trigger names.
void GetDesignIndexAndTriggerNames(const TSQLiteTableInfo &Table, QStringList &List);
// Cleared, then the stored index names and trigger names of that table.
void GetStoredIndexAndTriggerNames(TDLSQLiteDatabase *Database, const QString &TableName, QStringList &List);
// Each source line as Format filled with Name and the line.
void AddPrefixedLines(const QStringList &Source, const QString &Format, const QString &Name,
                      QStringList &Destination);
// Adds Text unless the list holds it already, compared without case.
void AddUnique(QStringList &List, const QString &Text);

} // namespace Jorv::SQLite3
