/*
 * Writes a state to a control wrapper and checks what it reports back, which often differs from
 * the value written: styles merge, limits are rounded and unknown layouts are dropped. Each test
 * builds its own controls, and those that depend on visibility show a parent form first. The last
 * test builds the whole gallery of wrappers on one form and looks for each class among its visible
 * children.
 */
#include "Controls/ComboBox.h"
#include "Controls/Labels.h"
#include "Controls/SpinEdit.h"
#include "Controls/StatusBar.h"

#include "WrapperGallery.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Jorv::Controls;

TEST(ComboBoxDropDownTest, TheListCountsAsOpenUntilTheCloseUpHasBeenHandled)
{
    QWidget form;
    TJorvComboBox combo(&form);
    combo.addItems({"a", "b"});
    form.show();
    combo.showPopup();
    EXPECT_TRUE(combo.IsDroppedDown());
    combo.CloseUp();
    // CloseUp alone doesn't end the open state, so code that handles the close-up still sees the
    // list as open. The state changes once the pending events have been processed.
    EXPECT_TRUE(combo.IsDroppedDown()) << "while the close-up is being handled";
    QCoreApplication::processEvents();
    EXPECT_FALSE(combo.IsDroppedDown());
}

// Only csDropDownList reads back as itself and makes the box fixed; the other styles read as
// csDropDown and are editable. Only csOwnerDrawVariable makes it sizeable.
TEST(ComboBoxStyleTest, StylesMapToEditableOrFixedListsAndReadBackAsTwo)
{
    struct Case { TComboBoxStyle written; TComboBoxStyle read; bool editable; bool sizeable; };
    const Case cases[] = {
        {csDropDown, csDropDown, true, false},
        {csSimple, csDropDown, true, false},
        {csOwnerDrawVariable, csDropDown, true, true},
        {csDropDownList, csDropDownList, false, false},
        {csOwnerDrawFixed, csDropDown, true, false},
    };
    for (const Case &c : cases) {
        TJorvComboBox combo;
        combo.setProperty("Style", QVariant::fromValue(c.written));
        EXPECT_EQ(combo.Style(), c.read) << c.written;
        EXPECT_EQ(combo.isEditable(), c.editable) << c.written;
        EXPECT_EQ(combo.IsSizeable(), c.sizeable) << c.written;
    }
}

TEST(StatusBarSimplePanelTest, WritingSimplePanelLeavesOnlyTheFirstPanel)
{
    TJorvStatusBar bar;
    EXPECT_EQ(bar.SimpleText(), "");
    // Without a panel the text has nowhere to go, and none of it turns up in the panels added
    // next.
    bar.SetSimpleText("ignored");
    bar.AddPanel("first");
    bar.AddPanel("second");
    bar.AddPanel("third");
    EXPECT_FALSE(bar.SimplePanel());
    EXPECT_EQ(bar.SimpleText(), "");
    bar.SetSimplePanel(true);
    // Switching to the simple panel removes the second and third panels; the simple text is from
    // then on the text of the first.
    ASSERT_EQ(bar.PanelCount(), 1);
    EXPECT_EQ(bar.SimpleText(), "first");
    bar.SetSimpleText("ready");
    EXPECT_EQ(bar.Panel(0)->text(), "ready");
}

TEST(LabelLayoutTest, TheVerticalLayoutReadsBackAndIgnoresOtherValues)
{
    TJorvLabel label;
    label.SetAlignment(taRightJustify);
    for (const TTextLayout layout : {tlBottom, tlCenter, tlTop}) {
        label.SetLayout(layout);
        EXPECT_EQ(label.Layout(), layout);
        // Horizontal and vertical alignment share one value in a QLabel, so setting the layout
        // must keep the horizontal part.
        EXPECT_EQ(label.Alignment(), taRightJustify);
    }
    label.SetLayout(tlBottom);
    // 7 is no layout, and the one set just before stays.
    label.SetLayout(TTextLayout(7));
    EXPECT_EQ(label.Layout(), tlBottom);
}

TEST(SpinEditLimitsTest, TheLimitsReadAsRoundedWholeNumbers)
{
    TJorvSpinEdit spin;
    // The decimals come first because a QDoubleSpinBox rounds its range to them. The limits then
    // round half away from zero: -2.5 gives -3, where cutting off would give -2, and 7.49 gives 7.
    spin.setDecimals(2);
    spin.setRange(-2.5, 7.49);
    EXPECT_EQ(spin.Min(), -3);
    EXPECT_EQ(spin.Max(), 7);
}

TEST(WrapperGalleryTest, EveryWrapperIsBuiltAndShows)
{
    QWidget form;
    BuildWrapperGallery(&form);
    form.show();
    QStringList shown;
    for (const QWidget *child : form.findChildren<QWidget *>())
        if (child->isVisible())
            shown << QString::fromLatin1(child->metaObject()->className()).section("::", -1);
    for (const char *wrapper : {"TJorvLabel", "TJorvButton", "TJorvEdit", "TJorvSpinEdit",
                                "TJorvComboBox", "TJorvCheckBox", "TJorvRadioButton",
                                "TJorvToggleSwitch", "TJorvProgressBar", "TJorvScrollBar",
                                "TJorvMemo", "TJorvRichEdit", "TJorvListBox", "TJorvTreeList",
                                "TJorvGroupBox", "TJorvPanel", "TJorvPageControl",
                                "TJorvTabSheet", "TJorvSynMemo", "TJorvStatusBar"})
        EXPECT_TRUE(shown.contains(wrapper)) << wrapper;
}
