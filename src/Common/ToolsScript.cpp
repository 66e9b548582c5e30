/*
 * Locates statements in a text, turns typed cell text into values and looks for BEGIN statements
 * in script files. SQLFileContainsBegin has the text split into statements and each one classified
 * by the parser; for a large file, splitHoldsBegin hands the possibly unfinished last statement on
 * to the next piece. ValueFromText tries its forms in a fixed order, and that order decides the
 * result.
 */
#include "Common/Tools.h"

#include "Data/SQLLiterals.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "Data/SQLite3/TinyParserClassifier.h"
#include "System/Platform/Exception.h"
#include "System/Platform/FormatSettings.h"
#include "System/Platform/NumberText.h"
#include "System/TextBuffers.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

#include <limits>

namespace Stelvane {

namespace {

bool isStatementWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    return u == 9 || u == 10 || u == 13 || u == 32;
}

// From this size on a script is read a piece at a time.
constexpr qint64 LargeScriptSize = 10485760;
constexpr qsizetype ScriptReadChars = 262144;

// Classifies every statement of the split but the last, which may be cut short, unless
// the text is complete; Pending keeps that last statement.
bool splitHoldsBegin(const QString &text, bool complete, QString &pending)
{
    QStringList statements;
    Jorv::SQLite3::SplitSQLScript(text, statements);
    // An incomplete text without statements gives -1 here, and the loop does not run.
    const qsizetype classified = complete ? statements.size() : statements.size() - 1;
    for (qsizetype i = 0; i < classified; ++i)
        if (IsBeginStatementParsed(statements.at(i)))
            return true;
    // The large-file loop passes one string as both text and pending, so pending may be written
    // only now that text is no longer read.
    pending = complete || statements.isEmpty() ? QString() : statements.constLast();
    return false;
}

} // namespace

// Tries each place from StartPosition on where the statement's first visible character occurs and
// compares from there, with case. In the text "a  =1;" the statement "a = 1" with Offset 5 is
// found with StartPos 1, EndPos 5 and OffsetPosition 5. Spaces in the text are skipped only where
// the statement has some, so "a=1" is not found in "a = 1".
bool FindStatementInText(const QString &Text, const QString &Statement, int StartPosition, int Offset,
                         int &StartPos, int &EndPos, int &OffsetPosition)
{
    StartPos = 0;
    EndPos = 0;
    OffsetPosition = 0;
    if (Text.isEmpty() || Statement.isEmpty())
        return false;
    // 1-based positions, as the editor and SQLite's error offsets are turned into them.
    const int textLength = int(Text.size());
    const int statementLength = int(Statement.size());
    const auto t = [&](int position) { return Text.at(position - 1); };
    const auto s = [&](int position) { return Statement.at(position - 1); };
    int s0 = 1;
    while (s0 <= statementLength && isStatementWhitespace(s(s0)))
        ++s0;
    if (s0 > statementLength)
        return false;
    const QChar first = s(s0);
    for (int p = std::max(StartPosition, 1); p <= textLength; ++p) {
        if (t(p) != first)
            continue;
        int tp = p;
        int sp = s0;
        int offsetPosition = 0;
        bool matched = false;
        for (;;) {
            if (sp > statementLength) {
                matched = true;
                break;
            }
            if (isStatementWhitespace(s(sp))) {
                while (sp <= statementLength && isStatementWhitespace(s(sp)))
                    ++sp;
                // Whitespace at the end of the statement also takes the whitespace that follows in
                // the text, and EndPos then includes it.
                while (tp <= textLength && isStatementWhitespace(t(tp)))
                    ++tp;
                continue;
            }
            if (sp == Offset)
                offsetPosition = tp;
            if (tp > textLength || t(tp) != s(sp))
                break;
            ++tp;
            ++sp;
        }
        if (matched) {
            StartPos = p;
            EndPos = tp - 1;
            OffsetPosition = offsetPosition;
            return true;
        }
    }
    return false;
}

bool HasLeadingZero(const QString &Text)
{
    // The separator is the user's: where it is a comma, "0,5" passes as a number and "0.5" counts
    // as having a leading zero.
    return Text.size() >= 2 && Text.at(0) == u'0'
           && Text.at(1) != Jorv::System::TFormatSettings::User().DecimalSeparator;
}

Jorv::System::Variant ValueFromText(const QString &Text)
{
    using Jorv::System::Variant;
    if (Text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return Variant::Null();
    if (Text.size() > 1 && Text.startsWith(u'\'') && Text.endsWith(u'\''))
        return Variant(Text.mid(1, Text.size() - 2));
    if (Text.size() > 2 && (Text.at(0) == u'X' || Text.at(0) == u'x') && Text.at(1) == u'\''
        && Text.endsWith(u'\''))
        return Variant::ByteArray(Jorv::Data::SQLValueTextToBytes(Text));
    // Comes before the number tests, which would turn "007" into 7.
    if (HasLeadingZero(Text))
        return Variant(Text);
    qint64 integer = 0;
    // Integers are tried before floating point, so that a long one such as 9007199254740993 keeps
    // its last digit. 2147483647 is returned as 32 bits, 2147483648 as 64 bits.
    if (Jorv::System::TryStrToInt64(Text, integer)) {
        if (integer >= std::numeric_limits<qint32>::min() && integer <= std::numeric_limits<qint32>::max())
            return Variant(qint32(integer));
        return Variant(integer);
    }
    double number = 0;
    if (Jorv::System::TryStrToFloat(Text, number, Jorv::System::TFormatSettings::User()))
        return Variant(number);
    return Variant(Text);
}

bool IsBeginStatementParsed(const QString &Statement)
{
    Jorv::SQLite3::TSQLiteParser parser;
    parser.SetSQL(Statement);
    return parser.GetSQLCommand() == Jorv::SQLite3::scBegin;
}

bool IsBeginStatementByKeyword(const QString &Statement)
{
    Jorv::SQLite3::TSQLParser tokenizer;
    tokenizer.SetText(Statement);
    return tokenizer.GetSQLCommand() == Jorv::SQLite3::stBegin;
}

bool SQLFileContainsBegin(const QString &FileName, const Jorv::System::TEncoding &Encoding)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Jorv::System::EInOutError(QCoreApplication::translate("Stelvane", "Cannot open file \"%1\". %2")
                                            .arg(FileName, file.errorString()));
    QString pending;
    if (file.size() >= LargeScriptSize) {
        Jorv::System::TStringBuffer reader(file, Encoding);
        QString chunk(ScriptReadChars, QChar());
        for (;;) {
            const int read = reader.ReadBuffer(chunk);
            if (read == 0)
                break;
            // Only the first read characters belong to this piece; the buffer behind them may hold
            // older text.
            pending += QStringView(chunk).left(read);
            if (splitHoldsBegin(pending, false, pending))
                return true;
        }
        // After the last piece nothing can complete the kept statement any more, so it is
        // classified as it stands.
        return !pending.isEmpty() && IsBeginStatementParsed(pending);
    }
    const QByteArray bytes = file.readAll();
    const auto bom = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
    const QString text = decoder.decode(bytes);
    return splitHoldsBegin(text, true, pending);
}

} // namespace Stelvane
