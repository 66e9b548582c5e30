/*
 * Works out how wide and how high a built view wants to be by recursing from a form or container
 * down through its docked children. For each control the two size functions ask the helpers for
 * its docking side, its children and the allowance for its edge, then combine the children's needs
 * and add padding and margins. A strip docked across the measured direction counts with its
 * current size, so the layout procedures must have sized it beforehand. Nothing is resized here;
 * the numbers are just returned.
 */
#include "ObjectEditor/VclObjectEditor.h"

#include "Controls/DockLayout.h"
#include "Controls/Memo.h"
#include "Controls/PageControl.h"
#include "Controls/SynMemo.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>

// The natural size of a built view, measured down its docked controls the way the
// toolkit's automatic sizing would: client-docked children overlap, the others stack
// along their side. Only the editor's own containers are entered; a control of the
// toolkit counts as a whole.

namespace Jorv::ObjectEditor {

using namespace Controls;

namespace {

// How a control docks; pages and the scrolled content fill their holders.
TAlign FitAlign(const QWidget *control)
{
    if (qobject_cast<const TJorvTabSheet *>(control))
        return alClient;
    // A scroll area holds its content inside a viewport, so the content's grandparent, not its
    // parent, is the scroll area.
    if (const QWidget *parent = control->parentWidget())
        if (const QWidget *grand = parent->parentWidget(); qobject_cast<const QScrollArea *>(grand))
            return alClient;
    return TDockLayout::ControlAlign(control);
}

// The controls measured inside a control, with the allowance (horizontal, vertical)
// they leave for the control's client edge.
QList<QWidget *> FitChildren(const QWidget *control, QPoint &allowance)
{
    QList<QWidget *> children;
    if (auto *const pages = qobject_cast<const QTabWidget *>(control)) {
        const int frame = pages->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pages);
        // A hidden tab bar takes no height, so pages shown without tabs are not charged for one.
        const int tabs = pages->tabBar()->isHidden() ? 0 : pages->tabBar()->sizeHint().height();
        allowance = QPoint(2 * frame, 2 * frame + tabs);
        // Pages that are not current are measured too, so the result covers the largest page and
        // not just the open one.
        for (int i = 0; i < pages->count(); ++i)
            children.append(pages->widget(i));
        return children;
    }
    const QPoint inset = MeasureClientInset(control);
    // The right edge is taken to be as thick as the left and the bottom as thick as the left. With
    // left 2 and top 20, as under a title, the allowance is 4 across and 22 down.
    allowance = QPoint(2 * inset.x(), inset.x() + inset.y());
    if (auto *const scroll = qobject_cast<const QScrollArea *>(control)) {
        if (scroll->widget())
            children.append(scroll->widget());
        return children;
    }
    // Without a dock layout the control is not entered. The test also covers a control with no
    // layout at all, so the loop below can use the layout pointer freely.
    if (!qobject_cast<const TDockLayout *>(control->layout()))
        return children;
    for (int i = 0; i < control->layout()->count(); ++i)
        if (QWidget *const child = control->layout()->itemAt(i)->widget())
            children.append(child);
    return children;
}

QMargins FitPadding(const QWidget *control)
{
    if (auto *const layout = qobject_cast<const TDockLayout *>(control->layout()))
        return layout->Padding();
    return {};
}

QMargins FitMargins(const QWidget *control)
{
    // Margins count just when the control carries a true AlignWithMargins property, as the list
    // editor's buttons do; a missing property reads as false.
    return control->property("AlignWithMargins").toBool() ? UI::AlignedMargins(control) : QMargins();
}

bool FitIsForm(const QWidget *control)
{
    return qobject_cast<const QDialog *>(control) != nullptr;
}

bool FitIsEditControl(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QComboBox *>(control)
           || qobject_cast<const QAbstractSpinBox *>(control) || qobject_cast<const QPlainTextEdit *>(control)
           || qobject_cast<const QTextEdit *>(control) || qobject_cast<const TJorvSynMemo *>(control);
}

bool FitIsCounted(const QWidget *control)
{
    // A dialog is hidden until it is shown and a page is hidden while another is current, yet both
    // must be measured. For the rest isHidden is the right question: isVisible would be false for
    // each child of a form not yet shown.
    return FitIsForm(control) || !control->isHidden() || qobject_cast<const TJorvTabSheet *>(control);
}

int FitTabsWidth(const QTabWidget *pages, int allowance)
{
    if (pages->tabBar()->isHidden())
        return 0;
    int width = 0;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            width += pages->tabBar()->tabRect(i).width();
    // No visible tab means 0, without the allowance, so the tabs then have no say in the width.
    return width > 0 ? width + allowance : 0;
}

} // namespace

QPoint MeasureClientInset(const QWidget *control)
{
    const QRect client = control->contentsRect();
    return {client.left(), client.top()};
}

int GetRequiredWidth(const QWidget *control, bool withTabs)
{
    if (!FitIsCounted(control))
        return 0;
    const TAlign align = FitAlign(control);
    int r = 0;
    if (FitIsForm(control) || align == alTop || align == alBottom || align == alClient) {
        QPoint allowance;
        const QList<QWidget *> children = FitChildren(control, allowance);
        // Client-docked children overlap the top and bottom strips; left and right strips
        // stand beside them.
        int beside = 0;
        // Example with no inset: a client child of 200, a top strip of 260 and a right strip of 80
        // give max(200, 260) + 80 = 340.
        for (QWidget *child : children) {
            const TAlign childAlign = FitAlign(child);
            const int need = GetRequiredWidth(child, withTabs) + allowance.x();
            if (childAlign == alClient || childAlign == alTop || childAlign == alBottom)
                r = qMax(r, need);
            else
                beside += need;
        }
        r += beside;
        if (!FitIsForm(control) && FitIsEditControl(control)) {
            // An editor asks for a fixed width, whatever its text.
            r = 50 * UI::UxGuide()->GetHorzBaseUnits();
        }
        // The tab row can be wider than the widest page; the larger of the two wins.
        if (withTabs)
            if (auto *const pages = qobject_cast<const QTabWidget *>(control))
                r = qMax(r, FitTabsWidth(pages, allowance.x()));
        const QMargins padding = FitPadding(control);
        r += padding.left() + padding.right();
    } else {
        // A left or right strip counts with the width it has now, and an undocked control adds
        // nothing of its own.
        r = align == alNone ? 0 : control->width();
    }
    const QMargins margins = FitMargins(control);
    r += margins.left() + margins.right();
    // The minimum is compared after the margins are added, not added to them: 120 plus margins of
    // 16 against a minimum of 150 gives 150. The list editor's grid gets its room this way.
    return qMax(r, control->minimumWidth());
}

int GetRequiredHeight(const QWidget *control)
{
    const auto guide = UI::UxGuide();
    // The Tag property holds the number of text lines to reserve: Tag 3 asks for three text box
    // heights, a missing Tag for none. This stands before the hidden test, so the memo keeps its
    // room even while it is hidden itself.
    if (qobject_cast<const TJorvMemo *>(control) && control->objectName() == u"mmoValidator")
        return guide->GetTextBoxHeight() * control->property("Tag").toInt();
    if (!FitIsCounted(control))
        return 0;
    const TAlign align = FitAlign(control);
    int r = 0;
    if (FitIsForm(control) || align == alLeft || align == alRight || align == alClient) {
        QPoint allowance;
        const QList<QWidget *> children = FitChildren(control, allowance);
        // Left, right and client-docked children stand side by side between the top and
        // bottom strips, which stack.
        int stacked = 0;
        // The mirror of the width rule: with no inset, strips of 30 and 40 above a client child of
        // 200 and a right strip of 150 give 200 + 70 = 270.
        for (QWidget *child : children) {
            const TAlign childAlign = FitAlign(child);
            const int need = GetRequiredHeight(child) + allowance.y();
            if (childAlign == alClient || childAlign == alLeft || childAlign == alRight)
                r = qMax(r, need);
            else
                stacked += need;
        }
        r += stacked;
        const QMargins padding = FitPadding(control);
        r += padding.top() + padding.bottom();
    } else {
        r = align == alNone ? 0 : control->height();
    }
    // A multi-line editor gets at least five base units whichever branch measured it, since it has
    // no docked children that would ask for height.
    if (qobject_cast<const QPlainTextEdit *>(control) || qobject_cast<const QTextEdit *>(control)
        || qobject_cast<const TJorvSynMemo *>(control))
        r = qMax(r, 5 * guide->GetVertBaseUnits());
    const QMargins margins = FitMargins(control);
    return r + margins.top() + margins.bottom();
}

} // namespace Jorv::ObjectEditor
