/*
 * Holds the syntax tree of a SELECT and of the WITH that can stand before one, as nodes that each
 * write their own SQL through WriteText. A TSelectStmt owns its first core and the compounded
 * ones, a core owns its columns, its conditions and a join source, and a join source owns the
 * tables, subqueries, nested joins or function calls it reads from. Since nested joins and
 * subqueries lead back to join sources and statements, the tree can be of any depth. Parents own
 * children through unique_ptr or TOwnedList, so dropping the root frees the tree and the raw
 * pointers from the getters end with it.
 */
#pragma once

#include "Data/SQLite3/SQLClasses.h"

#include <QStringList>

namespace Jorv::SQLite3 {

// The nodes refer to each other in a circle (a join source owns a single source, which may own a
// join source), so no order of definitions would do without these declarations.
class TSelectCore;
class TCompoundSelectCore;
class TResultColumn;
class TOrderingTerm;
class TJoinSource;
class TJoinItem;
class TJoinConstraint;
class TSingleSource;
class TCte;
class TCteTableName;

using TExprList = TOwnedList<TExpr>;

// ORDER BY, LIMIT and OFFSET sit here and not in TSelectCore because in SQL they apply to the
// whole compound result. For SELECT a FROM t UNION SELECT b FROM u ORDER BY 1, the first SELECT is
// the core, UNION with the second is one compound entry, and the ordering term belongs to the
// statement.
class TSelectStmt : public TSQLStmt
{
public:
    TSelectStmt();
    // Declared here but defined elsewhere, since deleting through unique_ptr needs the full type
    // and TSelectCore is still incomplete at this point. Defaulting it in the class would not
    // compile. The other nodes that own forward-declared types follow the same pattern.
    ~TSelectStmt() override;

    // Returns a borrowed pointer, null when there is no core. The pointer is not const even on a
    // const statement, so constness guards the statement's own fields but not the child behind it.
    TSelectCore *SelectCore() const { return FSelectCore.get(); }
    void SetSelectCore(std::unique_ptr<TSelectCore> Value);
    TOwnedList<TCompoundSelectCore> &CompoundSelectCores() { return FCompoundSelectCores; }
    const TOwnedList<TCompoundSelectCore> &CompoundSelectCores() const { return FCompoundSelectCores; }
    TOwnedList<TOrderingTerm> &OrderingTerms() { return FOrderingTerms; }
    const TOwnedList<TOrderingTerm> &OrderingTerms() const { return FOrderingTerms; }
    TExpr *LimitExpr() const { return FLimitExpr.get(); }
    void SetLimitExpr(std::unique_ptr<TExpr> Value);
    const QString &Limit() const { return FLimit; }
    // Sets the text form only; an expression held in FLimitExpr stays as it was. Code that changes
    // a limit has to consider both forms, and the same goes for the offset.
    void SetLimit(const QString &Value) { FLimit = Value; }
    const QString &Offset() const { return FOffset; }
    void SetOffset(const QString &Value) { FOffset = Value; }
    TExpr *OffsetExpr() const { return FOffsetExpr.get(); }
    void SetOffsetExpr(std::unique_ptr<TExpr> Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    // The unique_ptr rules out copying and the declared destructor suppresses the implicit move,
    // so a statement is handed on as a unique_ptr and not by value.
    std::unique_ptr<TSelectCore> FSelectCore;
    TOwnedList<TCompoundSelectCore> FCompoundSelectCores;
    TOwnedList<TOrderingTerm> FOrderingTerms;
    std::unique_ptr<TExpr> FLimitExpr;
    QString FLimit;
    QString FOffset;
    std::unique_ptr<TExpr> FOffsetExpr;
};

// One SELECT without its ordering and limit, or one VALUES list. Either kind can be an operand of
// a compound, which is why both share this type.
class TSelectCore : public TSQLBase
{
public:
    TSelectCore();
    ~TSelectCore() override;

    bool Distinct() const { return FDistinct; }
    void SetDistinct(bool Value) { FDistinct = Value; }
    bool All() const { return FAll; }
    void SetAll(bool Value) { FAll = Value; }
    TOwnedList<TResultColumn> &Columns() { return FColumns; }
    const TOwnedList<TResultColumn> &Columns() const { return FColumns; }
    TJoinSource *JoinSource() const { return FJoinSource.get(); }
    void SetJoinSource(std::unique_ptr<TJoinSource> Value);
    TExpr *Where() const { return FWhere.get(); }
    void SetWhere(std::unique_ptr<TExpr> Value);
    TExprList &GroupByTerms() { return FGroupByTerms; }
    const TExprList &GroupByTerms() const { return FGroupByTerms; }
    TExpr *Having() const { return FHaving.get(); }
    void SetHaving(std::unique_ptr<TExpr> Value);
    // The rows of a VALUES list; with at least one row the core is that list.
    TOwnedList<TExprList> &Values() { return FValues; }
    const TOwnedList<TExprList> &Values() const { return FValues; }
    // Takes the list by value and moves it in, so a caller passes ownership with std::move. For
    // VALUES (1, 2), (3, 4) the outer list has two rows and each inner list two expressions.
    void SetValues(TOwnedList<TExprList> Value) { FValues = std::move(Value); }
    TOwnedList<TWindowDefn> &WindowDefns() { return FWindowDefns; }
    const TOwnedList<TWindowDefn> &WindowDefns() const { return FWindowDefns; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    // Takes only the builder, because the rows come from FValues; it is const like WriteText and
    // leaves the tree unchanged.
    void WriteValues(TSQLBuilder &Builder) const;

    // Two flags give three states: DISTINCT, a spelled-out ALL, and neither. ALL is SQL's default
    // and changes no result, so FAll only records that the word was there. The setters are
    // independent, so switching from one to the other means clearing the first.
    bool FDistinct = false;
    bool FAll = false;
    TOwnedList<TResultColumn> FColumns;
    std::unique_ptr<TJoinSource> FJoinSource;
    std::unique_ptr<TExpr> FWhere;
    TExprList FGroupByTerms;
    std::unique_ptr<TExpr> FHaving;
    TOwnedList<TExprList> FValues;
    TOwnedList<TWindowDefn> FWindowDefns;
};

// Pairs an operator with the core to its right; the left operand is whatever comes before it in
// the statement. A UNION B EXCEPT C is therefore core A followed by the entries (UNION, B) and
// (EXCEPT, C), and their order matters because SQLite groups compounds from left to right.
class TCompoundSelectCore : public TSQLBase
{
public:
    TCompoundSelectCore(const QString &CompoundOperator, std::unique_ptr<TSelectCore> SelectCore);
    ~TCompoundSelectCore() override;

    const QString &CompoundOperator() const { return FCompoundOperator; }
    void SetCompoundOperator(const QString &Value) { FCompoundOperator = Value; }
    TSelectCore *SelectCore() const { return FSelectCore.get(); }
    void SetSelectCore(std::unique_ptr<TSelectCore> Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FCompoundOperator;
    std::unique_ptr<TSelectCore> FSelectCore;
};

// SQL allows a star, a qualified star or an expression with an optional alias here. The fields for
// these forms lie side by side and the inline setters do not clear one another, so a column
// changed from one form to another needs its old fields reset.
class TResultColumn : public TSQLBase
{
public:
    TResultColumn();
    ~TResultColumn() override;

    bool All() const { return FAll; }
    void SetAll(bool Value) { FAll = Value; }
    TExpr *Expr() const { return FExpr.get(); }
    void SetExpr(std::unique_ptr<TExpr> Value);
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    const QString &ColumnName() const { return FColumnName; }
    void SetColumnName(const QString &Value) { FColumnName = Value; }
    const QString &ColumnAlias() const { return FColumnAlias; }
    void SetColumnAlias(const QString &Value) { FColumnAlias = Value; }
    // AS is optional before an alias, so its presence is kept apart from the alias itself: b AS x
    // and b x mean the same but differ in this flag.
    bool UseAs() const { return FUseAs; }
    void SetUseAs(bool Value) { FUseAs = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    bool FAll = false;
    std::unique_ptr<TExpr> FExpr;
    QString FDatabaseName;
    QString FTableName;
    QString FColumnName;
    QString FColumnAlias;
    bool FUseAs = false;
};

class TOrderingTerm : public TSQLBase
{
public:
    TOrderingTerm();
    ~TOrderingTerm() override;

    TExpr *Expr() const { return FExpr.get(); }
    void SetExpr(std::unique_ptr<TExpr> Value);
    const QString &Collate() const { return FCollate; }
    void SetCollate(const QString &Value) { FCollate = Value; }
    // Direction and null placement are kept as text and stored unchecked. An empty string means
    // that nothing was stated, which differs from a written ASC even though both sort alike.
    const QString &OrderDir() const { return FOrderDir; }
    void SetOrderDir(const QString &Value) { FOrderDir = Value; }
    const QString &NullsOrder() const { return FNullsOrder; }
    void SetNullsOrder(const QString &Value) { FNullsOrder = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    std::unique_ptr<TExpr> FExpr;
    QString FCollate;
    QString FOrderDir;
    QString FNullsOrder;
};

// The first source stands alone and each further one comes with its operator in a join item. For a
// JOIN b JOIN c, SingleSource is a and Joins holds b and c in that order; a plain FROM a has no
// items. Reordering the items can change the meaning, as a constraint may refer to sources on its
// left.
class TJoinSource : public TSQLBase
{
public:
    TJoinSource();
    ~TJoinSource() override;

    TOwnedList<TJoinItem> &Joins() { return FJoins; }
    const TOwnedList<TJoinItem> &Joins() const { return FJoins; }
    TSingleSource *SingleSource() const { return FSingleSource.get(); }
    void SetSingleSource(std::unique_ptr<TSingleSource> Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    TOwnedList<TJoinItem> FJoins;
    std::unique_ptr<TSingleSource> FSingleSource;
};

class TJoinItem : public TSQLBase
{
public:
    // The source comes before the constraint here, as in SQL, though the members are declared the
    // other way round. Members are initialised in declaration order whatever the constructor's
    // list says.
    TJoinItem(const QString &JoinOp, std::unique_ptr<TSingleSource> SingleSource,
              std::unique_ptr<TJoinConstraint> JoinConstraint);
    ~TJoinItem() override;

    const QString &JoinOp() const { return FJoinOp; }
    void SetJoinOp(const QString &Value) { FJoinOp = Value; }
    TJoinConstraint *JoinConstraint() const { return FJoinConstraint.get(); }
    void SetJoinConstraint(std::unique_ptr<TJoinConstraint> Value);
    TSingleSource *SingleSource() const { return FSingleSource.get(); }
    void SetSingleSource(std::unique_ptr<TSingleSource> Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FJoinOp;
    std::unique_ptr<TJoinConstraint> FJoinConstraint;
    std::unique_ptr<TSingleSource> FSingleSource;
};

// Has room for both forms of constraint SQL knows: ON takes an expression, USING a list of column
// names. Kind is separate text, and its inline setter changes neither the columns nor the
// expression.
class TJoinConstraint : public TSQLBase
{
public:
    TJoinConstraint();
    ~TJoinConstraint() override;

    QStringList &Columns() { return FColumns; }
    const QStringList &Columns() const { return FColumns; }
    TExpr *Expr() const { return FExpr.get(); }
    void SetExpr(std::unique_ptr<TExpr> Value);
    const QString &Kind() const { return FKind; }
    void SetKind(const QString &Value) { FKind = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QStringList FColumns;
    std::unique_ptr<TExpr> FExpr;
    QString FKind;
};

class TSingleSource : public TSQLBase
{
protected:
    // Protected, so that only the derived sources can be created; a join refers to them through
    // this base and needs a cast to reach the fields of one kind.
    TSingleSource() = default;
};

// Owns no other nodes, only strings and flags, so unlike its siblings it needs no destructor
// defined elsewhere.
class TSingleSourceTable : public TSingleSource
{
public:
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    const QString &TableAlias() const { return FTableAlias; }
    void SetTableAlias(const QString &Value) { FTableAlias = Value; }
    const QString &IndexedBy() const { return FIndexedBy; }
    void SetIndexedBy(const QString &Value) { FIndexedBy = Value; }
    // Separate from IndexedBy because NOT INDEXED forbids an index while an empty index name
    // leaves the choice to SQLite. SQL accepts at most one of the two clauses on a table.
    bool NotIndexed() const { return FNotIndexed; }
    void SetNotIndexed(bool Value) { FNotIndexed = Value; }
    bool UseAs() const { return FUseAs; }
    void SetUseAs(bool Value) { FUseAs = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FTableName;
    QString FDatabaseName;
    QString FTableAlias;
    QString FIndexedBy;
    bool FNotIndexed = false;
    bool FUseAs = false;
};

// Can own a join source as well as a statement, so code that walks the tree in search of tables
// has to look into both and test each for null.
class TSingleSourceSelect : public TSingleSource
{
public:
    TSingleSourceSelect();
    ~TSingleSourceSelect() override;

    TJoinSource *JoinSource() const { return FJoinSource.get(); }
    void SetJoinSource(std::unique_ptr<TJoinSource> Value);
    TSQLStmt *SelectStmt() const { return FSelectStmt.get(); }
    void SetSelectStmt(std::unique_ptr<TSQLStmt> Value);
    const QString &SelectAlias() const { return FSelectAlias; }
    void SetSelectAlias(const QString &Value) { FSelectAlias = Value; }
    bool UseAs() const { return FUseAs; }
    void SetUseAs(bool Value) { FUseAs = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    std::unique_ptr<TJoinSource> FJoinSource;
    // Typed as the base statement, so a subquery that begins with its own WITH fits as well as a
    // plain TSelectStmt. Nothing in the type limits it to queries.
    std::unique_ptr<TSQLStmt> FSelectStmt;
    QString FSelectAlias;
    bool FUseAs = false;
};

class TSingleSourceJoin : public TSingleSource
{
public:
    TSingleSourceJoin();
    ~TSingleSourceJoin() override;

    TJoinSource *JoinSource() const { return FJoinSource.get(); }
    void SetJoinSource(std::unique_ptr<TJoinSource> Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    std::unique_ptr<TJoinSource> FJoinSource;
};

// A table-valued function such as json_each(x) in a FROM clause. There is no field for the name or
// arguments, so the call lives in the expression, while the schema name and alias are kept beside
// it.
class TSingleSourceFunction : public TSingleSource
{
public:
    TSingleSourceFunction();
    ~TSingleSourceFunction() override;

    TExpr *Expr() const { return FExpr.get(); }
    void SetExpr(std::unique_ptr<TExpr> Value);
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    const QString &FunctionAlias() const { return FFunctionAlias; }
    void SetFunctionAlias(const QString &Value) { FFunctionAlias = Value; }
    bool UseAs() const { return FUseAs; }
    void SetUseAs(bool Value) { FUseAs = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    std::unique_ptr<TExpr> FExpr;
    QString FDatabaseName;
    QString FFunctionAlias;
    bool FUseAs = false;
};

// Wraps the main statement instead of being a part of it. Code that expects a TSelectStmt at the
// root must step through MainStmt when it meets this type.
class TWithStmt : public TSQLStmt
{
public:
    TWithStmt();
    ~TWithStmt() override;

    bool Recursive() const { return FRecursive; }
    void SetRecursive(bool Value) { FRecursive = Value; }
    TOwnedList<TCte> &Ctes() { return FCtes; }
    const TOwnedList<TCte> &Ctes() const { return FCtes; }
    TSQLStmt *MainStmt() const { return FMainStmt.get(); }
    void SetMainStmt(std::unique_ptr<TSQLStmt> Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    // One flag for the whole clause, since RECURSIVE is written once after WITH and not for each
    // table.
    bool FRecursive = false;
    TOwnedList<TCte> FCtes;
    std::unique_ptr<TSQLStmt> FMainStmt;
};

class TCte : public TSQLBase
{
public:
    TCte();
    ~TCte() override;

    TSQLStmt *SelectStmt() const { return FSelectStmt.get(); }
    void SetSelectStmt(std::unique_ptr<TSQLStmt> Value);
    TCteTableName *CteTableName() const { return FCteTableName.get(); }
    void SetCteTableName(std::unique_ptr<TCteTableName> Value);
    bool Materialized() const { return FMaterialized; }
    void SetMaterialized(bool Value) { FMaterialized = Value; }
    bool NotMaterialized() const { return FNotMaterialized; }
    void SetNotMaterialized(bool Value) { FNotMaterialized = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    std::unique_ptr<TSQLStmt> FSelectStmt;
    std::unique_ptr<TCteTableName> FCteTableName;
    // Both false means no hint, which leaves SQLite to decide whether to materialize the table.
    // The hints exclude each other in SQL but the setters do not enforce it, so set one only with
    // the other cleared.
    bool FMaterialized = false;
    bool FNotMaterialized = false;
};

class TCteTableName : public TSQLBase
{
public:
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    QStringList &Columns() { return FColumns; }
    const QStringList &Columns() const { return FColumns; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FTableName;
    // For WITH t(a, b) AS (...) this holds a and b in order, matched by position to the columns of
    // the query. Empty means no list, and the names then come from the query itself.
    QStringList FColumns;
};

} // namespace Jorv::SQLite3
