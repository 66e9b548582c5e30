#include "Controls/SynMemo.h"

#include "Controls/SynHighlighter.h"
#include "Controls/SynLexerAdapter.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace Jorv::Controls {

TJorvSynMemo::TJorvSynMemo(QWidget *parent)
    : TSynMemoDX(parent)
{
    // Scintilla keeps a UTF-16 index of its lines, so both conversions stay cheap on
    // long scripts.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
}

void TJorvSynMemo::SetSmartTabs(bool value)
{
    TSynEditorOptions options = FOptions;
    options.setFlag(eoSmartTabs, value);
    SetOptions(options);
}

// Each option that the editor below has a counterpart for is set through it; the rest
// are kept for those who read them.
void TJorvSynMemo::SetOptions(TSynEditorOptions options)
{
    FOptions = options;
    setAutoIndent(options.testFlag(eoAutoIndent));
    setTabIndents(options.testFlag(eoTabIndent));
    setBackspaceUnindents(options.testFlag(eoSmartTabDelete));
    setIndentationsUseTabs(!options.testFlag(eoTabsToSpaces));
    SendScintilla(SCI_SETMOUSESELECTIONRECTANGULARSWITCH,
                  options.testFlag(eoAltSetsColumnMode) ? 1 : 0);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, options.testFlag(eoAutoSizeMaxScrollWidth) ? 1 : 0);
    setAcceptDrops(options.testFlag(eoDragDropEditing) || options.testFlag(eoDropFiles));
}

// Both conversions count from the start of the position's line, which Scintilla finds
// through its line index: counting from the start of the text made styling a long
// script quadratic, since the lexer converts every token.
qsizetype TJorvSynMemo::BytePositionOf(qsizetype utf16Position) const
{
    auto *self = const_cast<TJorvSynMemo *>(this);
    if (utf16Position <= 0)
        return 0;
    const long length = self->SendScintilla(SCI_GETLENGTH);
    const unsigned long line = static_cast<unsigned long>(
        self->SendScintilla(SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(utf16Position),
                            long(SC_LINECHARACTERINDEX_UTF16)));
    const long lineUtf16 = self->SendScintilla(SCI_INDEXPOSITIONFROMLINE, line, long(SC_LINECHARACTERINDEX_UTF16));
    const long lineByte = self->SendScintilla(SCI_POSITIONFROMLINE, line);
    const long lineEnd = line + 1 < static_cast<unsigned long>(self->SendScintilla(SCI_GETLINECOUNT))
                             ? self->SendScintilla(SCI_POSITIONFROMLINE, line + 1)
                             : length;
    const long lineUnits = self->SendScintilla(SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineByte), lineEnd);
    if (utf16Position - lineUtf16 >= lineUnits)
        return lineEnd;
    return self->SendScintilla(SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(lineByte),
                               long(utf16Position - lineUtf16));
}

qsizetype TJorvSynMemo::Utf16PositionOf(qsizetype bytePosition) const
{
    auto *self = const_cast<TJorvSynMemo *>(this);
    const long length = self->SendScintilla(SCI_GETLENGTH);
    const long position = long(std::clamp<qsizetype>(bytePosition, 0, length));
    const unsigned long line = static_cast<unsigned long>(
        self->SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    const long lineUtf16 = self->SendScintilla(SCI_INDEXPOSITIONFROMLINE, line, long(SC_LINECHARACTERINDEX_UTF16));
    const long lineByte = self->SendScintilla(SCI_POSITIONFROMLINE, line);
    return lineUtf16 + self->SendScintilla(SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineByte), position);
}

qsizetype TJorvSynMemo::CaretPosition() const
{
    auto *self = const_cast<TJorvSynMemo *>(this);
    return Utf16PositionOf(self->SendScintilla(SCI_GETCURRENTPOS));
}

void TJorvSynMemo::SetCaretPosition(qsizetype utf16Position)
{
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(BytePositionOf(utf16Position)));
}

void TJorvSynMemo::AddKeystroke(QKeyCombination key, int command)
{
    FKeystrokes.insert(key, command);
}

int TJorvSynMemo::KeystrokeCommand(QKeyCombination key) const
{
    return FKeystrokes.value(key, -1);
}

void TJorvSynMemo::ExecuteCommand(int command)
{
    emit CommandProcessed(command);
}

void TJorvSynMemo::keyPressEvent(QKeyEvent *event)
{
    const int command = KeystrokeCommand(event->keyCombination());
    if (command >= 0) {
        event->accept();
        ExecuteCommand(command);
        return;
    }
    TSynMemoDX::keyPressEvent(event);
}

// The highlighter's colours follow the editor's background, with the stored template
// of its language and darkness over them.
void TJorvSynMemo::EditorThemeApplied()
{
    if (auto *adapter = qobject_cast<TSynLexerAdapter *>(lexer())) {
        if (TSynCustomHighlighter *highlighter = adapter->Highlighter())
            Controls::ApplyEditorTheme(*highlighter);
    }
}

bool TJorvSynMemo::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && parentWidget())
        SetOptions(TSynEditorOptions::fromInt(PlacedOptions));
    return TSynMemoDX::event(event);
}

void TJorvSynMemo::resizeEvent(QResizeEvent *event)
{
    TSynMemoDX::resizeEvent(event);
    FOnResize(this);
}

// The context menu acts on the control that is active, so a right click makes this
// editor the one.
void TJorvSynMemo::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        setFocus(Qt::MouseFocusReason);
    TSynMemoDX::mousePressEvent(event);
}

} // namespace Jorv::Controls
