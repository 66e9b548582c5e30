#include "Data/SQLite3/ParserTools.h"

#include "Data/SQLLiterals.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/BaseParserScanner.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"
#include "Data/SQLite3/TinyParser.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TextRoutines.h"

#include <algorithm>
#include <span>
#include <vector>
#include <QCoreApplication>

// Small routines around the parser facade that other code calls by name: one
// statement out of a text (the caller owns it, the parser is gone), the final
// semicolon of a statement, the reformatting of a whole script, and the masking of
// keys in a statement's own text.
//
// A semicolon appended after an open comment would become part of the comment, and
// the next statement of a script written after it would follow it there:
//
//     AddTrailingSemicolon("select 1 -- note")   // "select 1 -- note\r\n;"
//     AddTrailingSemicolon("select '--'")        // "select '--';"
//
// Formatting the user's own script must not lose what they typed, so the keys of
// ATTACH ... KEY and of the key pragmas are written out there, where every other
// text of a statement shows them redacted.

namespace Jorv::SQLite3 {

namespace {

enum class TTextEnd : quint8 { Open, InLineComment, InBlockComment };

bool MayHoldComment(const QString &Text)
{
    return Text.contains(QStringLiteral("--")) || Text.contains(QStringLiteral("/*"))
        || Text.contains(QStringLiteral("//"));
}

// Where the end of the text stands: in the open or inside a comment. After the last
// token only blanks and comments are left. SQLite ends a line comment only at a line
// feed, so a comment followed by a lone carriage return is still open.
TTextEnd HowTextEnds(const QString &Text)
{
    if (!MayHoldComment(Text))
        return TTextEnd::Open;
    TTokenizer tokenizer;
    tokenizer.SetText(Text);
    qsizetype pos = 0;
    if (const qsizetype count = tokenizer.TokenCount(); count > 0) {
        const TToken *last = tokenizer.Tokens(count - 1);
        pos = last->FStartPos - 1 + last->FSize;
    }
    while (pos < Text.size()) {
        const QStringView rest = QStringView(Text).sliced(pos);
        if (rest.startsWith(u"--") || rest.startsWith(u"//")) {
            const qsizetype lineFeed = rest.indexOf(u'\n');
            if (lineFeed < 0)
                return TTextEnd::InLineComment;
            pos += lineFeed;
        } else if (rest.startsWith(u"/*")) {
            const qsizetype close = rest.indexOf(u"*/", 2);
            if (close < 0)
                return TTextEnd::InBlockComment;
            pos += close + 2;
        } else {
            ++pos;
        }
    }
    return TTextEnd::Open;
}

bool IsControlCharacter(char16_t c)
{
    return (c < u' ' && c != u'\t' && c != u'\r' && c != u'\n') || c == 0x7F;
}

// Whether Text can stand in a string literal as the user typed it: no control
// character other than a blank is in it.
bool CanStandInStringLiteral(const QString &Text)
{
    for (const QChar c : Text)
        if (IsControlCharacter(c.unicode()))
            return false;
    return true;
}

// The key as the user wrote it. The grammar takes a string or a blob literal; the
// node keeps the bytes SQLite applies, so a string is written back with its quotes
// doubled again; bytes that cannot stand in a string came from a blob literal and are
// written as one.
QString KeyLiteral(const QByteArray &Key)
{
    const QString text = QString::fromUtf8(Key);
    if (text.toUtf8() == Key && CanStandInStringLiteral(text))
        return System::QuotedStr(text);
    return Data::BytesToBlobLiteral(Key);
}

QString TextWithKeys(const TSQLStmt &Statement)
{
    if (const auto *attach = dynamic_cast<const TAttachStmt *>(&Statement))
        return attach->TextWithKey(KeyLiteral(attach->EncryptionKey()));
    if (const auto *pragma = dynamic_cast<const TPragmaStmt *>(&Statement))
        return pragma->GetTextWithKey();
    if (const auto *explain = dynamic_cast<const TExplainStmt *>(&Statement); explain && explain->Statement()) {
        TSQLBuilder builder;
        builder.AppendKeyword(QStringLiteral("EXPLAIN "));
        if (explain->QueryPlan())
            builder.AppendKeyword(QStringLiteral("QUERY PLAN "));
        builder.Append(TextWithKeys(*explain->Statement()));
        return builder.ToString();
    }
    return Statement.GetText();
}

// --- Masking keys ----------------------------------------------------------------------
//
// The masking reads the grammar's tokens, not the grammar: a statement that does not
// parse (a key typed with a mistake in it) must lose its key as well. A statement is
// what lies between two semicolons; quotes and comments hide those as SQLite's own
// tokenizer does, so a key-like text inside a string or comment of another statement
// is left alone.

struct TKeyScanToken
{
    int Symbol = symEOF;
    int Pos = 0;
    int Len = 0;
};

using TKeyScanTokens = std::span<const TKeyScanToken>;

std::vector<TKeyScanToken> ScanKeyTokens(const QString &SQL)
{
    std::vector<TKeyScanToken> tokens;
    TSQLiteBaseParserScanner scanner;
    scanner.Reset(SQL);
    for (int symbol = scanner.Get(); symbol != symEOF; symbol = scanner.Get())
        tokens.push_back({symbol, scanner.NextSymbol().Pos, scanner.NextSymbol().Len});
    return tokens;
}

bool IsKeyPragmaName(const QString &Name)
{
    static const QStringList names = {
        QStringLiteral("key"),      QStringLiteral("rekey"),   QStringLiteral("hexkey"),
        QStringLiteral("hexrekey"), QStringLiteral("textkey"), QStringLiteral("textrekey"),
    };
    return names.contains(Data::DequoteIdentifier(Name), Qt::CaseInsensitive);
}

// The index just past the parenthesis that closes the one at Open, or the end.
size_t PastClosingParen(TKeyScanTokens Tokens, size_t Open)
{
    int depth = 0;
    for (size_t i = Open; i < Tokens.size(); ++i) {
        if (Tokens[i].Symbol == symOpenParen)
            ++depth;
        else if (Tokens[i].Symbol == symCloseParen && --depth == 0)
            return i + 1;
    }
    return Tokens.size();
}

// ATTACH [DATABASE] file AS name KEY value: everything after KEY. The name after AS
// may itself be the word key.
TKeyScanTokens AttachKeyTokens(TKeyScanTokens Tokens)
{
    size_t i = 1;
    while (i < Tokens.size() && Tokens[i].Symbol != symAS)
        i = Tokens[i].Symbol == symOpenParen ? PastClosingParen(Tokens, i) : i + 1;
    if (i + 1 >= Tokens.size())
        return {};
    i = Tokens[i + 1].Symbol == symOpenParen ? PastClosingParen(Tokens, i + 1) : i + 2;
    if (i >= Tokens.size() || Tokens[i].Symbol != symKEY)
        return {};
    return Tokens.subspan(i + 1);
}

// PRAGMA [schema.]name = value, or PRAGMA [schema.]name(value): the value, or all
// that follows where the statement does not end as it should.
TKeyScanTokens PragmaKeyTokens(const QString &SQL, TKeyScanTokens Tokens)
{
    size_t name = 1;
    if (name + 1 < Tokens.size() && Tokens[name + 1].Symbol == symPoint)
        name += 2;
    if (name + 1 >= Tokens.size() || !IsKeyPragmaName(SQL.mid(Tokens[name].Pos, Tokens[name].Len)))
        return {};
    const size_t assign = name + 1;
    if (Tokens[assign].Symbol == symEqual)
        return Tokens.subspan(assign + 1);
    if (Tokens[assign].Symbol != symOpenParen)
        return {};
    size_t end = assign + 1;
    while (end < Tokens.size() && Tokens[end].Symbol != symCloseParen)
        ++end;
    return Tokens.subspan(assign + 1, end - assign - 1);
}

// The statement without its EXPLAIN [QUERY PLAN] prefix: SQLite prepares an explained
// statement all the same, and a key pragma acts while it is prepared.
TKeyScanTokens WithoutExplain(TKeyScanTokens Statement)
{
    size_t first = 0;
    if (first < Statement.size() && Statement[first].Symbol == symEXPLAIN) {
        ++first;
        if (first + 1 < Statement.size() && Statement[first].Symbol == symQUERY
            && Statement[first + 1].Symbol == symPLAN)
            first += 2;
    }
    return Statement.subspan(std::min(first, Statement.size()));
}

// The first statement of Tokens that is not empty, as far as its semicolon.
TKeyScanTokens FirstStatement(TKeyScanTokens Tokens)
{
    size_t start = 0;
    while (start < Tokens.size() && Tokens[start].Symbol == symSemicolon)
        ++start;
    size_t end = start;
    while (end < Tokens.size() && Tokens[end].Symbol != symSemicolon)
        ++end;
    return Tokens.subspan(start, end - start);
}

// The tokens of one statement that spell a key.
TKeyScanTokens KeyValueTokens(const QString &SQL, TKeyScanTokens Statement)
{
    const TKeyScanTokens statement = WithoutExplain(Statement);
    if (statement.empty())
        return {};
    if (statement.front().Symbol == symATTACH)
        return AttachKeyTokens(statement);
    if (statement.front().Symbol == symPRAGMA)
        return PragmaKeyTokens(SQL, statement);
    return {};
}

// Line breaks stay, so that the lines and columns of an error position in the masked
// text are those of the statement itself.
void MaskRun(QString &Text, qsizetype Pos, qsizetype Len)
{
    for (qsizetype i = Pos; i < Pos + Len; ++i)
        if (Text[i] != u'\r' && Text[i] != u'\n')
            Text[i] = u'*';
}

void MaskToken(QString &Text, const TKeyScanToken &Token)
{
    MaskRun(Text, Token.Pos, Token.Len);
}

// A URI filename may stand wherever a file name does (ATTACH, VACUUM INTO), as a string
// or as a quoted name that SQLite takes for a string.
void MaskURIKeys(QString &Text, const QString &SQL, TKeyScanTokens Statement)
{
    for (const TKeyScanToken &token : Statement) {
        // An unterminated string is no token of its own kind; its quote shows what it is.
        if (token.Symbol != symStringLiteral && token.Symbol != symIdent && token.Symbol != symInvalid)
            continue;
        for (const TTextSpan &span : URIKeyValueSpans(QStringView(SQL).sliced(token.Pos, token.Len)))
            MaskRun(Text, token.Pos + span.Pos, span.Len);
    }
}

// A URI parameter's name as SQLite reads it: "%XX" escapes decoded.
QString DecodedURIName(QStringView Name)
{
    QString decoded;
    for (qsizetype i = 0; i < Name.size(); ++i) {
        if (Name[i] == u'%' && i + 2 < Name.size()) {
            const int high = System::HexDigitOf(Name[i + 1]);
            const int low = System::HexDigitOf(Name[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += QChar(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += Name[i];
    }
    return decoded;
}

} // namespace

std::unique_ptr<TSQLStmt> ParseStatement(const QString &Text, QString &ErrorMessage)
{
    ErrorMessage.clear();
    TSQLiteParser parser;
    parser.SetSQL(Text);
    if (parser.Successful() && parser.SQLList().Count() == 1)
        return parser.SQLList().Extract(0);
    ErrorMessage = parser.ErrorMessage();
    return nullptr;
}

std::unique_ptr<TSQLStmt> TryParseStatement(const QString &Text)
{
    QString unusedError;
    return ParseStatement(Text, unusedError);
}

std::unique_ptr<TSQLStmt> ParseStatementOrRaise(const QString &Text)
{
    QString error;
    std::unique_ptr<TSQLStmt> statement = ParseStatement(Text, error);
    if (!statement)
        throw System::Exception(QCoreApplication::translate("Stelvane", "Parsing unsuccessful: ") + error);
    return statement;
}

bool EndsWithSemicolon(const QString &Text, int Index)
{
    return Index >= 1 && Index <= Text.size() && Text[Index - 1] == u';';
}

QString AddTrailingSemicolon(const QString &Text)
{
    switch (HowTextEnds(Text)) {
    case TTextEnd::InLineComment:
        return Text + QStringLiteral("\r\n;");
    case TTextEnd::InBlockComment:
        return Text + QStringLiteral("*/;");
    case TTextEnd::Open:
        break;
    }
    return EndsWithSemicolon(Text, static_cast<int>(Text.size())) ? Text : Text + u';';
}

QString FormatSQLScript(const QString &Text)
{
    TSQLiteParser parser;
    parser.SetSQL(Text);
    if (!parser.Successful())
        throw System::Exception(parser.ErrorMessage());
    TSQLBuilder builder;
    for (const auto &statement : parser.SQLList()) {
        builder.Append(TextWithKeys(*statement));
        builder.Append(QStringLiteral(";\r\n\r\n"));
    }
    return builder.ToString();
}

QString MaskEncryptionKeys(const QString &SQL)
{
    if (!MayHoldEncryptionKey(SQL))
        return SQL;
    const std::vector<TKeyScanToken> tokens = ScanKeyTokens(SQL);
    const TKeyScanTokens all(tokens);
    QString masked = SQL;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = start;
        while (end < all.size() && all[end].Symbol != symSemicolon)
            ++end;
        const TKeyScanTokens statement = all.subspan(start, end - start);
        for (const TKeyScanToken &token : KeyValueTokens(SQL, statement))
            MaskToken(masked, token);
        MaskURIKeys(masked, SQL, statement);
        start = end + 1;
    }
    return masked;
}

// The key parameters are those sqlite3mcCodecQueryParameters asks for; SQLite compares
// the names exactly, other letter cases are masked all the same. The query part runs
// from the first "?" to a "#" or the end of the text.
QList<TTextSpan> URIKeyValueSpans(QStringView Literal)
{
    if (Literal.size() < 2)
        return {};
    const QChar open = Literal.front();
    const QChar close = open == u'[' ? QChar(u']') : open;
    if (open != u'\'' && open != u'"' && open != u'`' && open != u'[')
        return {};
    qsizetype end = Literal.size();
    if (Literal.back() == close)
        --end;
    const QStringView text = Literal.sliced(1, end - 1);
    if (!text.startsWith(u"file:", Qt::CaseInsensitive))
        return {};
    const qsizetype fragment = text.indexOf(u'#');
    const qsizetype query = text.indexOf(u'?');
    if (query < 0 || (fragment >= 0 && fragment < query))
        return {};
    const qsizetype queryEnd = fragment < 0 ? text.size() : fragment;
    QList<TTextSpan> spans;
    qsizetype pos = query + 1;
    while (pos < queryEnd) {
        qsizetype next = text.indexOf(u'&', pos);
        if (next < 0 || next > queryEnd)
            next = queryEnd;
        const QStringView parameter = text.sliced(pos, next - pos);
        const qsizetype equals = parameter.indexOf(u'=');
        if (equals > 0 && equals + 1 < parameter.size()) {
            const QString name = DecodedURIName(parameter.first(equals));
            for (const char *keyName : {"key", "hexkey", "textkey"}) {
                if (name.compare(QLatin1StringView(keyName), Qt::CaseInsensitive) == 0) {
                    spans.append({1 + pos + equals + 1, parameter.size() - equals - 1});
                    break;
                }
            }
        }
        pos = next + 1;
    }
    return spans;
}

TKeyPragmaUse KeyPragmaOf(const QString &SQL)
{
    if (!MayHoldEncryptionKey(SQL))
        return {};
    const std::vector<TKeyScanToken> tokens = ScanKeyTokens(SQL);
    const TKeyScanTokens statement = WithoutExplain(FirstStatement(tokens));
    if (statement.empty() || statement.front().Symbol != symPRAGMA)
        return {};
    size_t name = 1;
    QString schema;
    if (name + 1 < statement.size() && statement[name + 1].Symbol == symPoint) {
        schema = Data::DequoteIdentifier(SQL.mid(statement[name].Pos, statement[name].Len));
        name += 2;
    }
    if (name + 1 >= statement.size())
        return {};
    const int assign = statement[name + 1].Symbol;
    if (assign != symEqual && assign != symOpenParen)
        return {};
    // SQLite folds the pragma's name from A to Z only.
    const QString written = Data::DequoteIdentifier(SQL.mid(statement[name].Pos, statement[name].Len));
    for (const char *candidate : {"key", "rekey", "hexkey", "hexrekey", "textkey", "textrekey"})
        if (Data::SameIdentifier(written, QString::fromLatin1(candidate)))
            return {QString::fromLatin1(candidate), schema};
    return {};
}

QString AttachKeyParameter(const QString &SQL)
{
    if (!MayHoldEncryptionKey(SQL))
        return {};
    const std::vector<TKeyScanToken> tokens = ScanKeyTokens(SQL);
    const TKeyScanTokens statement = FirstStatement(tokens);
    if (statement.empty() || statement.front().Symbol != symATTACH)
        return {};
    const TKeyScanTokens key = AttachKeyTokens(statement);
    if (key.size() != 1 || key.front().Symbol != symBindParam)
        return {};
    return SQL.mid(key.front().Pos, key.front().Len);
}

namespace {

// The keys of SQL as they are written there: the runs MaskEncryptionKeys changed.
QStringList KeyTextsOf(const QString &SQL)
{
    const QString masked = MaskEncryptionKeys(SQL);
    const auto inKey = [&](qsizetype i) {
        return masked[i] != SQL[i] || SQL[i] == u'\r' || SQL[i] == u'\n';
    };
    QStringList keys;
    qsizetype i = 0;
    while (i < SQL.size()) {
        if (masked[i] == SQL[i]) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < SQL.size() && inKey(end))
            ++end;
        keys.append(SQL.mid(i, end - i).trimmed());
        i = end;
    }
    return keys;
}

// The length of the longest piece of one of Keys that Message holds at Pos.
qsizetype KeyPieceAt(const QString &Message, qsizetype Pos, const QStringList &Keys)
{
    qsizetype longest = 0;
    for (const QString &key : Keys) {
        for (qsizetype from = 0; from < key.size(); ++from) {
            qsizetype n = 0;
            while (Pos + n < Message.size() && from + n < key.size()
                   && Message[Pos + n] == key[from + n])
                ++n;
            longest = std::max(longest, n);
        }
    }
    return longest;
}

} // namespace

// A piece shorter than three characters is left, unless it is a whole key: two
// characters of a long key give nothing away, and masking every such pair would blot
// out the message's own words.
QString MaskEncryptionKeysInMessage(const QString &Message, const QString &SQL)
{
    const QStringList keys = KeyTextsOf(SQL);
    if (keys.isEmpty())
        return Message;
    QString masked = Message;
    qsizetype pos = 0;
    while (pos < masked.size()) {
        const qsizetype n = KeyPieceAt(Message, pos, keys);
        const bool wholeKey = n > 0 && keys.contains(Message.mid(pos, n));
        if (n >= 3 || wholeKey) {
            for (qsizetype i = pos; i < pos + n; ++i)
                masked[i] = u'*';
            pos += n;
        } else {
            ++pos;
        }
    }
    return masked;
}

} // namespace Jorv::SQLite3
