/*
 * Shows and edits a byte array as rows of address, hexadecimal digits and text. Edits go through
 * Replace, which records them for Undo and Redo, refreshes the scroll range, moves the caret and
 * then notifies; SetAsBytes bypasses the history and clears it. The selection is the span between
 * FAnchor and FCaret, with MoveCaret keeping the caret between 0 and the data size. FArea says
 * which column takes the keys and FDigit which half of a byte the caret is on. Painting and
 * HitTest share one grid of fixed-width characters, so a change to one must be matched in the
 * other.
 */
#include "Controls/HexEditor.h"

#include "System/Clipboard.h"
#include "System/Platform/Exception.h"
#include "UI/EditorThemes.h"
#include "UI/SkinFixerDX.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace Jorv::Controls {

namespace {

// The raw bytes of a copy, beside the text form other programs take.
const QString HexEditorBytesFormat = QStringLiteral("application/octet-stream");

constexpr char HexEditorDigits[] = "0123456789ABCDEF";

// Gives 0 to 15 for a digit in either letter case, such as 11 for 'b', and -1 for anything else.
int HexEditorDigitValue(QChar C)
{
    const char16_t u = C.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The text as hexadecimal digits with any white space between; false for anything else.
bool HexEditorParseDigits(const QString &Text, QByteArray &Bytes)
{
    Bytes.clear();
    // Holds the first digit of a pair, or -1 between pairs. "4A 6f" gives two bytes, while "4 A"
    // fails on the space inside a pair and "4A6" on the digit left over. A failed parse may leave
    // some bytes behind, so the caller must not use them.
    int high = -1;
    for (const QChar c : Text) {
        if (c.isSpace()) {
            if (high >= 0)
                return false;
            continue;
        }
        const int value = HexEditorDigitValue(c);
        if (value < 0)
            return false;
        if (high < 0) {
            high = value;
        } else {
            Bytes.append(char((high << 4) | value));
            high = -1;
        }
    }
    // Blank text is refused too, since it holds no byte.
    return high < 0 && !Bytes.isEmpty();
}

QChar HexEditorShownChar(char Byte)
{
    // char may be signed, so the byte is made unsigned before the range test. One character per
    // byte, with a dot for the unprintable ones, keeps the text column aligned.
    const auto u = static_cast<unsigned char>(Byte);
    return u >= 32 && u < 127 ? QChar(u) : QChar(u'.');
}

} // namespace

TJorvHexEditor::TJorvHexEditor(QWidget *Parent)
    : QAbstractScrollArea(Parent)
{
    // The column arithmetic takes every character to be as wide as a '0', which needs a
    // fixed-width font.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    horizontalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&UI::SkinChangeNotifier(), &UI::TSkinChangeNotifier::SkinChanged, this,
            &TJorvHexEditor::SetDefaultThemeColors);
    UpdateScrollRange();
}

TJorvHexEditor::~TJorvHexEditor() = default;

// ---- the value

void TJorvHexEditor::SetAsBytes(const QByteArray &Bytes)
{
    // The limit keeps row numbers within the int range of the scroll bars. The test comes before
    // any change, so the old value survives the exception.
    if (Bytes.size() > std::numeric_limits<qint32>::max())
        throw System::ERangeError(QCoreApplication::translate("Jorv", "The value is too large for the hex editor."));
    FData = Bytes;
    // The recorded edits hold positions in the old bytes and would corrupt the new value.
    FUndo.clear();
    FRedo.clear();
    // The caret is set directly, so a new value emits DataChanged but not CaretMoved.
    FCaret = FAnchor = 0;
    FDigit = 0;
    UpdateScrollRange();
    verticalScrollBar()->setValue(0);
    Notify(true);
}

void TJorvHexEditor::Clear()
{
    // Clearing is an edit that Undo can take back, so it respects read-only, which SetAsBytes does
    // not.
    if (FReadOnly || FData.isEmpty())
        return;
    Replace(0, FData.size(), {}, 0, 0);
}

void TJorvHexEditor::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw System::EStreamError(QCoreApplication::translate("Jorv", "Cannot open the file %1: %2")
                                       .arg(FileName, file.errorString()));
    // The file is read and checked in full before the value is touched; a failed read leaves the
    // data and its history as they were.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw System::EStreamError(QCoreApplication::translate("Jorv", "Cannot read the file %1: %2")
                                       .arg(FileName, file.errorString()));
    // Loading replaces the whole value as one edit, so that Undo brings the old one back.
    Replace(0, FData.size(), bytes, 0, 0);
}

void TJorvHexEditor::SaveToFile(const QString &FileName) const
{
    QFile file(FileName);
    // The flush brings out errors of buffered writes here, where they can still be thrown; the
    // destructor of QFile would swallow them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(FData) != FData.size()
        || !file.flush())
        throw System::EStreamError(QCoreApplication::translate("Jorv", "Cannot write the file %1: %2")
                                       .arg(FileName, file.errorString()));
}

// ---- rows

int TJorvHexEditor::RowCount() const
{
    // Rounds up, and gives an empty value one row so that the caret has a place. An exactly full
    // last row adds no further row for the caret after it.
    return int(std::max<qsizetype>(1, (FData.size() + BytesPerRow - 1) / BytesPerRow));
}

int TJorvHexEditor::TopRow() const
{
    return verticalScrollBar()->value();
}

void TJorvHexEditor::SetTopRow(int Row)
{
    verticalScrollBar()->setValue(std::clamp(Row, 0, std::max(0, RowCount() - 1)));
}

int TJorvHexEditor::CharWidth() const
{
    // At least 1, as HitTest divides by the width; the height is a divisor too.
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

int TJorvHexEditor::CharHeight() const
{
    return std::max(1, fontMetrics().height());
}

int TJorvHexEditor::VisibleRowCount() const
{
    // Counts whole rows only; paintEvent draws one more for the row cut off at the bottom.
    return viewport()->height() / CharHeight();
}

int TJorvHexEditor::ContentWidth() const
{
    return TotalChars * CharWidth();
}

void TJorvHexEditor::UpdateScrollRange()
{
    QScrollBar *vertical = verticalScrollBar();
    const int visible = std::max(1, VisibleRowCount());
    // The last row comes to rest at the bottom: with 100 rows and 30 visible the top row runs from
    // 0 to 70. This has to be refreshed whenever the data size, the font or the viewport changes,
    // because the scroll bar refuses values outside its range.
    vertical->setRange(0, std::max(0, RowCount() - visible));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, ContentWidth() - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(CharWidth());
}

// ---- state

void TJorvHexEditor::SetReadOnly(bool Value)
{
    FReadOnly = Value;
}

void TJorvHexEditor::SetInsertMode(bool Value)
{
    FInsertMode = Value;
    viewport()->update();
}

void TJorvHexEditor::SetArea(THexEditorArea Value)
{
    FArea = Value;
    // The half-byte position has no meaning in the text area, so a switch starts again at the high
    // half.
    FDigit = 0;
    viewport()->update();
    emit CaretMoved();
}

void TJorvHexEditor::SetCaret(qsizetype Index, int Digit)
{
    MoveCaret(Index, Digit, false);
}

qsizetype TJorvHexEditor::SelStart() const
{
    return std::min(FAnchor, FCaret);
}

qsizetype TJorvHexEditor::SelLength() const
{
    return std::max(FAnchor, FCaret) - SelStart();
}

void TJorvHexEditor::Select(qsizetype Start, qsizetype Length)
{
    // Both ends are clamped to the data: in a value of 10 bytes, Select(8, 5) selects the last
    // two. The anchor stays at Start and the caret goes to the other end, so a negative Length
    // selects backwards.
    Start = std::clamp<qsizetype>(Start, 0, FData.size());
    FAnchor = Start;
    MoveCaret(std::clamp<qsizetype>(Start + Length, 0, FData.size()), 0, true);
}

void TJorvHexEditor::MoveCaret(qsizetype Index, int Digit, bool Extend)
{
    // The caret may stand at FData.size(), after the last byte, where typing appends. The low half
    // is allowed only on an existing byte in the digits area.
    FCaret = std::clamp<qsizetype>(Index, 0, FData.size());
    FDigit = FCaret < FData.size() && FArea == THexEditorArea::Digits ? std::clamp(Digit, 0, 1) : 0;
    // A plain move pulls the anchor along and so drops the selection.
    if (!Extend)
        FAnchor = FCaret;
    EnsureCaretVisible();
    viewport()->update();
    emit CaretMoved();
}

void TJorvHexEditor::EnsureCaretVisible()
{
    // At the end of an exactly full last row the division gives a row that does not exist; the
    // caret then counts as being on the last row.
    const int row = int(std::min<qsizetype>(FCaret / BytesPerRow, RowCount() - 1));
    const int visible = std::max(1, VisibleRowCount());
    // Scrolls no further than needed: with 20 visible rows, a caret on row 40 below the view makes
    // row 21 the top one.
    if (row < TopRow())
        SetTopRow(row);
    else if (row >= TopRow() + visible)
        SetTopRow(row - visible + 1);
}

void TJorvHexEditor::SetColors(const THexEditorColors &Value)
{
    if (Value == FColors)
        return;
    FColors = Value;
    viewport()->update();
}

// ---- colours of the skin

UI::TColor TJorvHexEditor::EvenDigitColor(UI::TColor Odd)
{
    // Mixes three parts of the odd colour with one part white if it is dark, or black if it is
    // light, one channel at a time. A channel of 32 mixed with white becomes (96 + 255) / 4 = 87.
    // The result stays within 255, so no channel spills into the next.
    const quint32 odd = UI::ColorToRGB(Odd);
    const quint32 other = UI::IsDarkColor(odd) ? 0xFFFFFFu : 0u;
    quint32 result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const quint32 a = (odd >> shift) & 0xFF;
        const quint32 b = (other >> shift) & 0xFF;
        result |= ((3 * a + b) / 4) << shift;
    }
    return result;
}

THexEditorColors TJorvHexEditor::ThemeColors(const THexEditorColors &Current, UI::TColor HeaderText,
                                             UI::TColor Header, UI::TColor Content, UI::TColor ContentText,
                                             UI::TColor GridLine, UI::TColor Selection, UI::TColor SelectionText)
{
    // Starting from the current set keeps any colour that is not assigned below.
    THexEditorColors c = Current;
    c.AddressText = UI::ColorToRGB(HeaderText);
    c.AddressBkGnd = UI::ColorToRGB(Header);
    c.BkGnd = UI::ColorToRGB(Content);
    c.DigitTextOdd = UI::ColorToRGB(ContentText);
    c.DigitTextEven = EvenDigitColor(c.DigitTextOdd);
    c.DigitBkGnd = UI::ColorToRGB(Content);
    c.HorzLines = UI::ColorToRGB(GridLine);
    c.InactiveCaretBkGnd = UI::clWhite;
    c.InactiveCaretSelBkGnd = UI::clBlack;
    c.InactiveCaretSelText = UI::clWhite;
    c.InactiveCaretText = UI::clBlack;
    c.LinesHighLight = UI::ColorToRGB(GridLine);
    c.SelBkGnd = c.SelBkGndFocused = UI::ColorToRGB(Selection);
    c.SelText = c.SelTextFocused = UI::ColorToRGB(SelectionText);
    c.Separators = UI::ColorToRGB(GridLine);
    c.TextText = UI::ColorToRGB(ContentText);
    c.TextBkgnd = UI::ColorToRGB(Content);
    c.VertLines = UI::ColorToRGB(GridLine);
    return c;
}

void TJorvHexEditor::SetDefaultThemeColors()
{
    const std::optional<UI::TSkinPainterColors> skin = UI::SkinPainterColors()->GetColors();
    // With no skin colours to be had, the present ones stay.
    if (!skin)
        return;
    SetColors(ThemeColors(FColors, skin->HeaderTextColor, skin->HeaderColor, skin->ContentColor,
                          skin->ContentTextColor, skin->GridLineColor, skin->SelectionColor,
                          skin->SelectionTextColor));
}

// ---- editing

void TJorvHexEditor::Replace(qsizetype Position, qsizetype Count, const QByteArray &Bytes, qsizetype CaretAfter,
                             int DigitAfter)
{
    // Position and Count must lie within the data. The removed bytes and the old caret are
    // recorded before the change, as Undo needs both.
    TEdit edit;
    edit.Position = Position;
    edit.Removed = FData.mid(Position, Count);
    edit.Inserted = Bytes;
    edit.CaretBefore = FCaret;
    edit.DigitBefore = FDigit;
    // An edit without effect leaves no history entry, but it does not move the caret or notify
    // either; callers that need the caret to advance must move it themselves.
    if (edit.Removed == edit.Inserted)
        return;
    // Checked before the change, so an edit that would grow too large leaves the value and the
    // history intact.
    if (FData.size() - Count + Bytes.size() > std::numeric_limits<qint32>::max())
        throw System::ERangeError(QCoreApplication::translate("Jorv", "The value is too large for the hex editor."));
    FData.replace(Position, Count, Bytes);
    FUndo.append(std::move(edit));
    // The undone edits refer to bytes that this edit may have moved, so they can no longer be
    // replayed.
    FRedo.clear();
    // Must come before MoveCaret, which scrolls to the caret and could not reach a newly added row
    // in the old range.
    UpdateScrollRange();
    MoveCaret(CaretAfter, DigitAfter, false);
    Notify(true);
}

void TJorvHexEditor::Apply(const TEdit &Edit, bool Reverse)
{
    // out is what the data holds now and in is what takes its place. If an edit at 4 turned one
    // byte into two, Undo swaps the two for the one and restores the old caret, while Redo swaps
    // the one for the two and puts the caret at 6.
    const QByteArray &out = Reverse ? Edit.Inserted : Edit.Removed;
    const QByteArray &in = Reverse ? Edit.Removed : Edit.Inserted;
    FData.replace(Edit.Position, out.size(), in);
    UpdateScrollRange();
    if (Reverse)
        MoveCaret(Edit.CaretBefore, Edit.DigitBefore, false);
    else
        MoveCaret(Edit.Position + in.size(), 0, false);
    Notify(true);
}

void TJorvHexEditor::Undo()
{
    if (FUndo.isEmpty() || FReadOnly)
        return;
    // The edit is moved to the other list only after Apply, which still reads it; while Apply
    // emits its signals the edit is in neither list.
    TEdit edit = FUndo.takeLast();
    Apply(edit, true);
    FRedo.append(std::move(edit));
}

void TJorvHexEditor::Redo()
{
    if (FRedo.isEmpty() || FReadOnly)
        return;
    TEdit edit = FRedo.takeLast();
    Apply(edit, false);
    FUndo.append(std::move(edit));
}

void TJorvHexEditor::DeleteBytes(bool Forward)
{
    if (FReadOnly)
        return;
    // A selection goes first, whichever key was pressed. Without one, Delete at the end and
    // Backspace at the start do nothing.
    if (SelLength() > 0) {
        Replace(SelStart(), SelLength(), {}, SelStart(), 0);
    } else if (Forward) {
        if (FCaret < FData.size())
            Replace(FCaret, 1, {}, FCaret, 0);
    } else if (FCaret > 0) {
        Replace(FCaret - 1, 1, {}, FCaret - 1, 0);
    }
}

bool TJorvHexEditor::TypeChar(QChar Char)
{
    // The result says whether the character was taken; keyPressEvent passes a refused key on.
    if (FReadOnly)
        return false;
    if (FArea == THexEditorArea::Digits) {
        const int value = HexEditorDigitValue(Char);
        if (value < 0)
            return false;
        // The character has been checked by now, so a wrong key cannot delete the selection. The
        // deletion is an edit of its own, which Undo takes back separately from the typed digit.
        if (SelLength() > 0)
            Replace(SelStart(), SelLength(), {}, SelStart(), 0);
        // Insert mode adds a byte only on the high half; the second digit completes the byte just
        // added. At the end of the data a byte is added in either mode.
        const bool append = FCaret >= FData.size() || (FInsertMode && FDigit == 0);
        if (append) {
            // A new byte takes the digit as its high half and waits for the low one.
            Replace(FCaret, 0, QByteArray(1, char(value << 4)), FCaret, 1);
            return true;
        }
        const auto old = static_cast<unsigned char>(FData[FCaret]);
        // Replaces one half and keeps the other. Typing 4 and then A in insert mode first adds
        // 0x40 with the caret on its low half, then makes it 0x4A and steps to the next byte.
        const unsigned char now = FDigit == 0 ? (old & 0x0F) | (value << 4) : (old & 0xF0) | value;
        const qsizetype caret = FDigit == 0 ? FCaret : FCaret + 1;
        const int digit = FDigit == 0 ? 1 : 0;
        // Replace returns early on equal bytes without moving the caret, so that case moves it
        // here.
        if (now == old)
            MoveCaret(caret, digit, false);
        else
            Replace(FCaret, 1, QByteArray(1, char(now)), caret, digit);
        return true;
    }
    const char16_t u = Char.unicode();
    // A character is stored as one byte, so codes above 255 are refused, as are control
    // characters.
    if (u < 32 || u > 255 || u == 127)
        return false;
    if (SelLength() > 0)
        Replace(SelStart(), SelLength(), {}, SelStart(), 0);
    // How many bytes the character replaces: none when inserting or at the end, otherwise the one
    // under the caret.
    const qsizetype count = FInsertMode || FCaret >= FData.size() ? 0 : 1;
    if (count == 1 && static_cast<unsigned char>(FData[FCaret]) == u)
        MoveCaret(FCaret + 1, 0, false);
    else
        Replace(FCaret, count, QByteArray(1, char(u)), FCaret + 1, 0);
    return true;
}

// ---- clipboard

bool TJorvHexEditor::CanCopy() const
{
    return SelLength() > 0;
}

bool TJorvHexEditor::CanPaste() const
{
    if (FReadOnly)
        return false;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    return mime && (mime->hasFormat(HexEditorBytesFormat) || (mime->hasText() && !mime->text().isEmpty()));
}

void TJorvHexEditor::Copy()
{
    if (!CanCopy())
        return;
    const QByteArray bytes = FData.mid(SelStart(), SelLength());
    QString text;
    // The text form follows the active area. In the text area unprintable bytes become dots, so
    // only the raw format beside it carries the exact bytes.
    if (FArea == THexEditorArea::Digits) {
        text = QString::fromLatin1(bytes.toHex(' ').toUpper());
    } else {
        text.reserve(bytes.size());
        for (const char b : bytes)
            text.append(HexEditorShownChar(b));
    }
    System::SetClipboardFormats({{HexEditorBytesFormat, bytes}}, text);
}

void TJorvHexEditor::Paste()
{
    if (!CanPaste())
        return;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QByteArray bytes;
    // The raw bytes come first because the text form may have lost some of them.
    if (mime->hasFormat(HexEditorBytesFormat)) {
        bytes = mime->data(HexEditorBytesFormat);
    } else {
        const QString text = mime->text();
        // In the digits area "41 42" pastes two bytes. In the text area, or when the text is not
        // clean pairs of digits, its UTF-8 bytes are taken, here five.
        if (!(FArea == THexEditorArea::Digits && HexEditorParseDigits(text, bytes)))
            bytes = text.toUtf8();
    }
    if (bytes.isEmpty())
        return;
    const qsizetype start = SelLength() > 0 ? SelStart() : FCaret;
    // Overwriting replaces as many bytes as are pasted, but no more than follow the caret: five
    // bytes pasted three before the end replace three and lengthen the value by two.
    const qsizetype count = SelLength() > 0 ? SelLength()
                            : FInsertMode ? 0
                                          : std::min<qsizetype>(bytes.size(), FData.size() - FCaret);
    Replace(start, count, bytes, start + bytes.size(), 0);
}

// ---- drawing

void TJorvHexEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const int cw = CharWidth();
    const int ch = CharHeight();
    const int ascent = fontMetrics().ascent();
    // The left edge of the content in viewport coordinates, negative once scrolled to the right;
    // every x below is counted from it in whole characters.
    const int x0 = -horizontalScrollBar()->value();
    const QRect area = viewport()->rect();
    const bool focused = hasFocus();
    painter.fillRect(area, UI::ToQColor(FColors.BkGnd));
    painter.fillRect(QRect(x0, 0, DigitsStart * cw - cw, area.height()), UI::ToQColor(FColors.AddressBkGnd));
    painter.fillRect(QRect(x0 + DigitsStart * cw, 0, DigitChars * cw, area.height()),
                     UI::ToQColor(FColors.DigitBkGnd));
    painter.fillRect(QRect(x0 + TextStart * cw, 0, BytesPerRow * cw, area.height()),
                     UI::ToQColor(FColors.TextBkgnd));
    painter.setPen(UI::ToQColor(FColors.Separators));
    painter.drawLine(x0 + DigitsStart * cw - cw / 2, 0, x0 + DigitsStart * cw - cw / 2, area.height());
    painter.drawLine(x0 + TextStart * cw - cw / 2, 0, x0 + TextStart * cw - cw / 2, area.height());

    const qsizetype selStart = SelStart();
    const qsizetype selEnd = selStart + SelLength();
    const QColor selBack = UI::ToQColor(focused ? FColors.SelBkGndFocused : FColors.SelBkGnd);
    const QColor selText = UI::ToQColor(focused ? FColors.SelTextFocused : FColors.SelText);
    const int top = TopRow();
    const int rows = VisibleRowCount() + 1;
    for (int r = 0; r < rows; ++r) {
        const qsizetype row = qsizetype(top) + r;
        if (row >= RowCount())
            break;
        const int y = r * ch;
        const qsizetype first = row * BytesPerRow;
        painter.setPen(UI::ToQColor(FColors.AddressText));
        painter.drawText(x0, y + ascent, QStringLiteral("%1").arg(first, AddressChars, 16, QLatin1Char('0')).toUpper());
        for (int i = 0; i < BytesPerRow; ++i) {
            const qsizetype index = first + i;
            if (index >= FData.size())
                break;
            const auto byte = static_cast<unsigned char>(FData[index]);
            const bool selected = index >= selStart && index < selEnd;
            // A byte takes three columns, two digits and a gap, while its character in the text
            // area takes one.
            const int dx = x0 + (DigitsStart + 3 * i) * cw;
            const int tx = x0 + (TextStart + i) * cw;
            if (selected) {
                painter.fillRect(QRect(dx, y, 2 * cw, ch), selBack);
                painter.fillRect(QRect(tx, y, cw, ch), selBack);
            }
            // The columns count from one for the colours, so index 0 is the first, odd one.
            const QColor digitColor = UI::ToQColor(i % 2 == 0 ? FColors.DigitTextOdd : FColors.DigitTextEven);
            painter.setPen(selected ? selText : digitColor);
            const QChar digits[2] = {QChar(HexEditorDigits[byte >> 4]), QChar(HexEditorDigits[byte & 0x0F])};
            painter.drawText(dx, y + ascent, QString(digits, 2));
            painter.setPen(selected ? selText : UI::ToQColor(FColors.TextText));
            painter.drawText(tx, y + ascent, QString(HexEditorShownChar(char(byte))));
        }
    }

    // The caret: a bar in its own area (a block while overwriting), an outline in the other.
    const qsizetype caretRow = std::min<qsizetype>(FCaret / BytesPerRow, RowCount() - 1);
    // Equals BytesPerRow when the caret stands after an exactly full last row, which puts it one
    // cell past the last byte.
    const int column = int(FCaret - caretRow * BytesPerRow);
    if (caretRow >= top && caretRow <= top + rows) {
        const int y = int(caretRow - top) * ch;
        const int dx = x0 + (DigitsStart + 3 * column + FDigit) * cw;
        const int tx = x0 + (TextStart + column) * cw;
        // In the digits area the caret's own cell is a single digit, the one FDigit points at; the
        // outline in the other area covers the whole byte.
        const QRect own = FArea == THexEditorArea::Digits ? QRect(dx, y, cw, ch) : QRect(tx, y, cw, ch);
        const QRect other = FArea == THexEditorArea::Digits ? QRect(tx, y, cw, ch) : QRect(dx, y, 2 * cw, ch);
        painter.setPen(UI::ToQColor(FColors.InactiveCaretSelBkGnd));
        painter.drawRect(other.adjusted(0, 0, -1, -1));
        if (focused) {
            // The end of the data shows the bar even while overwriting, since typing there
            // appends. The block is translucent to keep the character under it readable.
            if (FInsertMode || FCaret >= FData.size())
                painter.fillRect(QRect(own.left(), own.top(), std::max(2, cw / 6), ch), palette().text());
            else
                painter.fillRect(own, QColor(0, 0, 0, 90));
        }
    }
}

// ---- keys and pointer

void TJorvHexEditor::keyPressEvent(QKeyEvent *Event)
{
    const bool shift = Event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = Event->modifiers() & Qt::ControlModifier;
    const qsizetype size = FData.size();
    // Counted in bytes and a whole number of rows, so paging keeps the column.
    const int page = std::max(1, VisibleRowCount()) * BytesPerRow;
    if (Event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (Event->matches(QKeySequence::Paste)) {
        Paste();
    } else if (Event->matches(QKeySequence::Cut)) {
        Copy();
        DeleteBytes(true);
    } else if (Event->matches(QKeySequence::Undo)) {
        Undo();
    } else if (Event->matches(QKeySequence::Redo)) {
        Redo();
    } else if (Event->matches(QKeySequence::SelectAll)) {
        Select(0, size);
    } else {
        switch (Event->key()) {
        case Qt::Key_Left:
            // Without Shift the arrows step through the digits area by half bytes. With Shift they
            // move by whole bytes, since a selection has no halves.
            if (FArea == THexEditorArea::Digits && FDigit == 1 && !shift)
                MoveCaret(FCaret, 0, false);
            else
                MoveCaret(FCaret - 1, FArea == THexEditorArea::Digits && !shift ? 1 : 0, shift);
            break;
        case Qt::Key_Right:
            if (FArea == THexEditorArea::Digits && FDigit == 0 && !shift && FCaret < size)
                MoveCaret(FCaret, 1, false);
            else
                MoveCaret(FCaret + 1, 0, shift);
            break;
        case Qt::Key_Up: MoveCaret(FCaret >= BytesPerRow ? FCaret - BytesPerRow : FCaret, FDigit, shift); break;
        case Qt::Key_Down: MoveCaret(FCaret + BytesPerRow <= size ? FCaret + BytesPerRow : FCaret, FDigit, shift); break;
        // Page Up stops in the first row at the same column. Down and Page Down stay where they
        // are if the target would lie past the end.
        case Qt::Key_PageUp: MoveCaret(std::max<qsizetype>(FCaret % BytesPerRow, FCaret - page), FDigit, shift); break;
        case Qt::Key_PageDown: MoveCaret(FCaret + page <= size ? FCaret + page : FCaret, FDigit, shift); break;
        case Qt::Key_Home: MoveCaret(ctrl ? 0 : FCaret - FCaret % BytesPerRow, 0, shift); break;
        case Qt::Key_End:
            // End goes to the row's last byte, or after the last byte of the value if the row is
            // not full; with Ctrl it goes to the end of the value.
            MoveCaret(ctrl ? size : std::min<qsizetype>(size, FCaret - FCaret % BytesPerRow + BytesPerRow - 1), 0, shift);
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            SetArea(FArea == THexEditorArea::Digits ? THexEditorArea::Text : THexEditorArea::Digits);
            break;
        case Qt::Key_Insert:
            if (!ctrl && !shift)
                SetInsertMode(!FInsertMode);
            break;
        case Qt::Key_Delete: DeleteBytes(true); break;
        case Qt::Key_Backspace: DeleteBytes(false); break;
        default:
            // A key that is not taken is ignored, so that Qt offers it to the parent.
            if (ctrl || Event->text().isEmpty() || !TypeChar(Event->text().front())) {
                Event->ignore();
                return;
            }
        }
    }
    Event->accept();
}

bool TJorvHexEditor::event(QEvent *Event)
{
    // Tab switches the area rather than moving the focus.
    if (Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        // QWidget handles Tab as a focus change before keyPressEvent would see it, so it has to be
        // caught here. With Ctrl held, the key takes the normal way.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & Qt::ControlModifier)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(Event);
}

bool TJorvHexEditor::HitTest(QPoint Point, qsizetype &Index, int &Digit, THexEditorArea &Area) const
{
    const int cw = CharWidth();
    const int x = Point.x() + horizontalScrollBar()->value();
    // A point above the viewport, as in a drag, counts as the top visible row.
    const qsizetype row = qsizetype(TopRow()) + std::max(0, Point.y()) / CharHeight();
    const int column = x / cw;
    int byte = 0;
    Digit = 0;
    // The column just before each area belongs to it; anything further left is the address, which
    // is no hit.
    if (column >= DigitsStart - 1 && column < TextStart - 1) {
        Area = THexEditorArea::Digits;
        const int offset = std::max(0, column - DigitsStart);
        byte = std::min(BytesPerRow - 1, offset / 3);
        // Offset 7 is byte 2, low half (7 / 3 = 2, remainder 1). The gap after a byte counts as
        // its high half.
        Digit = offset % 3 == 1 ? 1 : 0;
    } else if (column >= TextStart - 1) {
        Area = THexEditorArea::Text;
        byte = std::clamp(column - TextStart, 0, BytesPerRow - 1);
    } else {
        return false;
    }
    // A point past the last byte gives the end position; MoveCaret then resets the digit.
    Index = std::min<qsizetype>(row * BytesPerRow + byte, FData.size());
    return true;
}

void TJorvHexEditor::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(Event);
    qsizetype index = 0;
    int digit = 0;
    THexEditorArea area = FArea;
    if (!HitTest(Event->position().toPoint(), index, digit, area))
        return;
    // The area must be set before MoveCaret, which keeps a low half only in the digits area.
    // Setting it directly avoids the second CaretMoved that SetArea would emit.
    FArea = area;
    FSelecting = true;
    MoveCaret(index, digit, Event->modifiers() & Qt::ShiftModifier);
}

void TJorvHexEditor::mouseMoveEvent(QMouseEvent *Event)
{
    // A move without the left button held ends the drag.
    if (!FSelecting || !(Event->buttons() & Qt::LeftButton)) {
        FSelecting = false;
        return;
    }
    qsizetype index = 0;
    int digit = 0;
    // Filled by HitTest but not stored: a drag keeps the area it began in.
    THexEditorArea area = FArea;
    // Dragging forwards includes the byte under the pointer: from anchor 4 to byte 6 the caret
    // goes to 7 and bytes 4 to 6 are selected. Dragging back to byte 2 puts the caret at 2 and
    // selects bytes 2 and 3.
    if (HitTest(Event->position().toPoint(), index, digit, area))
        MoveCaret(index >= FAnchor ? std::min<qsizetype>(index + 1, FData.size()) : index, 0, true);
}

void TJorvHexEditor::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollRange();
}

void TJorvHexEditor::focusInEvent(QFocusEvent *Event)
{
    QAbstractScrollArea::focusInEvent(Event);
    // The selection colours and the caret depend on the focus.
    viewport()->update();
}

void TJorvHexEditor::focusOutEvent(QFocusEvent *Event)
{
    QAbstractScrollArea::focusOutEvent(Event);
    viewport()->update();
}

void TJorvHexEditor::changeEvent(QEvent *Event)
{
    QAbstractScrollArea::changeEvent(Event);
    // The font sets the character size, and with it the visible rows and the content width.
    if (Event->type() == QEvent::FontChange)
        UpdateScrollRange();
}

void TJorvHexEditor::Notify(bool Changed)
{
    // Callers notify last, so a handler of DataChanged finds the data, caret and scroll range
    // already in step.
    viewport()->update();
    if (Changed)
        emit DataChanged();
}

} // namespace Jorv::Controls
