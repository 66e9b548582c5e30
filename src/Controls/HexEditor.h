#pragma once

// The hex editor of a BLOB value: rows of 16 bytes, each shown as its address, its
// hexadecimal digits and its characters. The caret lives in the digit area or in the
// text area (Tab switches); typing overwrites (Insert switches to inserting), Backspace
// and Delete remove, Ctrl+Z and Ctrl+Y undo and redo, Ctrl+C and Ctrl+V copy and paste
// the bytes both as text and as raw bytes. Only the rows in view are drawn, so a value
// of many megabytes costs no more than a short one.

#include "UI/Graphics.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QList>
#include <QString>

namespace Jorv::Controls {

// The editor's twenty colours, named by what they paint.
struct THexEditorColors
{
    UI::TColor AddressText = 0x800000;
    UI::TColor AddressBkGnd = 0xF0F0F0;
    UI::TColor BkGnd = UI::clWhite;
    UI::TColor DigitTextOdd = 0x800000;
    UI::TColor DigitTextEven = 0xFF0000;
    UI::TColor DigitBkGnd = UI::clWhite;
    UI::TColor HorzLines = 0xE0E0E0;
    UI::TColor InactiveCaretBkGnd = UI::clWhite;
    UI::TColor InactiveCaretSelBkGnd = UI::clBlack;
    UI::TColor InactiveCaretSelText = UI::clWhite;
    UI::TColor InactiveCaretText = UI::clBlack;
    UI::TColor LinesHighLight = 0xE0E0E0;
    UI::TColor SelBkGnd = UI::clGray;
    UI::TColor SelBkGndFocused = 0xD77800;
    UI::TColor SelText = UI::clWhite;
    UI::TColor SelTextFocused = UI::clWhite;
    UI::TColor Separators = UI::clGray;
    UI::TColor TextText = UI::clBlack;
    UI::TColor TextBkgnd = UI::clWhite;
    UI::TColor VertLines = 0xE0E0E0;

    bool operator==(const THexEditorColors &) const = default;
};

enum class THexEditorArea { Digits, Text };

class TJorvHexEditor : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int BytesPerRow = 16;

    Q_INVOKABLE explicit TJorvHexEditor(QWidget *Parent = nullptr);
    ~TJorvHexEditor() override;

    // A copy of the whole value; setting it replaces the value, clears the undo list
    // and puts the caret at the start. ERangeError for more than 2^31 - 1 bytes.
    QByteArray AsBytes() const { return FData; }
    void SetAsBytes(const QByteArray &Bytes);
    // The value without a copy, for comparisons.
    const QByteArray &Data() const { return FData; }

    // Rows of bytes (at least one: the caret's), the first shown, and how many fit.
    int RowCount() const;
    int TopRow() const;
    void SetTopRow(int Row);
    int VisibleRowCount() const;
    // The width in pixels of a whole row over the three areas.
    int ContentWidth() const;
    int CharWidth() const;
    int CharHeight() const;

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool Value);

    // The caret: the byte it is on (the value's length at its end), the digit of that
    // byte (0 the high one, 1 the low one; 0 in the text area) and the area.
    qsizetype CaretIndex() const { return FCaret; }
    int CaretDigit() const { return FDigit; }
    THexEditorArea Area() const { return FArea; }
    void SetArea(THexEditorArea Value);
    void SetCaret(qsizetype Index, int Digit = 0);
    // The selected bytes [SelStart, SelStart + SelLength); SelLength 0 without one.
    qsizetype SelStart() const;
    qsizetype SelLength() const;
    void Select(qsizetype Start, qsizetype Length);

    bool CanCopy() const;
    bool CanPaste() const;
    bool CanUndo() const { return !FUndo.isEmpty(); }
    bool CanRedo() const { return !FRedo.isEmpty(); }
    // The selection, as the area shows it ("0A 1B" or the characters) and as bytes.
    void Copy();
    // Raw bytes when the clipboard has them; else the text, read as hexadecimal digits
    // in the digit area when it is nothing else, otherwise as UTF-8 characters.
    void Paste();
    void Undo();
    void Redo();
    void Clear();
    // Types one character as the user would: a digit in the digit area, a character
    // (Latin-1) in the text area. False when it was not taken.
    bool TypeChar(QChar Char);
    // Removes the selection, else the byte at the caret (Forward) or before it.
    void DeleteBytes(bool Forward);

    // EStreamError with the reason when the file cannot be read or written.
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName) const;

    const THexEditorColors &Colors() const { return FColors; }
    void SetColors(const THexEditorColors &Value);
    // The colours of the current skin; nothing changes without a skin. Taken again
    // whenever the skin changes.
    void SetDefaultThemeColors();
    // The skin colours' mapping, on its own for the tests.
    static THexEditorColors ThemeColors(const THexEditorColors &Current, UI::TColor HeaderText, UI::TColor Header,
                                        UI::TColor Content, UI::TColor ContentText, UI::TColor GridLine,
                                        UI::TColor Selection, UI::TColor SelectionText);
    // The lighter or darker companion of a digit colour: 3 parts of it, 1 of white for
    // a dark colour or of black for a light one.
    static UI::TColor EvenDigitColor(UI::TColor Odd);

    // Address characters, and where each area begins, in characters from the left.
    static constexpr int AddressChars = 8;
    static constexpr int DigitsStart = AddressChars + 2;
    static constexpr int DigitChars = BytesPerRow * 3;
    static constexpr int TextStart = DigitsStart + DigitChars + 1;
    static constexpr int TotalChars = TextStart + BytesPerRow + 1;

signals:
    // The bytes changed (by typing, a paste, an undo, a load or SetAsBytes).
    void DataChanged();
    void CaretMoved();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    bool event(QEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    // One change, enough to take it back: at Position, Removed gave way to Inserted.
    struct TEdit
    {
        qsizetype Position = 0;
        QByteArray Removed;
        QByteArray Inserted;
        qsizetype CaretBefore = 0;
        int DigitBefore = 0;
    };

    void Replace(qsizetype Position, qsizetype Count, const QByteArray &Bytes, qsizetype CaretAfter,
                 int DigitAfter);
    void Apply(const TEdit &Edit, bool Reverse);
    void MoveCaret(qsizetype Index, int Digit, bool Extend);
    void EnsureCaretVisible();
    void UpdateScrollRange();
    bool HitTest(QPoint Point, qsizetype &Index, int &Digit, THexEditorArea &Area) const;
    void Notify(bool Changed);

    QByteArray FData;
    QList<TEdit> FUndo;
    QList<TEdit> FRedo;
    qsizetype FCaret = 0;
    int FDigit = 0;
    qsizetype FAnchor = 0; // the other end of the selection
    THexEditorArea FArea = THexEditorArea::Digits;
    bool FReadOnly = false;
    bool FInsertMode = false;
    bool FSelecting = false;
    THexEditorColors FColors;
};

} // namespace Jorv::Controls
