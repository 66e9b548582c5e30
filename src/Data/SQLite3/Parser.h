#pragma once

// The parser facade the rest of the program asks about SQL texts: the grammar's
// parser with a second try on the compacted text, a record of every token read, and
// the process-wide parse cache (Parser.cpp); the questions themselves, which only
// read, are in ParserQuestions.cpp.

#include "Data/SQLite3/BaseParser.h"
#include "Data/SQLite3/InfoRecs.h"
#include "System/Platform/Interface.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Jorv::SQLite3 {

class TExtensionList;

// One token the parser read: its symbol, its text folded (a to z upper case) and as
// written, and where it stands in the parsed text (0-based, UTF-16 units).
class TTokenInfo
{
public:
    int InputSymbol = 0;
    QString CurrentName;
    QString CurrentString;
    int Position = 0;
    int Len = 0;
};
using TTokenInfoList = QList<TTokenInfo>;

// The questions the program asks about a parsed text. "Empty" below: the text is
// empty after trimming blanks and control characters; an empty parser answers false,
// nothing, an empty text or scUnknown to every question about statements or tokens.
class ISQLiteParser : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{93B63766-6826-4358-A1CF-F794BC256F83}")

    virtual QString GetSQL() const = 0;
    virtual void SetSQL(const QString &Value) = 0;
    virtual QString GetErrorMessage() const = 0;
    virtual QString GetFriendlyErrorMessage() const = 0;
    // The kind of GetMainStmt, scUnknown without one.
    virtual TSQLCommand GetMainSQLCommand() const = 0;
    // The first statement, or the statement under its WITH clauses; owned by the parser.
    virtual const TSQLStmt *GetMainStmt() const = 0;
    virtual const TTokenInfoList &GetTokens() const = 0;
    // The text the statements and token positions belong to: the text itself, or its
    // compacted form when only that parsed.
    virtual QString GetPreprocessedSQL() const = 0;
    virtual const TSQLStmtList &GetSQLList() const = 0;
    virtual bool Successful() const = 0;
    // The ordering terms of a first SELECT, joined with ", ".
    virtual QString GetOrderBy() const = 0;
    virtual bool HasOrderBy() const = 0;
    virtual bool HasExpressionColumns() const = 0;
    virtual bool IsSelectSQL() const = 0;
    virtual bool IsRollbackSQL() const = 0;
    virtual bool IsAlterSQL() const = 0;
    virtual bool IsExplainSQL() const = 0;
    virtual bool IsCompoundSelect() const = 0;
    // The kind of the first statement (scWith for one that begins with WITH).
    virtual TSQLCommand GetSQLCommand() const = 0;
    // Appends the tables the SELECT statements read, as often as they occur.
    virtual void GetTableNames(QStringList &List) const = 0;
    virtual QString GetFirstTableName() const = 0;
    virtual int GetTableCount() const = 0;
    virtual QString GetSavepointName() const = 0;
    virtual QString GetDatabaseName() const = 0;
    virtual QByteArray GetEncryptionKey() const = 0;
    virtual bool IsWithoutRowID() const = 0;
    virtual bool IsStrict() const = 0;
    virtual bool IsLoadExtension() const = 0;
    // A SELECT of plain columns without DISTINCT, GROUP BY, compounds or subqueries.
    virtual bool IsSimpleSelect() const = 0;
    // A SELECT cut before its first FROM.
    virtual void SplitSelectStatement(QString &SelectClause, QString &SQLTail) const = 0;
    // The text with schema names dropped before "table.*", formatted; raises when the
    // text does not parse.
    virtual QString PostProcessBuilderOutput() const = 0;
    // Appends every bind parameter in reading order, repeats included.
    virtual void GetParams(QStringList &Params) const = 0;
    virtual void GetFieldInfo(TFieldInfoRecs &FieldInfoRecs, TTableInfoRecs &TableInfoRecs) const = 0;
    // The primary-key columns of a CREATE TABLE, joined with ";".
    virtual QString GetPrimaryKeyColumns() const = 0;
    // Adds the extensions the text loads with load_extension().
    virtual void GetExtensionInfo(TExtensionList &Extensions) const = 0;
};

// The two answers about a statement that the steps around every statement run need.
struct TSQLiteStatementKind
{
    TSQLCommand MainSQLCommand = scUnknown;
    bool Successful = false;
};

// While one lives, every parser the parse cache hands out on its thread leaves the
// kind of its text in it. A script run asks about each statement when it chooses the
// result and again around running it; with more statements than the cache holds,
// each would be parsed twice. Texts that may carry a key are never recorded, as the
// cache never keeps them. Kinds depend on the text alone, never on the schema. Scopes
// nest: the inner one records while it lives, and a text is looked up in it only.
class TSQLiteStatementKinds
{
public:
    TSQLiteStatementKinds();
    ~TSQLiteStatementKinds();
    TSQLiteStatementKinds(const TSQLiteStatementKinds &) = delete;
    TSQLiteStatementKinds &operator=(const TSQLiteStatementKinds &) = delete;

    // The innermost of this thread, or null.
    static TSQLiteStatementKinds *Current();
    // Room for Count texts, asked for by whoever knows how many will come.
    void Reserve(qsizetype Count) { FEntries.reserve(size_t(Count)); }
    // Text as the parse cache keeps it (trimmed).
    void Record(const QString &Text, const ISQLiteParser &Parser);
    // Good until the next Record.
    const TSQLiteStatementKind *Find(const QString &Text) const;
    // The texts recorded; one recorded twice in a row counts once.
    qsizetype Count() const { return qsizetype(FEntries.size()); }

private:
    struct TEntry
    {
        QString Text;
        TSQLiteStatementKind Kind;
    };

    const TSQLiteStatementKind *FoundAt(qsizetype Index) const;

    TSQLiteStatementKinds *FOuter = nullptr;
    // In the order recorded. A run chooses its result from the last statement back
    // and then runs them from the first, so it asks in the reverse order, each text
    // several times in a row: the entry asked for last and the one before it are
    // tried first, and the index by text is made only when neither is the one.
    std::vector<TEntry> FEntries;
    mutable QHash<QString, qsizetype> FIndex;
    mutable bool FIndexed = false;
    mutable qsizetype FLastFound = -1;
};

class TSQLiteParser : public TSQLiteBaseParser, public ISQLiteParser
{
public:
    explicit TSQLiteParser(QObject *AOwner = nullptr);
    ~TSQLiteParser() override;

    // A parser of the process-wide cache holding Text trimmed. It is shared and never
    // parsed again: a later miss puts a new parser in its cache entry, so a caller may
    // keep it as long as it likes and use it on any thread. A text that may carry a
    // database key gets a parser of its own, which no cache keeps.
    static std::shared_ptr<const ISQLiteParser> GetParser(const QString &Text);
    // What GetParser(Text) would answer of GetMainSQLCommand and Successful, taken from
    // the record of a TSQLiteStatementKinds on this thread when it holds Text.
    static TSQLiteStatementKind GetStatementKind(const QString &Text);

    // --- Properties --------------------------------------------------------------------

    const QString &SQL() const { return FSQL; }
    void SetSQL(const QString &Value) override;
    const QString &PreprocessedSQL() const { return FPreprocessedSQL; }
    // Made from the parsed text on the first request (see Parser.cpp).
    const TTokenInfoList &Tokens() const;
    const TSQLStmt *MainStmt() const;
    TSQLCommand MainSQLCommand() const;
    bool Successful() const override { return TSQLiteBaseParser::Successful(); }
    using TSQLiteBaseParser::ErrorMessage;
    using TSQLiteBaseParser::FriendlyErrorMessage;
    using TSQLiteBaseParser::SQLList;

    // --- ISQLiteParser -----------------------------------------------------------------

    QString GetSQL() const override { return FSQL; }
    QString GetErrorMessage() const override { return ErrorMessage(); }
    QString GetFriendlyErrorMessage() const override { return FriendlyErrorMessage(); }
    TSQLCommand GetMainSQLCommand() const override { return MainSQLCommand(); }
    const TSQLStmt *GetMainStmt() const override { return MainStmt(); }
    const TTokenInfoList &GetTokens() const override { return Tokens(); }
    QString GetPreprocessedSQL() const override { return FPreprocessedSQL; }
    const TSQLStmtList &GetSQLList() const override { return SQLList(); }
    QString GetOrderBy() const override;
    bool HasOrderBy() const override;
    bool HasExpressionColumns() const override;
    bool IsSelectSQL() const override;
    bool IsRollbackSQL() const override;
    bool IsAlterSQL() const override;
    bool IsExplainSQL() const override;
    bool IsCompoundSelect() const override;
    TSQLCommand GetSQLCommand() const override;
    void GetTableNames(QStringList &List) const override;
    QString GetFirstTableName() const override;
    int GetTableCount() const override;
    QString GetSavepointName() const override;
    QString GetDatabaseName() const override;
    QByteArray GetEncryptionKey() const override;
    bool IsWithoutRowID() const override;
    bool IsStrict() const override;
    bool IsLoadExtension() const override;
    bool IsSimpleSelect() const override;
    void SplitSelectStatement(QString &SelectClause, QString &SQLTail) const override;
    QString PostProcessBuilderOutput() const override;
    void GetParams(QStringList &Params) const override;
    void GetFieldInfo(TFieldInfoRecs &FieldInfoRecs, TTableInfoRecs &TableInfoRecs) const override;
    QString GetPrimaryKeyColumns() const override;
    void GetExtensionInfo(TExtensionList &Extensions) const override;

protected:
    void BeforeParse() override;
    void AfterAdvance() override;

private:
    // FSQL empty after trimming: every question about it answers nothing.
    bool IsEmpty() const;
    const TSQLStmt *FirstStmt() const;
    bool HasTokenSymbol(int Symbol, qsizetype From = 0) const;
    void ParseText(const QString &Text);
    void MakeTokens() const;

    int FLastPosition = -1;
    QString FSQL;
    QString FPreprocessedSQL;
    // Filled once per parse, on first request, also by a thread that shares the parser.
    mutable std::mutex FTokensLock;
    mutable std::atomic<bool> FTokensMade{false};
    mutable TTokenInfoList FTokens;
};

// The parsers of the last texts asked about. A hit compares stored hashes first and
// the text only on an equal hash; a miss parses outside the lock and puts a new
// parser into the next entry, from the second one on in turn once all are used.
class TSQLiteParseCache
{
public:
    static constexpr int MaxParsers = 64;

    // The parser of Text trimmed, parsed at most once while it stays cached; a text
    // that may carry a key (MayHoldEncryptionKey) is parsed anew and never cached.
    std::shared_ptr<const ISQLiteParser> Get(const QString &Text);
    int Count() const;
    // The parser in an entry, to look at the order of replacement.
    std::shared_ptr<const ISQLiteParser> Entry(int Index) const;

private:
    struct TEntry
    {
        size_t Hash = 0;
        std::shared_ptr<const TSQLiteParser> Parser;
    };

    // -1 when not cached.
    int IndexOf(QStringView Text, size_t Hash) const;

    mutable std::mutex FLock;
    std::vector<TEntry> FEntries;
    int FRotatingIndex = 0;
};

// The cache behind TSQLiteParser::GetParser.
TSQLiteParseCache &ParseCache();

// A dataset filter as SQLite must get it to accept the rows the dataset's evaluator
// accepts (FilterExpressionToSQL); empty when the filter names one of Names or cannot
// be written for SQLite.
QString ConvertFilterExpressionToSQLite(const QString &Filter, const QStringList &Names);

} // namespace Jorv::SQLite3
