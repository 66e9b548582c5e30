/*
 * Builds the windowed object editor inside a container: page list, page control, groups, rows,
 * labels and buttons, each docked through a TDockLayout. Most controls are registered with the
 * helper's layout notifier together with a procedure that computes their margins or size from the
 * UX guide, so changed metrics can be applied again later. Heights settle from the innermost group
 * outwards, then layouts run from the container inwards. The TVclHelper made for the container
 * carries the shared state, such as the list, the page control and the buttons, and the build
 * steps refuse a helper of another kind. FitContainer measures the finished content, so it belongs
 * after the rest.
 */
#include "ObjectEditor/VclObjectEditor.h"

#include "Binding/Properties.h"
#include "Controls/Button.h"
#include "Controls/DockLayout.h"
#include "Controls/GroupBox.h"
#include "Controls/Labels.h"
#include "Controls/Memo.h"
#include "Controls/Splitter.h"
#include "ObjectEditor/VclHelper.h"
#include "ObjectEditor/VclObjectEditorControls.h"
#include "ObjectEditor/VclPropertyEditor.h"
#include "System/Platform/Exception.h"
#include "UI/FormPlacement.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"
#include "UI/UxGuideNotifyIntf.h"
#include "UI/ViewFormVcl.h"

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <functional>
#include <optional>

namespace Jorv::ObjectEditor {

using namespace Controls;

// --- The published controls

TVclPanel::TVclPanel(QWidget *parent) : TJorvPanel(parent) {}

void TVclPanel::resizeEvent(QResizeEvent *event)
{
    TJorvPanel::resizeEvent(event);
    if (OnResized)
        OnResized();
}

TVclListWidth::TVclListWidth(TVclPanel *panel) : QObject(panel), FPanel(panel)
{
    // Takes the panel's single OnResized slot, so a second width object on the same panel would
    // silence the first.
    panel->OnResized = [this] { FOnResize(this); };
}

int TVclListWidth::Width() const
{
    return FPanel ? FPanel->width() : 0;
}

void TVclListWidth::SetWidth(int value)
{
    // Setting the current width again does nothing, which also stops a change from echoing back
    // through a binding. Zero and negative widths are ignored.
    if (!FPanel || value <= 0 || value == FPanel->width())
        return;
    FPanel->resize(value, FPanel->height());
    // A hidden panel hears of its new size only when shown: announce it now.
    FOnResize(this);
    // Resizing the panel alone would leave its neighbours where they were; the parent's layout
    // moves them up to the new edge.
    if (auto *layout = qobject_cast<TDockLayout *>(FPanel->parentWidget() ? FPanel->parentWidget()->layout() : nullptr))
        layout->Relayout();
}

TVclPageList::TVclPageList(QWidget *parent) : TJorvTreeList(parent)
{
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { FOnSelectionChanged(this); });
}

TVclPageControl::TVclPageControl(QWidget *parent) : TJorvPageControl(parent) {}

namespace {

// --- Building blocks

void VclAssert(bool condition, const char *failure)
{
    // Throws instead of aborting, and does so in every build, so callers can rely on the condition
    // afterwards.
    if (!condition)
        throw System::EAssertionFailed(QString::fromLatin1(failure));
}

TDockLayout *VclDock(QWidget *container)
{
    // Reuses the layout already there, so it may be called repeatedly on one container. A widget
    // holds a single layout, hence the refusal when another kind is installed.
    if (auto *const layout = qobject_cast<TDockLayout *>(container->layout()))
        return layout;
    VclAssert(container->layout() == nullptr, "the container has a layout of another kind");
    return new TDockLayout(container);
}

// Docks the new control in its parent, giving the parent a dock layout if it has none. The control
// itself gets none; VclAddPanel adds that for containers.
template <class T>
T *VclAdd(QWidget *parent, TAlign align)
{
    auto *const control = new T(parent);
    VclDock(parent)->AddControl(control, align);
    return control;
}

TVclPanel *VclAddPanel(QWidget *parent, TAlign align)
{
    auto *const panel = VclAdd<TVclPanel>(parent, align);
    VclDock(panel);
    return panel;
}

void VclMargins(QWidget *control, int left, int top, int right, int bottom)
{
    // The flag goes along with the margins because a control may have been set to ignore them, as
    // the memo editor does with its memo.
    control->setProperty("AlignWithMargins", true);
    UI::SetAlignedMargins(control, left, top, right, bottom);
}

// Keeps the margins a layout procedure does not name.
void VclMarginsKeeping(QWidget *control, std::optional<int> left, std::optional<int> top,
                       std::optional<int> right, std::optional<int> bottom)
{
    // For instance, VclLayoutPageList names only the left margin; the other three are read back
    // and written unchanged.
    const QMargins m = UI::AlignedMargins(control);
    VclMargins(control, left.value_or(m.left()), top.value_or(m.top()), right.value_or(m.right()),
               bottom.value_or(m.bottom()));
}

void VclSetHeight(QWidget *control, int height)
{
    // Only the height changes, and a negative result of a calculation becomes zero.
    control->resize(control->width(), qMax(0, height));
}

UI::IUxGuideNotify &VclNotifier(TObjectEditorHelper *helper)
{
    return helper->LayoutNotifier();
}

TVclHelper *VclHelperOf(TObjectEditorHelper *helper)
{
    // The steps that follow store their controls in TVclHelper fields, so a foreign helper is
    // stopped here, before anything is built for it.
    auto *const vcl = qobject_cast<TVclHelper *>(helper);
    VclAssert(vcl != nullptr, "the helper is not the windowed editor's");
    return vcl;
}

// A form, as opposed to a panel that happens to have no parent yet.
bool VclIsForm(const QWidget *control)
{
    return qobject_cast<const QDialog *>(control) != nullptr;
}

bool VclParentIsForm(const QWidget *control)
{
    return control->parentWidget() && VclIsForm(control->parentWidget());
}

// --- Layout procedures: each lays one control out from the metrics as they are now.

void VclLayoutPageList(QObject *target)
{
    auto *const panel = static_cast<QWidget *>(target);
    const auto guide = UI::UxGuide();
    VclMarginsKeeping(panel, guide->GetSpacingDialogBoxMarginHorz(), {}, {}, {});
    // The narrowest width that still shows the longest caption beside a scroll bar. With a caption
    // of 80, a gap of 4 and a scroll bar of 17, the minimum is 80 + 8 + 17 = 105.
    int widest = 0;
    if (auto *const list = panel->findChild<TJorvTreeList *>()) {
        const QFontMetrics metrics(list->font());
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            widest = qMax(widest, metrics.horizontalAdvance(list->topLevelItem(i)->text(0)));
    }
    panel->setMinimumWidth(widest + 2 * guide->GetSpacingSmallestSpaceBetweenControlsHorz()
                           + panel->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void VclLayoutSplitter(QObject *target)
{
    auto *const splitter = static_cast<QWidget *>(target);
    splitter->resize(UI::UxGuide()->GetDefaultSplitterWidth(), splitter->height());
}

void VclLayoutPageArea(QObject *target)
{
    auto *const area = static_cast<QWidget *>(target);
    const auto guide = UI::UxGuide();
    VclDock(area)->SetPadding(QMargins(guide->GetSpacingSmallestSpaceBetweenControlsHorz(), 0,
                                       guide->GetSpacingDialogBoxMarginHorz(), 0));
}

void VclLayoutValidator(QObject *target)
{
    auto *const memo = static_cast<QWidget *>(target);
    // Tag holds the number of text rows set by CreatePageControl: 3 rows with a text box height of
    // 23 give 69.
    VclSetHeight(memo, UI::UxGuide()->GetTextBoxHeight() * memo->property("Tag").toInt());
}

void VclLayoutPageControl(QObject *target)
{
    const int v = UI::UxGuide()->GetSpacingSmallestSpaceBetweenControlsVert();
    VclMargins(static_cast<QWidget *>(target), 0, v, 0, v);
}

void VclLayoutGroupBox(QObject *target)
{
    auto *const box = static_cast<QWidget *>(target);
    const auto guide = UI::UxGuide();
    const QWidget *const parent = box->parentWidget();
    // Children are listed in order of creation, so a visible docked sibling found before this box
    // lies ahead of it. Only the first box gets a top margin; for later ones the bottom margin of
    // the box before already makes the gap, and adding both would double it.
    bool topmost = true;
    for (QObject *sibling : parent->children()) {
        if (sibling == box)
            break;
        if (auto *w = qobject_cast<QWidget *>(sibling); w && !w->isHidden() && TDockLayout::ControlAlign(w) != alNone)
            topmost = false;
    }
    VclMargins(box, guide->GetSpacingDialogBoxMarginHorz(), topmost ? guide->GetSpacingDialogBoxMarginVert() : 0,
               guide->GetSpacingDialogBoxMarginHorz(), guide->GetSpacingDialogBoxMarginVert());
}

void VclLayoutGroupPanel(QObject *target)
{
    const auto guide = UI::UxGuide();
    VclMargins(static_cast<QWidget *>(target), guide->GetSpacingSmallestSpaceBetweenControlsHorz(),
               guide->GetSpacingSmallestSpaceBetweenControlsVert(), guide->GetSpacingSmallestSpaceBetweenControlsHorz(),
               guide->GetSpacingLastControlInGroupBoxVert());
}

void VclLayoutSeparator(QObject *target)
{
    const int h = UI::UxGuide()->GetSpacingDialogBoxMarginHorz();
    VclMargins(static_cast<QWidget *>(target), h, 0, h, 0);
}

void VclLayoutRow(QObject *target)
{
    auto *const row = static_cast<QWidget *>(target);
    const TAlign align = TDockLayout::ControlAlign(row);
    // Rows docked to a side or filling the group take their height from the container, so a
    // computed height would work against the docking.
    if (align == alLeft || align == alRight || align == alClient)
        return;
    const auto guide = UI::UxGuide();
    // Tag is the row's height in text boxes, set by CreatePropertyContainer. A memo of 10 units
    // with a text box height of 23 and a spacing of 7 becomes 237 high.
    VclSetHeight(row, guide->GetTextBoxHeight() * row->property("Tag").toInt() + guide->GetSpacingRelatedControlsVert());
}

void VclLayoutLabel(QObject *target)
{
    VclMargins(static_cast<QWidget *>(target), 0, 0, UI::UxGuide()->GetSpacingBetweenButtonsHorz(), 0);
}

void VclLayoutButtonBar(QObject *target)
{
    auto *const bar = static_cast<QWidget *>(target);
    const auto guide = UI::UxGuide();
    const int v = guide->GetSpacingSmallestSpaceBetweenControlsVert();
    // The multiples match the margins in VclLayoutButton: one above the button and one below, or
    // two below on a form. With a button height of 25 and a spacing of 4 the bar is 33 high, or 37
    // on a form. Change both procedures together.
    VclSetHeight(bar, guide->GetCommandButtonHeight() + (VclParentIsForm(bar) ? 3 : 2) * v);
}

void VclLayoutButton(QObject *target)
{
    auto *const button = static_cast<QWidget *>(target);
    const auto guide = UI::UxGuide();
    const int v = guide->GetSpacingSmallestSpaceBetweenControlsVert();
    // The button's parent is the bar, so it is the bar's parent that tells whether this is a form.
    const int bottom = VclParentIsForm(button->parentWidget()) ? 2 * v : v;
    if (TDockLayout::ControlAlign(button) == alLeft) {
        VclMargins(button, guide->GetSpacingDialogBoxMarginHorz(), v, 0, bottom);
    } else {
        // Tag 1 marks the right-aligned button made first, which keeps the dialog margin from the
        // edge; the others need only the gap between buttons.
        const bool marked = button->property("Tag").toInt() == 1;
        VclMargins(button, 0, v, marked ? guide->GetSpacingDialogBoxMarginHorz() : guide->GetSpacingBetweenButtonsHorz(),
                   bottom);
    }
    button->resize(guide->GetCommandButtonWidth(), guide->GetCommandButtonHeight());
}

// --- Settling: what the toolkit's automatic sizing does after every change.

bool VclIsGroupPanel(const QWidget *widget)
{
    // CreateGroup sets this mark. An unset property reads as false, so other widgets are passed
    // over.
    return widget->property("JorvGroupPanel").toBool();
}

// A group panel is as high as its rows; its group box follows it.
void VclSettleGroup(QWidget *panel)
{
    // A panel that fills its container gets its height from there, and the box around it is left
    // alone as well.
    if (TDockLayout::ControlAlign(panel) == alClient)
        return;
    auto *const layout = VclDock(panel);
    VclSetHeight(panel, layout->sizeHint().height());
    auto *const box = qobject_cast<TJorvGroupBox *>(panel->parentWidget());
    if (!box)
        return;
    const QMargins m = UI::AlignedMargins(panel);
    const QMargins frame = box->contentsMargins();
    // The room beyond the panel is the guide's spacing, but never less than the box's own frame
    // and title need. A panel of 100 with margins 4 and 8, a guide spacing of 16 and a frame of 20
    // + 3 gives 100 + 12 + 23 = 135.
    const int spacing = qMax(UI::UxGuide()->GetSpacingFirstControlInGroupBoxVert(), frame.top() + frame.bottom());
    const int height = panel->height() + m.top() + m.bottom() + spacing;
    if (box->height() != height)
        VclSetHeight(box, height);
}

// Depth first: children settle before the containers that hold them.
void VclSettle(QWidget *widget)
{
    // Child windows are skipped, because their size does not depend on this container.
    for (QObject *child : widget->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
            VclSettle(w);
    if (VclIsGroupPanel(widget))
        VclSettleGroup(widget);
    // The scroll area resizes its content to the viewport; the minimum height keeps the rows from
    // being squeezed and makes it scroll instead.
    if (widget->property("JorvPageContent").toBool())
        widget->setMinimumHeight(VclDock(widget)->sizeHint().height());
}

// Parents first, so that each layout works in its container's final size.
void VclRelayout(QWidget *widget)
{
    // Other layouts, such as a scroll area's surroundings may have, are only asked to bring
    // themselves up to date before their children are visited.
    if (auto *const layout = qobject_cast<TDockLayout *>(widget->layout()))
        layout->Relayout();
    else if (widget->layout())
        widget->layout()->activate();
    for (QObject *child : widget->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
            VclRelayout(w);
}

void VclSettleContainer(QObject *target)
{
    auto *const container = static_cast<QWidget *>(target);
    // The order matters: settling fixes the heights that the layouts then use to place the
    // controls.
    VclSettle(container);
    VclRelayout(container);
}

void VclRefit(QObject *target)
{
    auto *const container = static_cast<QWidget *>(target);
    VclSettleContainer(container);
    // Bigger metrics need a bigger minimum; the user's size stays.
    if (auto *const form = qobject_cast<UI::TJorvForm *>(container)) {
        form->SetMinimumClientSize(QSize(qMax(GetRequiredWidth(form, false), 0), GetRequiredHeight(form)));
    }
}

} // namespace

// --- The slots

void TVclObjectEditor::CreateListBox(QWidget *container, TObjectEditorHelper *helper)
{
    // Checked before the first control is made, so a wrong helper leaves the container unchanged.
    TVclHelper *const vcl = VclHelperOf(helper);
    auto *const panel = VclAddPanel(container, alLeft);
    panel->setObjectName(QStringLiteral("pnlPageList"));
    auto *const list = VclAdd<TVclPageList>(panel, alClient);
    list->setColumnCount(1);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setSortingEnabled(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setUniformRowHeights(true);
    list->header()->setStretchLastSection(true);
    // The captions are copied from the helper's pages, which must therefore be filled in before
    // this call.
    for (const TEditorPage &page : std::as_const(helper->Pages()))
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{page.Name}));
    if (list->topLevelItemCount() > 0)
        list->SetItemIndex(0);
    // The starting width is one and a half command buttons in whole pixels, so 75 gives 112. It is
    // set before the width is handed to Persist.
    panel->resize(UI::UxGuide()->GetCommandButtonWidth() * 3 / 2, panel->height());
    VclNotifier(helper).Add(panel, &VclLayoutPageList);
    auto *const width = new TVclListWidth(panel);
    width->setObjectName(QStringLiteral("ListWidth"));
    Binding::PropertyBinding().Persist(width, QStringLiteral("Width"), QStringLiteral("ObjectEditorListWidth"),
                                       QStringLiteral("OnResize"));
    auto *const splitter = VclAdd<TJorvSplitter>(container, alLeft);
    splitter->SetAlign(alLeft);
    VclNotifier(helper).Add(splitter, &VclLayoutSplitter);
    vcl->FTreeList = list;
}

void TVclObjectEditor::ClearContainer(QWidget *container)
{
    VclAssert(container != nullptr, "the container must be a windowed control");
    // Deleting a layout leaves the widgets it arranged alive, so they are deleted separately
    // below.
    delete container->layout();
    // Actions and the helper go too: everything the previous build made.
    const QObjectList children = container->children();
    // Walks a copy, because each deletion takes the child out of the container's own list.
    for (QObject *child : children)
        if (!child->inherits("QWindow"))
            delete child;
    // Actions owned by the container went with its children; these are the ones added to it but
    // owned elsewhere, so they are detached and not deleted.
    for (QAction *action : container->actions())
        container->removeAction(action);
    // The container leaves with an empty dock layout, ready for the next build.
    new TDockLayout(container);
    if (VclIsForm(container))
        container->setFont(UI::UxGuide()->GetMainFont());
}

QWidget *TVclObjectEditor::CreatePropertyContainer(QWidget *groupContainer, TProperty *property,
                                                   TPropertyEditorClass editorClass, TObjectEditorHelper *helper)
{
    const TVclPropertyEditor *const editor = VclPropertyEditorClass(editorClass);
    VclAssert(editor != nullptr, "the editor class must descend from TVclPropertyEditor");
    // Only the value "True", in any letter case, makes the row fill its group; an absent value
    // docks it at the top.
    const bool fill = property->GetValue(QStringLiteral("AlignToClient")).compare(u"True", Qt::CaseInsensitive) == 0;
    auto *const row = VclAddPanel(groupContainer, fill ? alClient : alTop);
    // At least one unit, so that an editor reporting zero or less still gets a visible row from
    // VclLayoutRow.
    row->setProperty("Tag", qMax(1, editor->GetHeightUnits(property)));
    row->setObjectName(QStringLiteral("row") + property->Name());
    VclNotifier(helper).Add(row, &VclLayoutRow);
    return row;
}

void TVclObjectEditor::CreatePageControl(QWidget *container, TObjectEditorHelper *helper, bool showTabs,
                                         const TObjectEditorContextRef &context)
{
    TVclHelper *const vcl = VclHelperOf(helper);
    auto *const area = VclAddPanel(container, alClient);
    area->setObjectName(QStringLiteral("pnlPageArea"));
    VclNotifier(helper).Add(area, &VclLayoutPageArea);
    // Without a context, or with one that asks for no rows, no validator is made and the pages
    // take the whole area.
    if (context && context->GetValidatorRows() > 0) {
        auto *const memo = VclAdd<TJorvMemo>(area, alBottom);
        memo->setObjectName(QStringLiteral("mmoValidator"));
        memo->setReadOnly(true);
        memo->setProperty("Tag", context->GetValidatorRows());
        // The memo starts hidden, and its Tag gives VclLayoutValidator the number of rows.
        memo->hide();
        VclMargins(memo, 0, 0, 0, 0);
        VclNotifier(helper).Add(memo, &VclLayoutValidator);
        auto *const validator = new TValidator(helper);
        validator->Context = context;
        validator->SetMemo(memo);
    }
    auto *const pages = VclAdd<TVclPageControl>(area, alClient);
    pages->setObjectName(QStringLiteral("pcPages"));
    VclNotifier(helper).Add(pages, &VclLayoutPageControl);
    vcl->FPageControl = pages;
    const qsizetype count = helper->Pages().size();
    // Pages are taken by reference because each one receives its Container here, the widget on
    // which its groups are later built.
    for (TEditorPage &page : helper->Pages()) {
        TJorvTabSheet *const sheet = pages->AddTab(page.Name);
        auto *const scroll = VclAdd<QScrollArea>(sheet, alClient);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Created without a parent because setWidget hands it over to the scroll area, which then
        // owns it.
        auto *const content = new TVclPanel;
        content->setProperty("JorvPageContent", true);
        VclDock(content);
        scroll->setWidget(content);
        page.Container = content;
    }
    // Tabs appear only when asked for and when there is a choice to make; with a single page the
    // bar stays hidden. Document mode also drops the frame around the pages in that case.
    pages->tabBar()->setVisible(showTabs && count > 1);
    pages->setDocumentMode(!(showTabs && count > 1));
    if (count > 1) {
        // Goes to the last page and back to the first. This happens before the bindings below
        // exist, so the helper's TabIndex is not disturbed by the detour.
        pages->setCurrentIndex(int(count - 1));
        pages->setCurrentIndex(0);
    }
    // The two bindings form a pair: a click on a tab reaches the helper, and a page chosen through
    // the helper reaches the control.
    Binding::PropertyBinding().Add(pages, QStringLiteral("TabIndex"), vcl, QStringLiteral("TabIndex"),
                                   QStringLiteral("OnChange"));
    Binding::PropertyBinding().Add(vcl, QStringLiteral("TabIndex"), pages, QStringLiteral("TabIndex"),
                                   QStringLiteral("OnChange"));
}

QWidget *TVclObjectEditor::CreateLabel(TProperty *property, QWidget *propertyContainer, TObjectEditorHelper *helper)
{
    // The label gets its natural width here; AlignLabelList later gives the labels passed to it a
    // common one.
    auto *const label = VclAdd<TJorvLabel>(propertyContainer, alLeft);
    label->setText(property->GetValue(QStringLiteral("Label")));
    label->SetLayout(tlCenter);
    VclNotifier(helper).Add(label, &VclLayoutLabel);
    return label;
}

void TVclObjectEditor::SetPropertyHint(TProperty *property, QWidget *propertyContainer)
{
    const QString hint = property->GetValue(QStringLiteral("Hint"));
    if (hint.isEmpty() || !propertyContainer)
        return;
    UI::SetHintParts(propertyContainer, QString(), hint);
    // Reaches nested controls too, so the hint shows over any part of the row. Controls added
    // after this call do not get it, so the row's editor must already be in place.
    for (QWidget *child : propertyContainer->findChildren<QWidget *>())
        UI::SetHintParts(child, QString(), hint);
}

void TVclObjectEditor::AlignLabelList(const TLabelList &labelList)
{
    QList<QWidget *> labels;
    // A label deleted since it was listed has become null and is dropped.
    for (const QPointer<QWidget> &label : labelList)
        if (label)
            labels.append(label);
    if (labels.isEmpty())
        return;
    // The first label's font stands for all of them, so the labels are expected to share one font.
    const QFontMetrics metrics(labels.first()->font());
    int widest = 0;
    for (QWidget *label : std::as_const(labels))
        widest = qMax(widest, metrics.horizontalAdvance(UI::GetControlCaption(label)));
    // Captions of 50 and 80 both get a width of 84, which makes the editors beside them start at
    // the same position.
    const int width = widest + 4;
    for (QWidget *label : std::as_const(labels)) {
        label->setFixedWidth(width);
        label->resize(width, label->height());
    }
}

void TVclObjectEditor::SetContainerTitle(QWidget *container, TObjectViewModel *viewModel)
{
    if (VclIsForm(container))
        container->setWindowTitle(viewModel->Title());
}

void TVclObjectEditor::FitContainer(QWidget *container, TObjectViewModel *)
{
    auto *const form = qobject_cast<UI::TJorvForm *>(container);
    // A form whose stored placement has been applied keeps that position and size; the measuring
    // below resizes it, so its bounds are saved first and put back at the end.
    const bool keepBounds = form && form->PlacementApplied();
    const QRect bounds = container->geometry();
    if (form)
        form->SetMinimumClientSize(QSize());
    // Minimums from an earlier fit would hold the container open and spoil the new measurement.
    container->setMinimumSize(0, 0);
    // Group heights must be final before the required size is read.
    VclSettleContainer(container);

    // The docking decides which sides are free: a form or an undocked container is fitted both
    // ways, one docked left or right only in width, one docked top or bottom only in height. A
    // container that fills its parent gets no minimum.
    const TAlign align = VclIsForm(container) ? alNone : TDockLayout::ControlAlign(container);
    int minWidth = 0;
    int minHeight = 0;
    if (align == alNone || align == alLeft || align == alRight) {
        container->resize(GetRequiredWidth(container, true), container->height());
        // The part of the width taken by the container's own frame: 200 wide with a content of 196
        // gives 4. A form counts as 0.
        const int nonClient = VclIsForm(container) ? 0 : container->width() - container->contentsRect().width();
        minWidth = qMax(0, qMax(GetRequiredWidth(container, false), container->minimumSizeHint().width()) - nonClient);
    }
    if (align == alNone || align == alTop || align == alBottom) {
        container->resize(container->width(), GetRequiredHeight(container));
        minHeight = container->height();
    }
    if (form) {
        // The form's minimum refers to its client area, while a panel below is given its whole
        // current size as the minimum.
        form->SetMinimumClientSize(QSize(minWidth, minHeight));
    } else {
        if (minWidth > 0)
            container->setMinimumWidth(container->width());
        if (minHeight > 0)
            container->setMinimumHeight(container->height());
    }
    if (keepBounds)
        container->setGeometry(bounds);
    VclRelayout(container);
    // Later changes of the metrics settle the view again and raise a form's minimum.
    if (auto *const helper = container->findChild<TVclHelper *>(QString(), Qt::FindDirectChildrenOnly))
        helper->LayoutNotifier().Add(container, &VclRefit);
}

void TVclObjectEditor::CreateButtons(QWidget *container, TObjectEditorHelper *helper, bool showOk, bool showCancel,
                                     bool showApply, bool showReset)
{
    // Reset does not count here: asked for alone, it produces no bar and no button.
    if (!showOk && !showCancel && !showApply)
        return;
    TVclHelper *const vcl = VclHelperOf(helper);
    auto *const bar = VclAddPanel(container, alBottom);
    bar->setObjectName(QStringLiteral("pnlButtons"));
    VclNotifier(helper).Add(bar, &VclLayoutButtonBar);
    const bool isForm = VclIsForm(container);
    bool first = true;
    const auto make = [&](bool show, const char *caption, TAlign align, int modalResult,
                          std::function<void(QObject *)> click) -> TJorvButton * {
        // A button not asked for leaves its helper field null, and the steps below allow for that.
        if (!show)
            return nullptr;
        auto *const button = VclAdd<TJorvButton>(bar, align);
        button->SetCaption(QCoreApplication::translate("Stelvane", caption));
        // Qt would otherwise let a focused button take over the Enter key in a dialog; OK is made
        // the default explicitly further down.
        button->setAutoDefault(false);
        // Only a form can be closed by a result; in an embedded panel the click just calls the
        // helper.
        if (isForm)
            button->SetModalResult(modalResult);
        // The helper is the receiver, so the connection ends when the helper is destroyed.
        QObject::connect(button, &QPushButton::clicked, helper, [click, button] { click(button); });
        // Marks the first right-aligned button that is really made: Cancel if shown, otherwise
        // Apply, otherwise OK. VclLayoutButton gives it the margin to the edge.
        if (first && align == alRight)
            button->setProperty("Tag", 1);
        first = first && align != alRight;
        VclNotifier(helper).Add(button, &VclLayoutButton);
        return button;
    };
    // The right-aligned buttons are made from the edge inwards: Cancel, Apply, OK. Another order
    // would move the mark, and with it the wide margin, to a different button.
    vcl->FCancelButton = make(showCancel, "Cancel", alRight, UI::mrCancel,
                              [helper](QObject *sender) { helper->Cancel(sender); });
    vcl->FApplyButton = make(showApply, "Apply", alRight, UI::mrNone,
                             [helper](QObject *sender) { helper->Apply(sender); });
    vcl->FOkButton = make(showOk, "OK", alRight, UI::mrOk, [helper](QObject *sender) { helper->Ok(sender); });
    if (vcl->FOkButton)
        vcl->FOkButton->SetDefault(true);
    vcl->FResetButton = make(showReset, "Reset", alLeft, UI::mrNone, [helper](QObject *) { helper->Reset(); });
    // The tab order is Reset, OK, Apply, Cancel, not the order of creation. Missing buttons are
    // skipped, so the chain joins those on either side.
    QWidget *previous = nullptr;
    for (QWidget *button : {static_cast<QWidget *>(vcl->FResetButton.data()), static_cast<QWidget *>(vcl->FOkButton.data()),
                            static_cast<QWidget *>(vcl->FApplyButton.data()), static_cast<QWidget *>(vcl->FCancelButton.data())}) {
        if (!button)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, button);
        previous = button;
    }

    // The Escape key belongs to Cancel, so without that button no action is made.
    if (!showCancel)
        return;
    auto *const action = new QAction(QCoreApplication::translate("Stelvane", "Cancel"), container);
    action->setObjectName(QStringLiteral("CancelAction"));
    // The shortcut applies only while the focus is in the container or one of its children.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(action, &QAction::triggered, vcl, [vcl] { vcl->CancelClick(vcl->FCancelButton); });
    container->addAction(action);
    vcl->FCancelAction = action;
    // A form keeps Escape for as long as it exists, and the helper watches the form's events.
    if (isForm) {
        action->setShortcut(QKeySequence(Qt::Key_Escape));
        vcl->FForm = container;
        container->installEventFilter(vcl);
    } else {
        // An embedded panel owns Escape only while the focus is inside it.
        QObject::connect(qApp, &QApplication::focusChanged, action, [container, action, vcl](QWidget *, QWidget *now) {
            // The new focus is null when the application loses it, which counts as outside and
            // gives Escape up.
            const bool inside = now && (now == container || container->isAncestorOf(now));
            // The shortcut itself records whether the panel owned Escape before, so moving between
            // two controls inside changes nothing.
            const bool had = !action->shortcut().isEmpty();
            if (inside && !had) {
                action->setShortcut(QKeySequence(Qt::Key_Escape));
                // Focus that lands on the bare panel is passed on to its first control.
                if (now == container)
                    vcl->FocusFirstControl();
            } else if (!inside && had) {
                action->setShortcut(QKeySequence());
            }
        });
    }
}

QWidget *TVclObjectEditor::CreateGroup(QWidget *pageContainer, const QString &groupName, bool alignToClient,
                                       TObjectEditorHelper *helper)
{
    const TAlign align = alignToClient ? alClient : alTop;
    QWidget *parent = pageContainer;
    // A group without a name has no box; its panel lies directly on the page.
    if (!groupName.isEmpty()) {
        auto *const box = VclAdd<TJorvGroupBox>(pageContainer, align);
        // The box must not size itself, because VclSettleGroup computes its height from the panel
        // inside.
        box->SetAutoSize(false);
        box->setTitle(groupName);
        VclDock(box);
        VclNotifier(helper).Add(box, &VclLayoutGroupBox);
        parent = box;
    }
    auto *const panel = VclAddPanel(parent, align);
    // Without this mark VclSettle would pass the panel by and its height would not follow its
    // rows.
    panel->setProperty("JorvGroupPanel", true);
    VclNotifier(helper).Add(panel, &VclLayoutGroupPanel);
    return panel;
}

TObjectEditorHelper *TVclObjectEditor::CreateHelper(QWidget *container)
{
    VclAssert(container != nullptr, "the container must be a windowed control");
    // The helper becomes a child of the container: FitContainer looks for it there, and
    // ClearContainer deletes it with the other children.
    return new TVclHelper(container);
}

void TVclObjectEditor::FinishGroup(QWidget *groupContainer, const QList<QWidget *> &)
{
    // Works from the rows already docked in the panel, so it has to come after the last of them.
    VclSettleGroup(groupContainer);
}

void TVclObjectEditor::AddSeparator(QWidget *groupContainer, TObjectEditorHelper *helper)
{
    auto *const separator = VclAdd<QFrame>(groupContainer, alTop);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    // The height is fixed here, since the layout procedure sets only the side margins.
    separator->resize(separator->width(), 2);
    VclNotifier(helper).Add(separator, &VclLayoutSeparator);
}

QWidget *TVclObjectEditor::CreateFormContainer(const QString &name)
{
    // The form has no parent, so no other widget will delete it.
    auto *const form = new UI::TViewForm;
    form->setObjectName(name);
    // A form with a remembered placement is the case in which FitContainer puts the bounds back
    // after measuring.
    form->SetPersistPlacement(true);
    return form;
}

bool TVclObjectEditor::ShowFormContainer(QWidget *container)
{
    auto *const form = qobject_cast<QDialog *>(container);
    VclAssert(form != nullptr, "the form container must be a form");
    // Blocks until the form closes. Only the OK result gives true; Cancel, Escape or closing the
    // window gives false.
    return form->exec() == UI::mrOk;
}

// --- The editor in use

TVclObjectEditor &VclObjectEditor()
{
    // Built on the first call and then shared by all callers, so the registered pointer stays
    // valid until the program ends.
    static TVclObjectEditor editor;
    return editor;
}

void RegisterVclObjectEditor()
{
    // Until this has run, the editor made here is not the one installed through SetObjectEditor.
    SetObjectEditor(&VclObjectEditor());
}

} // namespace Jorv::ObjectEditor
