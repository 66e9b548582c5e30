/*
 * Finds views and triggers that no longer compile by preparing statements that use them. Execute
 * counts the objects of every schema for the progress total, then goes through the schemas, views
 * before triggers. A probe is an "explain" statement, so SQLite compiles the view or trigger body
 * without touching data, and a refused one becomes a problem with SQLite's message. Triggers on
 * generated columns, which no probe can reach, are found by parsing their SQL instead. FCancelled
 * is shared by all steps and tested between objects.
 */
#include "Common/SchemaCheck.h"

#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TextRoutines.h"

#include <QRegularExpression>

namespace Stelvane {

using Jorv::Data::DequoteIdentifier;
using Jorv::Data::QuoteIdentifier;
using Jorv::Data::QuoteIdentifierAlways;
// Names read from the checked file are raw: one called [t] must not be taken for t.
using Jorv::Data::QuoteRawQualifiedName;
using Jorv::System::QuotedStr;

// For "no such table: t \r\nselect 1" the cut falls at the "\r", and the loop then removes the
// space before it, giving "no such table: t". As the text is trimmed first, the result is empty
// only for blank text.
QString FirstErrorLine(const QString &Text)
{
    const QString trimmed = Text.trimmed();
    const qsizetype cut = trimmed.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (cut < 0)
        return trimmed;
    QString first = trimmed.left(cut);
    while (!first.isEmpty() && first.back().isSpace())
        first.chop(1);
    return first;
}

namespace SchemaCheckSupport {

QString MasterTable(const QString &Schema)
{
    // The temporary schema keeps its catalogue under a name of its own.
    if (Jorv::Data::SameIdentifier(Schema, QStringLiteral("temp")))
        return QStringLiteral("sqlite_temp_master");
    return QuoteRawQualifiedName(Schema, QStringLiteral("sqlite_master"));
}

QStringList SchemaNames(Jorv::SQLite3::TDLSQLiteDatabase &Database)
{
    QStringList names;
    Database.GetDatabaseNames(names);
    // A database that reports no names still has its main schema checked.
    if (names.isEmpty())
        names << QStringLiteral("main");
    return names;
}

// Values are fetched by column name, so the query has to return a column called exactly that.
QStringList ReadColumn(Jorv::SQLite3::TDLSQLiteDatabase &Database, const QString &SQL, const QString &Column)
{
    const std::shared_ptr<Jorv::Data::IRecordSet> rows = Database.GetRecordSet(SQL);
    QStringList values;
    for (int i = 0; i < rows->RecordCount(); ++i)
        values << rows->GetValueByName(i, Column);
    return values;
}

} // namespace SchemaCheckSupport

using namespace SchemaCheckSupport;

namespace {

// These messages mean that the table or view does not accept the statement at all, which says
// nothing about its triggers. A view with just an INSTEAD OF INSERT trigger, for one, answers the
// UPDATE and DELETE probes with "cannot modify".
bool IsNotModifiableError(const QString &Message)
{
    const QString lower = Message.toLower();
    return lower.contains(QLatin1String("cannot modify")) || lower.contains(QLatin1String("may not be modified"));
}

QString TriggerNamesQuery(const QString &Schema, const QString &Table)
{
    // Both values go into one arg() call, which replaces in a single pass: a "%2" inside a schema
    // name is not taken for the second placeholder.
    return QStringLiteral("select name from %1 where [type] = 'trigger' and tbl_name = %2 order by name")
        .arg(MasterTable(Schema), QuotedStr(Table));
}

} // namespace

void TSchemaChecker::Add(TSchemaProblemKind Kind, const QString &Schema, const QString &Object, const QString &Event,
                         const QString &Names, const QString &Message, const QString &Probe)
{
    FProblems.push_back(std::make_unique<TSchemaProblem>(Kind, Schema, Object, Event, Names, Message, Probe));
}

// The position is raised first, so the first object is reported as 1. The object just announced is
// still probed when the callback cancels; the loops stop before the next one.
void TSchemaChecker::DoProgress(const QString &ObjectName)
{
    ++FPosition;
    if (FOnProgress)
        FOnProgress(*this, ObjectName, FPosition, FTotal, FCancelled);
}

// Message is the first line of the error, or empty on success. Exceptions of other classes pass
// through to the caller of Execute.
bool TSchemaChecker::TryPrepare(const QString &SQL, QString &Message)
{
    try {
        FDatabase->CheckValidSQL(SQL);
        Message.clear();
        return true;
    } catch (const Jorv::System::Exception &e) {
        Message = FirstErrorLine(e.Message());
        return false;
    }
}

// Must count what CheckViews and CheckTriggers report, one step per view and one per table with
// triggers: two views and three triggers on a single table make 3. If the queries drift apart, the
// position no longer ends at the total.
int TSchemaChecker::CountObjects(const QString &Schema)
{
    const QString master = MasterTable(Schema);
    return int(ReadColumn(*FDatabase, QStringLiteral("select name from %1 where [type] = 'view' order by name").arg(master),
                          QStringLiteral("name"))
                   .size()
               + ReadColumn(*FDatabase,
                            QStringLiteral("select distinct tbl_name from %1 where [type] = 'trigger' order by tbl_name")
                                .arg(master),
                            QStringLiteral("tbl_name"))
                     .size());
}

void TSchemaChecker::Execute()
{
    // The results and counters of an earlier run are dropped, so one checker can run again.
    FProblems.clear();
    FCancelled = false;
    FPosition = 0;
    FTotal = 0;
    const QStringList schemas = SchemaNames(*FDatabase);
    for (const QString &schema : schemas)
        FTotal += CountObjects(schema);
    for (const QString &schema : schemas) {
        if (FCancelled)
            break;
        CheckViews(schema);
        if (FCancelled)
            break;
        CheckTriggers(schema);
    }
}

void TSchemaChecker::CheckViews(const QString &Schema)
{
    const QStringList views = ReadColumn(
        *FDatabase, QStringLiteral("select name from %1 where [type] = 'view' order by name").arg(MasterTable(Schema)),
        QStringLiteral("name"));
    for (const QString &view : views) {
        if (FCancelled)
            return;
        const QString qualified = QuoteRawQualifiedName(Schema, view);
        DoProgress(qualified);
        // Selecting from a view makes SQLite resolve its whole definition, which is where a
        // missing table or column shows up.
        const QString probe = QStringLiteral("explain select * from %1").arg(qualified);
        QString message;
        if (!TryPrepare(probe, message))
            Add(spkView, Schema, view, {}, {}, message, probe);
    }
}

// Works per table, not per trigger: preparing a statement compiles the triggers it would fire, so
// one probe for each event covers them together. The error does not tell which one failed, so a
// problem carries the names of all the table's triggers, whatever their event.
void TSchemaChecker::CheckTriggers(const QString &Schema)
{
    const QStringList tables = ReadColumn(
        *FDatabase,
        QStringLiteral("select distinct tbl_name from %1 where [type] = 'trigger' order by tbl_name").arg(MasterTable(Schema)),
        QStringLiteral("tbl_name"));
    for (const QString &table : tables) {
        if (FCancelled)
            return;
        const QString qualified = QuoteRawQualifiedName(Schema, table);
        DoProgress(qualified);
        const QString names =
            ReadColumn(*FDatabase, TriggerNamesQuery(Schema, table), QStringLiteral("name")).join(QStringLiteral(", "));
        // "default values" avoids having to know the table's columns.
        ProbeTriggers(Schema, table, QStringLiteral("INSERT"),
                      QStringLiteral("explain insert into %1 default values").arg(qualified), names);
        ProbeTriggers(Schema, table, QStringLiteral("UPDATE"), BuildUpdateProbe(Schema, table, qualified), names);
        ProbeTriggers(Schema, table, QStringLiteral("DELETE"), QStringLiteral("explain delete from %1").arg(qualified),
                      names);
        CheckGeneratedColumnTriggers(Schema, table);
    }
}

// Assigns each column to itself, as in "set a = a, b = b" with the names quoted, so that triggers
// limited to certain columns are compiled as well. table_info leaves out generated columns, which
// could not be assigned anyway.
QString TSchemaChecker::BuildUpdateProbe(const QString &Schema, const QString &Table, const QString &Qualified)
{
    QStringList columns;
    try {
        columns = ReadColumn(*FDatabase,
                             QStringLiteral("pragma %1.table_info(%2)").arg(QuoteIdentifierAlways(Schema), QuotedStr(Table)),
                             QStringLiteral("name"));
    } catch (const Jorv::System::Exception &) {
        columns.clear();
    }
    if (columns.isEmpty())
        return {};
    QStringList assignments;
    for (const QString &column : columns) {
        const QString quoted = QuoteIdentifierAlways(column);
        assignments << quoted + QStringLiteral(" = ") + quoted;
    }
    return QStringLiteral("explain update %1 set %2").arg(Qualified, assignments.join(QStringLiteral(", ")));
}

void TSchemaChecker::ProbeTriggers(const QString &Schema, const QString &Table, const QString &Event,
                                   const QString &Probe, const QString &Names)
{
    if (Probe.isEmpty())
        return;
    QString message;
    if (!TryPrepare(Probe, message) && !IsNotModifiableError(message))
        Add(spkTrigger, Schema, Table, Event, Names, message, Probe);
}

// Reports triggers whose UPDATE OF list names nothing but generated columns; the UPDATE probe
// leaves those columns out and so does not compile such triggers.
void TSchemaChecker::CheckGeneratedColumnTriggers(const QString &Schema, const QString &Table)
{
    QStringList generated;
    try {
        // In table_xinfo, hidden is 2 for a virtual and 3 for a stored generated column. The
        // function takes the table first, then the schema.
        generated = ReadColumn(*FDatabase,
                               QStringLiteral("select name from pragma_table_xinfo(%1, %2) where hidden in (2, 3)")
                                   .arg(QuotedStr(Table), QuotedStr(Schema)),
                               QStringLiteral("name"));
    } catch (const Jorv::System::Exception &) {
        // When the query fails, the table is treated as having no generated columns and this check
        // is skipped.
        generated.clear();
    }
    if (generated.isEmpty())
        return;
    const std::shared_ptr<Jorv::Data::IRecordSet> triggers = FDatabase->GetRecordSet(
        QStringLiteral("select name, sql from %1 where [type] = 'trigger' and tbl_name = %2 order by name")
            .arg(MasterTable(Schema), QuotedStr(Table)));
    for (int i = 0; i < triggers->RecordCount(); ++i) {
        if (FCancelled)
            return;
        const auto parser = Jorv::SQLite3::TSQLiteParser::GetParser(triggers->GetValueByName(i, QStringLiteral("sql")));
        const auto *trigger = parser && parser->Successful()
            ? dynamic_cast<const Jorv::SQLite3::TCreateTriggerStmt *>(parser->GetMainStmt())
            : nullptr;
        // A trigger without a column list fires on any update and is covered by the probe; one the
        // parser cannot read is passed over.
        if (!trigger || trigger->Columns().isEmpty())
            continue;
        // simplified() folds line breaks and repeated spaces, so "update\n of" still matches.
        // Plain "UPDATE" is accepted too, since the column list is already known to be present.
        const QString event = trigger->DatabaseEvent().simplified();
        if (event.compare(QLatin1String("UPDATE OF"), Qt::CaseInsensitive) != 0
            && event.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) != 0)
            continue;
        // One ordinary column is enough to make the trigger reachable: with g generated, "of a, g"
        // is left alone and "of g" is reported. The names are as written in the trigger, so quotes
        // are removed before comparing.
        bool allGenerated = true;
        for (const QString &column : trigger->Columns())
            allGenerated = allGenerated && generated.contains(DequoteIdentifier(column), Qt::CaseInsensitive);
        // The probe stays empty, because no statement could show the problem.
        if (allGenerated)
            Add(spkTrigger, Schema, Table, QStringLiteral("UPDATE"), triggers->GetValueByName(i, QStringLiteral("name")),
                QStringLiteral("This trigger fires on UPDATE OF a generated column, which SQLite will not let any "
                               "statement assign, so it can never run and its body is never checked."),
                {});
    }
}

} // namespace Stelvane
