#include "UI/EditorThemes.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace Jorv::UI {
namespace {

TColor EditorThemesGrey(int level)
{
    return TColor(level) * 0x010101;
}

TEST(EditorThemesTest, DarknessTurnsBetweenGrey164And165)
{
    const std::pair<TColor, bool> cases[] = {
        {EditorThemesGrey(165), false},
        {EditorThemesGrey(164), true},
        {clWhite, false},
        {clBlack, true},
        // The channels weigh differently (blue is the high byte): full green alone is
        // still dark, green with blue is not.
        {0x00FF00, true},
        {0xFFFF00, false},
        {0x0000FF, true},
    };
    for (const auto &[color, dark] : cases) {
        SCOPED_TRACE(color);
        EXPECT_EQ(IsDarkColor(color), dark);
    }
}

// Restores the application's palette after a test changed it.
class EditorThemesPalette : public testing::Test
{
protected:
    void TearDown() override { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved = QApplication::palette();
};

TEST_F(EditorThemesPalette, ASystemColourIsJudgedByThePalettesColour)
{
    // The index itself (0xFF000005) would read as a dark blue-green if used as RGB.
    for (const QColor base : {QColor(250, 250, 250), QColor(30, 30, 30), QColor(164, 164, 164)}) {
        SCOPED_TRACE(base.name().toStdString());
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Base, base);
        QApplication::setPalette(palette);
        EXPECT_EQ(ColorToRGB(clWindow), FromQColor(base));
        EXPECT_EQ(IsDarkColor(clWindow), base.red() < 165);
        EXPECT_EQ(IsDarkColor(EditorTheme()->GetColor()), base.red() < 165);
    }
}

} // namespace
} // namespace Jorv::UI
