// Shows one window in a skin: menu bar and toolbar built from action and menu
// descriptions, buttons, check boxes, a group box, a scroll bar, a progress bar and
// tabs, with a popup menu open over it whose second entry is highlighted.
//
//   SkinWindow <skin name>
//
// The window's title is "Skin check <skin name>"; the program prints "ready" once the
// popup is open and runs until it is ended.

#include "Common/Skins.h"
#include "Common/Themes.h"
#include "Controls/Button.h"
#include "Controls/CheckBox.h"
#include "Controls/GroupBox.h"
#include "Controls/PageControl.h"
#include "Controls/ProgressBar.h"
#include "Controls/ScrollBar.h"
#include "UI/Actions.h"
#include "UI/DX.h"
#include "UI/Menus.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace Jorv;

namespace {

// Fills the three descriptions that main binds later. Menu and toolbar items refer to actions by
// name only: "Open" becomes action acOpen, which both miOpen in the menu and tbOpen under tbMain
// name. A name changed in one place must therefore be changed in the others.
void DescribeCommands(UI::TJorvActionList &actions, UI::TJorvMenu &menu, UI::TJorvMenu &toolbars)
{
    for (const char *name : {"Open", "Save", "Cut", "Copy", "Paste", "Execute"})
        actions.Add(QStringLiteral("ac") + QString::fromLatin1(name), QString::fromLatin1(name), {});
    // Must follow the loop that adds acPaste, because the looked-up item is used without a null
    // check. Both miPaste and tbPaste name this action.
    actions.GetItemByName(QStringLiteral("acPaste"))->SetEnabled(false);

    // The second argument names the parent, left empty for a top-level entry; each parent is added
    // before its children. Entries with an action leave their own caption empty.
    menu.AddSubItem(QStringLiteral("miFile"), {}, QStringLiteral("&File"));
    menu.Add(QStringLiteral("miOpen"), QStringLiteral("miFile"), QStringLiteral("acOpen"), {});
    menu.Add(QStringLiteral("miSave"), QStringLiteral("miFile"), QStringLiteral("acSave"), {});
    menu.AddSubItem(QStringLiteral("miEdit"), {}, QStringLiteral("&Edit"));
    menu.Add(QStringLiteral("miCut"), QStringLiteral("miEdit"), QStringLiteral("acCut"), {});
    // Copy is the second entry of Edit, the one at index 1 that main highlights in the popup.
    // Moving it changes the highlighted entry.
    menu.Add(QStringLiteral("miCopy"), QStringLiteral("miEdit"), QStringLiteral("acCopy"), {});
    menu.AddSeparator(QStringLiteral("miEdit"));
    menu.Add(QStringLiteral("miPaste"), QStringLiteral("miEdit"), QStringLiteral("acPaste"), {});
    menu.AddSubItem(QStringLiteral("miHelp"), {}, QStringLiteral("&Help"));

    toolbars.Add(QStringLiteral("tbMain"), {}, {}, QStringLiteral("Main"));
    for (const char *name : {"Open", "Save", "Cut", "Copy", "Paste", "Execute"})
        toolbars.Add(QStringLiteral("tb") + QString::fromLatin1(name), QStringLiteral("tbMain"),
                     QStringLiteral("ac") + QString::fromLatin1(name), {});
}

// The form must already have a QVBoxLayout, since the finished content is appended to it at the
// end. The left column holds the group, buttons, progress bar and tabs; the scroll bar stands to
// its right.
void BuildControls(QWidget *form)
{
    auto *content = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *group = new Controls::TJorvGroupBox(form);
    group->setTitle(QStringLiteral("Options"));
    auto *groupRows = new QVBoxLayout(group);
    auto *checked = new Controls::TJorvCheckBox(group);
    checked->setText(QStringLiteral("Checked"));
    checked->setChecked(true);
    auto *unchecked = new Controls::TJorvCheckBox(group);
    unchecked->setText(QStringLiteral("Unchecked"));
    auto *disabled = new Controls::TJorvCheckBox(group);
    disabled->setText(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    groupRows->addWidget(checked);
    groupRows->addWidget(unchecked);
    groupRows->addWidget(disabled);
    left->addWidget(group);

    auto *buttons = new QHBoxLayout;
    auto *ok = new Controls::TJorvButton(form);
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    auto *cancel = new Controls::TJorvButton(form);
    cancel->setText(QStringLiteral("Cancel"));
    auto *off = new Controls::TJorvButton(form);
    off->setText(QStringLiteral("Disabled"));
    off->setEnabled(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(off);
    left->addLayout(buttons);

    auto *progress = new Controls::TJorvProgressBar(form);
    progress->setRange(0, 100);
    progress->setValue(60);
    left->addWidget(progress);

    auto *tabs = new Controls::TJorvPageControl(form);
    // Each label is a child of what AddTab returns, which owns it, so no pointer is kept.
    for (const char *caption : {"Data", "Design", "SQL"})
        new QLabel(QStringLiteral("Page ") + QString::fromLatin1(caption), tabs->AddTab(QString::fromLatin1(caption)));
    // The page labels are in no layout and so ask for no height themselves; the minimum reserves
    // room for the pages.
    tabs->setMinimumHeight(90);
    left->addWidget(tabs);
    // With stretch 1 against the scroll bar's 0, the left column takes the spare width.
    content->addLayout(left, 1);

    auto *scroll = new Controls::TJorvScrollBar(form);
    scroll->setOrientation(Qt::Vertical);
    scroll->setRange(0, 100);
    // In Qt's usual proportions the thumb covers 20 of 100 + 20 units, a sixth of the track.
    scroll->setPageStep(20);
    scroll->setValue(30);
    content->addWidget(scroll);
    // The cast is unchecked: a form with another kind of layout, or none, would break here.
    static_cast<QVBoxLayout *>(form->layout())->addLayout(content);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString skin = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("DeepBlack");
    Common::InitializeSkins();
    UI::SetRootSkinPainter(Common::SkinPainterByName(skin));

    // Declared before the form, so these descriptions are destroyed after the widgets bound to
    // them.
    UI::TJorvActionList actions;
    UI::TJorvMenu menu;
    UI::TJorvMenu toolbars;
    DescribeCommands(actions, menu, toolbars);

    QDialog form;
    form.setWindowTitle(QStringLiteral("Skin check ") + skin);
    // Created before BuildControls runs, which fetches this layout from the form.
    auto *rows = new QVBoxLayout(&form);
    UI::BindActionsToBarManager(&actions, &menu, &toolbars, &form);
    BuildControls(&form);

    auto *popup = new QMenu(&form);
    popup->setObjectName(QStringLiteral("pmGallery"));
    UI::BindMenuToPopupMenu(&actions, &menu, popup, &form);
    rows->setContentsMargins(8, 0, 8, 8);

    form.resize(520, 380);
    form.move(40, 40);
    form.show();
    // The delay lets the event loop show and place the form before its coordinates are mapped to
    // the screen for the popup.
    QTimer::singleShot(300, &form, [&form, popup] {
        QMenu *edit = nullptr;
        // Only the end of the object name is compared, so whatever precedes "_miEdit" does not
        // matter. If no entry matches, or the match has no submenu, the whole popup is shown
        // instead.
        for (QAction *action : popup->actions())
            if (action->objectName().endsWith(QStringLiteral("_miEdit")))
                edit = action->menu();
        QMenu *shown = edit ? edit : popup;
        shown->popup(form.mapToGlobal(QPoint(300, 150)));
        // Index 1 exists only with two or more entries, so a shorter menu opens without a
        // highlight.
        if (shown->actions().size() > 1)
            shown->setActiveAction(shown->actions().at(1));
        // Waits again so that the popup can be painted before "ready" is printed, about 600 ms
        // after the form is shown. The flush matters because the program keeps running and piped
        // output would stay in the buffer.
        QTimer::singleShot(300, [] {
            std::puts("ready");
            std::fflush(stdout);
        });
    });
    return app.exec();
}
