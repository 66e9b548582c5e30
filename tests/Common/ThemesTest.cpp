/*
 * Follows a theme mode from the desktop's answer through the choice of a skin name and its painter
 * to the colours that widgets end up showing. The fixture builds the skins and registers the
 * settings hooks before a test, and its reader hands out SystemAnswer as the desktop's answer.
 * That answer is kept after the first question, so a test sets it before resolving the system
 * mode. Painters come from SkinPainterByName and take effect through SetRootSkinPainter, which is
 * shared state that the colour tests clear themselves. The last test needs no skins and checks
 * plain geometry.
 */
#include "Common/Themes.h"

#include "Common/Skins.h"
#include "Controls/DBGridDX.h"
#include "Controls/DBGridDXFilterRow.h"
#include "Controls/StatusBar.h"
#include "UI/DX.h"
#include "UI/SettingsHooks.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolBar>

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace Jorv;
using namespace Jorv::Common;
using UI::TColor;

// The skins as the program starts them, with the desktop's answer injected.
class ThemesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeSkins();
        RegisterThemeSettingsHooks();
        // The lambda reads the member when it is called, so a test may still set SystemAnswer
        // after SetUp. It holds a pointer to this fixture and must not outlive it.
        UI::SetSystemAppsThemeReader([this] { return SystemAnswer; });
    }
    void TearDown() override
    {
        FinalizeSkins();
        UI::ResetFixedSkins();
        // An empty reader replaces the lambda that points to this fixture, which is destroyed
        // right after TearDown.
        UI::SetSystemAppsThemeReader({});
    }

    // A test that leaves this alone runs with an undecided desktop, which the system mode treats
    // as light.
    int SystemAnswer = UI::satUnknown;
};

// One row of the mode table: the mode and the desktop's answer go in together with the two chosen
// skin names, and one skin name comes out.
struct TThemesModeCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char *Name;
    int Mode;
    int System;
    // An empty name here or in Dark means that no skin was chosen for that mode, and a built-in
    // one is expected instead.
    const char *Light;
    const char *Dark;
    const char *Expected;
};

class ThemesModeTest : public ThemesTest, public testing::WithParamInterface<TThemesModeCase>
{};

// Runs each row twice, once with the numeric mode and once through the settings hook. The hook
// gets the mode's name in lower case, so the row also fails if names are matched by case.
TEST_P(ThemesModeTest, PicksTheSkinOfTheEffectiveMode)
{
    const TThemesModeCase &c = GetParam();
    // Has to come before the first call below, because the first answer for tmSystem is kept.
    SystemAnswer = c.System;
    EXPECT_EQ(SkinNameForMode(c.Mode, QString::fromLatin1(c.Light), QString::fromLatin1(c.Dark)),
              QString::fromLatin1(c.Expected));
    // The settings reach the same rule by the mode's name.
    EXPECT_EQ(UI::TSettingsHooks::SkinNameForMode(UI::ThemeModeName(c.Mode).toLower(), QString::fromLatin1(c.Light),
                                                  QString::fromLatin1(c.Dark)),
              QString::fromLatin1(c.Expected));
}

// The desktop's answer counts only for tmSystem. With satDark and the names "Native" and "", the
// mode becomes dark, no dark skin is chosen, and "DeepBlack" results. With satLight and an empty
// light name the result is "DeepWhite". The two rows with an explicit mode give the desktop the
// opposite answer, so a rule that listened to it would pick the wrong side.
INSTANTIATE_TEST_SUITE_P(
    Themes, ThemesModeTest,
    testing::Values(TThemesModeCase{"SystemDarkChosen", UI::tmSystem, UI::satDark, "Native", "Night", "Night"},
                    TThemesModeCase{"SystemDarkNoneChosen", UI::tmSystem, UI::satDark, "Native", "", "DeepBlack"},
                    TThemesModeCase{"SystemUnknownIsLight", UI::tmSystem, UI::satUnknown, "Native", "Night", "Native"},
                    TThemesModeCase{"SystemLight", UI::tmSystem, UI::satLight, "", "Night", "DeepWhite"},
                    TThemesModeCase{"DarkIgnoresSystem", UI::tmDark, UI::satLight, "Native", "", "DeepBlack"},
                    TThemesModeCase{"LightIgnoresSystem", UI::tmLight, UI::satDark, "Native", "Night", "Native"}),
    [](const testing::TestParamInfo<TThemesModeCase> &info) { return std::string(info.param.Name); });

TEST_F(ThemesTest, TheDesktopIsAskedOnceUntilTheCacheIsReset)
{
    SystemAnswer = UI::satDark;
    EXPECT_EQ(UI::EffectiveThemeMode(UI::tmSystem), UI::tmDark);
    // Changing the answer alone has no effect: the next call still expects tmDark from the first
    // answer, and tmLight appears only after the reset.
    SystemAnswer = UI::satLight;
    EXPECT_EQ(UI::EffectiveThemeMode(UI::tmSystem), UI::tmDark);
    UI::ResetSystemThemeCache();
    EXPECT_EQ(UI::EffectiveThemeMode(UI::tmSystem), UI::tmLight);
}

TEST_F(ThemesTest, NamesOfModesAndSkins)
{
    EXPECT_EQ(UI::ThemeModeFromName(QStringLiteral("sYsTeM"), UI::tmLight), UI::tmSystem);
    // "Dusk" names no mode, so the second argument comes back as the fallback. In the line above
    // the fallback is tmLight, which shows that "sYsTeM" was really recognised.
    EXPECT_EQ(UI::ThemeModeFromName(QStringLiteral("Dusk"), UI::tmDark), UI::tmDark);
    // The old name is replaced whatever its case, by the function and by the settings hook alike,
    // while a current name passes through unchanged.
    for (const QString &old : {QStringLiteral("TarqenBlack"), QStringLiteral("tarqenBLACK")}) {
        EXPECT_EQ(UpgradeSkinName(old), QStringLiteral("DeepBlack"));
        EXPECT_EQ(UI::TSettingsHooks::UpgradeSkinName(old), QStringLiteral("DeepBlack"));
    }
    EXPECT_EQ(UpgradeSkinName(QStringLiteral("DeepWhite")), QStringLiteral("DeepWhite"));
}

// Comparing string lists compares their order too, so moving a skin within a list fails here even
// if the same names remain.
TEST_F(ThemesTest, SkinListsFollowTheMode)
{
    const QStringList light = ListSkinsForMode(UI::tmLight);
    EXPECT_EQ(light, (QStringList{QStringLiteral("Flat"), QStringLiteral("Standard"), QStringLiteral("Ultra Flat"),
                                  QStringLiteral("Office"), QStringLiteral("Native"), QStringLiteral("DeepWhite")}));
    EXPECT_EQ(ListSkinsForMode(UI::tmDark), QStringList{QStringLiteral("DeepBlack")});
    // Still in time for tmSystem, since the two calls above name their mode outright.
    SystemAnswer = UI::satDark;
    EXPECT_EQ(ListSkinsForMode(UI::tmSystem), QStringList{QStringLiteral("DeepBlack")});
    // The bar styles list the skins after the five styles, sorted.
    EXPECT_EQ(UI::GetBarStyleNames().mid(5), (QStringList{QStringLiteral("DeepBlack"), QStringLiteral("DeepWhite")}));
}

TEST_F(ThemesTest, PaintersByName)
{
    // An empty name means no painter at all, unlike an unknown name, which falls back to the
    // standard painter below.
    EXPECT_EQ(SkinPainterByName({}), nullptr);
    EXPECT_EQ(SkinPainterByName(QStringLiteral("Native")), UI::NativePainter());
    // No skin "Office11" is built in, so "Office" and unknown names get the standard style.
    EXPECT_EQ(SkinPainterByName(QStringLiteral("Office")), UI::StandardPainter());
    EXPECT_EQ(SkinPainterByName(QStringLiteral("Nope")), UI::StandardPainter());
    // Lookup ignores case: the lower-case name must lead to the same painter as the exact one.
    EXPECT_EQ(SkinPainterByName(QStringLiteral("deepblack")), UI::FindSkinPainter(QStringLiteral("DeepBlack")));
}

// The first request for a skin by name puts the program's own colours into it. Later requests must
// leave them alone, or changes made to the skin since then would be lost.
TEST_F(ThemesTest, TheBuiltInSkinsTakeTheirColoursOnce)
{
    UI::TSkinPainterRef white = SkinPainterByName(QStringLiteral("DeepWhite"));
    // Stops the test here on null, because the lines below dereference the skin.
    ASSERT_NE(white->Skin(), nullptr);
    EXPECT_EQ(white->Skin()->Colors.value(QStringLiteral("ContentTextColor")), TColor(0x0E0E0E));
    EXPECT_EQ(white->Skin()->Elements[QStringLiteral("Common")][QStringLiteral("ScrollContentVert")].Color,
              TColor(0xE8E8E8));
    EXPECT_FALSE(white->Skin()->Elements[QStringLiteral("Common")][QStringLiteral("ScrollContentVert")].HasImage);
    // DeepWhite's fix has no content flag: its content colour stays the base skin's.
    EXPECT_FALSE(UI::IsDarkSkin(QStringLiteral("DeepWhite")));

    // Serves as a mark: if the next lookup applied the colours again, 0x0E0E0E would be back in
    // its place.
    white->Skin()->Colors[QStringLiteral("ContentTextColor")] = 0x123456;
    // Called only for its side effect, so the returned painter is dropped.
    SkinPainterByName(QStringLiteral("DeepWhite"));
    EXPECT_EQ(white->Skin()->Colors.value(QStringLiteral("ContentTextColor")), TColor(0x123456));

    UI::TSkinPainterRef black = SkinPainterByName(QStringLiteral("DeepBlack"));
    EXPECT_TRUE(UI::IsDarkSkin(QStringLiteral("DeepBlack")));
    const QPalette palette = black->Palette();
    EXPECT_EQ(palette.color(QPalette::Base), QColor(0, 0, 0));
    EXPECT_EQ(palette.color(QPalette::AlternateBase), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(palette.color(QPalette::Window), QColor(0, 0, 0));
}

TEST_F(ThemesTest, PainterColoursAnswerNoSkinOutsideOurSkins)
{
    // Made before any painter is set in this test, so its text colour has to follow each later
    // change of skin.
    Controls::TJorvStatusBar bar;
    bar.AddPanel(QStringLiteral("Ready"));
    struct TCase { const char *Skin; bool HasColors; QColor StatusText; };
    // The "Native" row comes last, after two skins with colours, so colours left over from
    // "DeepWhite" would show up as a failure. Its invalid QColor is a filler that is not compared.
    for (const TCase &c : {TCase{"DeepBlack", true, Qt::white}, TCase{"DeepWhite", true, Qt::black},
                           TCase{"Native", false, QColor()}}) {
        UI::SetRootSkinPainter(SkinPainterByName(QString::fromLatin1(c.Skin)));
        // Fetched again in each round, after the root painter was set.
        const std::shared_ptr<UI::ISkinPainterColors> colors = UI::SkinPainterColors();
        EXPECT_EQ(colors->GetColors().has_value(), c.HasColors) << c.Skin;
        EXPECT_EQ(colors->GetSkinName(), c.HasColors ? QString::fromLatin1(c.Skin) : QString()) << c.Skin;
        EXPECT_EQ(IsOurSkinActive(), c.HasColors) << c.Skin;
        if (c.HasColors)
            EXPECT_EQ(bar.Panel(0)->palette().color(QPalette::WindowText), c.StatusText) << c.Skin;
    }
    // Without a root painter the answers must be empty as well: no colours, and a corner radius of
    // 0.
    UI::SetRootSkinPainter(nullptr);
    EXPECT_FALSE(UI::SkinPainterColors()->GetColors());
    EXPECT_EQ(OurSkinCornerRadius(), 0);
}

// WCAG's contrast of two colours: (lighter + 0.05) / (darker + 0.05) of their
// relative luminances.
double Contrast(const QColor &a, const QColor &b)
{
    // Turns the stored channel values into linear light before weighting them. The weights add up
    // to 1, so white has luminance 1 and black 0, and their contrast is 1.05 / 0.05 = 21.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            v /= 255.0;
            // Dark values lie on a straight segment and the rest on a power curve: 10/255 is about
            // 0.039 and is divided, 11/255 is about 0.043 and takes the power.
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger value first makes the order of the arguments irrelevant, and the 0.05
    // keeps the divisor above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A text role and the background it is drawn on. The Button background also tells the test to read
// the header's palette instead of the grid's.
struct TReadablePair
{
    const char *Part;
    QPalette::ColorRole Text;
    QPalette::ColorRole Background;
};

// A grid and a header label made under the light skin take every skin's colours when
// the skin changes, readable at 4.5:1 (normal text), and the light ones again after.
TEST_F(ThemesTest, EverySkinColoursTheGridAndTheLabelsReadably)
{
    UI::SetRootSkinPainter(SkinPainterByName(QStringLiteral("DeepWhite")));
    // Declared before the toolbar, so it is destroyed after it. The other way round, the window
    // would delete a child that lives on the stack.
    QWidget window;
    Controls::TJorvDBGridDX grid(&window);
    grid.SetShowFilter(true);
    QToolBar bar(&window);
    auto *label = new QLabel(QStringLiteral("Database: main"), &bar);
    bar.addWidget(label);
    // Hidden widgets take a new application palette only once they show.
    window.show();
    const TReadablePair pairs[] = {
        {"cell", QPalette::Text, QPalette::Base},
        {"selected cell", QPalette::HighlightedText, QPalette::Highlight},
        {"header", QPalette::ButtonText, QPalette::Button},
    };
    // Each skin is reached twice, coming from the other one, so a colour that sticks after the
    // first change is caught on the way back.
    for (const char *skin : {"DeepBlack", "DeepWhite", "DeepBlack", "DeepWhite"}) {
        UI::TSkinPainterRef painter = SkinPainterByName(QString::fromLatin1(skin));
        UI::SetRootSkinPainter(painter);
        // Lets queued events of the skin change run before the palettes are read.
        QApplication::processEvents();
        const QPalette expected = painter->Palette();
        const std::optional<UI::TSkinPainterColors> colors = painter->Colors();
        // The optional is dereferenced below, so the test stops here if the painter has no
        // colours.
        ASSERT_TRUE(colors);
        EXPECT_EQ(grid.View()->palette().color(QPalette::Base), UI::ToQColor(colors->ContentColor)) << skin;
        EXPECT_EQ(grid.View()->palette().color(QPalette::Text), UI::ToQColor(colors->ContentTextColor)) << skin;
        EXPECT_EQ(grid.View()->palette().color(QPalette::Highlight), UI::ToQColor(colors->SelectionColor)) << skin;
        for (const TReadablePair &pair : pairs) {
            const QPalette &palette = pair.Background == QPalette::Button
                                          ? grid.View()->horizontalHeader()->palette()
                                          : grid.View()->palette();
            EXPECT_EQ(palette.color(pair.Background), expected.color(pair.Background)) << skin << ' ' << pair.Part;
            // Equal backgrounds alone would not reveal text that kept the previous skin's colour,
            // such as black on black with a contrast of 1.
            EXPECT_GE(Contrast(palette.color(pair.Text), palette.color(pair.Background)), 4.5)
                << skin << ' ' << pair.Part;
        }
        const QPalette filter = grid.FilterRow()->palette();
        EXPECT_EQ(filter.color(QPalette::Base), expected.color(QPalette::Base)) << skin << " filter row";
        EXPECT_GE(Contrast(filter.color(QPalette::Text), filter.color(QPalette::Base)), 4.5) << skin << " filter row";
        EXPECT_EQ(label->palette().color(QPalette::WindowText), expected.color(QPalette::WindowText)) << skin;
        EXPECT_GE(Contrast(label->palette().color(QPalette::WindowText), label->palette().color(QPalette::Window)), 4.5)
            << skin << " label";
    }
    // The root painter is not tied to this window, so it is cleared before the test ends.
    UI::SetRootSkinPainter(nullptr);
}

TEST(ThemesShapes, ScrollBarPartsAndRoundCorners)
{
    // The part loses 2 pixels on each side across the bar and 1 at each end along it: 10 - 4 = 6
    // wide and 40 - 2 = 38 high.
    const std::optional<TRoundedPart> thumb = ScrollBarPartShape(QRect(0, 0, 10, 40), Qt::Vertical);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Rect, QRect(2, 1, 6, 38));
    EXPECT_EQ(thumb->Radius, 2);
    // For a horizontal bar the margins swap: 17 - 2 = 15 wide and 12 - 4 = 8 high.
    const std::optional<TRoundedPart> button = ScrollBarPartShape(QRect(0, 0, 17, 12), Qt::Horizontal);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->Rect, QRect(1, 2, 15, 8));
    // A width of 4 less 2 on each side leaves nothing to draw, so no shape comes back.
    EXPECT_FALSE(ScrollBarPartShape(QRect(0, 0, 4, 40), Qt::Vertical));

    // No path means nothing to round: a zero radius, an empty rectangle, or ssAll, which squares
    // all corners.
    EXPECT_FALSE(RoundCornersPath(QRect(0, 0, 20, 20), 0, 0));
    EXPECT_FALSE(RoundCornersPath(QRect(), 4, 0));
    EXPECT_FALSE(RoundCornersPath(QRect(0, 0, 20, 20), 4, ssAll));
    // A square bottom: the bottom corners lie outside the clip's rounding.
    const std::optional<QPainterPath> top = RoundCornersPath(QRect(0, 0, 20, 20), 4, ssBottom);
    ASSERT_TRUE(top);
    // The top left arc has its centre at (4, 4). The point is about 5.4 away, beyond the radius of
    // 4, so it is cut off. Its mirror image at the bottom stays inside because that corner is
    // square.
    EXPECT_FALSE(top->contains(QPointF(0.2, 0.2)));
    EXPECT_TRUE(top->contains(QPointF(0.2, 19.8)));
}

} // namespace
