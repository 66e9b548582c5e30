#include "Data/SQLite3/SQLClassesSimpleStmts.h"

#include "Data/QuoteTools.h"
#include "Data/SQLLiterals.h"
#include "System/UnicodeTools.h"

// The one-line statements: transactions, savepoints, ATTACH and DETACH, maintenance,
// DROP, PRAGMA and EXPLAIN. Each is written on one line in the style of the rest of
// the syntax tree.
//
// Database keys never appear in a statement's text: that text reaches the query
// history, the SQL log and error reports. An ATTACH shows its key as KEY '***' and
// gives the connection a second text with KEY ?, to which the key bytes are bound. A
// key pragma shows '***' as its value too; since SQLite takes no parameters in a
// PRAGMA, its connection text carries the value itself and must stay out of logs.
//
// A PRAGMA value is written unchanged only when it is exactly one token that SQLite
// reads as a value there (a quoted text, a blob literal, an integer or a name);
// anything else becomes a string literal, so that no value can end the statement or
// add to it.

namespace Jorv::SQLite3 {

namespace {

// Shown in place of a key; SQLite still reads the statement.
QString RedactedKey()
{
    return QStringLiteral("'***'");
}

bool IsHexDigitChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool IsDecimalDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// A string, name or backquoted token whose inner quotes are all doubled.
bool IsOneQuotedToken(const QString &Value)
{
    const QChar first = Value.front();
    return (first == u'"' || first == u'\'' || first == u'`') && Data::IsQuotedIdentifier(Value);
}

// x'..' with an even number of hex digits.
bool IsOneBlobToken(const QString &Value)
{
    if (!Data::IsBlobLiteral(Value))
        return false;
    const QStringView digits = QStringView(Value).mid(2, Value.size() - 3);
    if (digits.size() % 2 != 0)
        return false;
    for (QChar c : digits)
        if (!IsHexDigitChar(c))
            return false;
    return true;
}

// SQLite's integer literals, optionally signed: decimal within 64 bits, or 0x with at
// most 16 significant hex digits.
bool IsSQLiteInteger(const QString &Value)
{
    QStringView digits(Value);
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.size() > 2 && digits[0] == u'0' && (digits[1] == u'x' || digits[1] == u'X')) {
        QStringView hex = digits.mid(2);
        for (QChar c : hex)
            if (!IsHexDigitChar(c))
                return false;
        while (hex.size() > 1 && hex.front() == u'0')
            hex = hex.mid(1);
        return hex.size() <= 16;
    }
    if (digits.isEmpty())
        return false;
    for (QChar c : digits)
        if (!IsDecimalDigit(c))
            return false;
    bool fits = false;
    Value.toLongLong(&fits, 10);
    return fits;
}

QString PragmaValueText(const QString &Value)
{
    if (Value.isEmpty())
        return Value;
    if (IsOneQuotedToken(Value) || IsOneBlobToken(Value) || IsSQLiteInteger(Value)
        || IsValidIdentifier(Value))
        return Value;
    QString quoted = Value;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// A drop statement: DROP <kind> [IF EXISTS] [schema.]name.
void WriteDrop(TSQLBuilder &Builder, const QString &Keywords, bool IfExists, const QString &DatabaseName,
               const QString &Name)
{
    Builder.AppendKeyword(Keywords);
    if (IfExists)
        Builder.AppendKeyword(QStringLiteral("IF EXISTS "));
    AppendQualifier(Builder, DatabaseName);
    Builder.AppendIdentifier(Name);
}

} // namespace

// --- Transactions and savepoints -------------------------------------------------------

TBeginStmt::TBeginStmt()
    : TSQLStmt(scBegin)
{}

void TBeginStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("BEGIN"));
    if (!FTransactionKind.isEmpty()) {
        Builder.Append(QStringLiteral(" "));
        Builder.AppendKeyword(FTransactionKind);
    }
    if (FFullForm)
        Builder.AppendKeyword(QStringLiteral(" TRANSACTION"));
}

TCommitStmt::TCommitStmt()
    : TSQLStmt(scCommit)
{}

void TCommitStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(SQLCommand() == scEnd ? QStringLiteral("END") : QStringLiteral("COMMIT"));
    if (FFullForm)
        Builder.AppendKeyword(QStringLiteral(" TRANSACTION"));
}

TRollbackStmt::TRollbackStmt()
    : TSQLStmt(scRollback)
{}

void TRollbackStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("ROLLBACK "));
    if (FFullForm)
        Builder.AppendKeyword(QStringLiteral("TRANSACTION "));
    if (!FSavepointName.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral("TO "));
        if (FFullSavepoint)
            Builder.AppendKeyword(QStringLiteral("SAVEPOINT "));
        Builder.AppendIdentifier(FSavepointName);
    }
}

TSavepointStmt::TSavepointStmt()
    : TSQLStmt(scSavepoint)
{}

void TSavepointStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("SAVEPOINT "));
    Builder.AppendIdentifier(FSavepointName);
}

TReleaseStmt::TReleaseStmt()
    : TSQLStmt(scRelease)
{}

void TReleaseStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("RELEASE "));
    if (FFullForm)
        Builder.AppendKeyword(QStringLiteral("SAVEPOINT "));
    Builder.AppendIdentifier(FSavepointName);
}

// --- ATTACH and DETACH -----------------------------------------------------------------

TAttachStmt::TAttachStmt()
    : TSQLStmt(scAttach)
{}

void TAttachStmt::SetEncryptionKey(const QString &Value)
{
    FEncryptionKey = Data::SQLValueTextToBytes(Value);
}

QString TAttachStmt::TextWithKey(const QString &KeyText) const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("ATTACH "));
    if (FFullForm)
        builder.AppendKeyword(QStringLiteral("DATABASE "));
    builder.Append(FFileName);
    builder.AppendKeyword(QStringLiteral(" AS "));
    builder.AppendIdentifier(FDatabaseName);
    if (!FEncryptionKey.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" KEY "));
        builder.Append(KeyText);
    }
    return builder.ToString();
}

void TAttachStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.Append(TextWithKey(RedactedKey()));
}

QString TAttachStmt::GetTextWithKeyParameter() const
{
    return TextWithKey(QStringLiteral("?"));
}

TDetachStmt::TDetachStmt()
    : TSQLStmt(scDetach)
{}

void TDetachStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("DETACH "));
    if (FFullForm)
        Builder.AppendKeyword(QStringLiteral("DATABASE "));
    Builder.AppendIdentifier(FDatabaseName);
}

// --- Maintenance -----------------------------------------------------------------------

TVacuumStmt::TVacuumStmt()
    : TSQLStmt(scVacuum)
{}

void TVacuumStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("VACUUM"));
    if (!FSchemaName.isEmpty()) {
        Builder.Append(QStringLiteral(" "));
        Builder.AppendIdentifier(FSchemaName);
    }
    if (!FFileName.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" INTO "));
        Builder.Append(FFileName);
    }
}

TAnalyzeStmt::TAnalyzeStmt()
    : TSQLStmt(scAnalyze)
{}

void TAnalyzeStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("ANALYZE"));
    if (!FDatabaseName.isEmpty()) {
        Builder.Append(QStringLiteral(" "));
        Builder.AppendIdentifier(FDatabaseName);
        if (!FTableName.isEmpty()) {
            Builder.Append(QStringLiteral("."));
            Builder.AppendIdentifier(FTableName);
        }
    }
}

TReindexStmt::TReindexStmt()
    : TSQLStmt(scReindex)
{}

void TReindexStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("REINDEX"));
    if (FExpressions) {
        Builder.AppendKeyword(QStringLiteral(" EXPRESSIONS"));
    } else if (!FObjectName.isEmpty()) {
        Builder.Append(QStringLiteral(" "));
        AppendQualifier(Builder, FDatabaseName);
        Builder.AppendIdentifier(FObjectName);
    }
}

// --- DROP ------------------------------------------------------------------------------

TDropIndexStmt::TDropIndexStmt()
    : TSQLStmt(scDropIndex)
{}

void TDropIndexStmt::WriteText(TSQLBuilder &Builder) const
{
    WriteDrop(Builder, QStringLiteral("DROP INDEX "), FIfExists, FDatabaseName, FIndexName);
}

TDropTableStmt::TDropTableStmt()
    : TSQLStmt(scDropTable)
{}

void TDropTableStmt::WriteText(TSQLBuilder &Builder) const
{
    WriteDrop(Builder, QStringLiteral("DROP TABLE "), FIfExists, FDatabaseName, FTableName);
}

TDropTriggerStmt::TDropTriggerStmt()
    : TSQLStmt(scDropTrigger)
{}

void TDropTriggerStmt::WriteText(TSQLBuilder &Builder) const
{
    WriteDrop(Builder, QStringLiteral("DROP TRIGGER "), FIfExists, FDatabaseName, FTriggerName);
}

TDropViewStmt::TDropViewStmt()
    : TSQLStmt(scDropView)
{}

void TDropViewStmt::WriteText(TSQLBuilder &Builder) const
{
    WriteDrop(Builder, QStringLiteral("DROP VIEW "), FIfExists, FDatabaseName, FViewName);
}

// --- PRAGMA ----------------------------------------------------------------------------

TPragmaStmt::TPragmaStmt()
    : TSQLStmt(scPragma)
{}

// The name as written may be quoted ("key", [rekey]); SQLite reads it dequoted.
bool TPragmaStmt::IsKeyPragma() const
{
    static const QString keyPragmas[] = {
        QStringLiteral("key"),     QStringLiteral("rekey"),    QStringLiteral("hexkey"),
        QStringLiteral("hexrekey"), QStringLiteral("textkey"), QStringLiteral("textrekey"),
    };
    const QString name = Data::DequoteIdentifier(FPragmaName);
    for (const QString &keyPragma : keyPragmas)
        if (Data::SameIdentifier(name, keyPragma))
            return true;
    return false;
}

QString TPragmaStmt::TextWithValue(const QString &ValueText) const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("PRAGMA "));
    AppendQualifier(builder, FDatabaseName);
    builder.Append(FPragmaName);
    if (!FValue.isEmpty()) {
        if (FUseParen) {
            builder.Append(QStringLiteral("("));
            builder.Append(ValueText);
            builder.Append(QStringLiteral(")"));
        } else {
            builder.Append(QStringLiteral(" = "));
            builder.Append(ValueText);
        }
    }
    return builder.ToString();
}

void TPragmaStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.Append(TextWithValue(IsKeyPragma() ? RedactedKey() : PragmaValueText(FValue)));
}

QString TPragmaStmt::GetTextWithKey() const
{
    return TextWithValue(PragmaValueText(FValue));
}

// --- EXPLAIN ---------------------------------------------------------------------------

TExplainStmt::TExplainStmt()
    : TSQLStmt(scExplain)
{}

TExplainStmt::~TExplainStmt() = default;

void TExplainStmt::SetStatement(std::unique_ptr<TSQLStmt> Value)
{
    ReplaceOwned(FStatement, std::move(Value));
}

void TExplainStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("EXPLAIN "));
    if (FQueryPlan)
        Builder.AppendKeyword(QStringLiteral("QUERY PLAN "));
    Builder.Write(FStatement.get());
}

} // namespace Jorv::SQLite3
