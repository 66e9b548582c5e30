#include "Data/SQLite3/ParserTools.h"

#include "Data/SQLLiterals.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"
#include "Data/SQLite3/TinyParser.h"
#include "System/Platform/Exception.h"

// Small routines around the parser facade that other code calls by name: one
// statement out of a text (the caller owns it, the parser is gone), the final
// semicolon of a statement, and the reformatting of a whole script.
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

// Whether Text can stand between the quotes of a string literal: every quote in it is
// doubled and no control character other than a blank is in it.
bool IsStringLiteralInner(const QString &Text)
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c == u'\'') {
            if (i + 1 == Text.size() || Text[i + 1] != u'\'')
                return false;
            ++i;
        } else if (IsControlCharacter(c)) {
            return false;
        }
    }
    return true;
}

// The key as the user wrote it. The grammar takes a string or a blob literal and the
// node keeps the bytes between a string's quotes as they stand, doubled quotes
// included, so writing them back in quotes gives the string as typed; bytes that
// cannot stand in a string came from a blob literal and are written as one.
QString KeyLiteral(const QByteArray &Key)
{
    const QString text = QString::fromUtf8(Key);
    if (text.toUtf8() == Key && IsStringLiteralInner(text))
        return u'\'' + text + u'\'';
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
        throw System::Exception(QStringLiteral("Parsing unsuccessful: ") + error);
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
    return SQL;
}

} // namespace Jorv::SQLite3
