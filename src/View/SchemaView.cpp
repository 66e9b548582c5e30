/*
 * Shows text in a read-only editor with line numbers that fills its owner. The editor holds the
 * text, and Text and SetText pass straight through to it. Font changes on the view are handed on
 * to the editor, and right clicks on it are caught by an event filter.
 */
#include "View/SchemaView.h"

#include "Controls/DockLayout.h"
#include "Controls/Panel.h"
#include "UI/TextPopupIntf.h"
#include "UI/ToolsVcl.h"
#include "View/PageViewTools.h"

#include <QEvent>
#include <QMouseEvent>

namespace Stelvane {

using Jorv::Controls::TDockLayout;

TStelvaneSchemaView::TStelvaneSchemaView(QWidget *owner) : TViewPanel(owner)
{
    PageViewTools::FillOwner(this, owner);
    auto *layout = new TDockLayout(this);
    FSynMemoPanel = new Jorv::Controls::TJorvPanel(this);
    FSynMemoPanel->setObjectName(QStringLiteral("SynMemoPanel"));
    auto *memoLayout = new TDockLayout(FSynMemoPanel);
    FSynMemo = new Jorv::Controls::TJorvSynMemo(FSynMemoPanel);
    FSynMemo->setObjectName(QStringLiteral("SynMemo"));
    FSynMemo->setFrameShape(QFrame::NoFrame);
    FSynMemo->setReadOnly(true);
    FSynMemo->setMarginLineNumbers(0, true);
    // Sized to fit ten zeros, so the margin does not have to grow with the line count.
    FSynMemo->setMarginWidth(0, QString(10, u'0'));
    FSynMemo->setMarginWidth(1, 0);
    FSynMemo->setFont(font());
    // The filter sits on the viewport because a scroll area's mouse events arrive there, not at
    // the editor widget itself.
    FSynMemo->viewport()->installEventFilter(this);
    memoLayout->AddControl(FSynMemo, Jorv::Controls::alClient);
    layout->AddControl(FSynMemoPanel, Jorv::Controls::alClient);
    new PageViewTools::TLayoutMetricsObserver(this, [this] {
        const int h = PageViewTools::SmallestHorzSpacing();
        const int v = PageViewTools::SmallestVertSpacing();
        Jorv::UI::SetAlignedMargins(this, h, v, h, v);
        // New margins change the space this view needs, so the owner has to lay out again; without
        // a parent, or with another kind of layout, this step is skipped.
        if (auto *ownerLayout = parentWidget() ? qobject_cast<TDockLayout *>(parentWidget()->layout()) : nullptr)
            ownerLayout->Relayout();
    });
}

TStelvaneSchemaView::~TStelvaneSchemaView() = default;

QString TStelvaneSchemaView::Text() const
{
    return FSynMemo->Text();
}

void TStelvaneSchemaView::SetText(const QString &value)
{
    FSynMemo->SetText(value);
}

// The memo has no highlighter: it shows the view's own font.
void TStelvaneSchemaView::changeEvent(QEvent *event)
{
    TViewPanel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FSynMemo->setFont(font());
}

bool TStelvaneSchemaView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FSynMemo->viewport() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // Returning true keeps the press from the editor once the shared popup is shown. Without a
        // popup, the press goes on to the editor as usual.
        if (const auto popup = Jorv::UI::JorvTextPopup()) {
            popup->Popup();
            return true;
        }
    }
    return TViewPanel::eventFilter(watched, event);
}

} // namespace Stelvane
