/*
 * Splits JSON text into coloured tokens, one line at a time. Next looks at the character at Run
 * and either handles it at once or passes it to a scan method, which sets fTokenID and moves Run
 * past the token. Brackets, colons and commas also update fRange, the nesting state that decides
 * whether a string is a key. Since SetLine scans the first token itself, SetRange or ResetRange
 * must come before it.
 */
#include "Controls/SynHighlighterJSON.h"

#include <QCoreApplication>

#include <string>

namespace Jorv::Controls {

namespace {

constexpr quint32 jsonDepthMask = 0x1F;
constexpr quint32 jsonExpectsKey = 0x20;
constexpr int jsonFirstLevelBit = 6;
// Level 25 uses bit 6 + 25 - 1 = 30, the highest in use, so the range stays non-negative as an
// int.
constexpr quint32 jsonTrackedLevels = 25;

bool jsonIsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool jsonIsHex(char16_t c)
{
    return jsonIsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool jsonIsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

} // namespace

TSynJSONSyn::TSynJSONSyn(QObject *owner)
    : TSynCustomHighlighter(owner)
{
    // The order of these calls is the order of the attribute indexes. QT_TR_NOOP only marks the
    // text for translation; addAttribute translates it.
    fEscapeAttri = addAttribute("Escape", QT_TR_NOOP("Escape"));
    fIllegalCharAttri = addAttribute("IllegalChar", QT_TR_NOOP("Illegal Char"));
    fKeyAttri = addAttribute("Key", QT_TR_NOOP("Key"));
    fNumberAttri = addAttribute("Number", QT_TR_NOOP("Number"));
    fReservedAttri = addAttribute("Reserved", QT_TR_NOOP("Reserved Word"));
    fSpaceAttri = addAttribute("Space", QT_TR_NOOP("Space"));
    fStringAttri = addAttribute("String", QT_TR_NOOP("String"));
    fSymbolAttri = addAttribute("Symbol", QT_TR_NOOP("Symbol"));
    fReservedAttri->SetStyle(TSynHighlighterAttributes::fsBold);
    SetDefaultFilterOfClass(tr("JSON Files (*.json)|*.json"));
}

TSynJSONSyn::~TSynJSONSyn() = default;

TSynHighlighterAttributes *TSynJSONSyn::addAttribute(const char *name, const char *friendlyName)
{
    auto *attribute = new TSynHighlighterAttributes(QString::fromLatin1(name), tr(friendlyName));
    AddAttribute(attribute);
    return attribute;
}

void TSynJSONSyn::assign(TSynHighlighterAttributes *target, const TSynHighlighterAttributes *source)
{
    if (source && source != target)
        target->Assign(*source);
}

void TSynJSONSyn::SetLine(const QString &line, int lineNumber)
{
    // Must come before the base call, which already runs Next: an unclosed string on the previous
    // line would otherwise swallow this line's first token.
    fInString = false;
    TSynCustomHighlighter::SetLine(line, lineNumber);
}

bool TSynJSONSyn::inObject() const
{
    const quint32 depth = fRange & jsonDepthMask;
    // At depth 0 the shift below would land on bit 5, the key flag, and read it as an object
    // level.
    if (depth == 0 || depth > jsonTrackedLevels)
        return false;
    return (fRange >> (jsonFirstLevelBit + depth - 1)) & 1;
}

bool TSynJSONSyn::expectsKey() const
{
    return fRange & jsonExpectsKey;
}

void TSynJSONSyn::setExpectsKey(bool value)
{
    fRange = value ? fRange | jsonExpectsKey : fRange & ~jsonExpectsKey;
}

// From range 0, an opening brace gives depth 1, object bit 64 and key flag 32, so 97. After a key
// and its colon the range is 65, and an opening square bracket then makes it 66: depth 2 with no
// bit for the array.
void TSynJSONSyn::open(bool object)
{
    quint32 depth = fRange & jsonDepthMask;
    // The depth stops at 31, since one more would carry into the key flag.
    if (depth < jsonDepthMask) {
        ++depth;
        fRange = (fRange & ~jsonDepthMask) | depth;
        if (depth <= jsonTrackedLevels) {
            const quint32 bit = 1u << (jsonFirstLevelBit + depth - 1);
            fRange = object ? fRange | bit : fRange & ~bit;
        }
    }
    setExpectsKey(object);
}

// Either closing bracket ends the innermost level, whichever kind opened it.
void TSynJSONSyn::close()
{
    // The closed level's bit goes too, so that one state has one range and a line is
    // restyled only when what it leaves open changed.
    const quint32 depth = fRange & jsonDepthMask;
    if (depth > 0) {
        if (depth <= jsonTrackedLevels)
            fRange &= ~(1u << (jsonFirstLevelBit + depth - 1));
        fRange = (fRange & ~jsonDepthMask) | (depth - 1);
    }
    setExpectsKey(false);
}

void TSynJSONSyn::Next()
{
    FTokenPos = Run;
    const char16_t c = CharAt(Run).unicode();
    // At the end of the line an open string falls through to the end token below, so GetEol still
    // becomes true.
    if (fInString && Run < FLineLength) {
        if (c == u'\\')
            scanEscape();
        else
            scanStringPart();
        return;
    }
    if (Run >= FLineLength) {
        fTokenID = tkNull;
        ++Run;
        return;
    }
    switch (c) {
    case u'{':
    case u'[':
        fTokenID = tkSymbol;
        ++Run;
        open(c == u'{');
        return;
    case u'}':
    case u']':
        fTokenID = tkSymbol;
        ++Run;
        close();
        return;
    case u':':
        fTokenID = tkSymbol;
        ++Run;
        setExpectsKey(false);
        return;
    case u',':
        fTokenID = tkSymbol;
        ++Run;
        // In an object a comma leads to the next key, in an array to another value.
        setExpectsKey(inObject());
        return;
    case u'"':
        // Both tests are needed: an object deeper than 25 levels sets the key flag but is not
        // tracked, so its strings count as values. The answer is kept for the parts that follow an
        // escape.
        fStringIsKey = inObject() && expectsKey();
        fInString = true;
        ++Run;
        scanStringPart();
        return;
    default:
        break;
    }
    if (c <= 32) {
        fTokenID = tkSpace;
        while (Run < FLineLength && CharAt(Run).unicode() <= 32)
            ++Run;
    } else if (c == u'-' || jsonIsDigit(c)) {
        scanNumber();
    } else if (jsonIsLetter(c)) {
        scanWord();
    } else {
        // One UTF-16 unit per token, so scanning resumes right after it.
        fTokenID = tkIllegalChar;
        ++Run;
    }
}

// Up to and including the closing quote, or up to an escape or the end of the line.
void TSynJSONSyn::scanStringPart()
{
    // A key with an escape in the middle comes out as key, escape, key, because fStringIsKey
    // outlives the single token.
    fTokenID = fStringIsKey ? tkKey : tkString;
    while (Run < FLineLength) {
        const char16_t c = CharAt(Run).unicode();
        if (c == u'\\')
            return;
        ++Run;
        if (c == u'"') {
            fInString = false;
            return;
        }
    }
}

void TSynJSONSyn::scanEscape()
{
    const char16_t c = CharAt(Run + 1).unicode();
    if (c == u'u') {
        int digits = 0;
        // Stops at the first character that is not a hex digit: after two good digits the illegal
        // token is 4 long, and the string goes on from there.
        while (digits < 4 && jsonIsHex(CharAt(Run + 2 + digits).unicode()))
            ++digits;
        fTokenID = digits == 4 ? tkEscape : tkIllegalChar;
        Run += 2 + digits;
        return;
    }
    static constexpr char16_t escapes[] = u"\"\\/bfnrt";
    // The length 8 leaves out the array's closing zero.
    fTokenID = c != 0 && std::char_traits<char16_t>::find(escapes, 8, c) ? tkEscape : tkIllegalChar;
    // A backslash that ends the line has nothing after it, so the token is 1 long and Run does not
    // pass the end.
    Run += Run + 1 < FLineLength ? 2 : 1;
}

// The longest JSON number from the position: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
void TSynJSONSyn::scanNumber()
{
    // CharAt gives 0 past the end, which is no digit, so the loops here need no length check.
    const auto at = [this](int i) { return CharAt(i).unicode(); };
    int i = Run;
    if (at(i) == u'-')
        ++i;
    if (!jsonIsDigit(at(i))) {
        fTokenID = tkIllegalChar;
        Run = i;
        return;
    }
    // A leading zero stands alone: 012 becomes the numbers 0 and 12.
    if (at(i) == u'0')
        ++i;
    else
        while (jsonIsDigit(at(i)))
            ++i;
    if (at(i) == u'.' && jsonIsDigit(at(i + 1))) {
        i += 2;
        while (jsonIsDigit(at(i)))
            ++i;
    }
    if (at(i) == u'e' || at(i) == u'E') {
        int j = i + 1;
        if (at(j) == u'+' || at(j) == u'-')
            ++j;
        // The exponent is taken only when a digit follows. In 1e+ the number is just 1, and the e
        // and the + become illegal tokens of their own.
        if (jsonIsDigit(at(j))) {
            while (jsonIsDigit(at(j)))
                ++j;
            i = j;
        }
    }
    fTokenID = tkNumber;
    Run = i;
}

void TSynJSONSyn::scanWord()
{
    while (Run < FLineLength && (jsonIsLetter(CharAt(Run).unicode()) || jsonIsDigit(CharAt(Run).unicode())))
        ++Run;
    // The view spans FTokenPos to Run, so it is read after the loop. Whole words are compared:
    // true1 is illegal, not a reserved word and a number.
    const QStringView word = GetTokenView();
    fTokenID = word == u"true" || word == u"false" || word == u"null" ? tkReserved : tkIllegalChar;
}

TSynHighlighterAttributes *TSynJSONSyn::GetTokenAttribute() const
{
    switch (fTokenID) {
    case tkEscape: return fEscapeAttri;
    case tkIllegalChar: return fIllegalCharAttri;
    case tkKey: return fKeyAttri;
    case tkNumber: return fNumberAttri;
    case tkReserved: return fReservedAttri;
    case tkSpace: return fSpaceAttri;
    case tkString: return fStringAttri;
    case tkSymbol: return fSymbolAttri;
    case tkNull: break;
    }
    return nullptr;
}

TSynHighlighterAttributes *TSynJSONSyn::GetDefaultAttribute(int index) const
{
    // JSON has no comments, so that index falls to the default and gives null; keys stand in for
    // identifiers.
    switch (index) {
    case SYN_ATTR_IDENTIFIER: return fKeyAttri;
    case SYN_ATTR_KEYWORD: return fReservedAttri;
    case SYN_ATTR_STRING: return fStringAttri;
    case SYN_ATTR_WHITESPACE: return fSpaceAttri;
    case SYN_ATTR_SYMBOL: return fSymbolAttri;
    default: return nullptr;
    }
}

QString TSynJSONSyn::GetLanguageName() const
{
    return QStringLiteral("JSON");
}

QString TSynJSONSyn::GetFriendlyLanguageName() const
{
    return tr("JSON");
}

QString TSynJSONSyn::GetSampleSource() const
{
    return QStringLiteral("{\r\n  \"name\": \"Earth\",\r\n  \"diameter\": 12742,\r\n"
                          "  \"moons\": [\"Moon\"],\r\n  \"ringed\": false,\r\n  \"note\": \"blue\\u0020marble\"\r\n}");
}

} // namespace Jorv::Controls
