/*
 * Holds a drawn query as three lists, tables, joins and column rows, and turns it into SQL text or
 * into an XML layout and back. The lists refer to each other by table alias, matched without
 * regard to case, so a table has to be added before joins or column rows can name it, and renaming
 * or removing it goes through all three lists. BuildSQL walks the lists without changing them,
 * relying on the helpers at the top for quoting, table references and criteria. FromLayout
 * rebuilds a query through the same checked edits that callers use, and replaces the current one
 * only when everything was accepted.
 */
#include "Controls/QueryBuilderModel.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace Jorv::Controls {

// Names on the diagram come from the schema, which anyone who wrote the file chose:
// they are always quoted, never spliced. The criteria are the user's own SQL and go in
// as typed, as they would in the SQL editor.

namespace {

// ToLayout writes this as the root element and FromLayout demands it, so changing it makes layouts
// written earlier unreadable.
const QString queryBuilderLayoutRoot = QStringLiteral("StelvaneQueryBuilderLayout");

// Aliases match without regard to case, as SQLite matches identifiers: "Orders" and "orders" could
// not stand side by side in one statement.
bool queryBuilderSameAlias(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString queryBuilderKeyword(const char *text, const TQueryBuilderSQLOptions &options)
{
    const QString word = QString::fromLatin1(text);
    return options.UpperCaseKeywords ? word.toUpper() : word.toLower();
}

// What the select list and the conditions call the table: its alias when it has one
// of its own, else its name, with the schema when the prefix is on.
QString queryBuilderTableReference(const TQueryBuilderTable &table, const TQueryBuilderSQLOptions &options)
{
    // The test is exact, so an alias that differs from the name only in case counts as one of its
    // own. queryBuilderFromItem makes the same test, and the two must agree: once the from list
    // gives a table an alias, SQL knows it by that alias alone.
    if (table.Alias != table.Name)
        return QueryBuilderQuoteName(table.Alias, options);
    if (options.DatabasePrefix)
        return QueryBuilderQuoteName(table.Schema.isEmpty() ? QStringLiteral("main") : table.Schema, options)
               + u'.' + QueryBuilderQuoteName(table.Name, options);
    return QueryBuilderQuoteName(table.Name, options);
}

// Writes the table as it stands in the from list, for example "main"."orders" as "orders1" with
// the prefix on and double quotes.
QString queryBuilderFromItem(const TQueryBuilderTable &table, const TQueryBuilderSQLOptions &options)
{
    QString text;
    // A table outside main carries its schema even with the prefix off, since the bare name could
    // resolve to a table of another schema. An empty schema counts as main.
    const bool otherSchema = !table.Schema.isEmpty() && table.Schema.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0;
    if (options.DatabasePrefix || otherSchema)
        text = QueryBuilderQuoteName(table.Schema.isEmpty() ? QStringLiteral("main") : table.Schema, options) + u'.';
    text += QueryBuilderQuoteName(table.Name, options);
    if (table.Alias != table.Name)
        text += u' ' + queryBuilderKeyword("as", options) + u' ' + QueryBuilderQuoteName(table.Alias, options);
    return text;
}

// A criterion that starts with an operator or a predicate word goes after the column
// as typed; a bare value is compared for equality.
QString queryBuilderCriterionText(const QString &expression, const QString &criteria)
{
    const QString text = criteria.trimmed();
    // Only the first character is compared, which also covers the longer operators "<=", "<>",
    // ">=", "==" and "!=".
    static const QStringList operatorStarts = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"),
                                               QStringLiteral("!")};
    static const QStringList predicateWords = {QStringLiteral("like"), QStringLiteral("glob"),
                                               QStringLiteral("in"),   QStringLiteral("is"),
                                               QStringLiteral("between"), QStringLiteral("not"),
                                               QStringLiteral("regexp"), QStringLiteral("match")};
    for (const QString &start : operatorStarts) {
        if (text.startsWith(start))
            return expression + u' ' + text;
    }
    // Cutting at the blank and then at the bracket finds the word in both "in (1, 2)" and
    // "IN(1,2)". Whole words are compared, so a value such as island is not taken for the
    // predicate "is".
    const QString firstWord = text.section(u' ', 0, 0).section(u'(', 0, 0);
    for (const QString &word : predicateWords) {
        if (firstWord.compare(word, Qt::CaseInsensitive) == 0)
            return expression + u' ' + text;
    }
    return expression + QStringLiteral(" = ") + text;
}

// The words stored in a layout's sort attribute; queryBuilderSortFromText has to read back exactly
// these.
QString queryBuilderSortText(TQueryBuilderSort sort)
{
    switch (sort) {
    case TQueryBuilderSort::Ascending:
        return QStringLiteral("asc");
    case TQueryBuilderSort::Descending:
        return QStringLiteral("desc");
    case TQueryBuilderSort::None:
        break;
    }
    // Serves None; with no default label in the switch, a compiler can warn when a new sort value
    // is left out.
    return QStringLiteral("none");
}

// The reverse of queryBuilderSortText. A missing or unknown word gives None, so it does not make a
// layout fail.
TQueryBuilderSort queryBuilderSortFromText(const QString &text)
{
    if (text == QLatin1String("asc"))
        return TQueryBuilderSort::Ascending;
    if (text == QLatin1String("desc"))
        return TQueryBuilderSort::Descending;
    return TQueryBuilderSort::None;
}

} // namespace

// Wraps a name in the chosen quotes so that it stays one identifier whatever characters it holds.
// With brackets, order]s becomes "order]s" in double quotes, while order[s stays [order[s].
QString QueryBuilderQuoteName(const QString &name, const TQueryBuilderSQLOptions &options)
{
    QString begin = options.QuoteBegin;
    QString end = options.QuoteEnd;
    // SQLite has no escape inside brackets: such a name is written in double quotes.
    if (begin != end && name.contains(end)) {
        begin = QStringLiteral("\"");
        end = begin;
    }
    QString inner = name;
    // With the same mark on both sides, a mark inside the name is doubled: a"b becomes "a""b".
    // This has to follow the switch to double quotes above, because the name may hold those as
    // well.
    if (begin == end)
        inner.replace(end, end + end);
    return begin + inner + end;
}

// Gives the height the pane should take, or nothing when it should stay as it is. Current is the
// height now, Stored a remembered one (0 or less for none), and Forced a height that is to be
// replaced even though it fits (0 for none).
std::optional<int> ColumnsPaneBoundsHeight(int height, int current, int stored, int forced)
{
    if (height < 200)
        return std::nullopt;
    const int limit = height - 100;
    // At a height of 400 the limit is 300: a stored 250 is used, while a stored 320 is passed over
    // for the default of 400 * 3 / 8 = 150.
    const int wanted = stored > 0 && stored <= limit ? stored : std::min(height * 3 / 8, limit);
    // A pane within the limit is left alone, even if it differs from the wanted height, unless it
    // stands at exactly the forced height.
    if (current <= limit && !(forced != 0 && current == forced))
        return std::nullopt;
    if (current == wanted)
        return std::nullopt;
    return wanted;
}

void TQueryBuilderQuery::Clear()
{
    FTables.clear();
    FJoins.clear();
    FColumns.clear();
}

// Adds the table under an alias no other table has, and returns that alias, the key for all later
// calls about the table. The name itself is used while it is free.
QString TQueryBuilderQuery::AddTable(const QString &schema, const QString &name, const QStringList &columns,
                                     const QPoint &position)
{
    QString alias = name;
    // A second "orders" becomes "orders1" and a third "orders2". FindTable ignores case, so
    // "Orders" next to "orders" is numbered too.
    for (int number = 1; FindTable(alias); ++number)
        alias = name + QString::number(number);
    FTables.append({schema, name, alias, columns, position});
    return alias;
}

// Joins on either side and column rows go along with the table, so no entry is left that names a
// missing alias.
void TQueryBuilderQuery::RemoveTable(const QString &alias)
{
    FTables.removeIf([&](const TQueryBuilderTable &table) { return queryBuilderSameAlias(table.Alias, alias); });
    FJoins.removeIf([&](const TQueryBuilderJoin &join) {
        return queryBuilderSameAlias(join.LeftAlias, alias) || queryBuilderSameAlias(join.RightAlias, alias);
    });
    FColumns.removeIf([&](const TQueryBuilderColumn &row) { return queryBuilderSameAlias(row.TableAlias, alias); });
}

// The result points into FTables and holds only until that list is next changed; null means no
// table has the alias.
const TQueryBuilderTable *TQueryBuilderQuery::FindTable(const QString &alias) const
{
    for (const TQueryBuilderTable &table : FTables) {
        if (queryBuilderSameAlias(table.Alias, alias))
            return &table;
    }
    return nullptr;
}

void TQueryBuilderQuery::MoveTable(const QString &alias, const QPoint &position)
{
    for (TQueryBuilderTable &table : FTables) {
        if (queryBuilderSameAlias(table.Alias, alias))
            table.Position = position;
    }
}

// Checks everything before the first change, so a refused rename leaves the query as it was. An
// empty alias, an unknown table and an alias held by another table are refused.
bool TQueryBuilderQuery::RenameTable(const QString &alias, const QString &newAlias)
{
    // The table found may be the one being renamed, as when "orders" becomes "Orders"; comparing
    // the pointers lets such a change of case through.
    const TQueryBuilderTable *existing = FindTable(newAlias);
    if (newAlias.isEmpty() || !FindTable(alias) || (existing && existing != FindTable(alias)))
        return false;
    for (TQueryBuilderTable &table : FTables) {
        if (queryBuilderSameAlias(table.Alias, alias))
            table.Alias = newAlias;
    }
    for (TQueryBuilderJoin &join : FJoins) {
        if (queryBuilderSameAlias(join.LeftAlias, alias))
            join.LeftAlias = newAlias;
        if (queryBuilderSameAlias(join.RightAlias, alias))
            join.RightAlias = newAlias;
    }
    for (TQueryBuilderColumn &row : FColumns) {
        if (queryBuilderSameAlias(row.TableAlias, alias))
            row.TableAlias = newAlias;
    }
    return true;
}

// Column names are compared exactly, unlike aliases. A row whose Output is off still counts as
// checked, since it can carry a sort or a criterion.
bool TQueryBuilderQuery::IsColumnChecked(const QString &alias, const QString &column) const
{
    return std::any_of(FColumns.begin(), FColumns.end(), [&](const TQueryBuilderColumn &row) {
        return queryBuilderSameAlias(row.TableAlias, alias) && row.Column == column;
    });
}

// A checked column is a row in FColumns. Unchecking deletes the row together with its alias, sort
// and criteria, so checking it again starts from the defaults.
void TQueryBuilderQuery::SetColumnChecked(const QString &alias, const QString &column, bool checked)
{
    const TQueryBuilderTable *table = FindTable(alias);
    // "*" stands for all columns and is accepted although the table does not list it.
    if (!table || (column != QLatin1String("*") && !table->Columns.contains(column)))
        return;
    if (!checked) {
        FColumns.removeIf([&](const TQueryBuilderColumn &row) {
            return queryBuilderSameAlias(row.TableAlias, alias) && row.Column == column;
        });
        return;
    }
    // Checking a column twice keeps the existing row and its settings.
    if (IsColumnChecked(alias, column))
        return;
    TQueryBuilderColumn row;
    // Takes the table's own spelling of the alias, not the caller's, which may differ in case.
    row.TableAlias = table->Alias;
    row.Column = column;
    FColumns.append(row);
}

// Copies only the settings a user edits. The table and column of the row stay as they are,
// whatever the caller passes, so a row cannot be turned to a column its table lacks.
void TQueryBuilderQuery::SetColumn(qsizetype index, const TQueryBuilderColumn &row)
{
    if (index < 0 || index >= FColumns.size())
        return;
    TQueryBuilderColumn &target = FColumns[index];
    target.Output = row.Output;
    target.Alias = row.Alias;
    target.Sort = row.Sort;
    target.SortOrder = row.SortOrder;
    target.Criteria = row.Criteria;
}

// Refuses a join unless both tables and both columns exist. A table cannot be joined to itself
// under one alias; for a self join it is added twice, which gives the second box its own alias.
bool TQueryBuilderQuery::AddJoin(const TQueryBuilderJoin &join)
{
    const TQueryBuilderTable *left = FindTable(join.LeftAlias);
    const TQueryBuilderTable *right = FindTable(join.RightAlias);
    if (!left || !right || left == right || !left->Columns.contains(join.LeftColumn)
        || !right->Columns.contains(join.RightColumn))
        return false;
    // a.id = b.ref and b.ref = a.id are the same condition, so both directions count as repeats.
    // The kind is not compared: SetJoinKind changes it on the join already there. Joins between
    // the same two tables on other columns are allowed.
    for (const TQueryBuilderJoin &drawn : FJoins) {
        const bool same = queryBuilderSameAlias(drawn.LeftAlias, join.LeftAlias) && drawn.LeftColumn == join.LeftColumn
                          && queryBuilderSameAlias(drawn.RightAlias, join.RightAlias) && drawn.RightColumn == join.RightColumn;
        const bool reversed = queryBuilderSameAlias(drawn.LeftAlias, join.RightAlias) && drawn.LeftColumn == join.RightColumn
                              && queryBuilderSameAlias(drawn.RightAlias, join.LeftAlias) && drawn.RightColumn == join.LeftColumn;
        if (same || reversed)
            return false;
    }
    TQueryBuilderJoin added = join;
    added.LeftAlias = left->Alias;
    added.RightAlias = right->Alias;
    FJoins.append(added);
    return true;
}

// Later joins move down by one, so indexes taken before the call no longer fit them. An index out
// of range does nothing.
void TQueryBuilderQuery::RemoveJoin(qsizetype index)
{
    if (index >= 0 && index < FJoins.size())
        FJoins.removeAt(index);
}

void TQueryBuilderQuery::SetJoinKind(qsizetype index, TQueryBuilderJoinKind kind)
{
    if (index >= 0 && index < FJoins.size())
        FJoins[index].Kind = kind;
}

// Collects the select list, conditions and sort rows in one pass over the column rows, then builds
// the from list table by table, and last puts the clauses together. Without tables the result is
// empty.
QString TQueryBuilderQuery::BuildSQL(const TQueryBuilderSQLOptions &options) const
{
    if (FTables.isEmpty())
        return {};
    auto expressionOf = [&](const TQueryBuilderColumn &row) {
        const TQueryBuilderTable *table = FindTable(row.TableAlias);
        const QString reference = table ? queryBuilderTableReference(*table, options) : QueryBuilderQuoteName(row.TableAlias, options);
        // The star stays unquoted, because in quotes it would be the name of a column.
        return reference + u'.'
               + (row.Column == QLatin1String("*") ? QStringLiteral("*") : QueryBuilderQuoteName(row.Column, options));
    };

    QStringList selectList;
    QStringList conditions;
    // Points into FColumns, which stays unchanged for the length of this const method.
    QList<const TQueryBuilderColumn *> sorted;
    for (const TQueryBuilderColumn &row : FColumns) {
        const QString expression = expressionOf(row);
        if (row.Output) {
            QString item = expression;
            // SQL allows no alias on a star, so one entered there is left out.
            if (!row.Alias.isEmpty() && row.Column != QLatin1String("*"))
                item += u' ' + queryBuilderKeyword("as", options) + u' ' + QueryBuilderQuoteName(row.Alias, options);
            selectList << item;
        }
        // Independent of Output, so a hidden column can still filter. The brackets keep an "or"
        // typed in one criterion from mixing with the "and" that links the criteria: = 1 or c = 2
        // becomes ("t"."c" = 1 or c = 2).
        if (!row.Criteria.trimmed().isEmpty())
            conditions << u'(' + queryBuilderCriterionText(expression, row.Criteria) + u')';
        if (row.Sort != TQueryBuilderSort::None)
            sorted << &row;
    }
    // Tables with no column shown still give a valid statement.
    if (selectList.isEmpty())
        selectList << QStringLiteral("*");

    // Each table after the first joins the tables before it through the joins drawn
    // to them; one without such a join is a cross join.
    QString from = queryBuilderFromItem(FTables.first(), options);
    // The tables already written to the from list. An on clause may name only these and the table
    // being added, so a join to a later table waits until that table's turn.
    QList<const TQueryBuilderTable *> placed = {&FTables.first()};
    auto isPlaced = [&](const QString &alias) {
        return std::any_of(placed.begin(), placed.end(),
                           [&](const TQueryBuilderTable *table) { return queryBuilderSameAlias(table->Alias, alias); });
    };
    for (qsizetype i = 1; i < FTables.size(); ++i) {
        const TQueryBuilderTable &table = FTables[i];
        QStringList on;
        // One flag for all the joins gathered here, since the table enters the from list once,
        // with one join keyword and one on clause.
        bool leftOuter = false;
        for (const TQueryBuilderJoin &join : FJoins) {
            const bool leftIsThis = queryBuilderSameAlias(join.LeftAlias, table.Alias) && isPlaced(join.RightAlias);
            const bool rightIsThis = queryBuilderSameAlias(join.RightAlias, table.Alias) && isPlaced(join.LeftAlias);
            if (!leftIsThis && !rightIsThis)
                continue;
            // Neither pointer can be null: one side is the current table and the other has been
            // placed.
            const TQueryBuilderTable *left = FindTable(join.LeftAlias);
            const TQueryBuilderTable *right = FindTable(join.RightAlias);
            on << queryBuilderTableReference(*left, options) + u'.' + QueryBuilderQuoteName(join.LeftColumn, options)
                      + QStringLiteral(" = ") + queryBuilderTableReference(*right, options) + u'.'
                      + QueryBuilderQuoteName(join.RightColumn, options);
            // A left outer join keeps the rows of the join's left table.
            leftOuter = leftOuter || (join.Kind == TQueryBuilderJoinKind::LeftOuter && rightIsThis);
        }
        // With tables a, b, c and joins a-c and c-b, b finds nothing placed to join and is written
        // as ", b"; c then joins with both conditions, linked by "and".
        if (on.isEmpty()) {
            from += QStringLiteral(", ") + queryBuilderFromItem(table, options);
        } else {
            from += u'\n' + queryBuilderKeyword(leftOuter ? "left outer join" : "inner join", options) + u' '
                    + queryBuilderFromItem(table, options) + u' ' + queryBuilderKeyword("on", options) + u' '
                    + on.join(u' ' + queryBuilderKeyword("and", options) + u' ');
        }
        placed << &table;
    }

    QString sql = queryBuilderKeyword("select", options) + u' ' + selectList.join(QStringLiteral(", ")) + u'\n'
                  + queryBuilderKeyword("from", options) + u' ' + from;
    if (!conditions.isEmpty())
        sql += u'\n' + queryBuilderKeyword("where", options) + u' ' + conditions.join(u' ' + queryBuilderKeyword("and", options) + u' ');
    if (!sorted.isEmpty()) {
        // The sort is stable, so rows with equal SortOrder keep their order in the column list:
        // orders 2, 1, 1 put the second row first, then the third, then the first.
        std::stable_sort(sorted.begin(), sorted.end(), [](const TQueryBuilderColumn *a, const TQueryBuilderColumn *b) {
            return a->SortOrder < b->SortOrder;
        });
        QStringList order;
        for (const TQueryBuilderColumn *row : sorted)
            order << expressionOf(*row) + u' '
                         + queryBuilderKeyword(row->Sort == TQueryBuilderSort::Descending ? "desc" : "asc", options);
        sql += u'\n' + queryBuilderKeyword("order by", options) + u' ' + order.join(QStringLiteral(", "));
    }
    return sql;
}

// Writes the whole query, positions included, in the form FromLayout reads. The writer escapes
// markup characters in names and criteria, so they need no care here.
QString TQueryBuilderQuery::ToLayout() const
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(queryBuilderLayoutRoot);
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    for (const TQueryBuilderTable &table : FTables) {
        xml.writeStartElement(QStringLiteral("Table"));
        xml.writeAttribute(QStringLiteral("schema"), table.Schema);
        xml.writeAttribute(QStringLiteral("name"), table.Name);
        xml.writeAttribute(QStringLiteral("alias"), table.Alias);
        xml.writeAttribute(QStringLiteral("x"), QString::number(table.Position.x()));
        xml.writeAttribute(QStringLiteral("y"), QString::number(table.Position.y()));
        for (const QString &column : table.Columns)
            xml.writeTextElement(QStringLiteral("Column"), column);
        xml.writeEndElement();
    }
    for (const TQueryBuilderJoin &join : FJoins) {
        xml.writeStartElement(QStringLiteral("Join"));
        xml.writeAttribute(QStringLiteral("left"), join.LeftAlias);
        xml.writeAttribute(QStringLiteral("leftColumn"), join.LeftColumn);
        xml.writeAttribute(QStringLiteral("right"), join.RightAlias);
        xml.writeAttribute(QStringLiteral("rightColumn"), join.RightColumn);
        xml.writeAttribute(QStringLiteral("kind"),
                           join.Kind == TQueryBuilderJoinKind::LeftOuter ? QStringLiteral("left") : QStringLiteral("inner"));
        xml.writeEndElement();
    }
    for (const TQueryBuilderColumn &row : FColumns) {
        xml.writeStartElement(QStringLiteral("Output"));
        xml.writeAttribute(QStringLiteral("table"), row.TableAlias);
        xml.writeAttribute(QStringLiteral("column"), row.Column);
        // Hidden rows are written too, as their sort and criteria still shape the SQL.
        xml.writeAttribute(QStringLiteral("shown"), row.Output ? QStringLiteral("1") : QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("alias"), row.Alias);
        xml.writeAttribute(QStringLiteral("sort"), queryBuilderSortText(row.Sort));
        xml.writeAttribute(QStringLiteral("sortOrder"), QString::number(row.SortOrder));
        xml.writeAttribute(QStringLiteral("criteria"), row.Criteria);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

// On failure Error says why and this query stays untouched; on success Error is not written.
bool TQueryBuilderQuery::FromLayout(const QString &text, QString &error)
{
    // Everything is read into this separate query, so a layout that fails halfway does not leave a
    // half-filled one behind.
    TQueryBuilderQuery read;
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != queryBuilderLayoutRoot) {
        error = xml.hasError() ? xml.errorString() : QStringLiteral("the text is not a query builder layout");
        return false;
    }
    // Joins and column rows wait here until all tables are read, because they can be checked only
    // against those; the order of elements in the text thus does not matter.
    QList<TQueryBuilderJoin> joins;
    QList<TQueryBuilderColumn> rows;
    while (xml.readNextStartElement()) {
        // A copy is needed: the reader moves on to the Column elements while a table is being
        // read.
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("Table")) {
            // A coordinate that is missing or not a number reads as 0.
            TQueryBuilderTable table{a.value(QStringLiteral("schema")).toString(),
                                     a.value(QStringLiteral("name")).toString(),
                                     a.value(QStringLiteral("alias")).toString(),
                                     {},
                                     QPoint(a.value(QStringLiteral("x")).toInt(), a.value(QStringLiteral("y")).toInt())};
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("Column"))
                    table.Columns << xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
            // The alias is the key for joins and column rows, so two tables whose aliases differ
            // only in case are refused as well.
            if (table.Name.isEmpty() || table.Alias.isEmpty() || read.FindTable(table.Alias)) {
                error = QStringLiteral("a table of the layout has no name or a repeated alias");
                return false;
            }
            read.FTables.append(table);
        } else if (xml.name() == QLatin1String("Join")) {
            joins.append({a.value(QStringLiteral("left")).toString(), a.value(QStringLiteral("leftColumn")).toString(),
                          a.value(QStringLiteral("right")).toString(), a.value(QStringLiteral("rightColumn")).toString(),
                          a.value(QStringLiteral("kind")) == QLatin1String("left") ? TQueryBuilderJoinKind::LeftOuter
                                                                                    : TQueryBuilderJoinKind::Inner});
            // Moves past the element's end. Otherwise the next readNextStartElement would stop
            // there and return false, which would end the outer loop with the rest of the layout
            // unread.
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("Output")) {
            TQueryBuilderColumn row;
            row.TableAlias = a.value(QStringLiteral("table")).toString();
            row.Column = a.value(QStringLiteral("column")).toString();
            // Anything but "0" counts as shown, a missing attribute included.
            row.Output = a.value(QStringLiteral("shown")) != QLatin1String("0");
            row.Alias = a.value(QStringLiteral("alias")).toString();
            row.Sort = queryBuilderSortFromText(a.value(QStringLiteral("sort")).toString());
            row.SortOrder = a.value(QStringLiteral("sortOrder")).toInt();
            row.Criteria = a.value(QStringLiteral("criteria")).toString();
            rows.append(row);
            xml.skipCurrentElement();
        } else {
            // Unknown elements are passed over with all they contain and do not make the layout
            // fail.
            xml.skipCurrentElement();
        }
    }
    // The loop ends in the same way at the root's end and at broken XML; only this test tells them
    // apart, for example for text that was cut short.
    if (xml.hasError()) {
        error = xml.errorString();
        return false;
    }
    // AddJoin applies the rules for drawn joins, so a layout that repeats a join or joins a table
    // to itself is refused as a whole.
    for (const TQueryBuilderJoin &join : joins) {
        if (!read.AddJoin(join)) {
            error = QStringLiteral("a join of the layout names a table or column it does not have");
            return false;
        }
    }
    for (const TQueryBuilderColumn &row : rows) {
        // SetColumnChecked returns nothing when the table or column is unknown; asking
        // IsColumnChecked afterwards is how that is found out.
        read.SetColumnChecked(row.TableAlias, row.Column, true);
        if (!read.IsColumnChecked(row.TableAlias, row.Column)) {
            error = QStringLiteral("a column of the layout names a table or column it does not have");
            return false;
        }
        read.SetColumn(read.FColumns.size() - 1, row);
    }
    *this = read;
    return true;
}

// Runs the full read into a throwaway query, so it is true exactly when FromLayout would accept
// the text, at the cost of parsing it all. The right root element alone is not enough.
bool TQueryBuilderQuery::IsLayout(const QString &text)
{
    TQueryBuilderQuery probe;
    QString error;
    return probe.FromLayout(text, error);
}

} // namespace Jorv::Controls
