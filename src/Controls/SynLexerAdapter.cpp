/*
 * Turns the tokens of a highlighter into Scintilla style bytes for one editor. The constructor
 * installs the object as the editor's lexer and loads the looks of the styles, and the
 * highlighter's change signal loads them again; the editor then asks styleText for the stretches
 * it needs. Style 0 is the editor's own look and attribute i has style i + 1, a numbering that
 * every lookup here shares. The highlighter is held by a QPointer, so it can turn null between two
 * calls and is tested before use.
 */
#include "Controls/SynLexerAdapter.h"

#include "Controls/SynEditHighlighter.h"
#include "Controls/SynMemo.h"

#include <string>

namespace Jorv::Controls {

TSynLexerAdapter::TSynLexerAdapter(TJorvSynMemo *editor, TSynCustomHighlighter *highlighter)
    : QsciLexerCustom(editor)
    , FEditor(editor)
    , FHighlighter(highlighter)
    , FLanguage(highlighter ? highlighter->GetLanguageName().toUtf8() : QByteArray())
{
    if (highlighter)
        connect(highlighter, &TSynCustomHighlighter::HighlightChanged, this,
                &TSynLexerAdapter::highlightChanged);
    // Colour and font changes reach the editor through signals that setLexer connects, so the
    // looks are loaded after it.
    editor->setLexer(this);
    highlightChanged();
}

TSynLexerAdapter::~TSynLexerAdapter() = default;

const char *TSynLexerAdapter::language() const
{
    // The pointer stays valid as long as the adapter because the bytes are a member; a temporary
    // converted here would be gone on return.
    return FLanguage.constData();
}

QString TSynLexerAdapter::description(int style) const
{
    if (!FHighlighter)
        return style == 0 ? QStringLiteral("Default") : QString();
    if (style == 0)
        return QStringLiteral("Default");
    // With 5 attributes the styles 1 to 5 read attributes 0 to 4. The empty string for other
    // numbers tells QScintilla that the style is not in use.
    if (style >= 1 && style <= FHighlighter->AttrCount())
        return FHighlighter->Attribute(style - 1)->FriendlyName();
    return {};
}

// Index 0 gives style 1, and -1, which styleText passes for a token without attribute, gives style
// 0.
int TSynLexerAdapter::StyleOf(int attributeIndex) const
{
    return attributeIndex < 0 ? 0 : attributeIndex + 1;
}

namespace {

// Null stands for the default style, a number out of range or a highlighter that is gone; the
// callers then fall back on the editor's own look.
const TSynHighlighterAttributes *lexerAttributeOfStyle(const TSynCustomHighlighter *highlighter,
                                                      int style)
{
    if (!highlighter || style < 1 || style > highlighter->AttrCount())
        return nullptr;
    return highlighter->Attribute(style - 1);
}

// False means that the attribute leaves this colour open, and the editor's is used instead.
bool lexerIsColor(UI::TColor color)
{
    return color != UI::clNone && color != UI::clDefault;
}

} // namespace

QColor TSynLexerAdapter::defaultColor(int style) const
{
    const TSynHighlighterAttributes *attribute = lexerAttributeOfStyle(FHighlighter, style);
    const UI::TColor color =
        attribute && lexerIsColor(attribute->Foreground()) ? attribute->Foreground() : FEditor->FontColor();
    return UI::ToQColor(UI::ColorToRGB(color));
}

QColor TSynLexerAdapter::defaultPaper(int style) const
{
    const TSynHighlighterAttributes *attribute = lexerAttributeOfStyle(FHighlighter, style);
    const UI::TColor color =
        attribute && lexerIsColor(attribute->Background()) ? attribute->Background() : FEditor->Color();
    return UI::ToQColor(UI::ColorToRGB(color));
}

QFont TSynLexerAdapter::defaultFont(int style) const
{
    QFont font = FEditor->font();
    if (const TSynHighlighterAttributes *attribute = lexerAttributeOfStyle(FHighlighter, style)) {
        using S = TSynHighlighterAttributes;
        // All four flags are set either way, so an attribute that is not bold clears the boldness
        // of the editor's font too.
        font.setBold(attribute->Style().testFlag(S::fsBold));
        font.setItalic(attribute->Style().testFlag(S::fsItalic));
        font.setUnderline(attribute->Style().testFlag(S::fsUnderline));
        font.setStrikeOut(attribute->Style().testFlag(S::fsStrikeOut));
    }
    return font;
}

// The styles take the attributes' looks again, and the whole text is styled anew on
// its next showing (words may have changed their kind).
void TSynLexerAdapter::highlightChanged()
{
    // One more than the attributes, for style 0.
    const int styles = FHighlighter ? FHighlighter->AttrCount() + 1 : 1;
    for (int style = 0; style < styles; ++style) {
        setColor(defaultColor(style), style);
        setPaper(defaultPaper(style), style);
        setFont(defaultFont(style), style);
    }
    setDefaultPaper(defaultPaper(0));
    setDefaultColor(defaultColor(0));
    // Puts Scintilla's mark of how far the text is styled back to 0. Nothing is styled here; the
    // repaint makes the editor ask for it.
    FEditor->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, 0ul, 0l);
    FEditor->viewport()->update();
}

void TSynLexerAdapter::styleText(int start, int end)
{
    QsciScintilla *editor = FEditor;
    using B = QsciScintillaBase;
    const long length = editor->SendScintilla(B::SCI_GETLENGTH);
    const long firstLine = editor->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long lastLine = editor->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    const long firstByte = editor->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine));
    startStyling(int(firstByte));
    if (!FHighlighter) {
        // The end is cut to the text's length: with end 50, length 40 and first byte 30, 10 bytes
        // get style 0.
        setStyling(int(std::max(0l, std::min<long>(end, length) - firstByte)), 0);
        return;
    }
    TSynCustomHighlighter &highlighter = *FHighlighter;
    int range = firstLine > 0
                    ? int(editor->SendScintilla(B::SCI_GETLINESTATE, static_cast<unsigned long>(firstLine - 1)))
                    : 0;
    // The styles of the whole range go to the editor at once: the editor announces each
    // styling call as a change of the document, and a call per token made styling a
    // long script slow beyond its length.
    std::string styles;
    // One char per byte of the document, so the string must grow without gaps from firstByte on.
    const auto style = [&styles](long length, int value) { styles.append(size_t(length), char(value)); };
    for (long line = firstLine; line <= lastLine; ++line) {
        const long lineByte = editor->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long nextLineByte =
            line + 1 < editor->lines()
                ? editor->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1))
                : length;
        const QString lineText = editor->text(int(line));
        // The range goes in before the line, because the loop below reads the first token without
        // a call of Next.
        highlighter.SetRange(range);
        highlighter.SetLine(lineText, int(line));
        // Token ends are counted into bytes along the line as the tokens come: asking
        // the editor to convert each one counted the line anew every time, quadratic in
        // the line's length.
        const bool utf8 = editor->isUtf8();
        // These two move together: countedByte is the byte position of UTF-16 offset countedUtf16.
        qsizetype countedUtf16 = 0;
        long countedByte = lineByte;
        // In UTF-8, a line "aé€" that starts at byte 100 ends at 100 + 1 + 2 + 3 = 106. Otherwise
        // each unit counts as one byte.
        const auto byteOfLinePosition = [&](qsizetype utf16) {
            utf16 = std::min(utf16, lineText.size());
            for (; countedUtf16 < utf16; ++countedUtf16) {
                const char16_t c = lineText.at(countedUtf16).unicode();
                if (!utf8 || c < 0x80)
                    countedByte += 1;
                else if (c < 0x800)
                    countedByte += 2;
                else if (QChar::isHighSurrogate(c))
                    countedByte += 4; // the pair's low half then adds nothing
                else if (!QChar::isLowSurrogate(c))
                    countedByte += 3;
            }
            return std::min(countedByte, nextLineByte);
        };
        long styled = lineByte;
        while (!highlighter.GetEol()) {
            const int tokenLength = highlighter.GetTokenLength();
            if (tokenLength > 0) {
                const qsizetype tokenEndUtf16 = highlighter.GetTokenPos() + tokenLength;
                // Tokens come in order; one that starts before the counted part (a
                // highlighter that looks back) is converted from the line's start.
                if (tokenEndUtf16 < countedUtf16) {
                    countedUtf16 = 0;
                    countedByte = lineByte;
                }
                const long tokenEnd = byteOfLinePosition(tokenEndUtf16);
                // Only bytes past the styled part are added, so a token that overlaps an earlier
                // one cannot push the rest of the line out of step.
                if (tokenEnd > styled) {
                    const TSynHighlighterAttributes *attribute = highlighter.GetTokenAttribute();
                    style(tokenEnd - styled, StyleOf(attribute ? highlighter.AttributeIndex(attribute) : -1));
                    styled = tokenEnd;
                }
            }
            highlighter.Next();
        }
        // What no token covered gets style 0, which brings the string exactly to the start of the
        // next line.
        if (styled < nextLineByte)
            style(nextLineByte - styled, 0);
        range = highlighter.GetRange();
        editor->SendScintilla(B::SCI_SETLINESTATE, static_cast<unsigned long>(line), long(range));
    }
    // The size is passed along because 0 is an ordinary style here and does not end the string.
    if (!styles.empty())
        editor->SendScintilla(B::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.data());
}

} // namespace Jorv::Controls
