/*
 * Splits a line of Lua into coloured tokens, one for each call of Next. Next starts at Run,
 * chooses a scanner by the first character, and leaves Run just after the token and its kind in
 * fTokenID, which GetTokenAttribute turns into an attribute. The state carried between lines is
 * fRange, non-zero while a long comment or long string is open, so lines must be scanned in order
 * or have their range put back first. One word list feeds both the keyword lookup and GetKeyWords.
 */
#include "Controls/SynHighlighterLua.h"

#include <QSet>

namespace Jorv::Controls {

namespace {

const QString &luaReservedWords()
{
    // The pieces are joined into one text and later split at commas without trimming, so a piece
    // that others follow must end in a comma and a blank would become part of a word.
    static const QString words = QStringLiteral(
        "and,break,do,else,elseif,end,false,for,function,goto,if,in,local,nil,not,or,repeat,"
        "return,then,true,until,while");
    return words;
}

const QSet<QString> &luaReservedWordSet()
{
    // Built on the first call and kept, so that a lookup for each word of a script does not split
    // the list again.
    static const QSet<QString> set = [] {
        const QStringList list = luaReservedWords().split(u',');
        return QSet<QString>(list.begin(), list.end());
    }();
    return set;
}

bool luaIsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool luaIsWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || luaIsDigit(c);
}

} // namespace

TSynLuaSyn::TSynLuaSyn(QObject *owner)
    : TSynCustomHighlighter(owner)
{
    using S = TSynHighlighterAttributes;
    // QT_TR_NOOP only marks the text for translation; addAttribute translates it with tr at run
    // time. The header gives these pointers no initial value, so each one has to be set here.
    fCommentAttri = addAttribute("Comment", QT_TR_NOOP("Comment"), S::fsItalic);
    fIdentifierAttri = addAttribute("Identifier", QT_TR_NOOP("Identifier"));
    fKeyAttri = addAttribute("ReservedWord", QT_TR_NOOP("Reserved Word"), S::fsBold);
    fNumberAttri = addAttribute("Number", QT_TR_NOOP("Number"));
    fSpaceAttri = addAttribute("Space", QT_TR_NOOP("Space"));
    fStringAttri = addAttribute("String", QT_TR_NOOP("String"));
    fSymbolAttri = addAttribute("Symbol", QT_TR_NOOP("Symbol"));
    SetDefaultFilterOfClass(tr("Lua Script Files (*.lua)|*.lua"));
}

TSynLuaSyn::~TSynLuaSyn() = default;

TSynHighlighterAttributes *TSynLuaSyn::addAttribute(const char *name, const char *friendlyName,
                                                    TSynHighlighterAttributes::TFontStyles style)
{
    auto *attribute = new TSynHighlighterAttributes(QString::fromLatin1(name), tr(friendlyName));
    attribute->SetStyle(style);
    AddAttribute(attribute);
    return attribute;
}

void TSynLuaSyn::assign(TSynHighlighterAttributes *target, const TSynHighlighterAttributes *source)
{
    // A null source is ignored, and so is the target itself. The pointer stays as it is, so the
    // attribute registered in addAttribute remains the one in use.
    if (source && source != target)
        target->Assign(*source);
}

int TSynLuaSyn::longBracketLevel(int at) const
{
    if (CharAt(at) != u'[')
        return -1;
    int level = 0;
    while (CharAt(at + 1 + level) == u'=')
        ++level;
    // For "[==[" the loop counts 2 and a second "[" follows, so the level is 2. "[[" gives 0, and
    // "[=x" gives -1.
    return CharAt(at + 1 + level) == u'[' ? level : -1;
}

// To just after the closing bracket of the same level, or to the end of the line with
// the range open.
void TSynLuaSyn::scanLong(bool comment, int level)
{
    fTokenID = comment ? tkComment : tkString;
    // Written before the search, so that it still stands when the line ends without a closer. A
    // comment of level 2 gives 1 + 4 = 5, a string of level 2 gives 2 + 4 = 6.
    fRange = (comment ? 1 : 2) + 2 * level;
    while (Run < FLineLength) {
        if (CharAt(Run) == u']') {
            int equals = 0;
            while (CharAt(Run + 1 + equals) == u'=')
                ++equals;
            if (equals == level && CharAt(Run + 1 + equals) == u']') {
                Run += 2 + level;
                fRange = 0;
                return;
            }
        }
        // One step only, even after a failed match, because the bracket that spoiled it may begin
        // the real closer: in "]]=]" at level 1 that is the second "]".
        ++Run;
    }
}

void TSynLuaSyn::scanQuoted(char16_t quote)
{
    fTokenID = tkString;
    ++Run;
    while (Run < FLineLength) {
        const char16_t c = CharAt(Run).unicode();
        if (c == u'\\') {
            // The escaped character is passed unseen, so the quote in \" does not end the string.
            Run += 2;
            continue;
        }
        ++Run;
        if (c == quote)
            return;
    }
    // A backslash as the last character takes Run one past the end: at index 4 of a line of 5 it
    // becomes 6 and is brought back to 5.
    Run = std::min(Run, FLineLength);
}

void TSynLuaSyn::scanNumber()
{
    fTokenID = tkNumber;
    const bool hex = CharAt(Run) == u'0' && (CharAt(Run + 1) == u'x' || CharAt(Run + 1) == u'X');
    if (hex)
        Run += 2;
    while (Run < FLineLength) {
        const char16_t c = CharAt(Run).unicode();
        // A sign belongs to the number only after an exponent letter, p in hex and e otherwise. So
        // "1e+5" and "0x1p-4" are one token each, while "0xe+1" stops after "0xe".
        const bool exponent = hex ? (c == u'p' || c == u'P') : (c == u'e' || c == u'E');
        if (exponent && (CharAt(Run + 1) == u'+' || CharAt(Run + 1) == u'-'))
            Run += 2;
        else if (luaIsWordChar(c) || c == u'.')
            ++Run;
        else
            break;
    }
}

void TSynLuaSyn::Next()
{
    FTokenPos = Run;
    // Tested before fRange, so an empty line inside a long comment gives tkNull and leaves the
    // range open for the next line.
    if (Run >= FLineLength) {
        fTokenID = tkNull;
        ++Run;
        return;
    }
    if (fRange != 0) {
        // Undoes the sum made in scanLong: 5 is odd and (5 - 1) / 2 = 2, a comment of level 2; 6
        // is even and (6 - 1) / 2 rounds down to 2, a string of level 2.
        scanLong(fRange % 2 == 1, (fRange - 1) / 2);
        return;
    }
    const char16_t c = CharAt(Run).unicode();
    if (c <= 32) {
        fTokenID = tkSpace;
        while (Run < FLineLength && CharAt(Run).unicode() <= 32)
            ++Run;
    } else if (c == u'-' && CharAt(Run + 1) == u'-') {
        const int level = longBracketLevel(Run + 2);
        if (level >= 0) {
            // Two dashes, two brackets and the equals signs, 6 characters for "--[==[". Without a
            // full opener, as in "--[=x", the comment ends with the line.
            Run += 4 + level;
            scanLong(true, level);
        } else {
            fTokenID = tkComment;
            Run = FLineLength;
        }
    } else if (c == u'[' && longBracketLevel(Run) >= 0) {
        const int level = longBracketLevel(Run);
        Run += 2 + level;
        scanLong(false, level);
    } else if (c == u'\'' || c == u'"') {
        scanQuoted(c);
    } else if (luaIsDigit(c) || (c == u'.' && luaIsDigit(CharAt(Run + 1).unicode()))) {
        // Digits are word characters too, so numbers must be tried before words. A point counts
        // only with a digit after it; the points of ".." go on to the symbols.
        scanNumber();
    } else if (luaIsWordChar(c)) {
        while (luaIsWordChar(CharAt(Run).unicode()))
            ++Run;
        fTokenID = IsKeyword(GetToken()) ? tkKey : tkIdentifier;
    } else if (QStringView(u"+-*/%^#&~|<>=(){}[];:,.").contains(QChar(c))) {
        fTokenID = tkSymbol;
        // Symbols are taken singly, so "==" comes out as two tokens.
        ++Run;
    } else {
        fTokenID = tkUnknown;
        // Run has to move on even here, or the next call would find the same character again.
        ++Run;
    }
}

TSynHighlighterAttributes *TSynLuaSyn::GetTokenAttribute() const
{
    switch (fTokenID) {
    case tkComment: return fCommentAttri;
    case tkIdentifier:
    case tkUnknown: return fIdentifierAttri;
    case tkKey: return fKeyAttri;
    case tkNumber: return fNumberAttri;
    case tkSpace: return fSpaceAttri;
    case tkString: return fStringAttri;
    case tkSymbol: return fSymbolAttri;
    case tkNull: break;
    }
    return nullptr;
}

TSynHighlighterAttributes *TSynLuaSyn::GetDefaultAttribute(int index) const
{
    switch (index) {
    case SYN_ATTR_COMMENT: return fCommentAttri;
    case SYN_ATTR_IDENTIFIER: return fIdentifierAttri;
    case SYN_ATTR_KEYWORD: return fKeyAttri;
    case SYN_ATTR_STRING: return fStringAttri;
    case SYN_ATTR_WHITESPACE: return fSpaceAttri;
    case SYN_ATTR_SYMBOL: return fSymbolAttri;
    default: return nullptr;
    }
}

// Lua's words are case-sensitive: "End" is a name.
bool TSynLuaSyn::IsKeyword(const QString &word) const
{
    return luaReservedWordSet().contains(word);
}

QString TSynLuaSyn::GetLanguageName() const
{
    return QStringLiteral("Lua");
}

QString TSynLuaSyn::GetFriendlyLanguageName() const
{
    return tr("Lua");
}

QString TSynLuaSyn::GetKeyWords(int tokenKind) const
{
    // The other kinds have no word list and get an empty string.
    return tokenKind == tkKey ? luaReservedWords() : QString();
}

QString TSynLuaSyn::GetSampleSource() const
{
    return QStringLiteral("--[[ Lua sample ]]\r\nlocal function greet(name)\r\n"
                          "  return \"Hello, \" .. name .. \"!\"\r\nend\r\n\r\n"
                          "for i = 1, 0x10 do\r\n  print(greet('world'), i * 2.5)\r\nend");
}

} // namespace Jorv::Controls
