/*
 * Pins the arithmetic of BlendColors and the colours TEditorThemeDX gives with and without a skin.
 * Each skin case installs a fake ISkinPainterColors with chosen colours and then asks the theme.
 * Skin and palette are application-wide state, so the fixture puts both back after the test.
 */
#include "UI/EditorThemesDX.h"
#include "UI/SkinFixerDX.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace Jorv::UI {
namespace {

TEST(EditorThemesDXTest, BlendColorsWeighsTheFirstColourByAlphaOver255)
{
    struct Case
    {
        TColor First, Second;
        quint8 Alpha;
        TColor Blend;
    };
    // The first colour weighs Alpha/255 and the second the rest: white over black at 192 gives
    // 192, 0xC0, and black over white gives 255 - 192 = 63, 0x3F.
    const Case cases[] = {
        {clWhite, clBlack, 192, 0xC0C0C0},
        {clBlack, clWhite, 192, 0x3F3F3F},
        {clWhite, clBlack, 255, clWhite},
        {clWhite, clBlack, 0, clBlack},
        // 128 is a little over half: 255 * 128/255 = 128, 1 * 128/255 = 0.502 -> 1.
        {clWhite, clBlack, 128, 0x808080},
        {0x010101, clBlack, 128, 0x010101},
        // Channels apart: red low, blue high.
        {0x0000FF, 0xFF0000, 128, 0x7F0080},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.First << " " << c.Second << " " << std::dec << int(c.Alpha));
        EXPECT_EQ(BlendColors(c.First, c.Second, c.Alpha), c.Blend);
    }
}

class EditorThemesDXSkin : public ISkinPainterColors
{
public:
    explicit EditorThemesDXSkin(TSkinPainterColors colors) : m_colors(colors) {}
    QString GetSkinName() override { return QStringLiteral("Test"); }
    std::optional<TSkinPainterColors> GetColors() override { return m_colors; }

private:
    TSkinPainterColors m_colors;
};

class EditorThemesDXColours : public testing::Test
{
protected:
    void TearDown() override
    {
        SetSkinPainterColors(nullptr);
        QApplication::setPalette(m_saved);
    }

private:
    // Set when the fixture is constructed, so it holds the palette from before the test body
    // changes it.
    QPalette m_saved = QApplication::palette();
};

TEST_F(EditorThemesDXColours, ASkinGivesHalfStepsAwayFromTheMiddleAndNoSkinThePlainColours)
{
    struct Case
    {
        const char *Name;
        TColor Content, Header;
        TColor Editor, Gutter, GutterFont;
    };
    // Dark colours go halfway to black: 0x40, 0x30, 0x20 become 0x20, 0x18, 0x10. Light ones go
    // halfway to white: 0xE0 at weight 128 gives 112.4 + 127, so 239 or 0xEF.
    const Case cases[] = {
        {"dark", 0x403020, 0x202020, 0x201810, 0x101010, 0xC0C0C0},
        {"light", 0xE0E0E0, 0xC0C0C0, 0xEFEFEF, 0xDFDFDF, 0x3F3F3F},
    };
    // One theme serves all cases, so its colours must follow the skin set at the time of the call.
    TEditorThemeDX theme;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TSkinPainterColors colors;
        colors.ContentColor = c.Content;
        // Text and grid line colours are unmistakable values, because they are expected back
        // unblended.
        colors.ContentTextColor = 0x123456;
        colors.HeaderColor = c.Header;
        colors.GridLineColor = 0x654321;
        SetSkinPainterColors(std::make_shared<EditorThemesDXSkin>(colors));
        EXPECT_EQ(theme.GetColor(), c.Editor);
        EXPECT_EQ(theme.GetGutterColor(), c.Gutter);
        EXPECT_EQ(theme.GetGutterFontColor(), c.GutterFont);
        EXPECT_EQ(theme.GetFontColor(), 0x123456u);
        EXPECT_EQ(theme.GetGutterBorderColor(), 0x654321u);
        EXPECT_EQ(theme.GetRightEdgeColor(), 0x654321u);
        EXPECT_FALSE(theme.GetGutterGradient());
        EXPECT_EQ(theme.GetGutterGradientStartColor(), clWindow);
    }

    SetSkinPainterColors(nullptr);
    EXPECT_EQ(theme.GetColor(), clWindow);
    EXPECT_EQ(theme.GetGutterColor(), clBtnFace);
    EXPECT_EQ(theme.GetFontColor(), clWindowText);
    EXPECT_EQ(theme.GetGutterBorderColor(), clSilver);
    EXPECT_FALSE(theme.GetGutterGradient());

    // A system colour is the palette's colour before it is blended.
    QPalette palette = QApplication::palette();
    // Red is the low byte of a TColor, so halving 0x20, 0x40, 0x60 gives 0x10, 0x20, 0x30, written
    // 0x302010.
    palette.setColor(QPalette::Base, QColor(0x20, 0x40, 0x60));
    QApplication::setPalette(palette);
    EXPECT_EQ(BlendColors(clWindow, clBlack, 128), 0x302010u);
}

} // namespace
} // namespace Jorv::UI
