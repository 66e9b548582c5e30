/*
 * Sets fixed skin hooks, builds a status bar under them and checks the text colour its panels end
 * up with.
 */
#include "Controls/SkinHooks.h"
#include "Controls/StatusBar.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace Jorv::Controls;
using namespace Jorv::UI;

TEST(StatusBarSkinTest, TheTextColourComesFromTheSkinsElementThenItsBackgroundThenTheSkinsDarkness)
{
    struct Case
    {
        const char *name;
        std::optional<TSkinStatusBarColors> element;
        std::optional<TColor> content;
        QString skin;
        std::optional<TColor> expected; // none: the palette's own text colour
    };
    // 164 on every channel still counts as dark and 165 as light. Those two rows give the opposite
    // skin name and content colour, so the element's background is seen to win.
    const Case cases[] = {
        {"no skin", std::nullopt, std::nullopt, {}, std::nullopt},
        {"element text colour", TSkinStatusBarColors{0x123456, 0x000000}, 0xFFFFFF, "Light", 0x123456},
        {"dark background, text not set", TSkinStatusBarColors{clDefault, RGBColor(164, 164, 164)}, 0xFFFFFF, "Light", clWhite},
        {"light background, text no colour", TSkinStatusBarColors{clNone, RGBColor(165, 165, 165)}, 0, "Dark", clBlack},
        {"no element, dark content", std::nullopt, 0x202020, "Dark", clWhite},
        {"no element, light content", std::nullopt, 0xF0F0F0, "Light", clBlack},
        {"no element, light content, the Sharp skin", std::nullopt, 0xF0F0F0, "Sharp", clWhite},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetSkinHooks({[&] { return c.element; }, [&] { return c.content; }, [&] { return c.skin; }});
        TJorvStatusBar bar;
        // The simple panel and the added one give the indexes 0 and 1 checked below.
        bar.SetSimplePanel(true);
        bar.AddPanel();
        const QColor expected = c.expected ? ToQColor(*c.expected)
                                           : QApplication::palette(&bar).color(QPalette::WindowText);
        EXPECT_EQ(bar.Panel(0)->palette().color(QPalette::WindowText), expected);
        EXPECT_EQ(bar.Panel(1)->palette().color(QPalette::WindowText), expected);
    }
    // The installed lambdas refer to the local cases, so they must be taken out before the test
    // returns.
    SetSkinHooks({});
}
