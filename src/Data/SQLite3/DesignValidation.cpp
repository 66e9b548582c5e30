/*
 * Checks table, index, trigger and view trigger designs and collects the findings as text lines in
 * two lists: structural problems as errors, SQLite's syntax messages as warnings. The table check
 * runs its own CREATE statement first, then each index and trigger, and puts the item's name
 * before each finding. Expressions and generated CREATE statements pass the same two tests in a
 * fixed order: first whether the statement ends before the text does, then its syntax. Both need a
 * connected database; without one, only checks on the design itself report anything. The
 * validators append to the caller's lists and do not clear them.
 */
#include "Data/SQLite3/DesignValidation.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/SQLGen.h"

namespace Jorv::SQLite3 {

namespace {

// SQLite parses whole statements only, so the expression a > 1 is tested as SELECT a > 1.
QString DesignValidationSelectOf(const QString &Expression)
{
    return QStringLiteral("SELECT ") + Expression;
}

// The findings of one index or trigger inside a table or view check, each line under
// the item's name.
void DesignValidationAddItemLines(const QStringList &Errors, const QStringList &Warnings,
                                  const QString &Format, const QString &Name, QStringList &AllErrors,
                                  QStringList &AllWarnings)
{
    AddPrefixedLines(Errors, Format, Name, AllErrors);
    AddPrefixedLines(Warnings, Format, Name, AllWarnings);
}

// A template because tables and views bring their own trigger list types; Count and Items are all
// it needs from them.
template <class TList>
void DesignValidationCheckTriggers(TDLSQLiteDatabase *Database, QObject *Owner, const TList &Triggers,
                                   QStringList &Errors,
                                   QStringList &Warnings)
{
    for (qsizetype i = 0; i < Triggers.Count(); ++i) {
        const auto *trigger = qobject_cast<const TSQLiteTriggerInfo *>(Triggers.Items(i));
        if (!trigger)
            continue;
        // Each trigger gets fresh lists, so its findings can be given its name: an empty body in
        // trg_a becomes "Trigger trg_a: Trigger body is empty."
        QStringList errors, warnings;
        ValidateTrigger(Database, Owner, *trigger, errors, warnings);
        DesignValidationAddItemLines(errors, warnings, QStringLiteral("Trigger %1: %2"), trigger->TriggerName(),
                                     Errors, Warnings);
    }
}

} // namespace

// Climbs the Owner chain, which need not be the QObject parent chain, until it meets the metadata
// object that knows the database. A null item, or an owner that is not a cloneable item, ends the
// search with null.
TDLSQLiteDatabase *FindOwningDatabase(QObject *Item)
{
    QObject *current = Item;
    while (current) {
        // Tested before the cloneable cast, so the search also works when it starts at the
        // metadata object.
        if (auto *metadata = qobject_cast<TDLSQLiteMetadata *>(current))
            return metadata->Database();
        auto *item = qobject_cast<DbCommon::TCloneableItem *>(current);
        if (!item)
            return nullptr;
        current = item->Owner();
    }
    return nullptr;
}

bool IsDatabaseConnected(TDLSQLiteDatabase *Database)
{
    return Database && Database->GetConnected();
}

// An empty answer means either that no error was found or that nothing could be tested, because
// the text is blank or no connection is open.
QString GetSyntaxError(TDLSQLiteDatabase *Database, const QString &SQL)
{
    if (!IsDatabaseConnected(Database) || SQL.trimmed().isEmpty())
        return {};
    return Database->SyntaxErrorMessage(SQL);
}

QString GetExpressionSyntaxError(TDLSQLiteDatabase *Database, const QString &Expression)
{
    // Tested before wrapping: a blank expression means there is none, but a lone SELECT would be
    // reported as a syntax error.
    if (Expression.trimmed().isEmpty())
        return {};
    return GetSyntaxError(Database, DesignValidationSelectOf(Expression));
}

// SQLite's own test of a complete statement decides, for each ";" in turn, whether the
// text up to it is one: it knows literals, comments and trigger bodies as the parser
// does, also where preparing fails for a reason that is no syntax error.
bool EndsStatementEarly(TDLSQLiteDatabase *Database, const QString &SQL)
{
    if (!IsDatabaseConnected(Database) || !Database->SQLite3Driver())
        return false;
    const TSQLite3Driver &driver = *Database->SQLite3Driver();
    // For SELECT a; b the head SELECT a; is complete, so the answer is true. In SELECT ';' the
    // head stops inside an open literal and the search goes on. A closing ";" counts as well, so
    // the SQL passed in must come without one.
    for (qsizetype at = SQL.indexOf(u';'); at >= 0; at = SQL.indexOf(u';', at + 1)) {
        // A string of its own, because sqlite3_complete16 reads up to the terminator, which has to
        // stand right after this ";".
        const QString head = SQL.left(at + 1);
        if (driver.sqlite3_complete16(head.utf16()) != 0)
            return true;
    }
    return false;
}

bool ExpressionEndsStatementEarly(TDLSQLiteDatabase *Database, const QString &Expression)
{
    if (Expression.trimmed().isEmpty())
        return false;
    return EndsStatementEarly(Database, DesignValidationSelectOf(Expression));
}

// The owner's type picks the generator. Any other owner, or null, gives empty text, for which both
// later tests find nothing.
QString GetTriggerCreateSQL(QObject *Owner, const TSQLiteTriggerInfo &Trigger)
{
    if (const auto *table = qobject_cast<const TSQLiteTableInfo *>(Owner))
        return GetCreateTriggerSQL(*table, Trigger);
    if (const auto *view = qobject_cast<const TSQLiteViewInfo *>(Owner))
        return GetCreateViewTriggerSQL(*view, Trigger);
    return {};
}

// The three blank checks report independently of each other. From the WHEN expression on, the
// first finding ends the check, because the CREATE statement contains the same expression and
// would report it a second time.
void ValidateTrigger(TDLSQLiteDatabase *Database, QObject *Owner, const TSQLiteTriggerInfo &Trigger,
                     QStringList &Errors, QStringList &Warnings)
{
    if (Trigger.TriggerName().trimmed().isEmpty())
        Errors.append(QStringLiteral("Trigger name is blank."));
    if (Trigger.DatabaseEvent().trimmed().isEmpty())
        Errors.append(QStringLiteral("Trigger has no database event."));
    if (Trigger.TriggerBody().trimmed().isEmpty())
        Errors.append(QStringLiteral("Trigger body is empty."));
    // Has to come before the syntax test: text after a complete statement is an error, whereas a
    // syntax message is only a warning.
    if (ExpressionEndsStatementEarly(Database, Trigger.WhenExpression())) {
        Errors.append(QStringLiteral("WHEN Expression: ") + QLatin1StringView(UnexpectedTextAfterExpression));
        return;
    }
    const QString whenError = GetExpressionSyntaxError(Database, Trigger.WhenExpression());
    if (!whenError.isEmpty()) {
        Warnings.append(QStringLiteral("WHEN Expression: ") + whenError);
        return;
    }
    // The empty body is already reported above, and a CREATE TRIGGER without one would only add a
    // syntax message about it.
    if (Trigger.TriggerBody().trimmed().isEmpty())
        return;
    const QString createSQL = GetTriggerCreateSQL(Owner, Trigger);
    if (EndsStatementEarly(Database, createSQL)) {
        Errors.append(QLatin1StringView(UnexpectedTextAfterExpression));
        return;
    }
    const QString error = GetSyntaxError(Database, createSQL);
    if (!error.isEmpty())
        Warnings.append(error);
}

// Follows the same order as ValidateTrigger, with the WHERE clause tested alone first, so that a
// finding there names the clause instead of the whole statement.
void ValidateIndex(TDLSQLiteDatabase *Database, const TSQLiteTableInfo *Table, const TSQLiteIndexInfo &Index,
                   QStringList &Errors, QStringList &Warnings)
{
    if (Index.IndexName().trimmed().isEmpty())
        Errors.append(QStringLiteral("Index name is blank."));
    const bool hasColumns = Index.IndexFields()->Count() > 0;
    if (!hasColumns)
        Errors.append(QStringLiteral("Index has no columns."));
    if (ExpressionEndsStatementEarly(Database, Index.Where())) {
        Errors.append(QStringLiteral("WHERE Clause: ") + QLatin1StringView(UnexpectedTextAfterExpression));
        return;
    }
    const QString whereError = GetExpressionSyntaxError(Database, Index.Where());
    if (!whereError.isEmpty()) {
        Warnings.append(QStringLiteral("WHERE Clause: ") + whereError);
        return;
    }
    // The CREATE INDEX text needs both a table and at least one column. The missing columns are
    // already reported above.
    if (!Table || !hasColumns)
        return;
    const QString createSQL = GetCreateIndexSQL(*Table, Index);
    if (EndsStatementEarly(Database, createSQL)) {
        Errors.append(QLatin1StringView(UnexpectedTextAfterExpression));
        return;
    }
    const QString error = GetSyntaxError(Database, createSQL);
    if (!error.isEmpty())
        Warnings.append(error);
}

// Compares names first within the design, then against the database. The first part works without
// a connection.
void ValidateObjectNames(TDLSQLiteDatabase *Database, const TSQLiteTableInfo &Table, QStringList &Errors)
{
    QStringList names;
    GetDesignIndexAndTriggerNames(Table, names);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].trimmed().isEmpty())
            continue;
        // Starting at i + 1 meets each pair once. Three items named ix_a form three pairs, and
        // AddUnique reduces them to one line.
        for (qsizetype j = i + 1; j < names.size(); ++j)
            if (Data::SameQualifiedName(names[i], names[j], false))
                AddUnique(Errors, QStringLiteral("More than one index or trigger here is named %1.").arg(names[i]));
    }
    if (!IsDatabaseConnected(Database))
        return;
    QString schema, name;
    Data::SplitQualifiedName(Table.TableName(), schema, name);
    if (name.trimmed().isEmpty())
        return;
    const QString taken = QStringLiteral("The database already has an object named %1.");
    // An unchanged name exists because it is this table itself, so only a new or changed name is
    // looked up. With orders renamed to clients, an existing clients is an error and ends the
    // check.
    if (!Data::SameQualifiedName(name, Table.OriginalName(), false) && Database->ObjectExists(name)) {
        AddUnique(Errors, taken.arg(name));
        return;
    }
    // After a rename the database still knows the table by its original name, so its indexes and
    // triggers are found under that one.
    const QString storedName = Table.OriginalName().trimmed().isEmpty() ? name : Table.OriginalName();
    if (!Database->ObjectExists(storedName))
        return;
    QStringList stored;
    GetStoredIndexAndTriggerNames(Database, storedName, stored);
    for (const QString &designName : std::as_const(names)) {
        // Names the stored table already owns are no conflict. With ix_a stored and ix_a and ix_b
        // in the design, only ix_b is looked up.
        if (designName.trimmed().isEmpty() || stored.contains(designName, Qt::CaseInsensitive))
            continue;
        if (Database->ObjectExists(designName))
            AddUnique(Errors, taken.arg(designName));
    }
}

// A finding in the table's own CREATE statement does not stop the check; indexes and triggers are
// still examined.
void ValidateTableIndexesAndTriggers(TDLSQLiteDatabase *Database, const TSQLiteTableInfo &Table,
                                     QStringList &Errors, QStringList &Warnings)
{
    const QString createSQL = GetCreateTableSQL(Table);
    if (EndsStatementEarly(Database, createSQL)) {
        Errors.append(QLatin1StringView(UnexpectedTextAfterExpression));
    } else {
        const QString error = GetSyntaxError(Database, createSQL);
        if (!error.isEmpty())
            Warnings.append(error);
    }
    const DbCommon::TBaseIndexInfoList &indexes = *Table.Indexes();
    for (qsizetype i = 0; i < indexes.Count(); ++i) {
        const auto *index = qobject_cast<const TSQLiteIndexInfo *>(indexes.Items(i));
        if (!index)
            continue;
        QStringList errors, warnings;
        ValidateIndex(Database, &Table, *index, errors, warnings);
        DesignValidationAddItemLines(errors, warnings, QStringLiteral("Index %1: %2"), index->IndexName(), Errors,
                                     Warnings);
    }
    // The owner parameter is a plain QObject pointer, hence the cast. The trigger check only turns
    // it back into a const table to write the SQL.
    DesignValidationCheckTriggers(Database, const_cast<TSQLiteTableInfo *>(&Table), *Table.Triggers(), Errors,
                                  Warnings);
}

// Covers the triggers alone; the view's own query is not tested here.
void ValidateViewTriggers(TDLSQLiteDatabase *Database, const TSQLiteViewInfo &View, QStringList &Errors,
                          QStringList &Warnings)
{
    DesignValidationCheckTriggers(Database, const_cast<TSQLiteViewInfo *>(&View), *View.Triggers(), Errors,
                                  Warnings);
}

// Replaces the list's content, indexes before triggers. Blank names stay in, so a caller that
// compares names has to skip them.
void GetDesignIndexAndTriggerNames(const TSQLiteTableInfo &Table, QStringList &List)
{
    List.clear();
    const DbCommon::TBaseIndexInfoList &indexes = *Table.Indexes();
    for (qsizetype i = 0; i < indexes.Count(); ++i)
        List.append(indexes.Items(i)->IndexName());
    const DbCommon::TBaseTriggerInfoList &triggers = *Table.Triggers();
    for (qsizetype i = 0; i < triggers.Count(); ++i)
        List.append(triggers.Items(i)->TriggerName());
}

void GetStoredIndexAndTriggerNames(TDLSQLiteDatabase *Database, const QString &TableName, QStringList &List)
{
    List.clear();
    // Two separate lists keep the index names, whether or not the second call clears the list it
    // is given.
    QStringList indexes, triggers;
    Database->GetIndexNames(TableName, indexes);
    Database->GetTriggerNames(TableName, triggers);
    List << indexes << triggers;
}

// Format needs both %1 and %2. They are filled in one pass, so a %2 inside an item's name stays as
// it is.
void AddPrefixedLines(const QStringList &Source, const QString &Format, const QString &Name,
                      QStringList &Destination)
{
    for (const QString &line : Source)
        Destination.append(Format.arg(Name, line));
}

// Letter case is ignored and the first wording stays, so messages that differ only in the case of
// a name appear once.
void AddUnique(QStringList &List, const QString &Text)
{
    if (!List.contains(Text, Qt::CaseInsensitive))
        List.append(Text);
}

} // namespace Jorv::SQLite3
