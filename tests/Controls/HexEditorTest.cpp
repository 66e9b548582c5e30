// The hex editor control: what typing, deleting, undoing and pasting make of the bytes
// (one table of keystroke runs), the row arithmetic, files in and out, the clipboard's
// two forms, and the colours it takes from a skin.
#include "Controls/HexEditor.h"
#include "System/Platform/Exception.h"
#include "UI/SkinFixerDX.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Jorv::Controls::TJorvHexEditor;
using Jorv::Controls::THexEditorArea;
using Jorv::Controls::THexEditorColors;

namespace {

// Sends the press straight to the editor, so neither focus nor a shown window is needed, and the
// key has been handled when the call returns.
void HexEditorPress(TJorvHexEditor &Editor, Qt::Key Key, const QString &Text = {},
                    Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, Key, Modifiers, Text);
    QApplication::sendEvent(&Editor, &press);
}

// The key code is left unknown, so the editor has to take the character from the event's text.
void HexEditorType(TJorvHexEditor &Editor, const QString &Text)
{
    for (const QChar c : Text)
        HexEditorPress(Editor, Qt::Key_unknown, QString(c));
}

// One run of keys on a fresh editor. Name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct THexTypingCase
{
    const char *Name;
    const char *Start;                         // hex of the value
    std::function<void(TJorvHexEditor &)> Act; // the user's keys
    const char *Expected;                      // hex after
};

class HexEditorTypingTest : public testing::TestWithParam<THexTypingCase>
{
};

TEST_P(HexEditorTypingTest, LeavesTheseBytes)
{
    const THexTypingCase &c = GetParam();
    TJorvHexEditor editor;
    editor.resize(700, 300);
    // Puts the caret on the first byte, in the digit area and in overwrite mode, which is where
    // the key runs start.
    editor.SetAsBytes(QByteArray::fromHex(c.Start));
    c.Act(editor);
    // toHex gives small letters; the expected text has to be written in capitals.
    EXPECT_EQ(editor.AsBytes().toHex().toUpper(), QByteArray(c.Expected));
}

// A digit fills half a byte and moves the caret by that half. Typing 123 over 0000 sets 1 and 2 in
// the first byte and 3 in the upper half of the second, giving 1230. Characters that are not
// digits change nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, HexEditorTypingTest,
    testing::Values(
        THexTypingCase{"DigitsOverwriteTheFirstByte", "00FF", [](TJorvHexEditor &E) { HexEditorType(E, "4a"); },
                       "4AFF"},
        THexTypingCase{"ThreeDigitsReachTheNextByte", "0000", [](TJorvHexEditor &E) { HexEditorType(E, "123"); },
                       "1230"},
        THexTypingCase{"NonDigitsAreIgnored", "00", [](TJorvHexEditor &E) { HexEditorType(E, "xg "); }, "00"},
        THexTypingCase{"DigitsAtTheEndAppend", "00",
                       [](TJorvHexEditor &E) {
                           // Goes behind the last byte, where there is nothing to overwrite; the
                           // two digits then make one new byte.
                           HexEditorPress(E, Qt::Key_End, {}, Qt::ControlModifier);
                           HexEditorType(E, "7F");
                       },
                       "007F"},
        THexTypingCase{"InsertModeInsertsBeforeTheCaret", "00FF",
                       [](TJorvHexEditor &E) {
                           // Switches from overwriting to inserting. Both digits go into the same
                           // inserted byte, so the value grows by one byte, not two.
                           HexEditorPress(E, Qt::Key_Insert);
                           HexEditorType(E, "41");
                       },
                       "4100FF"},
        THexTypingCase{"TextAreaOverwritesWithCharacters", "0000",
                       [](TJorvHexEditor &E) {
                           // Moves to the text area, where one character is a whole byte: a is 61
                           // and b is 62.
                           HexEditorPress(E, Qt::Key_Tab);
                           HexEditorType(E, "ab");
                       },
                       "6162"},
        THexTypingCase{"DeleteRemovesTheByteAtTheCaret", "010203",
                       [](TJorvHexEditor &E) {
                           // Two presses make one byte, as the caret moves digit by digit; Delete
                           // then removes 02.
                           HexEditorPress(E, Qt::Key_Right);
                           HexEditorPress(E, Qt::Key_Right);
                           HexEditorPress(E, Qt::Key_Delete);
                       },
                       "0103"},
        THexTypingCase{"BackspaceRemovesTheSelection", "01020304",
                       [](TJorvHexEditor &E) {
                           // Arguments are the first byte and the count, so this covers 02 and 03.
                           E.Select(1, 2);
                           HexEditorPress(E, Qt::Key_Backspace);
                       },
                       "0104"},
        THexTypingCase{"SelectAllAndDeleteEmpties", "0102",
                       [](TJorvHexEditor &E) {
                           HexEditorPress(E, Qt::Key_A, {}, Qt::ControlModifier);
                           HexEditorPress(E, Qt::Key_Delete);
                       },
                       ""},
        THexTypingCase{"UndoTakesEveryStepBack", "00FF",
                       [](TJorvHexEditor &E) {
                           // Typing makes 41FF and leaves the caret on FF, which Delete removes.
                           // Three undos must be enough to return to 00FF.
                           HexEditorType(E, "41");
                           HexEditorPress(E, Qt::Key_Delete);
                           for (int i = 0; i < 3; ++i)
                               HexEditorPress(E, Qt::Key_Z, {}, Qt::ControlModifier);
                       },
                       "00FF"},
        THexTypingCase{"RedoPutsTheStepAgain", "00",
                       [](TJorvHexEditor &E) {
                           // A single digit sets the upper half and keeps the lower, so 00 becomes
                           // 90; undo and redo go through that half-typed state.
                           HexEditorType(E, "9");
                           E.Undo();
                           E.Redo();
                       },
                       "90"},
        THexTypingCase{"ReadOnlyTakesNoKeys", "00",
                       [](TJorvHexEditor &E) {
                           // Stops the user's keys; the bytes given before stay as they are.
                           E.SetReadOnly(true);
                           HexEditorType(E, "ff");
                           HexEditorPress(E, Qt::Key_Delete);
                       },
                       "00"}),
    [](const testing::TestParamInfo<THexTypingCase> &info) { return std::string(info.param.Name); });

TEST(HexEditorTest, RowsCountSixteenBytesEachAndAnEmptyValueHasTheCaretsRow)
{
    TJorvHexEditor editor;
    // Rows are the size divided by 16, rounded up, and at least 1: 17 bytes need 2 rows, 1048576
    // need 65536, and an empty value keeps one row for the caret.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {16, 1}, {17, 2}, {1048576, 65536}};
    for (const auto &[size, rows] : cases) {
        editor.SetAsBytes(QByteArray(size, '\0'));
        EXPECT_EQ(editor.RowCount(), rows) << size;
    }
    editor.SetAsBytes({});
    EXPECT_TRUE(editor.AsBytes().isEmpty());
    // The width depends on the character count of a full row, so it holds even for the empty
    // value.
    EXPECT_EQ(editor.ContentWidth(), TJorvHexEditor::TotalChars * editor.CharWidth());

    // A horizontal scroll bar would take height from the view and spoil the count of ten rows.
    editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ten rows plus the frame at top and bottom gives a view that holds exactly ten.
    editor.resize(600, 10 * editor.CharHeight() + 2 * editor.frameWidth());
    editor.show();
    editor.SetAsBytes(QByteArray(100 * 16, 'x'));
    EXPECT_EQ(editor.VisibleRowCount(), 10);
    // Of 100 rows with ten visible, 50 is well inside the range, so it is taken as given.
    editor.SetTopRow(50);
    EXPECT_EQ(editor.TopRow(), 50);
    // The caret brought into view moves the rows with it.
    editor.SetCaret(5 * 16);
    // Byte 80 is in row 80 / 16 = 5, which lies above row 50, so the view scrolls up until that
    // row is the first.
    EXPECT_EQ(editor.TopRow(), 5);
}

TEST(HexEditorTest, FilesGoInAndOutWhole)
{
    QTemporaryDir folder;
    const QString in = folder.filePath(QStringLiteral("in.bin"));
    QByteArray bytes;
    // The cast keeps the low eight bits. As 7 is odd, the bytes run through all 256 values, zero
    // and line ends included, so text conversion or a stop at zero would show.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i * 7));
    {
        // The block closes the file, which flushes it before the editor reads it.
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TJorvHexEditor editor;
    // Gives the undo below something to return to.
    editor.SetAsBytes("old");
    editor.LoadFromFile(in);
    EXPECT_EQ(editor.AsBytes(), bytes);
    // Loading is one step back.
    editor.Undo();
    EXPECT_EQ(editor.AsBytes(), QByteArray("old"));
    editor.Redo();
    const QString out = folder.filePath(QStringLiteral("out.bin"));
    editor.SaveToFile(out);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // A failed load throws and must leave the present value alone.
    EXPECT_THROW(editor.LoadFromFile(folder.filePath(QStringLiteral("missing.bin"))), Jorv::System::EStreamError);
    EXPECT_EQ(editor.AsBytes(), bytes);
}

TEST(HexEditorTest, CopyGivesTextAndBytesAndPasteTakesEither)
{
    TJorvHexEditor editor;
    editor.SetAsBytes(QByteArray::fromHex("00FF41"));
    // Bytes without a selection are not enough for copying.
    EXPECT_FALSE(editor.CanCopy());
    editor.Select(0, 3);
    ASSERT_TRUE(editor.CanCopy());
    editor.Copy();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // In the digit area the text form is hex pairs with spaces; the same copy also carries the raw
    // bytes in a second format.
    EXPECT_EQ(mime->text(), QStringLiteral("00 FF 41"));
    EXPECT_EQ(mime->data(QStringLiteral("application/octet-stream")), QByteArray::fromHex("00FF41"));
    editor.SetArea(THexEditorArea::Text);
    editor.Select(0, 3);
    editor.Copy();
    // In the text area the text form is characters, with a dot for 00 and FF, which have no
    // printable one; 41 is A.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("..A"));

    struct TPasteCase
    {
        const char *Name;
        THexEditorArea Area;
        QString Text;
        const char *Expected;
    };
    // Text made of hex digits is read as bytes in the digit area, so 41 42 covers two of three
    // bytes. One character that is no digit, as in "ab!", makes the whole text count as
    // characters: 61 62 21. The text area never reads digits as hex, so 41 gives 34 31.
    const TPasteCase cases[] = {
        {"digits in the digit area", THexEditorArea::Digits, QStringLiteral("41 42"), "4142FF"},
        {"words in the digit area", THexEditorArea::Digits, QStringLiteral("ab!"), "616221"},
        {"digits in the text area", THexEditorArea::Text, QStringLiteral("41"), "3431FF"},
    };
    for (const TPasteCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Replaces the whole clipboard, so raw bytes from an earlier copy cannot be pasted by
        // mistake.
        QGuiApplication::clipboard()->setText(c.Text);
        editor.SetAsBytes(QByteArray::fromHex("0000FF"));
        editor.SetArea(c.Area);
        ASSERT_TRUE(editor.CanPaste());
        editor.Paste();
        EXPECT_EQ(editor.AsBytes().toHex().toUpper(), QByteArray(c.Expected));
    }
    // Raw bytes go in as they are, over the selection.
    editor.SetAsBytes(QByteArray::fromHex("AABBCC"));
    editor.Select(0, 3);
    editor.Copy();
    editor.SetAsBytes(QByteArray::fromHex("0102"));
    // Three bytes replace the one selected, so the value grows from two bytes to four.
    editor.Select(1, 1);
    editor.Paste();
    EXPECT_EQ(editor.AsBytes().toHex().toUpper(), QByteArray("01AABBCC"));
    editor.SetReadOnly(true);
    // The clipboard still holds bytes that could be pasted; read-only alone makes the answer
    // false.
    EXPECT_FALSE(editor.CanPaste());
}

// A skin with fixed colours, so that a test knows what the editor should receive.
class THexSkinColors : public Jorv::UI::ISkinPainterColors
{
public:
    explicit THexSkinColors(Jorv::UI::TSkinPainterColors Colors) : FColors(Colors) {}
    QString GetSkinName() override { return QStringLiteral("Test"); }
    std::optional<Jorv::UI::TSkinPainterColors> GetColors() override { return FColors; }
    Jorv::UI::TSkinPainterColors FColors;
};

TEST(HexEditorTest, EvenDigitsBlendAQuarterOfTheOppositeShade)
{
    // Colours are written blue, green, red. A channel becomes (3 * own + opposite) / 4: for black
    // (0 + 255) / 4 = 63, which is 3F, and for white 765 / 4 = 191, which is BF.
    EXPECT_EQ(quint32(TJorvHexEditor::EvenDigitColor(Jorv::UI::clBlack)), 0x3F3F3Fu);
    EXPECT_EQ(quint32(TJorvHexEditor::EvenDigitColor(Jorv::UI::clWhite)), 0xBFBFBFu);
    // Blue (dark) takes white, yellow (light) takes black.
    EXPECT_EQ(quint32(TJorvHexEditor::EvenDigitColor(0xFF0000)), 0xFF3F3Fu);
    // Yellow goes towards black: the two full channels drop to BF and the blue one stays 0.
    EXPECT_EQ(quint32(TJorvHexEditor::EvenDigitColor(0x00FFFF)), 0x00BFBFu);
}

TEST(HexEditorTest, SkinColoursFillTheSlotsAndNoSkinChangesNothing)
{
    TJorvHexEditor editor;
    const THexEditorColors defaults = editor.Colors();
    // The skin is set for the whole program, so one left by another test is removed first.
    Jorv::UI::SetSkinPainterColors(nullptr);
    editor.SetDefaultThemeColors();
    EXPECT_EQ(editor.Colors(), defaults);

    // Distinct values show which skin colour went to which slot, as a mix-up would change a number
    // below.
    Jorv::UI::TSkinPainterColors skin;
    skin.ContentColor = 0x101010;
    skin.ContentTextColor = Jorv::UI::clBlack;
    skin.HeaderColor = 0x202020;
    skin.HeaderTextColor = 0x303030;
    skin.GridLineColor = 0x404040;
    skin.SelectionColor = 0x505050;
    skin.SelectionTextColor = 0x606060;
    // The announcement of the new skin is enough.
    Jorv::UI::SetSkinPainterColors(std::make_shared<THexSkinColors>(skin));
    const THexEditorColors &c = editor.Colors();
    // Odd digits take the content text colour unchanged; even ones take its blend, so black gives
    // 3F3F3F.
    EXPECT_EQ(quint32(c.DigitTextOdd), 0x000000u);
    EXPECT_EQ(quint32(c.DigitTextEven), 0x3F3F3Fu);
    EXPECT_EQ(quint32(c.AddressText), 0x303030u);
    EXPECT_EQ(quint32(c.AddressBkGnd), 0x202020u);
    EXPECT_EQ(quint32(c.BkGnd), 0x101010u);
    EXPECT_EQ(quint32(c.DigitBkGnd), 0x101010u);
    EXPECT_EQ(quint32(c.TextBkgnd), 0x101010u);
    EXPECT_EQ(quint32(c.Separators), 0x404040u);
    EXPECT_EQ(quint32(c.HorzLines), 0x404040u);
    EXPECT_EQ(quint32(c.SelBkGndFocused), 0x505050u);
    EXPECT_EQ(quint32(c.SelTextFocused), 0x606060u);
    EXPECT_EQ(quint32(c.InactiveCaretSelBkGnd), 0x000000u);
    // Leaves no skin behind for later tests. The editor keeps the colours it took last and does
    // not go back to its defaults.
    Jorv::UI::SetSkinPainterColors(nullptr);
    EXPECT_EQ(quint32(editor.Colors().BkGnd), 0x101010u);
}

} // namespace
