/*
 * Reads a SELECT back into tables, joins and column rows, and loads the result into the query
 * builder. The text is cut into tokens, which are then walked left to right with one position that
 * never moves back. The select list comes before FROM but can be resolved only against known
 * tables, so it is held aside until the sources are placed. Conditions and sorting gather in a
 * pending list that is written into the query at the end. A mismatch throws a QString that becomes
 * the error text, and the caller's query is replaced only after the whole statement was read.
 */
#include "Controls/QueryBuilder.h"
#include "Controls/QueryBuilderModel.h"
#include "Controls/QueryBuilderProviders.h"
#include "System/Platform/Exception.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/TinyParser.h"

namespace Jorv::Controls {

// A small reader on purpose: it takes back what the builder writes and what people
// write in the same shape; anything richer (subqueries, expressions in the select list,
// OR between conditions) is refused, so the diagram never shows a different query.

namespace {

struct TQueryBuilderSQLToken
{
    QString Text;
    bool Quoted = false;
    qsizetype Start = 0; // 0-based
    qsizetype End = 0;
};

struct TQueryBuilderColumnRef
{
    QStringList Parts; // raw: [schema,] [table,] column or "*"
};

// One reader serves one statement: neither the position nor the query being built is reset for a
// second Read.
class TQueryBuilderSQLReader
{
public:
    TQueryBuilderSQLReader(const QString &sql, const TQueryBuilderColumnsLookup &columnsOf)
        : FSQL(sql), FColumnsOf(columnsOf)
    {
        SQLite3::TTokenizer tokenizer;
        tokenizer.SetText(sql);
        for (qsizetype i = 0; i < tokenizer.TokenCount(); ++i) {
            const SQLite3::TToken *token = tokenizer.Tokens(i);
            // FStartPos counts from 1, hence the 1 taken off; End is the position just past the
            // token.
            FTokens.append({token->FValue, token->FIsIdent && token->FTokenType != SQLite3::ttLiteral,
                            token->FStartPos - 1, token->FStartPos - 1 + token->FSize});
        }
    }

    bool Read(TQueryBuilderQuery &query, QString &error)
    {
        // Only the reader's own QString errors are caught; an exception of another type from the
        // column lookup passes on to the caller.
        try {
            Parse();
        } catch (const QString &reason) {
            error = reason;
            return false;
        }
        query = FQuery;
        return true;
    }

private:
    // Quoted tokens never match, so a column written as "order" is read as a name and not as the
    // clause.
    bool AtWord(const char *word, qsizetype offset = 0) const
    {
        const qsizetype at = FPos + offset;
        return at < FTokens.size() && !FTokens[at].Quoted
               && FTokens[at].Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool AtText(const char *text) const { return FPos < FTokens.size() && FTokens[FPos].Text == QLatin1String(text); }
    bool AtEnd() const { return FPos >= FTokens.size() || (AtText(";") && FPos == FTokens.size() - 1); }
    void Expect(const char *word)
    {
        if (!AtWord(word) && !AtText(word))
            throw QStringLiteral("\"%1\" expected").arg(QLatin1String(word));
        ++FPos;
    }
    // These words cannot be unquoted names or aliases. Without the check, "from t where" would
    // take where as the alias of t. Words that no clause here reads, such as limit, are listed
    // too: "from t limit 5" must not turn limit into an alias.
    bool IsClauseWord() const
    {
        for (const char *word : {"from", "where", "order", "inner", "left", "cross", "join", "on", "and", "as", "asc",
                                 "desc", "group", "having", "limit", "union", "natural", "outer"}) {
            if (AtWord(word))
                return true;
        }
        return false;
    }
    QString Name()
    {
        // The range test comes first because the others index the token list. An unquoted name
        // must start with a letter or an underscore, which refuses numbers and operators.
        if (FPos >= FTokens.size()
            || (!FTokens[FPos].Quoted
                && (IsClauseWord() || (!FTokens[FPos].Text.front().isLetter() && FTokens[FPos].Text.front() != u'_'))))
            throw QStringLiteral("a name expected");
        return Data::DequoteIdentifier(FTokens[FPos++].Text);
    }
    TQueryBuilderColumnRef ColumnRef()
    {
        TQueryBuilderColumnRef ref;
        if (AtText("*")) {
            ++FPos;
            ref.Parts << QStringLiteral("*");
            return ref;
        }
        ref.Parts << Name();
        while (AtText(".")) {
            ++FPos;
            if (AtText("*")) {
                ++FPos;
                ref.Parts << QStringLiteral("*");
                break;
            }
            ref.Parts << Name();
        }
        if (ref.Parts.size() > 3)
            throw QStringLiteral("a name of more than three parts");
        return ref;
    }
    QString OptionalAlias()
    {
        if (AtWord("as")) {
            ++FPos;
            return Name();
        }
        // Without AS the next token is an alias only if it can be a name. In "select a + 1 from t"
        // the plus is left alone, and reading then stops because "from" was expected.
        if (FPos < FTokens.size() && !AtText(",") && !AtText(";") && !AtText("=") && !IsClauseWord()
            && (FTokens[FPos].Quoted || FTokens[FPos].Text.front().isLetter()))
            return Name();
        return {};
    }

    // The table a reference names (its part before the column); the first table that
    // has the column when it names none.
    QString ResolveTable(const TQueryBuilderColumnRef &ref) const
    {
        if (ref.Parts.size() == 1) {
            for (const TQueryBuilderTable &table : FQuery.Tables()) {
                if (ref.Parts[0] == QLatin1String("*") || table.Columns.contains(ref.Parts[0], Qt::CaseInsensitive))
                    return table.Alias;
            }
            throw QStringLiteral("no table has the column %1").arg(ref.Parts[0]);
        }
        const QString name = ref.Parts[ref.Parts.size() - 2];
        const QString schema = ref.Parts.size() == 3 ? ref.Parts[0] : QString();
        // The match is against aliases: after "from t x" the reference x.a resolves, but t.a does
        // not.
        for (const TQueryBuilderTable &table : FQuery.Tables()) {
            if (table.Alias.compare(name, Qt::CaseInsensitive) == 0
                && (schema.isEmpty() || table.Schema.compare(schema, Qt::CaseInsensitive) == 0))
                return table.Alias;
        }
        throw QStringLiteral("the statement names no table %1").arg(name);
    }
    // The column as the table spells it.
    QString ResolveColumn(const QString &alias, const QString &column) const
    {
        if (column == QLatin1String("*"))
            return column;
        // The alias must be one that ResolveTable returned, since the result of FindTable is used
        // unchecked. Answering with the table's own spelling lets later code compare column names
        // exactly.
        for (const QString &known : FQuery.FindTable(alias)->Columns) {
            if (known.compare(column, Qt::CaseInsensitive) == 0)
                return known;
        }
        throw QStringLiteral("the table %1 has no column %2").arg(alias, column);
    }

    void Source(TQueryBuilderJoinKind kind, bool joined)
    {
        QString schema;
        QString name = Name();
        if (AtText(".")) {
            ++FPos;
            schema = name;
            name = Name();
        }
        const QString alias = OptionalAlias();
        const QStringList columns = FColumnsOf(schema.isEmpty() ? QStringLiteral("main") : schema, name);
        // An empty list is the only sign of an unknown table, so a closed connection or an absent
        // metadata provider ends in this same message.
        if (columns.isEmpty())
            throw QStringLiteral("the database has no table or view %1").arg(name);
        // Tables are laid out in a row, 200 apart: the first at x = 20, the third at 20 + 200 * 2
        // = 420.
        QString placed = FQuery.AddTable(schema.isEmpty() ? QStringLiteral("main") : schema, name, columns,
                                         QPoint(20 + 200 * static_cast<int>(FQuery.Tables().size()), 20));
        // In "from t a, t b" each table enters as t and is renamed at once, which frees t for the
        // next one. The variable placed must follow the rename, because the ON part below compares
        // against it.
        if (!alias.isEmpty() && alias != placed) {
            if (!FQuery.RenameTable(placed, alias))
                throw QStringLiteral("the alias %1 is used twice").arg(alias);
            placed = alias;
        }
        if (joined && AtWord("on")) {
            ++FPos;
            for (;;) {
                const TQueryBuilderColumnRef left = ColumnRef();
                Expect("=");
                const TQueryBuilderColumnRef right = ColumnRef();
                TQueryBuilderJoin join;
                join.LeftAlias = ResolveTable(left);
                join.LeftColumn = ResolveColumn(join.LeftAlias, left.Parts.last());
                join.RightAlias = ResolveTable(right);
                join.RightColumn = ResolveColumn(join.RightAlias, right.Parts.last());
                // The kept rows are those of the tables before the joined one.
                if (kind == TQueryBuilderJoinKind::LeftOuter && join.LeftAlias.compare(placed, Qt::CaseInsensitive) == 0) {
                    std::swap(join.LeftAlias, join.RightAlias);
                    std::swap(join.LeftColumn, join.RightColumn);
                }
                join.Kind = kind;
                if (!FQuery.AddJoin(join))
                    throw QStringLiteral("a join condition that is not one between two tables");
                if (!AtWord("and"))
                    break;
                ++FPos;
            }
        } else if (joined && kind != TQueryBuilderJoinKind::Inner) {
            // The outer kind is stored on a join. Without ON there is no join to hold it, while an
            // inner join without ON is simply a table with no join drawn.
            throw QStringLiteral("an outer join without ON");
        }
    }
    void Parse()
    {
        Expect("select");
        if (AtWord("distinct") || AtWord("all"))
            throw QStringLiteral("DISTINCT is not shown in the diagram");
        struct TSelectItem
        {
            TQueryBuilderColumnRef Ref;
            QString Alias;
        };
        QList<TSelectItem> items;
        for (;;) {
            TSelectItem item{ColumnRef(), {}};
            if (item.Ref.Parts.last() != QLatin1String("*"))
                item.Alias = OptionalAlias();
            items.append(item);
            if (!AtText(","))
                break;
            ++FPos;
        }
        Expect("from");
        Source(TQueryBuilderJoinKind::Inner, false);
        for (;;) {
            if (AtText(",")) {
                ++FPos;
                Source(TQueryBuilderJoinKind::Inner, false);
            } else if (AtWord("join") || (AtWord("inner") && AtWord("join", 1)) || (AtWord("cross") && AtWord("join", 1))) {
                FPos += AtWord("join") ? 1 : 2;
                Source(TQueryBuilderJoinKind::Inner, true);
            } else if (AtWord("left")) {
                FPos += AtWord("outer", 1) ? 2 : 1;
                Expect("join");
                Source(TQueryBuilderJoinKind::LeftOuter, true);
            } else {
                break;
            }
        }
        for (const TSelectItem &item : items) {
            // A bare star becomes one star row per table: "select * from a, b" checks "*" on both.
            // The qualified a.* goes through the steps below and checks it on a alone.
            if (item.Ref.Parts.size() == 1 && item.Ref.Parts[0] == QLatin1String("*")) {
                for (const TQueryBuilderTable &table : FQuery.Tables())
                    FQuery.SetColumnChecked(table.Alias, QStringLiteral("*"), true);
                continue;
            }
            const QString alias = ResolveTable(item.Ref);
            const QString column = ResolveColumn(alias, item.Ref.Parts.last());
            // A column has one row and so one alias. The check also ensures that the next call
            // adds a row, which the lines after it take to be the last one.
            if (FQuery.IsColumnChecked(alias, column))
                throw QStringLiteral("the column %1 is selected twice").arg(column);
            FQuery.SetColumnChecked(alias, column, true);
            TQueryBuilderColumn row = FQuery.Columns().last();
            row.Alias = item.Alias;
            FQuery.SetColumn(FQuery.Columns().size() - 1, row);
        }
        if (AtWord("where")) {
            ++FPos;
            for (;;) {
                const TQueryBuilderColumnRef ref = ColumnRef();
                const QString alias = ResolveTable(ref);
                const QString column = ResolveColumn(alias, ref.Parts.last());
                const qsizetype from = FPos;
                int depth = 0;
                bool between = false;
                // A condition runs to ORDER or to an AND outside parentheses, but the AND
                // belonging to BETWEEN must not end it. In "a between 1 and 5 and b = 2" the first
                // AND only clears the flag and the second one stops the loop, leaving "between 1
                // and 5" for a.
                while (!AtEnd() && !(depth == 0 && (AtWord("order") || (AtWord("and") && !between)))) {
                    if (AtWord("between"))
                        between = true;
                    else if (AtWord("and"))
                        between = false;
                    else if (AtWord("or") && depth == 0)
                        throw QStringLiteral("OR between conditions is not shown in the diagram");
                    depth += AtText("(") ? 1 : AtText(")") ? -1 : 0;
                    ++FPos;
                }
                if (FPos == from)
                    throw QStringLiteral("a condition without a comparison");
                // The criteria is cut from the original text, so its spacing and letter case
                // survive. In "select a from t where a > 5" it starts at 24 and ends at 27, which
                // gives the three characters "> 5".
                const QString criteria = FSQL.mid(FTokens[from].Start, FTokens[FPos - 1].End - FTokens[from].Start);
                CriteriaRow(alias, column).Criteria = criteria;
                if (!AtWord("and"))
                    break;
                ++FPos;
            }
        }
        if (AtWord("order")) {
            ++FPos;
            Expect("by");
            // Numbering starts at 1, as 0 is the default of an unsorted row. "order by a, b desc"
            // gives a ascending with 1 and b descending with 2.
            int order = 1;
            for (;;) {
                const TQueryBuilderColumnRef ref = ColumnRef();
                const QString alias = ResolveTable(ref);
                const QString column = ResolveColumn(alias, ref.Parts.last());
                TQueryBuilderColumn &row = CriteriaRow(alias, column);
                row.Sort = TQueryBuilderSort::Ascending;
                if (AtWord("desc") || AtWord("asc")) {
                    row.Sort = AtWord("desc") ? TQueryBuilderSort::Descending : TQueryBuilderSort::Ascending;
                    ++FPos;
                }
                row.SortOrder = order++;
                if (!AtText(","))
                    break;
                ++FPos;
            }
        }
        // This waits for both clauses because a column may appear in WHERE and in ORDER BY, and
        // its one pending row collects both parts.
        FlushPending();
        if (!AtEnd())
            throw QStringLiteral("the statement goes on after what the diagram can show: %1").arg(FTokens[FPos].Text);
    }

    // Conditions and sorting may name a column the select list does not show: it gets
    // a row that is not output. The rows are kept here and written back at the end.
    TQueryBuilderColumn &CriteriaRow(const QString &alias, const QString &column)
    {
        // A column from the select list has its row copied into FPending first, so the search
        // below finds it with its alias and output flag. Otherwise it would get a new row with
        // Output false, and writing that back would drop the column from the output.
        FlushPendingOnce(alias, column);
        for (TQueryBuilderColumn &row : FPending) {
            if (row.TableAlias.compare(alias, Qt::CaseInsensitive) == 0 && row.Column == column)
                return row;
        }
        TQueryBuilderColumn row;
        row.TableAlias = alias;
        row.Column = column;
        row.Output = false;
        FPending.append(row);
        // The reference points into FPending and holds only until the next append, so callers
        // finish with one row before asking for another.
        return FPending.last();
    }
    void FlushPendingOnce(const QString &alias, const QString &column)
    {
        if (!FQuery.IsColumnChecked(alias, column))
            return;
        for (const TQueryBuilderColumn &row : FQuery.Columns()) {
            if (row.TableAlias.compare(alias, Qt::CaseInsensitive) == 0 && row.Column == column) {
                bool known = false;
                for (const TQueryBuilderColumn &pending : FPending)
                    known = known || (pending.TableAlias.compare(alias, Qt::CaseInsensitive) == 0 && pending.Column == column);
                // A second copy would lack the condition already set on the first and, being
                // written back later, would replace it.
                if (!known)
                    FPending.append(row);
            }
        }
    }
    void FlushPending()
    {
        for (const TQueryBuilderColumn &row : FPending) {
            // This gives a column outside the select list its row; the loop then overwrites that
            // row with the pending one. For "select a from t where b > 5" the row of b ends with
            // Output false and criteria "> 5".
            FQuery.SetColumnChecked(row.TableAlias, row.Column, true);
            const QList<TQueryBuilderColumn> &rows = FQuery.Columns();
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (rows[i].TableAlias.compare(row.TableAlias, Qt::CaseInsensitive) == 0 && rows[i].Column == row.Column)
                    FQuery.SetColumn(i, row);
            }
        }
    }

    QString FSQL;
    TQueryBuilderColumnsLookup FColumnsOf;
    QList<TQueryBuilderSQLToken> FTokens;
    qsizetype FPos = 0;
    TQueryBuilderQuery FQuery;
    QList<TQueryBuilderColumn> FPending;
};

} // namespace

bool ReadQueryBuilderSQL(const QString &sql, const TQueryBuilderColumnsLookup &columnsOf, TQueryBuilderQuery &query,
                         QString &error)
{
    return TQueryBuilderSQLReader(sql, columnsOf).Read(query, error);
}

void TJorvQueryBuilder::LoadSQL(const QString &sql)
{
    TQueryBuilderQuery read;
    QString error;
    const auto columnsOf = [this](const QString &schema, const QString &name) {
        return FMetadataProvider ? FMetadataProvider->ColumnNames(schema, name) : QStringList();
    };
    // The statement is read into a local query, so a refused one raises the exception while the
    // builder still holds its previous query. A statement that can be read replaces that query as
    // a whole and is not merged into it.
    if (!ReadQueryBuilderSQL(sql, columnsOf, read, error))
        throw System::Exception(tr("The statement cannot be shown in the query builder: %1.").arg(error));
    FQuery = read;
    QueryChanged(true);
}

} // namespace Jorv::Controls
