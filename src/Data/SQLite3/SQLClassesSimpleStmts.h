#pragma once

#include "Data/SQLite3/SQLClasses.h"

#include <QByteArray>

namespace Jorv::SQLite3 {

// The kind is kept as text and nothing here checks it. SQLite accepts DEFERRED, IMMEDIATE or
// EXCLUSIVE after BEGIN, so a caller has to pass one of those words. A new node has an empty kind.
class TBeginStmt : public TSQLStmt
{
public:
    TBeginStmt();

    const QString &TransactionKind() const { return FTransactionKind; }
    void SetTransactionKind(const QString &Value) { FTransactionKind = Value; }
    bool FullForm() const { return FFullForm; }
    void SetFullForm(bool Value) { FFullForm = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FTransactionKind;
    bool FFullForm = false;
};

// A COMMIT, or an END when its command is scEnd.
class TCommitStmt : public TSQLStmt
{
public:
    TCommitStmt();

    bool FullForm() const { return FFullForm; }
    void SetFullForm(bool Value) { FFullForm = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    bool FFullForm = false;
};

class TRollbackStmt : public TSQLStmt
{
public:
    TRollbackStmt();

    const QString &SavepointName() const { return FSavepointName; }
    void SetSavepointName(const QString &Value) { FSavepointName = Value; }
    bool FullSavepoint() const { return FFullSavepoint; }
    void SetFullSavepoint(bool Value) { FFullSavepoint = Value; }
    bool FullForm() const { return FFullForm; }
    void SetFullForm(bool Value) { FFullForm = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    // Empty in a new node. The name matters to the effect: in SQLite a plain ROLLBACK ends the
    // transaction, while ROLLBACK TO a savepoint undoes the work since then and leaves the
    // transaction open.
    QString FSavepointName;
    bool FFullSavepoint = false;
    bool FFullForm = false;
};

// SQLite lets several open savepoints share a name, and RELEASE and ROLLBACK TO then act on the
// most recent one. The node therefore does not have to keep names unique.
class TSavepointStmt : public TSQLStmt
{
public:
    TSavepointStmt();

    const QString &SavepointName() const { return FSavepointName; }
    void SetSavepointName(const QString &Value) { FSavepointName = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FSavepointName;
};

// In SQLite, releasing the outermost savepoint commits when that savepoint opened the transaction,
// so this statement can have the effect of a COMMIT.
class TReleaseStmt : public TSQLStmt
{
public:
    TReleaseStmt();

    const QString &SavepointName() const { return FSavepointName; }
    void SetSavepointName(const QString &Value) { FSavepointName = Value; }
    bool FullForm() const { return FFullForm; }
    void SetFullForm(bool Value) { FFullForm = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FSavepointName;
    bool FFullForm = false;
};

class TAttachStmt : public TSQLStmt
{
public:
    TAttachStmt();

    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    // The SQL text of the file expression, written as it is.
    const QString &FileName() const { return FFileName; }
    // Since the text is an expression, a path has to arrive as an SQL literal with its quotes. To
    // attach my.db the value is the seven characters 'my.db', not the five of the bare name.
    void SetFileName(const QString &Value) { FFileName = Value; }
    bool FullForm() const { return FFullForm; }
    void SetFullForm(bool Value) { FFullForm = Value; }
    const QByteArray &EncryptionKey() const { return FEncryptionKey; }
    // Stores the bytes untouched. The argument's type picks the overload, so a key that is already
    // binary must stay a QByteArray: turned into a QString, it would go to the other overload and
    // be read as typed text.
    void SetEncryptionKey(const QByteArray &Value) { FEncryptionKey = Value; }
    // The key as the user typed it: a blob literal, a quoted string or plain text.
    void SetEncryptionKey(const QString &Value);

    // For display and logs: the key, if any, is shown as KEY '***'.
    void WriteText(TSQLBuilder &Builder) const override;
    // For the connection: the key, if any, is the parameter of KEY ?, to be bound
    // with EncryptionKey().
    QString GetTextWithKeyParameter() const;
    // The text with KeyText written as the key, if there is one.
    QString TextWithKey(const QString &KeyText) const;

private:
    QString FDatabaseName;
    QString FFileName;
    bool FFullForm = false;
    // Holds the real key, which WriteText masks. New code that prints or logs this node should go
    // through WriteText and not read this field.
    QByteArray FEncryptionKey;
};

class TDetachStmt : public TSQLStmt
{
public:
    TDetachStmt();

    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    bool FullForm() const { return FFullForm; }
    void SetFullForm(bool Value) { FFullForm = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FDatabaseName;
    bool FFullForm = false;
};

// SQLite runs VACUUM only outside a transaction. Without INTO it rebuilds the database in place;
// with INTO it writes the copy to another file and leaves the original as it was.
class TVacuumStmt : public TSQLStmt
{
public:
    TVacuumStmt();

    const QString &SchemaName() const { return FSchemaName; }
    void SetSchemaName(const QString &Value) { FSchemaName = Value; }
    // The SQL text of the INTO expression, written as it is.
    const QString &FileName() const { return FFileName; }
    // As with TAttachStmt::SetFileName, a path must already be quoted as an SQL literal.
    void SetFileName(const QString &Value) { FFileName = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FSchemaName;
    QString FFileName;
};

// In SQLite the single name of ANALYZE x may be a database, a table or an index, so the syntax
// alone does not settle which of the two fields such a name belongs in.
class TAnalyzeStmt : public TSQLStmt
{
public:
    TAnalyzeStmt();

    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FDatabaseName;
    QString FTableName;
};

class TReindexStmt : public TSQLStmt
{
public:
    TReindexStmt();

    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    // SQLite's syntax has one place for a collation, a table or an index here, and this one field
    // serves for it.
    const QString &ObjectName() const { return FObjectName; }
    void SetObjectName(const QString &Value) { FObjectName = Value; }
    bool Expressions() const { return FExpressions; }
    void SetExpressions(bool Value) { FExpressions = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FDatabaseName;
    QString FObjectName;
    bool FExpressions = false;
};

// The four DROP nodes have the same shape: a database, the object's name and the IF EXISTS flag.
// The flag starts false, and SQLite then reports an error when the object is missing.
class TDropIndexStmt : public TSQLStmt
{
public:
    TDropIndexStmt();

    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    const QString &IndexName() const { return FIndexName; }
    void SetIndexName(const QString &Value) { FIndexName = Value; }
    bool IfExists() const { return FIfExists; }
    void SetIfExists(bool Value) { FIfExists = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FDatabaseName;
    QString FIndexName;
    bool FIfExists = false;
};

// SQLite refuses DROP TABLE on a view and DROP VIEW on a table, so the node class has to be picked
// by the object's real kind.
class TDropTableStmt : public TSQLStmt
{
public:
    TDropTableStmt();

    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    bool IfExists() const { return FIfExists; }
    void SetIfExists(bool Value) { FIfExists = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FDatabaseName;
    QString FTableName;
    bool FIfExists = false;
};

class TDropTriggerStmt : public TSQLStmt
{
public:
    TDropTriggerStmt();

    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    const QString &TriggerName() const { return FTriggerName; }
    void SetTriggerName(const QString &Value) { FTriggerName = Value; }
    bool IfExists() const { return FIfExists; }
    void SetIfExists(bool Value) { FIfExists = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FDatabaseName;
    QString FTriggerName;
    bool FIfExists = false;
};

class TDropViewStmt : public TSQLStmt
{
public:
    TDropViewStmt();

    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    const QString &ViewName() const { return FViewName; }
    void SetViewName(const QString &Value) { FViewName = Value; }
    bool IfExists() const { return FIfExists; }
    void SetIfExists(bool Value) { FIfExists = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FDatabaseName;
    QString FViewName;
    bool FIfExists = false;
};

class TPragmaStmt : public TSQLStmt
{
public:
    TPragmaStmt();

    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    const QString &PragmaName() const { return FPragmaName; }
    void SetPragmaName(const QString &Value) { FPragmaName = Value; }
    // The value as written; empty when the pragma is only read.
    const QString &Value() const { return FValue; }
    void SetValue(const QString &Value) { FValue = Value; }
    bool UseParen() const { return FUseParen; }
    void SetUseParen(bool Value) { FUseParen = Value; }

    // Whether the value is a database key (key, rekey and their hex and text forms).
    bool IsKeyPragma() const;
    // For display and logs: the value of a key pragma is shown as '***'.
    void WriteText(TSQLBuilder &Builder) const override;
    // For the connection only: the value of a key pragma written out, since PRAGMA
    // takes no parameters. Never log or store this text.
    QString GetTextWithKey() const;

private:
    // Takes the value's text as an argument instead of reading FValue, so that a masked and a real
    // value can go through the same layout.
    QString TextWithValue(const QString &ValueText) const;

    QString FDatabaseName;
    QString FPragmaName;
    QString FValue;
    bool FUseParen = false;
};

// Owns the explained statement. Statement() lends a plain pointer that is null until SetStatement
// is called; callers must not delete it or keep it longer than this node.
class TExplainStmt : public TSQLStmt
{
public:
    TExplainStmt();
    ~TExplainStmt() override;

    TSQLStmt *Statement() const { return FStatement.get(); }
    void SetStatement(std::unique_ptr<TSQLStmt> Value);
    bool QueryPlan() const { return FQueryPlan; }
    void SetQueryPlan(bool Value) { FQueryPlan = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    std::unique_ptr<TSQLStmt> FStatement;
    bool FQueryPlan = false;
};

} // namespace Jorv::SQLite3
