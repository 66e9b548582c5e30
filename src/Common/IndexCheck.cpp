/*
 * Checks indexes against their tables by having SQLite produce the same columns twice, once
 * through the index and once from the table, and reporting rows found on one side only. Execute
 * counts the indexes for the progress total, then walks schemas and tables; CheckTable applies the
 * row limit, CheckIndex builds the two queries and ReportDifferences turns what differs into
 * problems. FCancelled is the shared stop flag: the loops test it, and the connection's progress
 * event passes it on while a statement runs. An index that cannot be compared gets an
 * ipkNotChecked entry, except the primary key of a table without rowid, which is skipped silently.
 */
#include "Common/IndexCheck.h"

#include "Common/SchemaCheck.h"
#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TextRoutines.h"

#include <QLocale>

namespace Stelvane {

using Jorv::Data::QuoteIdentifierAlways;
// Names read from the checked file are raw: one called [t] must not be taken for t.
using Jorv::Data::QuoteRawQualifiedName;
using Jorv::System::QuotedStr;
using namespace SchemaCheckSupport;

// Binds the connection's progress event, which wants an object, to the checker.
class TIndexChecker::TProgressHook : public QObject
{
public:
    explicit TProgressHook(TIndexChecker &Owner) : FOwner(Owner) {}
    void Progress(QObject *, bool &Continue) { FOwner.ConnectionProgress(Continue); }

    TIndexChecker &FOwner;
    Jorv::SQLite3::TProgressEvent FSaved;
};

TIndexChecker::TIndexChecker(Jorv::SQLite3::TDLSQLiteDatabase *ADatabase) : FDatabase(ADatabase) {}

TIndexChecker::~TIndexChecker()
{
    UnhookProgress();
}

void TIndexChecker::HookProgress()
{
    // Hooking twice would save an event bound to the first hook, which the assignment to FHook has
    // just destroyed.
    if (FHook)
        return;
    FHook = std::make_unique<TProgressHook>(*this);
    FHook->FSaved = FDatabase->OnProgress();
    FDatabase->SetOnProgress(Jorv::SQLite3::TProgressEvent(FHook.get(), &TProgressHook::Progress));
}

void TIndexChecker::UnhookProgress()
{
    if (!FHook)
        return;
    // The earlier handler goes back before the hook is destroyed, so the connection never holds an
    // event bound to a dead object.
    FDatabase->SetOnProgress(FHook->FSaved);
    FHook.reset();
}

void TIndexChecker::ConnectionProgress(bool &Continue)
{
    // Only every 200th tick reaches the caller's progress callback, repeating the name of the
    // current object so that a long query still shows life and can be cancelled. This runs before
    // Continue is set, so a cancel given here takes effect on the same tick.
    if (++FTickCount >= 200) {
        FTickCount = 0;
        DoProgress(FCurrentObject);
    }
    Continue = !FCancelled;
    // The handler that was installed before still hears every tick. Either side can stop the
    // statement, but a refusal from the saved handler does not set FCancelled.
    if (FHook && FHook->FSaved.IsAssigned()) {
        bool saved = true;
        FHook->FSaved(FDatabase, saved);
        Continue = Continue && saved;
    }
}

void TIndexChecker::DoProgress(const QString &Name)
{
    FCurrentObject = Name;
    if (!FOnProgress)
        return;
    bool cancel = false;
    FOnProgress(*this, Name, FPosition, FTotal, cancel);
    // The flag is only raised here, never lowered: a later callback answering false does not undo
    // a cancel. Execute clears it for the next run.
    if (cancel)
        FCancelled = true;
}

void TIndexChecker::AddProblem(TIndexProblemKind Kind, const QString &Schema, const QString &Table,
                               const QString &Index, const QString &Detail)
{
    FProblems.push_back(std::make_unique<TIndexProblem>(Kind, Schema, Table, Index, Detail));
}

void TIndexChecker::Execute()
{
    FProblems.clear();
    FCancelled = false;
    FPosition = 0;
    FTotal = 0;
    const QStringList schemas = SchemaNames(*FDatabase);
    // Counting uses the same table list and the same index_list query as the check itself, so
    // FPosition ends at FTotal when the run is not cancelled and the schema stays as it was.
    for (const QString &schema : schemas)
        FTotal += CountIndexes(schema);
    HookProgress();
    // Restores the connection's handler on every way out, including an exception from a query that
    // CheckTable runs outside its own try block.
    struct TUnhook
    {
        TIndexChecker &Checker;
        ~TUnhook() { Checker.UnhookProgress(); }
    } unhook{*this};
    for (const QString &schema : schemas) {
        if (FCancelled)
            break;
        for (const QString &table : GetOrdinaryTables(schema)) {
            if (FCancelled)
                break;
            CheckTable(schema, table);
        }
    }
}

QStringList TIndexChecker::GetOrdinaryTables(const QString &Schema)
{
    const auto rows = FDatabase->GetRecordSet(
        QStringLiteral("select name, sql from %1 where type = 'table'").arg(MasterTable(Schema)));
    QStringList tables;
    for (int i = 0; i < rows->RecordCount(); ++i) {
        const QString name = rows->GetValueByName(i, QStringLiteral("name"));
        const QString sql = rows->GetValueByName(i, QStringLiteral("sql")).trimmed();
        // SQLite reserves the sqlite_ prefix for its internal tables, and a virtual table keeps
        // its content in its module rather than in a b-tree with ordinary indexes.
        if (name.left(7).compare(QLatin1String("sqlite_"), Qt::CaseInsensitive) == 0
            || sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            continue;
        tables << name;
    }
    return tables;
}

namespace {

QString IndexListQuery(const QString &Schema, const QString &Table)
{
    return QStringLiteral("pragma %1.index_list(%2)").arg(QuoteIdentifierAlways(Schema), QuoteIdentifierAlways(Table));
}

} // namespace

int TIndexChecker::CountIndexes(const QString &Schema)
{
    int count = 0;
    for (const QString &table : GetOrdinaryTables(Schema))
        count += FDatabase->GetRecordSet(IndexListQuery(Schema, table))->RecordCount();
    return count;
}

qint64 TIndexChecker::CountRows(const QString &Schema, const QString &Table)
{
    const auto rows =
        FDatabase->GetRecordSet(QStringLiteral("select count(*) from %1").arg(QuoteRawQualifiedName(Schema, Table)));
    if (rows->RecordCount() == 0)
        return 0;
    bool ok = false;
    const qint64 count = rows->GetValue(0, 0).toLongLong(&ok);
    return ok ? count : 0;
}

void TIndexChecker::CheckTable(const QString &Schema, const QString &Table)
{
    const auto indexes = FDatabase->GetRecordSet(IndexListQuery(Schema, Table));
    qint64 rows = 0;
    bool tooBig = false;
    // Counting rows can mean a full scan, so it is done once per table and only when a limit is
    // set and there is an index to check. A limit of zero or less means no limit. With a limit of
    // 1000, a table of 1000 rows is still checked and one of 1001 is not.
    if (FMaxTableRows > 0 && indexes->RecordCount() > 0) {
        rows = CountRows(Schema, Table);
        tooBig = rows > FMaxTableRows;
    }
    for (int i = 0; i < indexes->RecordCount() && !FCancelled; ++i) {
        const QString name = indexes->GetValueByName(i, QStringLiteral("name"));
        const QString origin = indexes->GetValueByName(i, QStringLiteral("origin"));
        const bool partial = indexes->GetValueByName(i, QStringLiteral("partial")) == QLatin1String("1");
        ++FPosition;
        DoProgress(QuoteRawQualifiedName(Schema, name));
        // DoProgress may just have raised the flag, so it is tested again before a costly
        // comparison starts.
        if (FCancelled)
            break;
        if (tooBig) {
            const QLocale locale;
            AddProblem(ipkNotChecked, Schema, Table, name,
                       QStringLiteral("The table holds %1 rows; this check reads at most %2 in one pass. Its indexes "
                                      "were left unchecked.")
                           .arg(locale.toString(rows), locale.toString(qint64(FMaxTableRows))));
            continue;
        }
        // An error in one index becomes an entry for that index, and the remaining ones are still
        // checked.
        try {
            CheckIndex(Schema, Table, name, origin, partial);
        } catch (const Jorv::System::Exception &e) {
            AddProblem(ipkNotChecked, Schema, Table, name, e.Message());
        }
    }
}

// Finds a name that still reaches the row id. A declared column of the same name hides the
// built-in one, so a table with a column ROWID gets _rowid_. The comparison ignores case because
// SQLite's column names do. The result is empty when all three names are taken.
QString TIndexChecker::RowIdAlias(const QString &Schema, const QString &Table)
{
    const QStringList columns = ReadColumn(
        *FDatabase, QStringLiteral("pragma %1.table_xinfo(%2)").arg(QuoteIdentifierAlways(Schema), QuoteIdentifierAlways(Table)),
        QStringLiteral("name"));
    for (const char *alias : {"rowid", "_rowid_", "oid"})
        if (!columns.contains(QLatin1String(alias), Qt::CaseInsensitive))
            return QLatin1String(alias);
    return {};
}

bool TIndexChecker::IsCoveringScan(const QString &Query)
{
    // Only the plan is asked for; the query itself does not run. The readable text is in the
    // plan's last column, for example "SCAN t USING COVERING INDEX i".
    const auto plan = FDatabase->GetRecordSet(QStringLiteral("explain query plan ") + Query);
    for (int i = 0; i < plan->RecordCount(); ++i)
        if (!plan->Names().isEmpty()
            && plan->GetValue(i, int(plan->Names().size()) - 1).toUpper().contains(QLatin1String("COVERING INDEX")))
            return true;
    return false;
}

void TIndexChecker::CheckIndex(const QString &Schema, const QString &Table, const QString &Index,
                               const QString &Origin, bool Partial)
{
    struct TColumn
    {
        QString Name;
        int Cid;
    };
    const auto info = FDatabase->GetRecordSet(
        QStringLiteral("pragma %1.index_xinfo(%2)").arg(QuoteIdentifierAlways(Schema), QuoteIdentifierAlways(Index)));
    QList<TColumn> keys;
    QList<TColumn> identity;
    bool hasRowId = false;
    int expressions = 0;
    for (int i = 0; i < info->RecordCount(); ++i) {
        bool ok = false;
        int cid = info->GetValueByName(i, QStringLiteral("cid")).toInt(&ok);
        if (!ok)
            cid = 0;
        // In index_xinfo a cid of -1 stands for the row id and -2 for an expression. Rows with key
        // = 1 are the columns being indexed; the others are those SQLite appends to lead back to
        // the table row. An index on t(a) thus gives a as key and the row id as identity.
        hasRowId = hasRowId || cid == -1;
        if (cid == -2)
            ++expressions;
        const TColumn column{info->GetValueByName(i, QStringLiteral("name")), cid};
        if (info->GetValueByName(i, QStringLiteral("key")) == QLatin1String("1"))
            keys << column;
        else
            identity << column;
    }
    // The key of a table without rowid is the table itself.
    if (Origin.compare(QLatin1String("pk"), Qt::CaseInsensitive) == 0 && !hasRowId)
        return;
    if (identity.isEmpty()) {
        AddProblem(ipkNotChecked, Schema, Table, Index,
                   QStringLiteral("The index has no row-identity columns, so its entries cannot be matched to rows."));
        return;
    }
    QString where;
    QStringList exprs;
    if (expressions > 0 || Partial) {
        const QStringList sql = ReadColumn(
            *FDatabase,
            QStringLiteral("select sql from %1 where type = 'index' and name = %2").arg(MasterTable(Schema), QuotedStr(Index)),
            QStringLiteral("sql"));
        if (sql.isEmpty() || sql.first().isEmpty()) {
            AddProblem(ipkNotChecked, Schema, Table, Index,
                       QStringLiteral("The index uses expressions, but its CREATE INDEX statement could not be read "
                                      "from the schema."));
            return;
        }
        const auto parser = Jorv::SQLite3::TSQLiteParser::GetParser(sql.first());
        const auto *statement = parser && parser->Successful()
            ? dynamic_cast<const Jorv::SQLite3::TCreateIndexStmt *>(parser->GetMainStmt())
            : nullptr;
        if (!statement) {
            AddProblem(ipkNotChecked, Schema, Table, Index,
                       QStringLiteral("The index uses expressions or a partial WHERE, but its CREATE INDEX statement "
                                      "could not be parsed."));
            return;
        }
        for (const auto &column : statement->Columns())
            if (column->Expr())
                exprs << column->ExprText();
        if (exprs.size() != expressions) {
            AddProblem(ipkNotChecked, Schema, Table, Index,
                       QStringLiteral("The index uses %1 expression column(s), but its CREATE INDEX statement yields %2.")
                           .arg(expressions)
                           .arg(exprs.size()));
            return;
        }
        if (Partial) {
            where = statement->Where() ? statement->Where()->GetText().trimmed() : QString();
            if (where.isEmpty()) {
                AddProblem(ipkNotChecked, Schema, Table, Index,
                           QStringLiteral("The index is partial, but its WHERE clause could not be recovered from the "
                                          "schema."));
                return;
            }
        }
    }
    QStringList columns;
    qsizetype nextExpr = 0;
    // Identity columns come first because ReportDifferences reads the row's identity from the
    // leading columns. An index on (a, lower(b)) of a rowid table gives, before quoting, the list
    // rowid, a, (lower(b)).
    for (const TColumn &column : identity + keys) {
        if (column.Cid == -1) {
            const QString alias = RowIdAlias(Schema, Table);
            if (alias.isEmpty()) {
                AddProblem(ipkNotChecked, Schema, Table, Index,
                           QStringLiteral("The table declares columns called rowid, _rowid_ and oid, so its row "
                                          "identity cannot be named in SQL."));
                return;
            }
            columns << alias;
        } else if (column.Cid == -2) {
            columns << QStringLiteral("(") + exprs.value(nextExpr++) + QStringLiteral(")");
        } else {
            columns << QuoteIdentifierAlways(column.Name);
        }
    }
    const QString list = columns.join(QStringLiteral(", "));
    const QString table = QuoteRawQualifiedName(Schema, Table);
    const QString whereClause = where.isEmpty() ? QString() : QStringLiteral(" where ") + where;
    // INDEXED BY makes SQLite use this index or fail, and NOT INDEXED keeps the other side off
    // indexes. A partial index needs its own WHERE in both: the engine may use it only when the
    // query implies that condition, and the table side must leave out the rows the index never
    // held.
    const QString indexQuery =
        QStringLiteral("select %1 from %2 indexed by %3%4").arg(list, table, QuoteIdentifierAlways(Index), whereClause);
    const QString tableQuery = QStringLiteral("select %1 from %2 not indexed%3").arg(list, table, whereClause);
    // If the engine fetched column values from the table while walking the index, both sides would
    // show the table's values and a wrong index entry would go unnoticed.
    if (!IsCoveringScan(indexQuery)) {
        AddProblem(ipkNotChecked, Schema, Table, Index,
                   QStringLiteral("The engine will not read this index without also reading the table, so comparing "
                                  "the two would prove nothing."));
        return;
    }
    const int identityCount = int(identity.size());
    // EXCEPT keeps the rows of the first query that the second lacks, so index minus table finds
    // entries without a matching row. The limit asks for one row more than will be listed, which
    // tells whether there are others.
    ReportDifferences(ipkMissingFromTable, Schema, Table, Index,
                      QStringLiteral("%1 except %2 limit %3").arg(indexQuery, tableQuery).arg(FMaxProblemsPerIndex + 1),
                      identityCount);
    // The same two queries swapped: table minus index finds rows the index does not hold. An entry
    // with a wrong key value shows up in both directions.
    if (!FCancelled)
        ReportDifferences(ipkMissingFromIndex, Schema, Table, Index,
                          QStringLiteral("%1 except %2 limit %3").arg(tableQuery, indexQuery).arg(FMaxProblemsPerIndex + 1),
                          identityCount);
}

void TIndexChecker::ReportDifferences(TIndexProblemKind Kind, const QString &Schema, const QString &Table,
                                      const QString &Index, const QString &SQL, int IdentityColumns)
{
    const auto rows = FDatabase->GetRecordSet(SQL);
    for (int i = 0; i < rows->RecordCount() && !FCancelled; ++i) {
        // With a maximum of 3 and four rows returned, three are listed and the fourth becomes the
        // "and more" entry.
        if (i >= FMaxProblemsPerIndex) {
            AddProblem(Kind, Schema, Table, Index,
                       QStringLiteral("... and more; only the first %1 are listed for this index.").arg(FMaxProblemsPerIndex));
            return;
        }
        QStringList parts;
        // Only the identity columns go into the detail, not the key values: identity a, b with
        // values 1 and 2 reads "a = 1, b = 2".
        for (int c = 0; c < IdentityColumns && c < rows->Names().size(); ++c)
            parts << rows->Names().at(c) + QStringLiteral(" = ") + rows->GetValue(i, c);
        AddProblem(Kind, Schema, Table, Index, parts.join(QStringLiteral(", ")));
    }
}

} // namespace Stelvane
