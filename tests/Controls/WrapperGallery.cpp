/*
 * Builds a sample of the control wrappers inside a caller's widget, each set to a fixed state. The
 * controls are created one after another and dropped into a two-column grid, with one running row
 * counter deciding where each lands. Statement order is therefore layout order: a left cell opens
 * a row and the right cell that follows joins it. No pointers are handed back, since the parent
 * widget ends up owning the controls through its layout.
 */
#include "WrapperGallery.h"

#include "Controls/Button.h"
#include "Controls/CheckBox.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "Controls/GroupBox.h"
#include "Controls/Labels.h"
#include "Controls/ListBox.h"
#include "Controls/Memo.h"
#include "Controls/PageControl.h"
#include "Controls/Panel.h"
#include "Controls/ProgressBar.h"
#include "Controls/RadioButton.h"
#include "Controls/RichEdit.h"
#include "Controls/ScrollBar.h"
#include "Controls/SpinEdit.h"
#include "Controls/StatusBar.h"
#include "Controls/SynMemo.h"
#include "Controls/ToggleSwitch.h"
#include "Controls/TreeList.h"

#include <QGridLayout>
#include <QVBoxLayout>

using namespace Jorv::Controls;

// Parent must be non-null and have no layout yet, because Qt refuses to install a second one on
// the same widget.
void BuildWrapperGallery(QWidget *parent)
{
    auto *grid = new QGridLayout(parent);
    int row = 0;
    // Column 0 takes the current row and advances the counter; any other column reuses the row
    // just taken. The label goes to row 0, the first button to row 1, and dropDown, added with
    // column 1, to 2 - 1 = 1 beside it. A right cell must come after its left one: as the very
    // first call it would ask for row -1.
    const auto add = [&](QWidget *widget, int column = 0) {
        grid->addWidget(widget, column == 0 ? row++ : row - 1, column);
        return widget;
    };

    auto *label = new TJorvLabel;
    label->setText(QStringLiteral("TJorvLabel"));
    add(label);

    auto *button = new TJorvButton;
    button->SetCaption(QStringLiteral("N&o to All"));
    button->SetAutoWidth(true);
    add(button);
    auto *dropDown = new TJorvButton;
    dropDown->SetCaption(QStringLiteral("&Options"));
    dropDown->SetKind(cxbkDropDown);
    add(dropDown, 1);

    auto *edit = new TJorvEdit;
    edit->setText(QStringLiteral("TJorvEdit"));
    add(edit);
    auto *spin = new TJorvSpinEdit;
    spin->SetMin(0);
    spin->SetMax(10);
    spin->setValue(7);
    add(spin, 1);

    auto *combo = new TJorvComboBox;
    combo->addItems({QStringLiteral("TJorvComboBox"), QStringLiteral("second")});
    add(combo);
    auto *fixedCombo = new TJorvComboBox;
    fixedCombo->SetStyle(csDropDownList);
    fixedCombo->addItems({QStringLiteral("fixed list"), QStringLiteral("second")});
    add(fixedCombo, 1);

    auto *check = new TJorvCheckBox;
    check->setText(QStringLiteral("TJorvCheckBox"));
    check->setChecked(true);
    add(check);
    auto *radio = new TJorvRadioButton;
    radio->setText(QStringLiteral("TJorvRadioButton"));
    radio->setChecked(true);
    add(radio, 1);

    auto *toggleOn = new TJorvToggleSwitch;
    toggleOn->setText(QStringLiteral("Switch on"));
    toggleOn->setChecked(true);
    add(toggleOn);
    auto *toggleOff = new TJorvToggleSwitch;
    toggleOff->setText(QStringLiteral("Switch off, disabled"));
    toggleOff->setEnabled(false);
    add(toggleOff, 1);

    auto *progress = new TJorvProgressBar;
    progress->SetMax(3);
    progress->SetPosition(1);
    progress->SetPercentText(true);
    add(progress);
    auto *scroll = new TJorvScrollBar;
    scroll->setOrientation(Qt::Horizontal);
    add(scroll, 1);

    auto *memo = new TJorvMemo;
    memo->setPlainText(QStringLiteral("TJorvMemo\nsecond line"));
    add(memo);
    auto *rich = new TJorvRichEdit;
    rich->setHtml(QStringLiteral("<b>TJorvRichEdit</b> with <i>formatting</i>"));
    add(rich, 1);

    auto *list = new TJorvListBox;
    list->addItems({QStringLiteral("TJorvListBox"), QStringLiteral("second"), QStringLiteral("third")});
    list->setCurrentRow(1);
    add(list);
    auto *tree = new TJorvTreeList;
    auto *node = new QTreeWidgetItem(tree, QStringList(QStringLiteral("TJorvTreeList")));
    new QTreeWidgetItem(node, QStringList(QStringLiteral("child")));
    // Expanded once the child exists, so both levels of the tree are drawn.
    node->setExpanded(true);
    tree->SetItemIndex(0);
    add(tree, 1);

    auto *group = new TJorvGroupBox;
    group->setTitle(QStringLiteral("TJorvGroupBox"));
    // Passing the group to the constructor installs the layout, so adding the panel below also
    // makes it a child of the group. The panel and its label nest the same way.
    auto *groupLayout = new QVBoxLayout(group);
    auto *panel = new TJorvPanel;
    auto *panelLayout = new QVBoxLayout(panel);
    auto *panelLabel = new TJorvLabel;
    panelLabel->setText(QStringLiteral("on a TJorvPanel"));
    panelLayout->addWidget(panelLabel);
    groupLayout->addWidget(panel);
    add(group);

    auto *pages = new TJorvPageControl;
    pages->AddTab(QStringLiteral("First page"));
    pages->AddTab(QStringLiteral("Second page"));
    add(pages, 1);

    auto *code = new TJorvSynMemo;
    // The clef lies outside the Basic Multilingual Plane and takes two UTF-16 units in a QString,
    // so columns and string offsets differ after it.
    code->SetText(QStringLiteral("select 'é𝄞' as x\n  from t;"));
    // Placed directly because add has no span argument; row++ keeps the counter right for the
    // status bar, which goes from row 10 to row 11.
    grid->addWidget(code, row++, 0, 1, 2);

    auto *status = new TJorvStatusBar;
    status->SetSimplePanel(true);
    status->SetSimpleText(QStringLiteral("TJorvStatusBar"));
    grid->addWidget(status, row++, 0, 1, 2);
}
