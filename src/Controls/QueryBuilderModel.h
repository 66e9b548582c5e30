#pragma once

// The query the visual builder edits, apart from any widget: the tables placed on the
// diagram, the joins drawn between their columns, the rows of the columns pane, the
// SELECT text made of them, and the builder's own XML layout that stores all of it.

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Jorv::Controls {

// One table or view on the diagram. Alias is unique on the diagram (letter case
// ignored) and names the table in the SQL when it differs from Name.
struct TQueryBuilderTable
{
    QString Schema; // raw; empty means "main"
    QString Name;   // raw, as the schema stores it
    QString Alias;  // raw
    QStringList Columns;
    QPoint Position;

    bool operator==(const TQueryBuilderTable &) const = default;
};

enum class TQueryBuilderJoinKind { Inner, LeftOuter };

// A join drawn from a column of one table to a column of another.
struct TQueryBuilderJoin
{
    QString LeftAlias;
    QString LeftColumn;
    QString RightAlias;
    QString RightColumn;
    TQueryBuilderJoinKind Kind = TQueryBuilderJoinKind::Inner;

    bool operator==(const TQueryBuilderJoin &) const = default;
};

enum class TQueryBuilderSort { None, Ascending, Descending };

// A row of the columns pane: a checked column of a diagram table ("*" for all).
struct TQueryBuilderColumn
{
    QString TableAlias;
    QString Column;
    bool Output = true;
    QString Alias;
    TQueryBuilderSort Sort = TQueryBuilderSort::None;
    int SortOrder = 0;
    QString Criteria; // an SQL condition on the column, "> 5" or "like 'a%'"

    bool operator==(const TQueryBuilderColumn &) const = default;
};

// How the SELECT is written.
struct TQueryBuilderSQLOptions
{
    QString QuoteBegin = QStringLiteral("\"");
    QString QuoteEnd = QStringLiteral("\"");
    bool UpperCaseKeywords = true;
    bool DatabasePrefix = false; // "main"."t" rather than "t"
};

class TQueryBuilderQuery
{
public:
    const QList<TQueryBuilderTable> &Tables() const { return FTables; }
    const QList<TQueryBuilderJoin> &Joins() const { return FJoins; }
    const QList<TQueryBuilderColumn> &Columns() const { return FColumns; }
    bool IsEmpty() const { return FTables.isEmpty(); }
    void Clear();

    // Places a table and answers its alias: the name, or the name with the lowest
    // number that keeps the alias unique.
    QString AddTable(const QString &schema, const QString &name, const QStringList &columns,
                     const QPoint &position = {});
    // Drops the table with its joins and rows.
    void RemoveTable(const QString &alias);
    const TQueryBuilderTable *FindTable(const QString &alias) const;
    void MoveTable(const QString &alias, const QPoint &position);
    // False (nothing renamed) when another table has the new alias.
    bool RenameTable(const QString &alias, const QString &newAlias);

    // A checked column has a row; unchecking drops it. Column "*" stands for all.
    bool IsColumnChecked(const QString &alias, const QString &column) const;
    void SetColumnChecked(const QString &alias, const QString &column, bool checked);
    // The row may be changed except for its table and column.
    void SetColumn(qsizetype index, const TQueryBuilderColumn &row);

    // False (nothing added) for a join of a table with itself, an unknown table or
    // column, or one that is already drawn in either direction.
    bool AddJoin(const TQueryBuilderJoin &join);
    void RemoveJoin(qsizetype index);
    void SetJoinKind(qsizetype index, TQueryBuilderJoinKind kind);

    // The SELECT; empty without tables. Every name is quoted in the options' quotes;
    // a name the closing bracket cannot enclose falls back to double quotes.
    QString BuildSQL(const TQueryBuilderSQLOptions &options) const;

    // The layout text, and the reading of it: a text that is not such a layout leaves
    // the query as it was and answers false with the reason in Error.
    QString ToLayout() const;
    bool FromLayout(const QString &text, QString &error);
    static bool IsLayout(const QString &text);

    bool operator==(const TQueryBuilderQuery &) const = default;

private:
    QList<TQueryBuilderTable> FTables;
    QList<TQueryBuilderJoin> FJoins;
    QList<TQueryBuilderColumn> FColumns;
};

// One identifier in the given quotes, inner closing quotes doubled.
QString QueryBuilderQuoteName(const QString &name, const TQueryBuilderSQLOptions &options);

// The height the columns pane is to get, or none when it keeps its own. Height is the
// client height of the page holding the pane, Current the pane's height, Stored the
// saved height (0 for none), Forced the height this rule set last (0 for none).
std::optional<int> ColumnsPaneBoundsHeight(int height, int current, int stored, int forced);

} // namespace Jorv::Controls

namespace Jorv::Controls {

// A SELECT of the shape the builder writes (plain columns and stars, tables joined by
// column equalities, conditions on columns joined by AND, ORDER BY on columns) read
// into Query. Any other statement answers false with the reason and leaves Query.
using TQueryBuilderColumnsLookup = std::function<QStringList(const QString &schema, const QString &name)>;
bool ReadQueryBuilderSQL(const QString &sql, const TQueryBuilderColumnsLookup &columnsOf, TQueryBuilderQuery &query,
                         QString &error);

} // namespace Jorv::Controls
