#include "Controls/SynMemo.h"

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

qsizetype TJorvSynMemo::BytePositionOf(qsizetype utf16Position) const
{
    auto *self = const_cast<TJorvSynMemo *>(this);
    const long total = self->SendScintilla(SCI_COUNTCODEUNITS, 0ul, self->SendScintilla(SCI_GETLENGTH));
    if (utf16Position <= 0)
        return 0;
    if (utf16Position >= total)
        return self->SendScintilla(SCI_GETLENGTH);
    return self->SendScintilla(SCI_POSITIONRELATIVECODEUNITS, 0ul, long(utf16Position));
}

qsizetype TJorvSynMemo::Utf16PositionOf(qsizetype bytePosition) const
{
    auto *self = const_cast<TJorvSynMemo *>(this);
    const long length = self->SendScintilla(SCI_GETLENGTH);
    return self->SendScintilla(SCI_COUNTCODEUNITS, 0ul, long(std::clamp<qsizetype>(bytePosition, 0, length)));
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
