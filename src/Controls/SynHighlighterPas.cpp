/*
 * Splits a line of Object Pascal into coloured tokens, one for each call of Next, which chooses by
 * the first character and hands longer forms to scanBlock, scanString or scanNumber. Each path
 * leaves Run just after the token and its kind in fTokenID, from which GetTokenAttribute finds the
 * attribute. A block comment or directive that is still open at the end of a line stays in fRange,
 * and Next resumes it before looking at anything else on the following line. Strings and numbers
 * end with their line.
 */
#include "Controls/SynHighlighterPas.h"

#include <QSet>

namespace Jorv::Controls {

namespace {

const QString &pasReservedWords()
{
    // Lower case throughout, because IsKeyword lowers a word before it looks it up. The text is
    // split at commas without trimming, so it must hold no blanks.
    static const QString words = QStringLiteral(
        "absolute,abstract,and,array,as,asm,assembler,begin,case,cdecl,class,const,"
        "constructor,default,destructor,dispinterface,div,do,downto,dynamic,else,end,except,"
        "exports,external,file,finalization,finally,for,forward,function,goto,if,"
        "implementation,in,inherited,initialization,inline,interface,is,label,library,"
        "message,mod,nil,not,object,of,on,or,out,overload,override,packed,private,procedure,"
        "program,property,protected,public,published,raise,read,record,reintroduce,repeat,"
        "resourcestring,set,shl,shr,stdcall,string,then,threadvar,to,try,type,unit,until,"
        "uses,var,virtual,while,with,write,xor");
    return words;
}

const QSet<QString> &pasReservedWordSet()
{
    // Made once, on the first call; the list and this set therefore hold the same words.
    static const QSet<QString> set = [] {
        const QStringList list = pasReservedWords().split(u',');
        return QSet<QString>(list.begin(), list.end());
    }();
    return set;
}

bool pasIsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool pasIsWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || pasIsDigit(c);
}

} // namespace

TSynPasSyn::TSynPasSyn(QObject *owner)
    : TSynCustomHighlighter(owner)
{
    using S = TSynHighlighterAttributes;
    // The names are only marked for translation here and translated in addAttribute. A new
    // attribute needs its line here, since the header leaves the pointers unset.
    fCharAttri = addAttribute("Character", QT_TR_NOOP("Character"));
    fCommentAttri = addAttribute("Comment", QT_TR_NOOP("Comment"), S::fsItalic);
    fDirectiveAttri = addAttribute("Directive", QT_TR_NOOP("Directive"), S::fsItalic);
    fFloatAttri = addAttribute("Float", QT_TR_NOOP("Float"));
    fHexAttri = addAttribute("Hex", QT_TR_NOOP("Hex"));
    fIdentifierAttri = addAttribute("Identifier", QT_TR_NOOP("Identifier"));
    fKeyAttri = addAttribute("ReservedWord", QT_TR_NOOP("Reserved Word"), S::fsBold);
    fNumberAttri = addAttribute("Number", QT_TR_NOOP("Number"));
    fSpaceAttri = addAttribute("Space", QT_TR_NOOP("Space"));
    fStringAttri = addAttribute("String", QT_TR_NOOP("String"));
    fSymbolAttri = addAttribute("Symbol", QT_TR_NOOP("Symbol"));
    SetDefaultFilterOfClass(tr("Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|*.pas;*.pp;*.dpr;*.dpk;*.inc"));
}

TSynPasSyn::~TSynPasSyn() = default;

TSynHighlighterAttributes *TSynPasSyn::addAttribute(const char *name, const char *friendlyName,
                                                    TSynHighlighterAttributes::TFontStyles style)
{
    auto *attribute = new TSynHighlighterAttributes(QString::fromLatin1(name), tr(friendlyName));
    attribute->SetStyle(style);
    AddAttribute(attribute);
    return attribute;
}

void TSynPasSyn::assign(TSynHighlighterAttributes *target, const TSynHighlighterAttributes *source)
{
    // Null and the target itself are passed over; otherwise the registered attribute takes the
    // settings and keeps its address.
    if (source && source != target)
        target->Assign(*source);
}

// To just after the block's closer, or to the end of the line with the range open.
void TSynPasSyn::scanBlock(TRangeState range)
{
    fTokenID = range == rsDirective ? tkDirective : tkComment;
    // Set before the search, so that it remains when the line ends without a closer.
    fRange = range;
    while (Run < FLineLength) {
        const char16_t c = CharAt(Run).unicode();
        // The conditional chooses between two whole tests: "*" with ")" for rsAnsi, "}" alone for
        // the others. So "}" does not end a "(*" comment, and the first "}" ends a brace comment,
        // as openers inside are not counted.
        if (range == rsAnsi ? c == u'*' && CharAt(Run + 1) == u')' : c == u'}') {
            Run += range == rsAnsi ? 2 : 1;
            fRange = rsUnknown;
            return;
        }
        ++Run;
    }
}

// A doubled quote stays inside; an unterminated string ends with the line.
void TSynPasSyn::scanString()
{
    fTokenID = tkString;
    ++Run;
    while (Run < FLineLength) {
        if (CharAt(Run) == u'\'') {
            // In 'it''s' the quote at index 3 has another after it, so both are passed and the
            // scan goes on at 5; the quote at 6 has none and ends the token at 7.
            if (CharAt(Run + 1) != u'\'') {
                ++Run;
                return;
            }
            ++Run;
        }
        ++Run;
    }
}

void TSynPasSyn::scanNumber()
{
    fTokenID = tkNumber;
    // The digit loops have no test for the line's end; they rely on CharAt giving no digit there.
    while (pasIsDigit(CharAt(Run).unicode()))
        ++Run;
    // The point needs a digit after it, so in the range "1..10" the number is just "1" and the
    // points become symbols.
    if (CharAt(Run) == u'.' && pasIsDigit(CharAt(Run + 1).unicode())) {
        fTokenID = tkFloat;
        ++Run;
        while (pasIsDigit(CharAt(Run).unicode()))
            ++Run;
    }
    const char16_t e = CharAt(Run).unicode();
    if (e == u'e' || e == u'E') {
        // i looks ahead, and Run follows only when digits are found. "2E-4" becomes one float,
        // while "1e" gives the number "1" and leaves the "e" to be read as a word.
        int i = Run + 1;
        if (CharAt(i) == u'+' || CharAt(i) == u'-')
            ++i;
        if (pasIsDigit(CharAt(i).unicode())) {
            fTokenID = tkFloat;
            while (pasIsDigit(CharAt(i).unicode()))
                ++i;
            Run = i;
        }
    }
}

void TSynPasSyn::Next()
{
    FTokenPos = Run;
    // Comes before the range test, so an empty line inside a block comment gives tkNull and the
    // comment stays open.
    if (Run >= FLineLength) {
        fTokenID = tkNull;
        ++Run;
        return;
    }
    if (fRange != rsUnknown) {
        scanBlock(fRange);
        return;
    }
    const char16_t c = CharAt(Run).unicode();
    if (c <= 32) {
        fTokenID = tkSpace;
        while (Run < FLineLength && CharAt(Run).unicode() <= 32)
            ++Run;
    } else if (c == u'{') {
        // The brace is passed first, so that the test below sees the character after it: "$" makes
        // a directive, anything else a comment.
        ++Run;
        scanBlock(CharAt(Run) == u'$' ? rsDirective : rsBor);
    } else if (c == u'(' && CharAt(Run + 1) == u'*') {
        // Both characters are passed, so that the "*" of the opener cannot serve the closer too:
        // "(*)" leaves the comment open.
        Run += 2;
        scanBlock(rsAnsi);
    } else if (c == u'/' && CharAt(Run + 1) == u'/') {
        fTokenID = tkComment;
        Run = FLineLength;
    } else if (c == u'\'') {
        scanString();
    } else if (c == u'#') {
        fTokenID = tkChar;
        ++Run;
        // Lets "#$0D" be one token like "#13". The loop stops at the next "#", so "#13#10" gives
        // two.
        if (CharAt(Run) == u'$')
            ++Run;
        while (pasIsWordChar(CharAt(Run).unicode()))
            ++Run;
    } else if (c == u'$') {
        fTokenID = tkHex;
        ++Run;
        while (pasIsWordChar(CharAt(Run).unicode()))
            ++Run;
    } else if (pasIsDigit(c)) {
        // Must come before the word test, because pasIsWordChar accepts digits as well.
        scanNumber();
    } else if (pasIsWordChar(c)) {
        while (pasIsWordChar(CharAt(Run).unicode()))
            ++Run;
        // The word is looked up only now, when Run has reached its end.
        fTokenID = IsKeyword(GetToken()) ? tkKey : tkIdentifier;
    } else if (QStringView(u"():;,.=<>+-*/[]^@&").contains(QChar(c))) {
        fTokenID = tkSymbol;
        // Symbols are taken one at a time, so ":=" makes two tokens of the same kind.
        ++Run;
    } else {
        fTokenID = tkUnknown;
        ++Run;
    }
}

TSynHighlighterAttributes *TSynPasSyn::GetTokenAttribute() const
{
    switch (fTokenID) {
    case tkChar: return fCharAttri;
    case tkComment: return fCommentAttri;
    case tkDirective: return fDirectiveAttri;
    case tkFloat: return fFloatAttri;
    case tkHex: return fHexAttri;
    case tkIdentifier:
    // Unknown characters borrow the identifier's look, having no attribute of their own.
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

TSynHighlighterAttributes *TSynPasSyn::GetDefaultAttribute(int index) const
{
    // Character codes, directives and the three kinds of number have no index here and cannot be
    // asked for this way.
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

bool TSynPasSyn::IsKeyword(const QString &word) const
{
    // Pascal ignores case, so "BEGIN" and "Begin" are both found as "begin".
    return pasReservedWordSet().contains(word.toLower());
}

QString TSynPasSyn::GetLanguageName() const
{
    return QStringLiteral("ObjectPascal");
}

QString TSynPasSyn::GetFriendlyLanguageName() const
{
    return tr("Object Pascal");
}

QString TSynPasSyn::GetKeyWords(int tokenKind) const
{
    return tokenKind == tkKey ? pasReservedWords() : QString();
}

QString TSynPasSyn::GetSampleSource() const
{
    // Shows most kinds at once, among them "#32" as a character code, "$FF" as hex and "1.5e3" as
    // a float.
    return QStringLiteral("{ Syntax highlighting }\r\nprocedure TForm1.Button1Click(Sender: TObject);\r\n"
                          "var\r\n  Number, I, X: Integer;\r\nbegin\r\n  Number := 123456;\r\n"
                          "  Caption := 'The Number is' + #32 + IntToStr(Number);\r\n"
                          "  for I := 0 to Number do\r\n  begin\r\n    Inc(X, $FF);\r\n"
                          "    X := X + Round(1.5e3); (* a comment *)\r\n  end;\r\nend;");
}

} // namespace Jorv::Controls
