/*
 * Declares the syntax tree nodes for statements that change data, together with the pieces they
 * are built from. A caller fills a node through its setters, or through the mutable references
 * that list getters return, and WriteText later renders the current fields as SQL. Child nodes
 * belong to their parent through unique_ptr or TOwnedList; getters that return a plain pointer
 * only lend it, and null stands for an absent child. Most fields are independent of each other, so
 * the setters don't check combinations, and it is up to the caller to fill those that belong
 * together.
 */
#pragma once

#include "Data/SQLite3/SQLClasses.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesSelect.h"

#include <QStringList>

namespace Jorv::SQLite3 {

class TReturningClause;
class TUpsertClause;
class TUpdateItem;

// The target table of UPDATE and DELETE.
class TQualifiedTableName : public TSQLBase
{
public:
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    const QString &IndexedBy() const { return FIndexedBy; }
    void SetIndexedBy(const QString &Value) { FIndexedBy = Value; }
    const QString &Alias() const { return FAlias; }
    void SetAlias(const QString &Value) { FAlias = Value; }
    bool NotIndexed() const { return FNotIndexed; }
    void SetNotIndexed(bool Value) { FNotIndexed = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FTableName;
    QString FDatabaseName;
    // Name of the index SQLite must use; empty leaves the INDEXED BY hint out.
    QString FIndexedBy;
    QString FAlias;
    // Writes NOT INDEXED, which keeps SQLite from using an index for the table. The grammar takes
    // one hint at most, so leave FIndexedBy empty when this is set.
    bool FNotIndexed = false;
};

// One assignment of SET: a column and its value, or a column list and its values.
class TUpdateItem : public TSQLBase
{
public:
    TUpdateItem();
    ~TUpdateItem() override;

    // Gives the list itself, so names are added or removed in place; no setter exists for it. The
    // same holds for Values().
    QStringList &Columns() { return FColumns; }
    const QStringList &Columns() const { return FColumns; }
    TExprList &Values() { return FValues; }
    const TExprList &Values() const { return FValues; }
    bool UseColumnList() const { return FUseColumnList; }
    void SetUseColumnList(bool Value) { FUseColumnList = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    // Must hold exactly one name unless FUseColumnList is set; otherwise WriteText throws.
    QStringList FColumns;
    // Without a column list the first value is the one written, so it has to be there before the
    // text is made.
    TExprList FValues;
    // Puts the columns in parentheses and writes all values instead of the first. It isn't derived
    // from the number of columns, so set it when adding a second one.
    bool FUseColumnList = false;
};

using TUpdateItemList = TOwnedList<TUpdateItem>;
using TIndexColumnList = TOwnedList<TIndexColumn>;

// One ON CONFLICT clause of an INSERT.
class TUpsertClause : public TSQLBase
{
public:
    TUpsertClause();
    ~TUpsertClause() override;

    // The conflict target; null when the clause names none.
    TIndexColumnList *IndexedColumns() const { return FIndexedColumns.get(); }
    void SetIndexedColumns(std::unique_ptr<TIndexColumnList> Value);
    TExpr *ConflictWhereExpr() const { return FConflictWhereExpr.get(); }
    void SetConflictWhereExpr(std::unique_ptr<TExpr> Value);
    // DO NOTHING; otherwise DO UPDATE, which needs an UpdateList.
    bool Nothing() const { return FNothing; }
    void SetNothing(bool Value) { FNothing = Value; }
    TUpdateItemList *UpdateList() const { return FUpdateList.get(); }
    void SetUpdateList(std::unique_ptr<TUpdateItemList> Value);
    TExpr *UpdateWhereExpr() const { return FUpdateWhereExpr.get(); }
    void SetUpdateWhereExpr(std::unique_ptr<TExpr> Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    std::unique_ptr<TIndexColumnList> FIndexedColumns;
    // Condition of a partial unique index, part of the conflict target. SQLite's grammar accepts
    // it only behind a column target, so fill FIndexedColumns as well.
    std::unique_ptr<TExpr> FConflictWhereExpr;
    bool FNothing = false;
    // Assignments for DO UPDATE SET. Null by default, unlike the list in TUpdateStmt, so create
    // one and hand it over before adding items.
    std::unique_ptr<TUpdateItemList> FUpdateList;
    // Filters the rows DO UPDATE changes; a conflicting row that fails it is left as it is.
    // Independent of FConflictWhereExpr.
    std::unique_ptr<TExpr> FUpdateWhereExpr;
};

// One result column of RETURNING: either the star or an expression with an optional alias. FAll is
// looked at first, so clear it when turning a star term into an expression.
class TReturningTerm : public TSQLBase
{
public:
    TReturningTerm();
    ~TReturningTerm() override;

    TExpr *Expr() const { return FExpr.get(); }
    void SetExpr(std::unique_ptr<TExpr> Value);
    // The term is "*".
    bool All() const { return FAll; }
    void SetAll(bool Value) { FAll = Value; }
    bool UseAs() const { return FUseAs; }
    void SetUseAs(bool Value) { FUseAs = Value; }
    const QString &ColumnAlias() const { return FColumnAlias; }
    void SetColumnAlias(const QString &Value) { FColumnAlias = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    std::unique_ptr<TExpr> FExpr;
    bool FAll = false;
    // Only tells whether the word AS is written before the alias, which SQL allows to be omitted.
    // Has no effect while FColumnAlias is empty.
    bool FUseAs = false;
    QString FColumnAlias;
};

// The result columns in the order they are returned. A statement holds this node only if it has a
// RETURNING clause, since the keyword is written even for an empty list.
class TReturningClause : public TSQLBase
{
public:
    TReturningClause();
    ~TReturningClause() override;

    TOwnedList<TReturningTerm> &ReturningTerms() { return FReturningTerms; }
    const TOwnedList<TReturningTerm> &ReturningTerms() const { return FReturningTerms; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    TOwnedList<TReturningTerm> FReturningTerms;
};

// An INSERT or REPLACE statement. Its rows come either from DEFAULT VALUES or from the statement
// in FSelectStmt, and FDefaultValues chooses between them.
class TInsertStmt : public TSQLStmt
{
public:
    TInsertStmt();
    ~TInsertStmt() override;

    QStringList &Columns() { return FColumns; }
    const QStringList &Columns() const { return FColumns; }
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    // INSERT, REPLACE or INSERT OR and the conflict word, as written.
    const QString &InsertKind() const { return FInsertKind; }
    void SetInsertKind(const QString &Value) { FInsertKind = Value; }
    bool DefaultValues() const { return FDefaultValues; }
    void SetDefaultValues(bool Value) { FDefaultValues = Value; }
    // The VALUES list or SELECT that supplies the rows.
    TSQLStmt *SelectStmt() const { return FSelectStmt.get(); }
    // Takes over the node. One is needed before the text is made unless DefaultValues is set.
    void SetSelectStmt(std::unique_ptr<TSQLStmt> Value);
    const QString &Alias() const { return FAlias; }
    void SetAlias(const QString &Value) { FAlias = Value; }
    TReturningClause *ReturningClause() const { return FReturningClause.get(); }
    void SetReturningClause(std::unique_ptr<TReturningClause> Value);
    TOwnedList<TUpsertClause> &UpsertClauses() { return FUpsertClauses; }
    const TOwnedList<TUpsertClause> &UpsertClauses() const { return FUpsertClauses; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    // Target columns; when empty, no parentheses are written and SQLite expects a value for every
    // insertable column in table order.
    QStringList FColumns;
    QString FDatabaseName;
    QString FTableName;
    // Set to INSERT by the constructor, so a node built in code needs no call for the plain form.
    // Goes out without INTO, which WriteText adds.
    QString FInsertKind;
    bool FDefaultValues = false;
    std::unique_ptr<TSQLStmt> FSelectStmt;
    // Alias of the target table, with which an upsert's expressions can refer to the existing row.
    QString FAlias;
    std::unique_ptr<TReturningClause> FReturningClause;
    // Order counts: SQLite checks the clauses from first to last, and only the last may omit its
    // conflict target. The grammar has no upsert behind DEFAULT VALUES, so leave the list empty
    // there.
    TOwnedList<TUpsertClause> FUpsertClauses;
};

// An UPDATE statement. FQualifiedTableName and at least one entry in FUpdateList are needed for a
// complete text; the other clauses are optional.
class TUpdateStmt : public TSQLStmt
{
public:
    TUpdateStmt();
    ~TUpdateStmt() override;

    TUpdateItemList &UpdateList() { return FUpdateList; }
    const TUpdateItemList &UpdateList() const { return FUpdateList; }
    // UPDATE, or UPDATE OR and the conflict word, as written.
    const QString &UpdateKind() const { return FUpdateKind; }
    void SetUpdateKind(const QString &Value) { FUpdateKind = Value; }
    // The FROM clause.
    TJoinSource *JoinSource() const { return FJoinSource.get(); }
    void SetJoinSource(std::unique_ptr<TJoinSource> Value);
    // Must be set before the text is read.
    TQualifiedTableName *QualifiedTableName() const { return FQualifiedTableName.get(); }
    void SetQualifiedTableName(std::unique_ptr<TQualifiedTableName> Value);
    TExpr *WhereExpression() const { return FWhereExpression.get(); }
    void SetWhereExpression(std::unique_ptr<TExpr> Value);
    TOwnedList<TOrderingTerm> &OrderingTerms() { return FOrderingTerms; }
    const TOwnedList<TOrderingTerm> &OrderingTerms() const { return FOrderingTerms; }
    // The expression written after the word in Offset(), so by position the second one. In the
    // comma form SQLite takes the second number as the row count: LimitExpr 5 and OffsetExpr 10
    // give LIMIT 5 , 10, which skips five rows and affects up to ten.
    TExpr *OffsetExpr() const { return FOffsetExpr.get(); }
    void SetOffsetExpr(std::unique_ptr<TExpr> Value);
    // The word LIMIT as written, or empty.
    const QString &Limit() const { return FLimit; }
    void SetLimit(const QString &Value) { FLimit = Value; }
    TExpr *LimitExpr() const { return FLimitExpr.get(); }
    void SetLimitExpr(std::unique_ptr<TExpr> Value);
    // The word OFFSET as written, "," for the comma form, or empty.
    const QString &Offset() const { return FOffset; }
    void SetOffset(const QString &Value) { FOffset = Value; }
    TReturningClause *ReturningClause() const { return FReturningClause.get(); }
    void SetReturningClause(std::unique_ptr<TReturningClause> Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    TUpdateItemList FUpdateList;
    // Starts as UPDATE; a conflict word goes in with it, as in UPDATE OR IGNORE.
    QString FUpdateKind;
    std::unique_ptr<TJoinSource> FJoinSource;
    std::unique_ptr<TQualifiedTableName> FQualifiedTableName;
    std::unique_ptr<TExpr> FWhereExpression;
    // Chooses which rows fall under the limit. SQLite accepts ORDER BY and LIMIT on UPDATE only if
    // built with SQLITE_ENABLE_UPDATE_DELETE_LIMIT, and ORDER BY only together with LIMIT.
    TOwnedList<TOrderingTerm> FOrderingTerms;
    std::unique_ptr<TExpr> FOffsetExpr;
    // Doubles as the switch for the clause: setting FLimitExpr alone writes nothing, so word and
    // expression have to be set together. FOffset works the same way for FOffsetExpr.
    QString FLimit;
    std::unique_ptr<TExpr> FLimitExpr;
    QString FOffset;
    std::unique_ptr<TReturningClause> FReturningClause;
};

// A DELETE statement. Its optional clauses follow the same rules as those of TUpdateStmt,
// including the build option SQLite needs for ORDER BY and LIMIT, but it has no conflict word and
// no joined source.
class TDeleteStmt : public TSQLStmt
{
public:
    TDeleteStmt();
    ~TDeleteStmt() override;

    // Must be set before the text is read.
    TQualifiedTableName *QualifiedTableName() const { return FQualifiedTableName.get(); }
    void SetQualifiedTableName(std::unique_ptr<TQualifiedTableName> Value);
    TExpr *WhereExpression() const { return FWhereExpression.get(); }
    void SetWhereExpression(std::unique_ptr<TExpr> Value);
    TOwnedList<TOrderingTerm> &OrderingTerms() { return FOrderingTerms; }
    const TOwnedList<TOrderingTerm> &OrderingTerms() const { return FOrderingTerms; }
    TExpr *OffsetExpr() const { return FOffsetExpr.get(); }
    void SetOffsetExpr(std::unique_ptr<TExpr> Value);
    // The word LIMIT as written, or empty.
    const QString &Limit() const { return FLimit; }
    void SetLimit(const QString &Value) { FLimit = Value; }
    TExpr *LimitExpr() const { return FLimitExpr.get(); }
    void SetLimitExpr(std::unique_ptr<TExpr> Value);
    // The word OFFSET as written, "," for the comma form, or empty.
    const QString &Offset() const { return FOffset; }
    void SetOffset(const QString &Value) { FOffset = Value; }
    TReturningClause *ReturningClause() const { return FReturningClause.get(); }
    void SetReturningClause(std::unique_ptr<TReturningClause> Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    std::unique_ptr<TQualifiedTableName> FQualifiedTableName;
    // Null writes no WHERE, and the statement then deletes every row of the table unless a limit
    // is set.
    std::unique_ptr<TExpr> FWhereExpression;
    TOwnedList<TOrderingTerm> FOrderingTerms;
    std::unique_ptr<TExpr> FOffsetExpr;
    // Must be filled for FLimitExpr to be written; clearing it drops the limit from the text
    // though the expression stays in the node.
    QString FLimit;
    std::unique_ptr<TExpr> FLimitExpr;
    QString FOffset;
    std::unique_ptr<TReturningClause> FReturningClause;
};

} // namespace Jorv::SQLite3
