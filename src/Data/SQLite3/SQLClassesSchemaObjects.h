/*
 * Holds the parts of schema-creating statements as nodes that are filled through setters or lists
 * and turned back into SQL by WriteText. Child expressions and statements are owned by their node,
 * while the getters lend plain pointers. A view's SELECT and a trigger's body can each be a parsed
 * node or raw text, and changing one form drops the other, so that writing never has to choose
 * between two versions. For a trigger this works through a callback from the statement list to the
 * statement that contains it.
 */
#pragma once

#include "Data/SQLite3/SQLClasses.h"

#include <QStringList>

#include <functional>

namespace Jorv::SQLite3 {

// One column of an index, a table key, a UNIQUE constraint or an upsert target.
class TIndexColumn : public TSQLBase
{
public:
    // Takes ownership of Expr. When it is not null it is written in place of ColumnName: lower(a)
    // together with the name a gives lower(a).
    TIndexColumn(std::unique_ptr<TExpr> Expr, const QString &ColumnName, const QString &Collation = {},
                 const QString &OrderDir = {});
    // A copy whose expression, if any, is rebuilt from the source's text.
    explicit TIndexColumn(const TIndexColumn &Source);
    ~TIndexColumn() override;

    const QString &Collation() const { return FCollation; }
    void SetCollation(const QString &Value) { FCollation = Value; }
    const QString &OrderDir() const { return FOrderDir; }
    void SetOrderDir(const QString &Value) { FOrderDir = Value; }
    const QString &ColumnName() const { return FColumnName; }
    void SetColumnName(const QString &Value) { FColumnName = Value; }
    TExpr *Expr() const { return FExpr.get(); }
    QString ExprText() const;
    // Text equal to the present one leaves the node in place. Empty text removes the node, so the
    // column name is written again; any other text builds a new node, and a pointer taken earlier
    // from Expr() is then dangling.
    void SetExprText(const QString &Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FCollation;
    QString FOrderDir;
    QString FColumnName;
    std::unique_ptr<TExpr> FExpr;
};

// With one column and no condition, the statement is first written on one line into a builder
// limited to SQLLineWidth + 1. At a width of 80 the limit is 81, and reaching it discards the
// trial and selects the split form.
class TCreateIndexStmt : public TSQLStmt
{
public:
    TCreateIndexStmt();
    ~TCreateIndexStmt() override;

    TOwnedList<TIndexColumn> &Columns() { return FColumns; }
    const TOwnedList<TIndexColumn> &Columns() const { return FColumns; }
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    const QString &IndexName() const { return FIndexName; }
    void SetIndexName(const QString &Value) { FIndexName = Value; }
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    bool IfNotExists() const { return FIfNotExists; }
    void SetIfNotExists(bool Value) { FIfNotExists = Value; }
    bool Unique() const { return FUnique; }
    void SetUnique(bool Value) { FUnique = Value; }
    TExpr *Where() const { return FWhere.get(); }
    void SetWhere(std::unique_ptr<TExpr> Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    // OneLine decides only what stands between the index name and ON. Column lists and WHERE break
    // lines by their own tests, so true suits only one column without a condition.
    void WriteInForm(TSQLBuilder &Builder, bool OneLine) const;

    TOwnedList<TIndexColumn> FColumns;
    QString FTableName;
    QString FIndexName;
    QString FDatabaseName;
    bool FIfNotExists = false;
    bool FUnique = false;
    std::unique_ptr<TExpr> FWhere;
};

class TCreateViewStmt : public TSQLStmt
{
public:
    // Starts with an empty TSelectStmt, so SelectStmt() can be filled in place; it becomes null
    // once SetSelectSQL has run.
    TCreateViewStmt();
    ~TCreateViewStmt() override;

    bool Temporary() const { return FTemporary; }
    void SetTemporary(bool Value) { FTemporary = Value; }
    bool Temp() const { return FTemp; }
    void SetTemp(bool Value) { FTemp = Value; }
    bool IfNotExists() const { return FIfNotExists; }
    void SetIfNotExists(bool Value) { FIfNotExists = Value; }
    TSQLStmt *SelectStmt() const { return FSelectStmt.get(); }
    // Also drops the raw SELECT text.
    void SetSelectStmt(std::unique_ptr<TSQLStmt> Value);
    const QString &ViewName() const { return FViewName; }
    void SetViewName(const QString &Value) { FViewName = Value; }
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    // The SELECT as raw text, written when there is no parsed one.
    const QString &SelectSQL() const { return FSelectSQL; }
    // Also frees the parsed SELECT.
    void SetSelectSQL(const QString &Value);
    const QStringList &Columns() const { return FColumns; }
    void SetColumns(const QStringList &Value) { FColumns = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    // FTemporary and FTemp mean the same to SQLite and are kept apart only to preserve the
    // spelling. If both are set, TEMPORARY is written.
    bool FTemporary = false;
    bool FTemp = false;
    bool FIfNotExists = false;
    // Typed as the base class, so it can hold a TWithStmt as well as a TSelectStmt.
    std::unique_ptr<TSQLStmt> FSelectStmt;
    QString FViewName;
    QString FDatabaseName;
    QString FSelectSQL;
    QStringList FColumns;
};

// The body statements of a trigger. Whoever adds, removes or takes out a statement
// tells the trigger, which then drops a body it held as raw text.
class TTriggerStatementList : public TSQLStmtList
{
public:
    // OnChanged is called without a test after each change, so it must hold a callable: an empty
    // std::function would throw.
    explicit TTriggerStatementList(std::function<void()> OnChanged);
    // The callback refers to the trigger that contains the list. A moved list would go on clearing
    // the body of its former trigger.
    TTriggerStatementList(TTriggerStatementList &&) = delete;
    TTriggerStatementList &operator=(TTriggerStatementList &&) = delete;

    // Hides the base class's Add instead of overriding it, so an addition made through a
    // TSQLStmtList reference would leave the raw body in place. The list owns the item; the
    // returned pointer is for filling it in.
    template <class U>
    U *Add(std::unique_ptr<U> Item)
    {
        U *added = TSQLStmtList::Add(std::move(Item));
        FOnChanged();
        return added;
    }
    template <class U, class... Args>
    U *AddNew(Args &&...Arguments)
    {
        return Add(std::make_unique<U>(std::forward<Args>(Arguments)...));
    }
    void Insert(qsizetype Index, std::unique_ptr<TSQLStmt> Item);
    std::unique_ptr<TSQLStmt> Extract(qsizetype Index);
    void Delete(qsizetype Index);
    // Notifies even when the list was already empty, which is how SetTriggerBody also gets rid of
    // an earlier raw body.
    void Clear();

private:
    std::function<void()> FOnChanged;
};

class TCreateTriggerStmt : public TSQLStmt
{
public:
    TCreateTriggerStmt();
    ~TCreateTriggerStmt() override;

    bool Temporary() const { return FTemporary; }
    void SetTemporary(bool Value) { FTemporary = Value; }
    bool Temp() const { return FTemp; }
    void SetTemp(bool Value) { FTemp = Value; }
    bool IfNotExists() const { return FIfNotExists; }
    void SetIfNotExists(bool Value) { FIfNotExists = Value; }
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    // The schema written on the table after ON; when empty, a temporary trigger's
    // DatabaseName stands there.
    const QString &TableDatabaseName() const { return FTableDatabaseName; }
    void SetTableDatabaseName(const QString &Value) { FTableDatabaseName = Value; }
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    // The timing words before the event, such as BEFORE or INSTEAD OF. The condition after WHEN is
    // WhenExpression.
    const QString &WhenClause() const { return FWhenClause; }
    void SetWhenClause(const QString &Value) { FWhenClause = Value; }
    const QString &DatabaseEvent() const { return FDatabaseEvent; }
    void SetDatabaseEvent(const QString &Value) { FDatabaseEvent = Value; }
    const QString &TriggerName() const { return FTriggerName; }
    void SetTriggerName(const QString &Value) { FTriggerName = Value; }
    TExpr *WhenExpression() const { return FWhenExpression.get(); }
    void SetWhenExpression(std::unique_ptr<TExpr> Value);
    TTriggerStatementList &Statements() { return FStatements; }
    const TTriggerStatementList &Statements() const { return FStatements; }
    // Written only when DatabaseEvent is UPDATE OF; with another event the names stay stored but
    // do not appear in the SQL.
    QStringList &Columns() { return FColumns; }
    const QStringList &Columns() const { return FColumns; }
    const QString &TriggerAction() const { return FTriggerAction; }
    void SetTriggerAction(const QString &Value) { FTriggerAction = Value; }

    // The statements, each ending in ";", or the raw text of a body that did not parse.
    QString TriggerBody() const;
    // Parses Value as the body's statements; a body that does not parse is kept raw
    // and written back as given.
    void SetTriggerBody(const QString &Value);
    // False for a raw body and also for an empty one, since only parsed statements count.
    bool HasValidBody() const { return !FStatements.IsEmpty(); }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    // Shared by TriggerBody and WriteText, so both give the same body; WriteText only adds the
    // indentation.
    void WriteBody(TSQLBuilder &Builder) const;

    bool FTemporary = false;
    bool FTemp = false;
    bool FIfNotExists = false;
    QString FTableName;
    QString FTableDatabaseName;
    QString FDatabaseName;
    QString FWhenClause;
    QString FDatabaseEvent;
    QString FTriggerName;
    std::unique_ptr<TExpr> FWhenExpression;
    // Declared before FStatements because that list's callback clears it: the string is built
    // first and destroyed last.
    QString FTriggerBody;
    TTriggerStatementList FStatements;
    QStringList FColumns;
    QString FTriggerAction;
};

class TCreateVirtualTableStmt : public TSQLStmt
{
public:
    TCreateVirtualTableStmt();

    // The module arguments, each as raw text.
    QStringList &Arguments() { return FArguments; }
    const QStringList &Arguments() const { return FArguments; }
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    const QString &ModuleName() const { return FModuleName; }
    void SetModuleName(const QString &Value) { FModuleName = Value; }
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    bool IfNotExists() const { return FIfNotExists; }
    void SetIfNotExists(bool Value) { FIfNotExists = Value; }

    // Without arguments the parentheses are left out too. One argument stays on the line; several
    // get a line each, indented by the tab width.
    void WriteText(TSQLBuilder &Builder) const override;

private:
    QStringList FArguments;
    QString FTableName;
    QString FModuleName;
    QString FDatabaseName;
    bool FIfNotExists = false;
};

} // namespace Jorv::SQLite3
