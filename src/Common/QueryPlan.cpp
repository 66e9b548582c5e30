/*
 * Turns a script into a tree of plan steps for each statement, with advice on the costly ones.
 * Build splits the script, runs "explain query plan" on the pieces that are not blank, and hands
 * the rows to BuildTree, which classifies a node before hanging it under its parent. The collector
 * then walks the finished trees and writes findings into the plan, asking SuggestIndexSQL for a
 * statement where SQLite made an automatic index. Classify has to come first, because both the
 * collector and IsFullTableScan read the kind, object name and note it sets. A statement that
 * fails to explain keeps its error text, and the others are still explained.
 */
#include "Common/QueryPlan.h"

#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

using namespace Jorv;

namespace Stelvane {

namespace {

QString QueryPlanText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// Classify stores this text as a node's note and IsFullTableScan compares the note with it, so
// both must take it from here. A different wording in one place would make the full scan findings
// disappear.
QString FullScanNote()
{
    return QueryPlanText("full scan");
}

bool QueryPlanIsBlank(QChar C)
{
    return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r';
}

// Counts line feeds alone, so a CR LF pair is one break: "\r\n\r\nselect" gives 2. Build uses the
// result to move from the start of a piece to the line its text begins on.
int CountLeadingLineBreaks(const QString &Text)
{
    int count = 0;
    for (const QChar c : Text) {
        if (!QueryPlanIsBlank(c))
            break;
        if (c == u'\n')
            ++count;
    }
    return count;
}

QString TrimRight(const QString &Text)
{
    qsizetype end = Text.size();
    while (end > 0 && Text.at(end - 1).isSpace())
        --end;
    return Text.left(end);
}

// A letter or "_" first, then letters, digits, "_" or "$".
bool LooksLikeIdentifier(const QString &Text)
{
    // Expressions and names with a blank or quote in them fail here, and the index suggestion is
    // then given up.
    if (Text.isEmpty() || !(Text.at(0).isLetter() || Text.at(0) == u'_'))
        return false;
    for (const QChar c : Text)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$'))
            return false;
    return true;
}

// Finds a result column by name, letter case ignored. The default is returned unchecked, so the
// caller has to test it against the number of columns.
int ColumnIndexOrDefault(const QStringList &Names, const QString &Name, int Default)
{
    for (int i = 0; i < Names.size(); ++i)
        if (Names.at(i).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return Default;
}

// The text between the last "(" and the final ")", or empty.
QString TrailingParenthesisText(const QString &Detail)
{
    const QString text = Detail.trimmed();
    if (!text.endsWith(u')'))
        return {};
    const qsizetype open = text.lastIndexOf(u'(');
    if (open < 0)
        return {};
    // The 2 takes off both parentheses: in "x (a=?)" the size is 7 and the "(" is at 2, so 3
    // characters from position 3 give "a=?".
    return text.mid(open + 1, text.size() - open - 2);
}

// Equality columns first, in the order written, then the first range column.
bool ParseConstraintColumns(const QString &Constraint, QStringList &Columns)
{
    QString text = Constraint;
    // Puts one term on a line. For "b>? AND a=? AND c<?" the loop collects a as an equality and b
    // as the range, passes over c, and the result is a, b.
    text.replace(QStringLiteral(" AND "), QStringLiteral("\n"), Qt::CaseInsensitive);
    QString range;
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        const qsizetype op = line.indexOf(QRegularExpression(QStringLiteral("[<=>]")));
        // One term that cannot be read rejects the whole constraint, since an index on the
        // remaining columns would not match what SQLite asked for. Columns may be partly filled by
        // then, so a caller must not use it after false.
        if (op < 0)
            return false;
        const QString column = line.left(op).trimmed();
        if (!LooksLikeIdentifier(column))
            return false;
        // The first operator character decides: "a>=?" is found at ">" and counts as a range,
        // although it also holds "=".
        if (line.at(op) == u'=') {
            if (!Columns.contains(column, Qt::CaseInsensitive))
                Columns.append(column);
        } else if (range.isEmpty()) {
            // Later range columns are dropped, because an index search can narrow by one range
            // after its equality columns.
            range = column;
        }
    }
    // A column that has both an equality and a range term is already in the list and must not
    // appear twice in the index.
    if (!range.isEmpty() && !Columns.contains(range, Qt::CaseInsensitive))
        Columns.append(range);
    return !Columns.isEmpty();
}

// An index SQLite would make in the table's schema: only a table that main alone has
// gets one, so the statement cannot land on a table of the same name elsewhere.
bool IsTableInMainOnly(SQLite3::TDLSQLiteDatabase &Database, const QString &Table)
{
    QStringList schemas;
    Database.GetDatabaseNames(schemas);
    if (schemas.isEmpty())
        schemas.append(QStringLiteral("main"));
    QStringList found;
    for (const QString &schema : std::as_const(schemas))
        if (Database.TableExists(Data::QuoteRawQualifiedName(schema, Table)))
            found.append(schema);
    // A table found in both main and temp gives two schemas and so false, as does one found in an
    // attached database alone.
    return found.size() == 1 && found.first().compare(QStringLiteral("main"), Qt::CaseInsensitive) == 0;
}

// Builds a name such as idx_orders_day and, while that is taken, tries idx_orders_day_2,
// idx_orders_day_3 and so on. The returned name is raw; the caller quotes it.
QString MakePlanIndexName(SQLite3::TDLSQLiteDatabase &Database, const QString &Table,
                          const QStringList &Columns)
{
    QStringList existing;
    Database.GetIndexNames(existing, true);
    const auto taken = [&existing](const QString &Name) {
        // The candidate is quoted before the comparison, so the list must hold its names in the
        // same form.
        return existing.contains(Data::QuoteRawIdentifierIfNeeded(Name), Qt::CaseInsensitive);
    };
    const QString base = QStringLiteral("idx_") + Table + u'_' + Columns.join(u'_');
    QString name = base;
    for (int suffix = 2; taken(name); ++suffix)
        name = base + u'_' + QString::number(suffix);
    return name;
}

// Walks the classified nodes and gathers the findings of one plan. It holds references, so the
// database and the plan must outlive it. The findings vector is passed in separately because it is
// private to TQueryPlan and Build, as a friend, can reach it.
class TQueryPlanCollector
{
public:
    TQueryPlanCollector(SQLite3::TDLSQLiteDatabase &Database, TQueryPlan &Plan,
                        std::vector<std::unique_ptr<TQueryPlanFinding>> &Findings)
        : FDatabase(Database), FPlan(Plan), FFindings(Findings)
    {
    }

    void Collect(const TQueryPlanNode &Node, int Line);

private:
    // Same kind and same text once per plan, whichever statement found it first.
    void AddFinding(TQueryPlanFindingKind Kind, const QString &Text, const QString &SQL, int Line);

    SQLite3::TDLSQLiteDatabase &FDatabase;
    TQueryPlan &FPlan;
    std::vector<std::unique_ptr<TQueryPlanFinding>> &FFindings;
};

// The text includes the object name where there is one, so scans of two tables give two findings,
// while a second scan of the same table is dropped and the first one's line and SQL stay.
void TQueryPlanCollector::AddFinding(TQueryPlanFindingKind Kind, const QString &Text,
                                     const QString &SQL, int Line)
{
    for (const auto &finding : FFindings)
        if (finding->Kind() == Kind && finding->Text() == Text)
            return;
    FFindings.push_back(std::make_unique<TQueryPlanFinding>(Kind, Text, SQL, Line));
}

// Visits a node before its children, so findings come in the order of the plan's rows. Line is
// that of the whole statement and is handed down unchanged.
void TQueryPlanCollector::Collect(const TQueryPlanNode &Node, int Line)
{
    switch (Node.Kind()) {
    case pnkAutomaticIndex: {
        const QString sql = TQueryPlanBuilder::SuggestIndexSQL(FDatabase, Node.ObjectName(), Node.Detail());
        // Without a statement to offer, the finding is still reported, with an empty SQL.
        if (!sql.isEmpty())
            AddFinding(pfkAutomaticIndex,
                       QueryPlanText("SQLite built a temporary index on %1 for this query, thrown away "
                                     "when the query ends and rebuilt on every run.")
                           .arg(Node.ObjectName()),
                       sql, Line);
        else
            AddFinding(pfkAutomaticIndex,
                       QueryPlanText("SQLite built a temporary index on \"%1\" for this query, thrown "
                                     "away when the query ends and rebuilt on every run.")
                           .arg(Node.ObjectName()),
                       {}, Line);
        break;
    }
    case pnkTempBTree:
        AddFinding(pfkTempBTree,
                   QueryPlanText("The result is sorted in a temporary b-tree (%1). An index on those "
                                 "columns would let SQLite read them in order.")
                       .arg(Node.Note()),
                   {}, Line);
        break;
    case pnkSubquery:
        // Classify gives a subquery node a note just when its detail starts with CORRELATED, so an
        // empty note means an ordinary subquery, which is not reported.
        if (!Node.Note().isEmpty())
            AddFinding(pfkCorrelatedSubquery,
                       QueryPlanText("A correlated subquery runs once for every row of the outer query."),
                       {}, Line);
        break;
    case pnkScan:
        if (TQueryPlanBuilder::IsFullTableScan(Node))
            AddFinding(pfkFullScan,
                       QueryPlanText("Full scan of \"%1\" -- every row is read. The right plan for a "
                                     "small table, or one the query does not filter.")
                           .arg(Node.ObjectName()),
                       {}, Line);
        break;
    default:
        break;
    }
    // Children are visited whatever the node's own kind, since a costly step may lie below a
    // harmless one.
    for (const auto &child : Node.Children())
        Collect(*child, Line);
}

// Builds the tree in one pass, which relies on a parent's row coming before those of its children.
// Rows given as id and parent (2, 0), (5, 2), (7, 2) make 2 a root with the children 5 and 7.
void BuildTree(const Data::IRecordSet &Result, std::vector<std::unique_ptr<TQueryPlanNode>> &Roots)
{
    const QStringList &names = Result.Names();
    const int count = int(names.size());
    if (count == 0)
        return;
    const int idColumn = ColumnIndexOrDefault(names, QStringLiteral("id"), 0);
    const int parentColumn = ColumnIndexOrDefault(names, QStringLiteral("parent"), 1);
    const int detailColumn = ColumnIndexOrDefault(names, QStringLiteral("detail"), count - 1);
    // Guards the positional defaults: a result with a single column and no "parent" would
    // otherwise be read at column 1. The detail default is the last column and needs no test.
    if (idColumn >= count || parentColumn >= count)
        return;
    QHash<int, TQueryPlanNode *> byID;
    for (int row = 0; row < Result.RecordCount(); ++row) {
        // An unreadable number reads as 0, which toInt gives.
        const int id = Result.GetValue(row, idColumn).toInt();
        const int parent = Result.GetValue(row, parentColumn).toInt();
        auto node = std::make_unique<TQueryPlanNode>(id, parent, Result.GetValue(row, detailColumn));
        TQueryPlanBuilder::Classify(*node);
        // Taken before the node is moved away. Moving the unique_ptr leaves the node at its
        // address, so the pointer stays good as long as the tree owns it.
        TQueryPlanNode *raw = node.get();
        // An id not seen so far gives a null pointer and the node becomes a root; this is how the
        // top-level rows with parent 0 get there.
        if (TQueryPlanNode *owner = byID.value(parent))
            owner->AddChild(std::move(node));
        else
            Roots.push_back(std::move(node));
        // Entered after the parent lookup, so a row that names itself as parent cannot be made its
        // own child.
        byID.insert(id, raw);
    }
}

} // namespace

TQueryPlanNode::TQueryPlanNode(int ID, int ParentID, const QString &Detail)
    : FID(ID), FParentID(ParentID), FDetail(Detail)
{
}

TQueryPlanFinding::TQueryPlanFinding(TQueryPlanFindingKind Kind, const QString &Text,
                                     const QString &SQL, int Line)
    : FKind(Kind), FText(Text), FSQL(SQL), FLine(Line)
{
}

TQueryPlanStatement::TQueryPlanStatement(const QString &SQL, int Line) : FSQL(SQL), FLine(Line) {}

QString TQueryPlanStatement::Caption() const
{
    const QString text = FSQL.trimmed();
    const qsizetype lineFeed = text.indexOf(u'\n');
    if (lineFeed < 0)
        return text;
    // The right trim also removes the carriage return of a CR LF break: "select *\r\nfrom t"
    // becomes "select * ...".
    return TrimRight(text.left(lineFeed)) + QStringLiteral(" ...");
}

// One explained statement is enough, so this can be true while ErrorMessage is not empty.
bool TQueryPlan::HasPlan() const
{
    for (const auto &statement : FStatements)
        if (!statement->Roots().empty())
            return true;
    return false;
}

QString TQueryPlan::ErrorMessage() const
{
    for (const auto &statement : FStatements)
        if (!statement->ErrorMessage().isEmpty())
            return statement->ErrorMessage();
    return {};
}

namespace {

void AppendPlanNodeText(const TQueryPlanNode &Node, int Depth, QStringList &Lines)
{
    Lines.append(QString(Depth * 2, u' ') + Node.Detail());
    for (const auto &child : Node.Children())
        AppendPlanNodeText(*child, Depth + 1, Lines);
}

} // namespace

// Lines is added to and not cleared, so a caller can put its own text in front.
void TQueryPlan::GetText(QStringList &Lines) const
{
    const bool several = FStatements.size() >= 2;
    for (std::size_t i = 0; i < FStatements.size(); ++i) {
        const TQueryPlanStatement &statement = *FStatements[i];
        if (several) {
            if (i > 0)
                Lines.append(QString());
            Lines.append(statement.Caption());
        }
        if (!statement.ErrorMessage().isEmpty()) {
            Lines.append(statement.ErrorMessage());
            // A failed statement shows its error in place of steps.
            continue;
        }
        for (const auto &root : statement.Roots())
            AppendPlanNodeText(*root, 0, Lines);
    }
    if (FFindings.empty())
        return;
    Lines.append(QString());
    Lines.append(QueryPlanText("Findings:"));
    for (const auto &finding : FFindings) {
        Lines.append(QStringLiteral("- ") + finding->Text());
        if (!finding->SQL().isEmpty())
            Lines.append(QStringLiteral("  ") + finding->SQL());
    }
}

// Keeps a running line number while going through the pieces. With FirstLine 10 and the pieces
// "select 1;" and "\n\nselect\n2;", the first statement is at 10; the second has 2 leading breaks
// and is at 12, and its remaining break moves the count to 13.
std::unique_ptr<TQueryPlan> TQueryPlanBuilder::Build(SQLite3::TDLSQLiteDatabase &Database,
                                                     const QString &SQL, int FirstLine)
{
    auto plan = std::make_unique<TQueryPlan>();
    QStringList pieces;
    SQLite3::SplitSQLScript(SQL, pieces);
    TQueryPlanCollector collector(Database, *plan, plan->FFindings);
    int line = FirstLine;
    for (const QString &piece : std::as_const(pieces)) {
        const int leading = CountLeadingLineBreaks(piece);
        line += leading;
        // A blank piece makes no statement, but its line breaks still count for those after it.
        if (!piece.trimmed().isEmpty()) {
            plan->FStatements.push_back(std::make_unique<TQueryPlanStatement>(piece, line));
            TQueryPlanStatement &statement = *plan->FStatements.back();
            std::shared_ptr<Data::IRecordSet> result;
            try {
                // With this prefix SQLite compiles the statement and reports its plan without
                // running it, so a delete in the script removes nothing.
                result = Database.GetRecordSet(QStringLiteral("explain query plan ") + piece);
            } catch (const System::Exception &e) {
                statement.SetErrorMessage(e.Message());
            }
            if (result) {
                BuildTree(*result, statement.FRoots);
                // Runs after the whole tree is built, because the children are reached through the
                // roots.
                for (const auto &root : statement.Roots())
                    collector.Collect(*root, statement.Line());
            }
        }
        // The leading breaks were added above, so they are taken off here and not counted twice.
        line += int(piece.count(u'\n')) - leading;
    }
    return plan;
}

// The order of the tests matters: "SCAN SUBQUERY 1" has to be caught as a scan before the search
// for SUBQUERY anywhere in the text. Kinds without an object return early; scans and searches go
// on to have the object, index and note read from the rest.
void TQueryPlanBuilder::Classify(TQueryPlanNode &Node)
{
    const QString detail = Node.FDetail.trimmed();
    const QString upper = detail.toUpper();
    QString rest;
    if (upper.startsWith(QStringLiteral("SCAN "))) {
        Node.FKind = pnkScan;
        rest = detail.mid(5);
    } else if (upper.startsWith(QStringLiteral("SEARCH "))) {
        Node.FKind = pnkSearch;
        rest = detail.mid(7);
    } else if (upper.startsWith(QStringLiteral("USE TEMP B-TREE FOR"))) {
        Node.FKind = pnkTempBTree;
        // The prefix is 19 characters long, so "USE TEMP B-TREE FOR ORDER BY" leaves the note
        // "ORDER BY", which the collector puts into its finding.
        Node.FNote = detail.mid(19).trimmed();
        return;
    } else if (upper.contains(QStringLiteral("SUBQUERY"))) {
        Node.FKind = pnkSubquery;
        if (upper.startsWith(QStringLiteral("CORRELATED")))
            Node.FNote = QueryPlanText("runs once per row");
        return;
    } else if (upper.startsWith(QStringLiteral("MATERIALIZE")) || upper.startsWith(QStringLiteral("CO-ROUTINE"))) {
        Node.FKind = pnkMaterialize;
        return;
    } else if (upper.startsWith(QStringLiteral("COMPOUND QUERY")) || upper.startsWith(QStringLiteral("UNION"))
               || upper.startsWith(QStringLiteral("EXCEPT")) || upper.startsWith(QStringLiteral("INTERSECT"))) {
        Node.FKind = pnkCompound;
        if (upper.contains(QStringLiteral("TEMP B-TREE")))
            Node.FNote = QueryPlanText("temporary b-tree");
        return;
    } else {
        Node.FKind = pnkOther;
        return;
    }

    // Splits the rest at " USING ", 7 characters long: "t USING INDEX i (a=?)" gives the object
    // "t" and the using part "INDEX i (a=?)".
    QString objectPart = rest;
    QString usingPart;
    const qsizetype usingAt = rest.indexOf(QStringLiteral(" USING "));
    const qsizetype virtualAt = rest.indexOf(QStringLiteral(" VIRTUAL TABLE INDEX "));
    if (usingAt >= 0) {
        objectPart = rest.left(usingAt);
        usingPart = rest.mid(usingAt + 7);
    } else if (virtualAt >= 0) {
        objectPart = rest.left(virtualAt);
    }
    objectPart = objectPart.trimmed();
    // Libraries before 3.36 write "SCAN TABLE t" and "SEARCH TABLE t USING ...".
    if (objectPart.startsWith(QStringLiteral("TABLE "), Qt::CaseInsensitive))
        objectPart = objectPart.mid(6).trimmed();
    Node.FObjectName = objectPart;

    const QString usingUpper = usingPart.toUpper();
    // Replaces the scan or search kind set above, so that a step on an automatic index is reported
    // as such.
    if (usingUpper.contains(QStringLiteral("AUTOMATIC"))) {
        Node.FKind = pnkAutomaticIndex;
        Node.FNote = QueryPlanText("temporary index");
    } else if (Node.FKind == pnkScan) {
        // A scan through an ordinary index gets no note, which keeps it from being taken for a
        // full table scan.
        if (usingPart.isEmpty())
            Node.FNote = FullScanNote();
        else if (usingUpper.contains(QStringLiteral("COVERING INDEX")))
            Node.FNote = QueryPlanText("covering index");
    }
    // Takes the name between "INDEX " and the "(": "COVERING INDEX i (a=?)" gives "i". An
    // automatic index has the parenthesis right after the word and gives an empty name, and
    // "INTEGER PRIMARY KEY (rowid=?)" has no "INDEX " and leaves the name unset.
    const qsizetype indexAt = usingUpper.indexOf(QStringLiteral("INDEX "));
    if (indexAt >= 0) {
        QString name = usingPart.mid(indexAt + 6).trimmed();
        const qsizetype paren = name.indexOf(u'(');
        if (paren >= 0)
            name = name.left(paren);
        Node.FIndexName = name.trimmed();
    }
}

// Needs a node that Classify has been through. The name tests leave out scans that read no table
// directly, such as "(subquery-1)", "SUBQUERY 1" and "CONSTANT ROW".
bool TQueryPlanBuilder::IsFullTableScan(const TQueryPlanNode &Node)
{
    const QString upper = Node.ObjectName().toUpper();
    return Node.Kind() == pnkScan && Node.Note() == FullScanNote() && !Node.ObjectName().isEmpty()
           && !Node.ObjectName().startsWith(u'(') && !upper.startsWith(QStringLiteral("SUBQUERY"))
           && !upper.startsWith(QStringLiteral("CONSTANT")) && !upper.contains(QStringLiteral("VIRTUAL TABLE"));
}

// Passes the names through a row of checks and returns empty at the first that fails. For the
// object orders and a detail ending in "(customer=? AND day>?)", it proposes
// idx_orders_customer_day on customer, then day. The statement is returned as text and not run
// here.
QString TQueryPlanBuilder::SuggestIndexSQL(SQLite3::TDLSQLiteDatabase &Database,
                                           const QString &ObjectName, const QString &Detail)
{
    if (!LooksLikeIdentifier(ObjectName))
        return {};
    const QString constraint = TrailingParenthesisText(Detail);
    if (constraint.isEmpty())
        return {};
    QStringList columns;
    if (!ParseConstraintColumns(constraint, columns))
        return {};
    if (!IsTableInMainOnly(Database, ObjectName))
        return {};
    QStringList tableColumns;
    try {
        Database.GetFieldNamesFromTable(ObjectName, tableColumns);
    } catch (const System::Exception &) {
        // A failed lookup leaves no column names, so the check below rejects the suggestion
        // instead of the error ending the whole build.
        tableColumns.clear();
    }
    // The names were cut out of display text, so they are checked against the table's own columns
    // before they go into a statement.
    for (const QString &column : std::as_const(columns))
        if (!tableColumns.contains(column, Qt::CaseInsensitive))
            return {};

    SQLite3::TCreateIndexStmt statement;
    // The names are raw up to this point and are quoted as they enter the statement, so a column
    // named like a keyword still gives valid SQL.
    statement.SetIndexName(Data::QuoteRawIdentifierIfNeeded(MakePlanIndexName(Database, ObjectName, columns)));
    statement.SetTableName(Data::QuoteRawIdentifierIfNeeded(ObjectName));
    for (const QString &column : std::as_const(columns))
        statement.Columns().Add(std::make_unique<SQLite3::TIndexColumn>(
            nullptr, Data::QuoteRawIdentifierIfNeeded(column)));
    return statement.GetText();
}

} // namespace Stelvane
