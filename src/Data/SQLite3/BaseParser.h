#pragma once

// The parser of the SQLite grammar: one class, TSQLiteBaseParser, whose driver and
// rules are split by subject:
//   BaseParser.cpp            the driver: the parse run, the rules' primitives, the
//                             recorded errors and the listing made of them;
//   BaseParserScanner.h/.cpp  the terminal symbols and the scanner that reads them;
//   BaseParserStatements.cpp  the statement list and the simple statements;
//   BaseParserExpressions.cpp expressions, names, literals, type names, windows;
//   BaseParserQueries.cpp     WITH, SELECT, INSERT, UPDATE, DELETE and RETURNING;
//   BaseParserSchema.cpp      CREATE TABLE, INDEX, VIEW, TRIGGER, VIRTUAL TABLE and
//                             ALTER TABLE.

#include "Data/SQLite3/BaseParserScanner.h"
#include "Data/SQLite3/SQLClasses.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Jorv::SQLite3 {

class TOrderingTerm;
class TExplainStmt;
class TAnalyzeStmt;
class TAttachStmt;
class TBeginStmt;
class TCommitStmt;
class TRollbackStmt;
class TDetachStmt;
class TPragmaStmt;
class TReindexStmt;
class TReleaseStmt;
class TSavepointStmt;
class TVacuumStmt;
class TWithStmt;
class TCteTableName;
class TSelectStmt;
class TSelectCore;
class TResultColumn;
class TJoinSource;
class TJoinConstraint;
class TSingleSource;
class TInsertStmt;
class TUpsertClause;
class TUpdateStmt;
class TUpdateItem;
class TDeleteStmt;
class TQualifiedTableName;
class TReturningClause;
class TReturningTerm;
class TCreateTableStmt;
class TColumnDef;
class TForeignKeyClause;
struct TForeignKeyRule;
class TCreateIndexStmt;
class TCreateViewStmt;
class TCreateTriggerStmt;
class TCreateVirtualTableStmt;
class TAlterTableStmt;

// One recorded error: where the symbol stood that it was reported at, and its kind
// (0 syntax, 1 semantic).
struct TCocoError
{
    int ErrorCode = 0;
    int Col = 0;
    int Line = 0;
    QString Data;
    int ErrorType = 0;
};

enum TGenListType : quint8 { glNever, glAlways, glOnError };

// Error numbers past those of the grammar's rules.
constexpr int ExprTooDeepError = 233;
// As deep as SQLite lets parentheses nest (about 2,490 in SQLite 3.53): a stored
// statement SQLite accepted must parse here too. Each level costs the parser a few
// hundred bytes of stack, well within a thread's.
constexpr int MaxExprDepth = 2500;

// What type_name reads: the words of a declared type and the numbers in parentheses.
struct TTypeNameParts
{
    QStringList Names;
    QString Size;
    QString Precision;
    QString Scale;
};

// What indexed_column reads; Expr is empty when the column is a plain name.
struct TIndexedColumnParts
{
    std::unique_ptr<TExpr> Expr;
    QString ColumnName;
    QString Collation;
    QString OrderWord;
};

class TSQLiteBaseParser : public QObject
{
public:
    using TCommentHandler =
        std::function<void(TSQLiteBaseParser &Parser, const QList<TSQLComment> &Comments)>;

    explicit TSQLiteBaseParser(QObject *AOwner = nullptr);
    ~TSQLiteBaseParser() override;

    // The text to parse; Execute empties it afterwards unless ClearSourceStream is off.
    QString &SourceStream() { return FSourceStream; }
    void Execute();
    void Parse();

    TSQLiteBaseParserScanner &GetScanner() { return FScanner; }
    TSQLStmtList &SQLList() { return FSQLList; }
    const TSQLStmtList &SQLList() const { return FSQLList; }

    const QList<TCocoError> &ErrorList() const { return FErrorList; }
    bool Successful() const { return FErrorList.isEmpty(); }
    // The error listing of the last parse; empty after a successful one.
    QString ErrorMessage() const { return FListStream; }
    // The listing up to its first error, at most 15 lines.
    QString FriendlyErrorMessage() const;
    static QString ErrorStr(int ErrorCode, const QString &Data);

    TGenListType GenListWhen() const { return FGenListWhen; }
    void SetGenListWhen(TGenListType Value) { FGenListWhen = Value; }
    bool ClearSourceStream() const { return FClearSourceStream; }
    void SetClearSourceStream(bool Value) { FClearSourceStream = Value; }
    void SetCommentHandler(TCommentHandler Handler) { FInternalGrammarComment = std::move(Handler); }

    static constexpr int IdentSymbol() { return symIdent; }
    static constexpr int StringLiteralSymbol() { return symStringLiteral; }
    static constexpr int BindParamSymbol() { return symBindParam; }
    static constexpr int PointSymbol() { return symPoint; }
    static constexpr int NullSymbol() { return symNULL; }
    static constexpr int UnionSymbol() { return symUNION; }
    static constexpr int IntersectSymbol() { return symINTERSECT; }
    static constexpr int ExceptSymbol() { return symEXCEPT; }
    static constexpr int SelectSymbol() { return symSELECT; }
    static constexpr int DistinctSymbol() { return symDISTINCT; }
    static constexpr int GroupSymbol() { return symGROUP; }
    static constexpr int JoinSymbol() { return symJOIN; }
    static constexpr int EqualSymbol() { return symEqual; }
    static constexpr int LessGreaterSymbol() { return symLessGreater; }
    static constexpr int StarSymbol() { return symStar; }
    static constexpr int FromSymbol() { return symFROM; }

protected:
    // --- Driver ------------------------------------------------------------------------

    // The grammar's reset before every parse; a subclass adds its own and calls this.
    virtual void BeforeParse();
    // Called after every symbol read, also while peeking.
    virtual void AfterAdvance() {}

    void Get();
    void Expect(int Symbol);
    void SynError(int ErrorCode);
    void SemError(int ErrorCode, const QString &Data);

    int CurrentInputSymbol() const { return FCurrentInputSymbol; }
    QString LookAheadName() const { return FScanner.GetName(FScanner.NextSymbol()); }
    QString LookAheadString() const { return FScanner.GetString(FScanner.NextSymbol()); }
    QString LexName() const { return FScanner.GetName(FScanner.CurrentSymbol()); }
    QString LexString() const { return FScanner.GetString(FScanner.CurrentSymbol()); }
    QString LastName() const { return FScanner.GetName(FScanner.LastSymbol()); }
    QString LastString() const { return FScanner.GetString(FScanner.LastSymbol()); }

    QString Bookmark() const;
    // Raises EConvertError for a text that Bookmark did not make.
    void GoToBookmark(const QString &Bookmark);

    // Set 0 is the end of the text; sets 1 to 6 are what the rules test the lookahead
    // against (1 an operator tail, 2 a join operator, 3 a join continuation, 4 a
    // trigger body statement, 5 a column constraint, 6 a statement start).
    static bool InSymbolSet(int SetIndex, int Symbol);

    // One level of rule nesting. Past MaxExprDepth it reports the nesting as a syntax
    // error and ends the parse there; a rule then does no more than return.
    class TDepthGuard
    {
    public:
        explicit TDepthGuard(TSQLiteBaseParser &Parser);
        ~TDepthGuard() { --FParser.FDepth; }
        TDepthGuard(const TDepthGuard &) = delete;
        TDepthGuard &operator=(const TDepthGuard &) = delete;
        bool TooDeep() const { return FTooDeep; }

    private:
        TSQLiteBaseParser &FParser;
        bool FTooDeep = false;
    };

    // --- Statement list and simple statements (BaseParserStatements.cpp) ---------------

    void TopRule();
    void sql_stmt_list();
    // One statement from its first word, or nothing (and error 232) when no statement
    // starts there. Virtual so that a test grammar can point it at a smaller rule.
    virtual std::unique_ptr<TSQLStmt> sql_stmt();
    std::unique_ptr<TExplainStmt> explain_stmt();
    std::unique_ptr<TSQLStmt> drop_stmt();
    std::unique_ptr<TAnalyzeStmt> analyze_stmt();
    std::unique_ptr<TAttachStmt> attach_stmt();
    std::unique_ptr<TBeginStmt> begin_stmt();
    std::unique_ptr<TCommitStmt> commit_stmt();
    std::unique_ptr<TRollbackStmt> rollback_stmt();
    std::unique_ptr<TDetachStmt> detach_stmt();
    std::unique_ptr<TPragmaStmt> pragma_stmt();
    std::unique_ptr<TReindexStmt> reindex_stmt();
    std::unique_ptr<TReleaseStmt> release_stmt();
    std::unique_ptr<TSavepointStmt> savepoint_stmt();
    std::unique_ptr<TVacuumStmt> vacuum_stmt();
    QString pragma_value();
    std::unique_ptr<TSQLStmt> StatementByFirstWord(int NoStatementError);
    // name [. name]: a single name is the object's; with a point the first one is the
    // schema's. DatabaseName is left alone when no point follows.
    void ReadQualifiedName(QString &DatabaseName, QString &ObjectName);
    // name {"," name}.
    void ReadNameList(QStringList &Names);

    // --- Queries and data changes (BaseParserQueries.cpp) ------------------------------

    // A query that may begin with WITH: subqueries, view bodies, AS SELECT.
    std::unique_ptr<TSQLStmt> select_or_with();
    std::unique_ptr<TWithStmt> with_stmt();
    std::unique_ptr<TCteTableName> cte_table_name();
    std::unique_ptr<TSelectStmt> select_stmt();
    QString compound_operator();
    std::unique_ptr<TSelectCore> select_core();
    std::unique_ptr<TResultColumn> result_column();
    std::unique_ptr<TJoinSource> join_clause();
    QString join_op();
    std::unique_ptr<TJoinConstraint> join_constraint();
    std::unique_ptr<TSingleSource> table_or_subquery();
    std::unique_ptr<TInsertStmt> insert_stmt();
    std::unique_ptr<TUpsertClause> upsert_clause();
    std::unique_ptr<TUpdateStmt> update_stmt();
    std::unique_ptr<TUpdateItem> update_item();
    std::unique_ptr<TDeleteStmt> delete_stmt();
    std::unique_ptr<TQualifiedTableName> qualified_table_name();
    std::unique_ptr<TReturningClause> returning_clause();
    std::unique_ptr<TReturningTerm> returning_term();
    // Private steps of the query rules go here.
    bool ConsumeIf(int Symbol);
    // "(" name {"," name} ")".
    void ReadParenthesisedNames(QStringList &Names);
    // [AS] name after a FROM item, result column or RETURNING term. Without AS a name is
    // the alias only when EndsItem does not claim it as what follows the item. Gives
    // whether AS was written.
    bool ReadAlias(QString &Alias, bool (*EndsItem)(int Symbol));
    // OR and a conflict word after INSERT or UPDATE, appended to Kind as written.
    void ReadOrConflict(QString &Kind, int ErrorCode);
    template <class TStmt>
    void ReadOrderByAndLimit(TStmt &Stmt);
    std::unique_ptr<TSQLStmt> WithMainStatement();

    // --- Schema definitions (BaseParserSchema.cpp) -------------------------------------

    std::unique_ptr<TSQLStmt> create_stmt();
    std::unique_ptr<TCreateTableStmt> create_table_stmt();
    std::unique_ptr<TColumnDef> column_def();
    void column_constraint(TColumnDef &Column);
    void table_constraint(TCreateTableStmt &Table);
    std::unique_ptr<TForeignKeyClause> foreign_key_clause();
    void foreign_key_rule(TForeignKeyRule &Rule);
    void deferrable_clause(TForeignKeyClause &Clause);
    QString conflict_clause();
    std::unique_ptr<TCreateIndexStmt> create_index_stmt();
    std::unique_ptr<TCreateViewStmt> create_view_stmt();
    std::unique_ptr<TCreateTriggerStmt> create_trigger_stmt();
    std::unique_ptr<TCreateVirtualTableStmt> create_virtual_table_stmt();
    void module_arguments(QStringList &Arguments);
    std::unique_ptr<TAlterTableStmt> alter_table_stmt();
    // Private steps of the schema rules go here.
    bool ReadIfNotExists();
    void ReadIndexColumns(TOwnedList<class TIndexColumn> &Columns);
    void AppendExpected(QString &Text, int Symbol);
    QString OptionalConflictClause();
    std::unique_ptr<TSQLStmt> CreateWithTemporaryWord();
    void ReadTableDefinitions(TCreateTableStmt &Table);
    void ReadTableOptions(TCreateTableStmt &Table);
    void ReadTableOption(TCreateTableStmt &Table);
    void ReadGeneratedColumn(TColumnDef &Column, const QString &ConstraintName);
    void ReadNullConstraint(TColumnDef &Column, const QString &ConstraintName);
    void ReadDefaultValue(TColumnDef &Column);
    void ReadLooseDeferrableClause(TColumnDef &Column);
    bool DeferrableAhead();
    QString ForeignKeyAction();
    void ReadTriggerTime(TCreateTriggerStmt &Trigger);
    void ReadTriggerEvent(TCreateTriggerStmt &Trigger);
    void ReadTriggerBody(TCreateTriggerStmt &Trigger);
    std::unique_ptr<TSQLStmt> TriggerBodyStatement();
    void ReadColumnWord(TAlterTableStmt &Alter);
    void ReadAlterRename(TAlterTableStmt &Alter);
    void ReadAlterAdd(TAlterTableStmt &Alter);
    void ReadAlterDrop(TAlterTableStmt &Alter);
    void ReadAlterColumn(TAlterTableStmt &Alter);

    // --- Expressions, names and literals -----------------------------------------------

    std::unique_ptr<TExpr> expr();
    // An expression that ends before an AND or OR of its own (the lower bound of BETWEEN).
    std::unique_ptr<TExpr> operand();
    void operand_inner(TExpr &Expr);
    void function_call(TSQLList &Target);
    void column_ref(TSQLList &Target);
    QString name();
    std::unique_ptr<TSQLItem> literal_value();
    QString signed_number();
    void type_name(TTypeNameParts &Type);
    std::unique_ptr<TOrderingTerm> ordering_term();
    TIndexedColumnParts indexed_column();
    std::unique_ptr<TWindowDefn> window_defn();
    std::unique_ptr<TRaise> raise_function();
    void frame_limit(TWindowDefn &Window);

    bool NameAhead();
    bool OperandNameAhead();
    bool TypeWordAhead();
    bool CallAhead();
    bool SchemaCallAhead();
    bool StarColumnAhead();
    // SymbolAfter, when given, receives the symbol after the name.
    bool PlainColumnAhead(int *SymbolAfter = nullptr);
    bool SubqueryAhead() const;
    bool CollateAhead() const;
    bool CurrentTimeAhead() const;
    bool BoundWordAhead() const;
    bool BaseWindowAhead();

    bool FAcceptCollation = true;

private:
    struct TPeeked
    {
        int Symbol = symEOF;
        TSymbolPosition Where;
    };
    struct TPendingTail;
    struct TChain;
    class TNestedCollation;
    // What one operator tail read: none, a whole one, a NOT that starts none, or one
    // whose right-hand expression follows.
    enum class TTailEnd : quint8 { None, Complete, Invalid, RightExpr, RightExprWithEscape };

    void Advance(bool Peeking);
    void HandOverComments();
    // The Count symbols after the lookahead, read and unread again.
    void PeekAhead(int Count, TPeeked *Peeked);
    bool IsUsableName(int Symbol, const TSymbolPosition &Where) const;
    void EndParseAfterTooDeep();

    void WriteListing();

    std::unique_ptr<TExpr> ParseChain(bool StopsBeforeAndOr, QString *TrailingCollation);
    void ReadPrimary(TExpr &Expr);
    TTailEnd ReadTails(TExpr &Expr, TChain &Chain);
    TTailEnd ReadTailHead(TExpr &Expr);
    bool ReadCollateClause(TExpr &Expr, TChain &Chain);
    bool ContinuesChain(const TChain &Chain) const;
    TExpr *FinishOperand(TExpr &Expr, const TChain &Chain);
    void ReadInTail(TExpr &Expr);
    void ReadParenthesised(TExpr &Expr);
    void ReadCase(TExpr &Expr);
    void ReadCast(TExpr &Expr);
    void ReadExists(TExpr &Expr);
    void ReadSubqueryOrExpr(TSQLList &Target);
    void AddCurrent(TSQLList &Target, SQLClasses::TSQLToken Kind);
    bool AddIf(TSQLList &Target, int Symbol, SQLClasses::TSQLToken Kind);
    void ExpectAdd(TSQLList &Target, int Symbol, SQLClasses::TSQLToken Kind);

    TSQLiteBaseParserScanner FScanner;
    TSQLStmtList FSQLList;
    TCommentHandler FInternalGrammarComment;
    QString FSourceStream;
    QString FListStream;
    QList<TCocoError> FErrorList;
    TGenListType FGenListWhen = glOnError;
    bool FClearSourceStream = true;
    int FCurrentInputSymbol = symEOF;
    int FErrDist = 2;
    int FDepth = 0;
    bool FEndedTooDeep = false;
    qint8 FLookaheadUsable = -1; // -1 not known yet
};

} // namespace Jorv::SQLite3
