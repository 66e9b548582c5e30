/*
 * Checks the widget helpers for captions, hints and margins, which read plain Qt widgets and
 * attach extra data to them.
 */
#include "System/Platform/Exception.h"
#include "UI/Actions.h"
#include "UI/FormPlacement.h"
#include "UI/ToolsVcl.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Jorv::UI;

TEST(ToolsTest, CaptionsLoseTheirHotKeyMarks)
{
    QPushButton button(QStringLiteral("&Open"));
    QLabel label(QStringLiteral("Save && &Close"));
    // A mark inside a word and a lone one at the end both vanish, while the doubled one in the
    // label above stands for a real ampersand.
    QGroupBox group(QStringLiteral("Op&tions&"));
    QLineEdit edit(QStringLiteral("&content"));
    EXPECT_EQ(GetControlCaption(&button), QStringLiteral("Open"));
    EXPECT_EQ(GetControlCaption(&label), QStringLiteral("Save & Close"));
    EXPECT_EQ(GetControlCaption(&group), QStringLiteral("Options"));
    EXPECT_EQ(GetControlCaption(&edit), QString()); // an edit's text is no caption
    EXPECT_EQ(GetControlCaption(nullptr), QString());
}

TEST(ToolsTest, HintPartsComposeTheHintAndAreKeptOnce)
{
    QPushButton button;
    SetHintParts(&button, QStringLiteral("Execute"), QStringLiteral("Runs the script"));
    EXPECT_EQ(GetControlHint(&button), ComposeToolTip(QStringLiteral("Execute"), QStringLiteral("Runs the script")));
    SetHintParts(&button, QStringLiteral("Stop"), QString());
    EXPECT_EQ(GetControlHint(&button), ComposeToolTip(QStringLiteral("Stop"), QString()));
    // The second call must reuse the child object that holds the parts, not add another.
    EXPECT_EQ(button.findChildren<TJorvHintParts *>().size(), 1);

    QPushButton plain;
    plain.setToolTip(QStringLiteral("own"));
    // Without parts there is nothing to compose, so the widget's own tooltip stays.
    EXPECT_FALSE(UpdateHintFromParts(&plain));
    EXPECT_EQ(GetControlHint(&plain), QStringLiteral("own"));
}

TEST(ToolsTest, AlignedMarginsCountInTheOuterSizesAndMustNotBeNegative)
{
    QPushButton button;
    button.resize(80, 24);
    SetAlignedMargins(&button, 1, 2, 3, 4);
    // The margins are left, top, right and bottom: 80 + 1 + 3 = 84 and 24 + 2 + 4 = 30.
    EXPECT_EQ(OuterWidth(&button), 84);
    EXPECT_EQ(OuterHeight(&button), 30);
    // A refused call must leave all four earlier margins in place.
    EXPECT_THROW(SetAlignedMargins(&button, 0, -1, 0, 0), Jorv::System::ERangeError);
    EXPECT_EQ(AlignedMargins(&button), QMargins(1, 2, 3, 4));
}
