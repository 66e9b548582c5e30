// Bind parameters of the SQL page: the extended command lines that set them, the prompt
// for those still without a value and the reading of a typed value.

#include "Common/SQLViewModel.h"
#include "Common/Tools.h"
#include "Data/SQLLiterals.h"
#include "Data/SQLite3/TinyParser.h"
#include "System/Platform/FormatSettings.h"
#include "System/Platform/NumberText.h"

#include <QCoreApplication>

namespace Stelvane {

using namespace Jorv;

namespace {

QString SQLViewModelParamsText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

[[noreturn]] void RaiseExtendedSyntaxError()
{
    throw ESQLUserError(SQLViewModelParamsText("Extended syntax error"));
}

// The cache's name=value lines, names compared without case as the dataset's
// parameters compare them.
qsizetype SQLViewModelCacheIndex(const QStringList &cache, const QString &name)
{
    // The first match wins and a line without "=" is passed over, so the index returned is that of
    // a line the callers can cut at its "=".
    for (qsizetype i = 0; i < cache.size(); ++i) {
        const qsizetype eq = cache[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(cache[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString SQLViewModelCacheValue(const QStringList &cache, const QString &name)
{
    const qsizetype i = SQLViewModelCacheIndex(cache, name);
    // Only the first "=" separates, so a value may hold more of them: ":a=b=c" gives "b=c" for
    // ":a". An unknown name gives a null string.
    return i < 0 ? QString() : cache[i].mid(cache[i].indexOf(QLatin1Char('=')) + 1);
}

void SQLViewModelSetCacheValue(QStringList &cache, const QString &name, const QString &value)
{
    const qsizetype i = SQLViewModelCacheIndex(cache, name);
    // An empty value is stored as no line at all; a later lookup gives an empty text either way.
    if (value.isEmpty()) {
        if (i >= 0)
            cache.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        cache[i] = line;
    else
        cache.append(line);
}

} // namespace

void TStelvaneSQLViewModel::ExecuteExtendedCommand(const QString &item, System::TParams &runParams)
{
    SQLite3::TTokenizer tokenizer;
    tokenizer.SetText(item);
    const qsizetype count = tokenizer.TokenCount();
    // The count is tested first, as an empty item has no token 0 to look at.
    if (count == 0 || tokenizer.Tokens(0)->FTokenType != SQLite3::ttDot)
        RaiseExtendedSyntaxError();
    // n leaves out one closing semicolon, so the lengths below hold with or without it: ".reset
    // params;" has four tokens and n is 3.
    qsizetype n = count;
    if (tokenizer.Tokens(n - 1)->FTokenType == SQLite3::ttSemicolon)
        --n;
    const auto word = [&](qsizetype i, const char *text) {
        return tokenizer.Tokens(i)->FValue.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
    };
    if (n == 3 && word(1, "RESET") && word(2, "PARAMS")) {
        runParams.Clear();
        return;
    }
    // The form is ".set param :a = 5": the dot is token 0, the name token 3, "=" token 4 and the
    // value token 5.
    if (n == 6) {
        SQLite3::TToken *name = tokenizer.Tokens(3);
        SQLite3::TToken *value = tokenizer.Tokens(5);
        const bool isNull = value->FTokenType == SQLite3::ttUnknown && word(5, "NULL");
        if (!word(1, "SET") || !word(2, "PARAM") || name->FTokenType != SQLite3::ttParam
            || tokenizer.Tokens(4)->FValue != QLatin1String("=")
            || !(value->FTokenType == SQLite3::ttNumber || value->FTokenType == SQLite3::ttLiteral || isNull))
            return; // A line of this length but another form passes, as it always has.
        // Setting a name again changes the parameter already there, so the last line before a
        // statement counts. ExecuteStatement copies type and value to the statement's parameters
        // of the same name.
        System::TParam *param = runParams.FindParam(name->FValue);
        if (!param)
            param = runParams.CreateParam(System::ftUnknown, name->FValue);
        if (isNull) {
            param->SetValue(System::Variant::Null());
        } else if (value->FTokenType == SQLite3::ttLiteral) {
            ConvertParamValue(value->FValue, *param);
        } else {
            // A script means the same whatever the user's locale: "1.5" is one and a half.
            const double number = System::StrToFloat(value->FValue, System::TFormatSettings::Invariant());
            // Numbers set by a command are bound as ftFloat, 5 included, while a 5 typed at the
            // prompt becomes ftLargeint in ConvertParamValue.
            param->SetDataType(System::ftFloat);
            param->SetValue(number);
        }
        return;
    }
    RaiseExtendedSyntaxError();
}

// Asks for the unbound parameters one by one. False means the user cancelled: ExecuteStatement
// then skips the statement and RunScript runs no further items. Answers given before the cancel
// stay in the cache.
bool TStelvaneSQLViewModel::PromptForParams(System::TParams &params)
{
    for (int i = 0; i < params.Count(); ++i) {
        System::TParam *param = params.Items(i);
        if (param->Bound())
            continue;
        // The time spent in the dialog must not count towards the run time shown in the status and
        // kept in the history. Each way out of this loop step therefore has to resume the timer,
        // errors and cancelling included.
        FTimer.Pause();
        // The last answer for this name is offered again as the starting text.
        QString value = SQLViewModelCacheValue(FParamCache, param->Name());
        bool accepted = false;
        try {
            accepted = SQLPageInteraction().InputQuery(
                SQLViewModelParamsText("Missing parameter value"),
                SQLViewModelParamsText("Please enter the value for ") + param->Name()
                    + QLatin1Char(':'),
                value);
        } catch (...) {
            FTimer.Resume();
            throw;
        }
        if (!accepted) {
            FTimer.Resume();
            return false;
        }
        try {
            ConvertParamValue(value, *param);
        } catch (...) {
            FTimer.Resume();
            throw;
        }
        // Reached only after the conversion succeeded, so an answer that raised there is not
        // offered the next time.
        SQLViewModelSetCacheValue(FParamCache, param->Name(), value);
        FTimer.Resume();
    }
    return true;
}

// Picks type and value from the form of the text. The first test that fits decides, so their order
// matters: '12' in quotes is text, a plain 12 an integer, 1.5 a float where the point is the
// user's decimal separator, and abc falls through to text.
void TStelvaneSQLViewModel::ConvertParamValue(const QString &text, System::TParam &param)
{
    const qsizetype size = text.size();
    if (text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
        param.SetValue(System::Variant::Null());
        return;
    }
    // The length test keeps a single quote character from serving as both the opening and the
    // closing one. For 'ab' the size is 4 and mid(1, 2) gives ab.
    if (size >= 2 && text.front() == QLatin1Char('\'') && text.back() == QLatin1Char('\'')) {
        param.SetDataType(System::ftWideString);
        param.SetValue(text.mid(1, size - 2));
        return;
    }
    // The shortest form is x'' with three characters. Without the length test, x' would pass, its
    // one quote matching both checks.
    if (size >= 3 && (text[0] == QLatin1Char('x') || text[0] == QLatin1Char('X'))
        && text[1] == QLatin1Char('\'') && text.back() == QLatin1Char('\'')) {
        param.SetDataType(System::ftBlob);
        param.SetValue(System::Variant::ByteArray(Data::SQLValueTextToBytes(text)));
        return;
    }
    // Has to come before the number tests, which would drop the zeros of something like a postal
    // code.
    if (HasLeadingZero(text)) {
        param.SetDataType(System::ftWideString);
        param.SetValue(text);
        return;
    }
    // Integers are tried before floats because a double holds whole numbers exactly only up to
    // 2^53: 9007199254740993 would become 9007199254740992. One too large for 64 bits goes on to
    // the float test.
    qint64 integer = 0;
    if (System::TryStrToInt64(text, integer)) {
        param.SetDataType(System::ftLargeint);
        param.SetValue(integer);
        return;
    }
    // A typed answer is read as the user writes numbers.
    double number = 0;
    if (System::TryStrToFloat(text, number)) {
        param.SetDataType(System::ftFloat);
        param.SetValue(number);
        return;
    }
    param.SetDataType(System::ftWideString);
    param.SetValue(text);
}

} // namespace Stelvane
