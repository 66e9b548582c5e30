/*
 * Backs syntax-tree tests with a real SQLite database, expression trees built from SQL text, and
 * golden texts compared per style. A text helper such as Column or On passes its SQL through Expr
 * and AppendTokens, which consume the flat token list from Tokenize and nest it by parentheses.
 * CheckGolden sets the global style, then builds a node, compares its text with ExpectedText and
 * has the shared GoldenDatabase prepare it. Describe reduces a database to comparable lines
 * through Rows, Value and Lines. The style settings are process-wide variables, so a TSQLStyle has
 * to be alive before a node is built and written.
 */
#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/SQLClassesSimpleStmts.h"

#include <QSet>

#include <map>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace SQLClassesTest {

using Jorv::SQLite3::TSQLItem;
using Jorv::SQLite3::SQLClasses::TSQLToken;

// --- Database --------------------------------------------------------------------------

TTestDatabase::TTestDatabase(const QString &SetupSQL)
{
    if (!FFolder.isValid())
        throw std::runtime_error("no temporary folder");
    const QByteArray path = (FFolder.path() + QStringLiteral("/fixture.db")).toUtf8();
    if (sqlite3_open(path.constData(), &FDb) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(FDb));
    char *error = nullptr;
    if (sqlite3_exec(FDb, SetupSQL.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied first because sqlite3_free releases the buffer that error points
        // to.
        const std::string message = error ? error : "setup failed";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

TTestDatabase::~TTestDatabase()
{
    // The body runs before the members are destroyed, so the connection is closed before FFolder
    // removes the folder holding its file. Both query methods finalize their statements, which
    // lets this close succeed.
    sqlite3_close(FDb);
}

// Compiles the text without running it, so the check has no effect on the data. Names are still
// resolved, so an unknown table or column is reported as well as a syntax error.
QString TTestDatabase::PrepareError(const QString &SQL) const
{
    // This buffer has to stay alive through the whole method, because tail points into it.
    const QByteArray utf8 = SQL.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(FDb, utf8.constData(), int(utf8.size()), &statement, &tail);
    // After a failed prepare the statement is null and finalizing it does nothing, so the message
    // read below is still that of the prepare.
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(FDb));
    // SQLite returns OK with a null statement when the text holds nothing but blanks or comments.
    if (!statement)
        return QStringLiteral("no statement");
    // Prepare compiles just the first statement and leaves tail behind it. Trailing blanks pass;
    // for "SELECT 1; SELECT 2" the second SELECT is reported.
    if (!QString::fromUtf8(tail).trimmed().isEmpty())
        return QStringLiteral("text after the statement: ") + QString::fromUtf8(tail);
    return {};
}

// Runs the first statement of SQL and collects its rows as text. If the prepare fails, the loop is
// skipped and the result is empty; if a later step fails, the rows read so far are returned, so a
// caller that must tell these from a complete result has to pass Error.
std::vector<std::vector<QString>> TTestDatabase::Rows(const QString &SQL, QString *Error) const
{
    std::vector<std::vector<QString>> rows;
    const QByteArray utf8 = SQL.toUtf8();
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(FDb, utf8.constData(), int(utf8.size()), &statement, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
        if (rc != SQLITE_ROW)
            break;
        std::vector<QString> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // The type is read before the text, since sqlite3_column_text may convert the value
            // and the type is undefined after that. An integer 5 becomes "1:5", the text "a"
            // becomes "3:a", and NULL becomes "5:", which keeps it distinct from an empty string,
            // "3:".
            const int type = sqlite3_column_type(statement, i);
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
            row.push_back(QString::number(type) + u':' + QString::fromUtf8(text));
        }
        rows.push_back(std::move(row));
    }
    // The message is fetched before the finalize below, while it still belongs to this statement's
    // last call.
    if (Error)
        *Error = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(FDb));
    sqlite3_finalize(statement);
    return rows;
}

// --- Schema comparison -----------------------------------------------------------------

QString Exec(const TTestDatabase &Db, const QString &SQL)
{
    char *error = nullptr;
    if (sqlite3_exec(Db.Handle(), SQL.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return {};
    const QString message = QString::fromUtf8(error ? error : "failed");
    sqlite3_free(error);
    return message;
}

// The values of a result, without the storage-class tags that Rows puts before them.
QString Value(const QString &Tagged)
{
    // Cuts at the first colon, so colons in the value survive: "3:a:b" gives "a:b". Without a
    // colon indexOf gives -1 and the whole text is returned.
    return Tagged.mid(Tagged.indexOf(u':') + 1);
}

QStringList Lines(const std::vector<std::vector<QString>> &Rows)
{
    QStringList lines;
    for (const auto &row : Rows) {
        QStringList values;
        for (const QString &value : row)
            values << value;
        lines << values.join(u'|');
    }
    return lines;
}


// What SQLite reports of every table, view, index and trigger. Blanks in declared types
// and defaults are dropped, as the tree writes its own; the numbering of foreign keys
// and automatic indexes follows the order in which the tree writes its constraints, so
// they are compared as sets.
QStringList Describe(const TTestDatabase &Db)
{
    QStringList lines = Lines(Db.Rows(u"SELECT schema, name, type, ncol, wr, strict FROM pragma_table_list "_s
                                      "ORDER BY schema, name"_s));
    lines << Lines(Db.Rows(u"SELECT 'main', type, name, tbl_name FROM sqlite_schema UNION ALL "_s
                           "SELECT 'temp', type, name, tbl_name FROM sqlite_temp_schema "
                           "WHERE name NOT LIKE 'sqlite_autoindex%' ORDER BY 1, 2, 3"_s));
    for (const auto &table : Db.Rows(u"SELECT schema, name FROM pragma_table_list "_s
                                     "WHERE name NOT LIKE 'sqlite%' ORDER BY schema, name"_s)) {
        const QString schema = Value(table[0]);
        const QString name = Value(table[1]);
        const QString pragma = u"SELECT * FROM pragma_%1('%2', '"_s + schema + u"')"_s;
        // The row is taken by value because its type (field 2) and default (field 4) are edited:
        // "3:VARCHAR (10)" becomes "3:VARCHAR(10)".
        for (auto column : Db.Rows(pragma.arg(u"table_xinfo"_s, name))) {
            for (int field : {2, 4})
                column[field].remove(u' ');
            lines << name + u": "_s + QStringList(column.begin(), column.end()).join(u'|');
        }
        // Field 0 is the key's id. A foreign key over several columns has one row per column with
        // the same id, so the rows are gathered under it and the id itself is left out of the
        // text.
        std::map<QString, QStringList> foreignKeys;
        for (const auto &row : Db.Rows(pragma.arg(u"foreign_key_list"_s, name)))
            foreignKeys[row[0]] << QStringList(row.begin() + 1, row.end()).join(u'|');
        QStringList keys;
        for (const auto &[id, rows] : foreignKeys)
            keys << name + u" fk: "_s + rows.join(u"; "_s);
        QStringList indexes;
        for (const auto &index : Db.Rows(pragma.arg(u"index_list"_s, name))) {
            const QString indexName = Value(index[1]);
            QString text = name + u" index: "_s
                           + (indexName.startsWith(u"sqlite_autoindex"_s) ? u"(auto)"_s : indexName);
            // These fields are the unique flag, the origin (CREATE INDEX, UNIQUE or PRIMARY KEY)
            // and the partial flag. Field 0, the sequence number, is left out because it depends
            // on creation order.
            for (int field : {2, 3, 4})
                text += u'|' + index[field];
            // The lookup needs the real name, even where the text shows "(auto)".
            text += u" ("_s + Lines(Db.Rows(pragma.arg(u"index_xinfo"_s, indexName))).join(u"; "_s) + u')';
            indexes << text;
        }
        // Sorting happens per table, after ids and automatic names are gone, so two schemas that
        // differ just in constraint order give equal lines.
        keys.sort();
        indexes.sort();
        lines << keys << indexes;
    }
    return lines;
}

// --- Style -----------------------------------------------------------------------------

TSQLStyle::TSQLStyle(quint8 KeywordCase, int TabWidth)
    : FKeywordCase(Jorv::SQLite3::KeywordCase)
    , FFunctionNameCase(Jorv::SQLite3::FunctionNameCase)
    , FTabWidth(Jorv::SQLite3::SQLTabWidth)
{
    Jorv::SQLite3::KeywordCase = KeywordCase;
    Jorv::SQLite3::FunctionNameCase = KeywordCase;
    Jorv::SQLite3::SQLTabWidth = TabWidth;
}

TSQLStyle::~TSQLStyle()
{
    Jorv::SQLite3::KeywordCase = FKeywordCase;
    Jorv::SQLite3::FunctionNameCase = FFunctionNameCase;
    Jorv::SQLite3::SQLTabWidth = FTabWidth;
}

// --- Expressions from text -------------------------------------------------------------

namespace {

struct TToken
{
    TSQLToken Kind;
    QString Text;
};

// Held in upper case; Tokenize raises a word before looking it up, so "and" and "AND" both match.
const QSet<QString> &Keywords()
{
    static const QSet<QString> words{
        QStringLiteral("AND"),       QStringLiteral("OR"),        QStringLiteral("NOT"),
        QStringLiteral("BETWEEN"),   QStringLiteral("IN"),        QStringLiteral("LIKE"),
        QStringLiteral("IS"),        QStringLiteral("NULL"),      QStringLiteral("EXISTS"),
        QStringLiteral("OVER"),      QStringLiteral("PARTITION"), QStringLiteral("BY"),
        QStringLiteral("ORDER"),     QStringLiteral("ASC"),       QStringLiteral("DESC"),
        QStringLiteral("CASE"),      QStringLiteral("WHEN"),      QStringLiteral("THEN"),
        QStringLiteral("ELSE"),      QStringLiteral("END"),       QStringLiteral("COLLATE"),
        QStringLiteral("DISTINCT"),  QStringLiteral("ROWS"),      QStringLiteral("UNBOUNDED"),
        QStringLiteral("PRECEDING"), QStringLiteral("CURRENT"),   QStringLiteral("ROW"),
        QStringLiteral("FILTER"),    QStringLiteral("WHERE"),     QStringLiteral("SELECT"),
        QStringLiteral("FROM"),
    };
    return words;
}

// Held in lower case, and consulted just for a word followed by "(". A function missing here comes
// out as an identifier or keyword, so a test using a new one has to add it.
const QSet<QString> &Functions()
{
    static const QSet<QString> names{
        QStringLiteral("count"),    QStringLiteral("sum"),      QStringLiteral("max"),
        QStringLiteral("min"),      QStringLiteral("upper"),    QStringLiteral("lower"),
        QStringLiteral("coalesce"), QStringLiteral("row_number"), QStringLiteral("json_each"),
        QStringLiteral("total"),    QStringLiteral("abs"),      QStringLiteral("length"),
        QStringLiteral("rank"),     QStringLiteral("ifnull"),
    };
    return names;
}

bool IsWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool IsWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Cuts the text in one pass from left to right. Each turn sets kind and end, and the token is the
// source text from i up to end, quotes included. A character that no branch claims stays a
// one-character operator, which covers "+", "-" and "=".
std::vector<TToken> Tokenize(const QString &SQL)
{
    static const QStringList twoCharOperators{
        QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("=="),
        QStringLiteral("!="), QStringLiteral("||"), QStringLiteral("<<"), QStringLiteral(">>"),
    };
    std::vector<TToken> tokens;
    qsizetype i = 0;
    auto previousIs = [&tokens](TSQLToken kind) { return !tokens.empty() && tokens.back().Kind == kind; };
    while (i < SQL.size()) {
        const QChar c = SQL[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        TSQLToken kind = TSQLToken::stOperator;
        // Tested before words, since x is a letter and would otherwise start an identifier. For
        // x'0A' the closing quote is at index 4, so end becomes 5.
        if ((c == u'x' || c == u'X') && i + 1 < SQL.size() && SQL[i + 1] == u'\'') {
            end = SQL.indexOf(u'\'', i + 2) + 1;
            kind = TSQLToken::stBlobLiteral;
        } else if (IsWordStart(c)) {
            while (end < SQL.size() && IsWordPart(SQL[end]))
                ++end;
            const QString word = SQL.mid(i, end - i);
            // Looks past blanks for a parenthesis without moving end, so "count (*)" still yields
            // the function token "count" with no trailing blank.
            qsizetype next = end;
            while (next < SQL.size() && SQL[next].isSpace())
                ++next;
            if (next < SQL.size() && SQL[next] == u'(' && Functions().contains(word.toLower()))
                kind = TSQLToken::stFunction;
            else if (!tokens.empty() && tokens.back().Text.toUpper() == u"COLLATE")
                kind = TSQLToken::stCollateOption;
            else if (Keywords().contains(word.toUpper()))
                kind = TSQLToken::stKeyword;
            else
                kind = TSQLToken::stIdentifier;
        } else if (c.isDigit()) {
            kind = TSQLToken::stIntegerLiteral;
            while (end < SQL.size() && (SQL[end].isDigit() || SQL[end] == u'.')) {
                if (SQL[end] == u'.')
                    kind = TSQLToken::stFloatingPointLiteral;
                ++end;
            }
        } else if (c == u'\'' || c == u'"') {
            // Double quotes make an identifier, single quotes a string.
            kind = c == u'"' ? TSQLToken::stIdentifier : TSQLToken::stStringLiteral;
            // A doubled quote is an escaped one and doesn't end the token. In 'it''s' the quote at
            // index 3 is followed by another, so the search resumes at 5, finds the quote at 6 and
            // ends the token at 7.
            while (true) {
                end = SQL.indexOf(c, end) + 1;
                if (end >= SQL.size() || SQL[end] != c)
                    break;
                ++end;
            }
        } else if (c == u'?' || c == u':') {
            kind = TSQLToken::stBindParam;
            while (end < SQL.size() && IsWordPart(SQL[end]))
                ++end;
        } else if (c == u'(') {
            kind = TSQLToken::stOpenParen;
        } else if (c == u')') {
            kind = TSQLToken::stCloseParen;
        } else if (c == u',') {
            kind = TSQLToken::stComma;
        } else if (c == u'.') {
            kind = TSQLToken::stDot;
        } else if (c == u'*' && (tokens.empty() || previousIs(TSQLToken::stOpenParen)
                                 || previousIs(TSQLToken::stDot) || previousIs(TSQLToken::stComma))) {
            kind = TSQLToken::stAll;
        } else if (twoCharOperators.contains(SQL.mid(i, 2))) {
            // Takes both characters, so "<=" is one token rather than "<" and "=". The kind is
            // already that of an operator.
            end = i + 2;
        }
        tokens.push_back({kind, SQL.mid(i, end - i)});
        i = end;
    }
    return tokens;
}

} // namespace

void AppendTokens(Jorv::SQLite3::TSQLList &Target, const QString &SQL)
{
    // Each "(" opens a nested expression that its ")" closes; a group left open at the
    // end dissolves into the one around it.
    std::vector<std::unique_ptr<TExpr>> open;
    // Looked up afresh on each call, so it follows every push and pop: the innermost open group,
    // or Target when there is none.
    auto top = [&]() -> Jorv::SQLite3::TSQLList & { return open.empty() ? Target : *open.back(); };
    for (const TToken &token : Tokenize(SQL)) {
        if (token.Kind == TSQLToken::stOpenParen) {
            // The parentheses are stored inside the group they delimit. "count(a)" thus adds two
            // items to Target: the function token, and an expression holding "(", "a" and ")".
            open.push_back(std::make_unique<TExpr>());
            open.back()->Add(token.Kind, token.Text);
        } else if (token.Kind == TSQLToken::stCloseParen && !open.empty()) {
            open.back()->Add(token.Kind, token.Text);
            // The group is taken off the stack before it is added, so that top() means its parent
            // and not the group itself. A ")" with no open group goes to the last branch as a
            // plain token.
            std::unique_ptr<TExpr> closed = std::move(open.back());
            open.pop_back();
            top().Items().Add(std::move(closed));
        } else {
            top().Add(token.Kind, token.Text);
        }
    }
    // Works from the innermost group outwards, taking items from the front to keep their order.
    // "(a, (b" ends up in Target as the flat run "(", "a", ",", "(", "b".
    while (!open.empty()) {
        std::unique_ptr<TExpr> unclosed = std::move(open.back());
        open.pop_back();
        while (!unclosed->Items().IsEmpty())
            top().Items().Add(unclosed->Items().Extract(0));
    }
}

std::unique_ptr<TExpr> Expr(const QString &SQL)
{
    auto expression = std::make_unique<TExpr>();
    AppendTokens(*expression, SQL);
    return expression;
}

std::unique_ptr<Jorv::SQLite3::TIndexColumn> Key(const char *Name, const char *Collation, const char *OrderDir)
{
    return std::make_unique<Jorv::SQLite3::TIndexColumn>(nullptr, QString::fromUtf8(Name), QString::fromUtf8(Collation),
                                                         QString::fromUtf8(OrderDir));
}

std::unique_ptr<Jorv::SQLite3::TSingleSourceTable> Table(const QString &Name, const QString &Alias,
                                                         bool UseAs)
{
    auto table = std::make_unique<Jorv::SQLite3::TSingleSourceTable>();
    table->SetTableName(Name);
    table->SetTableAlias(Alias);
    table->SetUseAs(UseAs);
    return table;
}

std::unique_ptr<Jorv::SQLite3::TResultColumn> Column(const QString &ExprSQL, const QString &Alias,
                                                     bool UseAs)
{
    auto column = std::make_unique<Jorv::SQLite3::TResultColumn>();
    column->SetExpr(Expr(ExprSQL));
    column->SetColumnAlias(Alias);
    // UseAs defaults to true, so it is masked here for a column without an alias, such as those
    // Core makes.
    column->SetUseAs(UseAs && !Alias.isEmpty());
    return column;
}

std::unique_ptr<Jorv::SQLite3::TJoinSource> From(std::unique_ptr<Jorv::SQLite3::TSingleSource> First)
{
    auto source = std::make_unique<Jorv::SQLite3::TJoinSource>();
    source->SetSingleSource(std::move(First));
    return source;
}

std::unique_ptr<Jorv::SQLite3::TJoinConstraint> On(const QString &ExprSQL)
{
    auto constraint = std::make_unique<Jorv::SQLite3::TJoinConstraint>();
    constraint->SetKind(QStringLiteral("ON"));
    constraint->SetExpr(Expr(ExprSQL));
    return constraint;
}

std::unique_ptr<Jorv::SQLite3::TSelectCore> Core(const QStringList &Columns,
                                                 std::unique_ptr<Jorv::SQLite3::TJoinSource> FromClause)
{
    auto core = std::make_unique<Jorv::SQLite3::TSelectCore>();
    for (const QString &column : Columns)
        core->Columns().Add(Column(column));
    core->SetJoinSource(std::move(FromClause));
    return core;
}

std::unique_ptr<Jorv::SQLite3::TSelectStmt> Select(std::unique_ptr<Jorv::SQLite3::TSelectCore> SelectCore)
{
    auto statement = std::make_unique<Jorv::SQLite3::TSelectStmt>();
    statement->SetSelectCore(std::move(SelectCore));
    return statement;
}

std::unique_ptr<Jorv::SQLite3::TOrderingTerm> Term(const QString &ExprSQL, const QString &OrderDir)
{
    auto term = std::make_unique<Jorv::SQLite3::TOrderingTerm>();
    term->SetExpr(Expr(ExprSQL));
    term->SetOrderDir(OrderDir);
    return term;
}

QString CrLf(const char *Text)
{
    return QString::fromUtf8(Text).replace(u'\n', QStringLiteral("\r\n"));
}

// Shifts just A to Z, by 32 ("A" is 65, "a" is 97), and leaves other letters alone, unlike
// QString::toLower. Names and string literals are lowered too, so a golden case with capitals in
// those needs its own Lower text.
QString LowerAscii(const QString &Text)
{
    QString result = Text;
    for (QChar &c : result)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return result;
}

// --- Golden cases ----------------------------------------------------------------------

const TGoldenStyle GoldenStyles[4] = {
    {"Upper_Tab2", 0, 2},
    {"Lower_Tab2", 1, 2},
    {"Upper_Tab4", 0, 4},
    {"Lower_Tab4", 1, 4},
};

// Built on first use and then shared by the golden cases. CheckGolden merely prepares statements
// on it, so one case can't change what the next one sees.
TTestDatabase &GoldenDatabase()
{
    static TTestDatabase database(QStringLiteral(
        "CREATE TABLE t(a, b, c, x, y, name, col_one, col_two, col_three, col_four);"
        "CREATE TABLE t2(a, b, c);"
        "CREATE INDEX i ON t(a);"
        "CREATE VIEW v AS SELECT a FROM t;"
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;"));
    return database;
}

namespace {

// Picks the most specific text given and derives the rest. With Upper alone, tab width 4 expects
// the same text as 2, and the lower styles expect it lowered.
QString ExpectedText(const TGoldenCase &Case, const TGoldenStyle &Style)
{
    const QString upper = CrLf(Case.Upper);
    const QString lower = Case.Lower ? CrLf(Case.Lower) : LowerAscii(upper);
    const bool lowerCase = Style.KeywordCase == 1;
    if (Style.TabWidth == 2)
        return lowerCase ? lower : upper;
    const QString upper4 = Case.UpperTab4 ? CrLf(Case.UpperTab4) : upper;
    if (!lowerCase)
        return upper4;
    if (Case.LowerTab4)
        return CrLf(Case.LowerTab4);
    // A given UpperTab4 outranks Lower here: its layout is the one for this width, so it is
    // lowered instead of falling back to the text for width 2.
    return Case.UpperTab4 ? LowerAscii(upper4) : lower;
}

} // namespace

void CheckGolden(const TGoldenCase &Case, const TGoldenStyle &Style)
{
    // Must come before Build and Text, as both may read the global style. It lives to the end of
    // the function, which puts the old style back however the checks turn out.
    TSQLStyle style(Style.KeywordCase, Style.TabWidth);
    const std::unique_ptr<TSQLBase> node = Case.Build();
    const QString text = node->Text();
    EXPECT_EQ(text, ExpectedText(Case, Style));

    switch (Case.Check) {
    case TCheck::Statement: {
        // SQLite's grammar doesn't allow EXPLAIN before EXPLAIN, so a node that already writes one
        // is prepared as it stands.
        const bool isExplain = dynamic_cast<const Jorv::SQLite3::TExplainStmt *>(node.get());
        const QString sql = isExplain ? text : QStringLiteral("EXPLAIN ") + text;
        EXPECT_EQ(GoldenDatabase().PrepareError(sql), QString()) << sql.toStdString();
        break;
    }
    case TCheck::Expression: {
        // An expression can't be prepared alone; selecting it from t lets its column names resolve
        // against the fixture.
        const QString sql = QStringLiteral("SELECT ") + text + QStringLiteral(" FROM t");
        EXPECT_EQ(GoldenDatabase().PrepareError(sql), QString()) << sql.toStdString();
        break;
    }
    case TCheck::None:
        break;
    }
}

// Joins case and style, so a case named Foo runs as Foo_Upper_Tab2 and so on. GoogleTest requires
// these names to be unique in a suite and made of letters, digits and underscores, which binds the
// Name of each case.
std::string GoldenName(const testing::TestParamInfo<std::tuple<TGoldenCase, TGoldenStyle>> &Info)
{
    return std::string(std::get<0>(Info.param).Name) + "_" + std::get<1>(Info.param).Name;
}

} // namespace SQLClassesTest
