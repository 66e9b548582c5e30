/*
 * Checks how the memo converts between UTF-16 offsets, which Qt strings count in, and the byte
 * offsets of its Scintilla document, and then which options it takes on when it gets a parent.
 */
#include "Controls/SynMemo.h"

#include <gtest/gtest.h>

using namespace Jorv::Controls;

TEST(SynMemoPositionTest, UTF16PositionsMapToTheEditorsBytesAndBack)
{
    TJorvSynMemo memo;
    memo.SetText(QStringLiteral("ab\n\u00E9\U0001D11Ex"));
    ASSERT_EQ(memo.SendScintilla(TJorvSynMemo::SCI_GETLENGTH), 10);
    // a b \n é(2 bytes) 𝄞(4 bytes, 2 units) x
    struct Case { qsizetype utf16; qsizetype bytes; };
    // These offsets fall on character boundaries: 4 lies after é, 3 + 2 = 5 bytes, and 6 after the
    // surrogate pair, 5 + 4 = 9 bytes.
    const Case cases[] = {{0, 0}, {3, 3}, {4, 5}, {6, 9}, {7, 10}};
    for (const Case &c : cases) {
        EXPECT_EQ(memo.BytePositionOf(c.utf16), c.bytes) << c.utf16;
        EXPECT_EQ(memo.Utf16PositionOf(c.bytes), c.utf16) << c.bytes;
    }
    // An offset past the end is clamped to the length, 10 bytes or 7 units.
    EXPECT_EQ(memo.BytePositionOf(99), 10);
    EXPECT_EQ(memo.Utf16PositionOf(99), 7);

    memo.SetCaretPosition(6);
    EXPECT_EQ(memo.SendScintilla(TJorvSynMemo::SCI_GETCURRENTPOS), 9);
    EXPECT_EQ(memo.CaretPosition(), 6);
}

TEST(SynMemoPositionTest, APlacedEditorTakesItsEditingOptionsAndSmartTabsAlone)
{
    QWidget form;
    auto *memo = new TJorvSynMemo;
    EXPECT_FALSE(memo->SmartTabs());
    // Getting a parent switches the options on; SmartTabs was still false before it.
    memo->setParent(&form);
    EXPECT_EQ(quint32(memo->Options().toInt()), TJorvSynMemo::PlacedOptions);
    EXPECT_TRUE(memo->SmartTabs());
    EXPECT_TRUE(memo->autoIndent());
    EXPECT_FALSE(memo->indentationsUseTabs());

    memo->setProperty("SmartTabs", false);
    EXPECT_EQ(quint32(memo->Options().toInt()), TJorvSynMemo::PlacedOptions & ~quint32(eoSmartTabs));
}
