#include "View/ObjectDesignView.h"

#include "Common/ViewModels.h"
#include "ObjectEditor/ActionHandlers.h"
#include "Controls/PageControl.h"
#include "ObjectEditor/VclHelper.h"
#include "System/Rtti.h"
#include "UI/KeyValueSettingsIntf.h"
#include "View/PageViewTools.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QTimer>

namespace Stelvane {

using Jorv::ObjectEditor::TObjectEditorHelper;
using Jorv::ObjectEditor::TVclHelper;

namespace {

constexpr int HiddenLoadDelayMs = 150;

} // namespace

TStelvaneObjectDesignView::TStelvaneObjectDesignView(QWidget *owner) : TViewPanel(owner)
{
    FLoadTimer.setSingleShot(true);
    FLoadTimer.setInterval(HiddenLoadDelayMs);
    connect(&FLoadTimer, &QTimer::timeout, this, [this] { LoadPendingSource(); });
    Jorv::ObjectEditor::RegisterApplyChangesEventBinding();
    PageViewTools::FillOwner(this, owner);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setVisible(false);
    RecreateEditor();
}

TStelvaneObjectDesignView::~TStelvaneObjectDesignView()
{
    // The settings service may already be gone when the main window goes last.
    try {
        SaveTabIndex();
    } catch (...) {
    }
}

QObject *TStelvaneObjectDesignView::Source() const
{
    if (FSourcePending)
        return FPendingSource;
    return FEditorHelper ? FEditorHelper->Source() : nullptr;
}

// A form not built yet has no copy to show: the bindings' first read at start-up must
// not build it, which would take a good part of the start. An item it waits for is
// loaded, so that the copy read is that item's.
QObject *TStelvaneObjectDesignView::Target() const
{
    if (FSourcePending)
        LoadPendingSource();
    return FTarget;
}

TObjectEditorHelper *TStelvaneObjectDesignView::EditorHelper() const
{
    LoadPendingSource();
    return FEditorHelper;
}

void TStelvaneObjectDesignView::SetSource(QObject *value)
{
    if (!FEditorHelper && !FEditorPending)
        return; // Class and context come first; the factory sets them before any source.
    if (value == Source())
        return;
    // Loading a form fills a dozen lists of the item; on a selection that shows another
    // page that work would come before the rows the user asked for.
    FPendingSource = value;
    FSourcePending = true;
    if (isVisible()) {
        LoadPendingSource();
        return;
    }
    // The copy of the item before must not meanwhile stand for the design of this one:
    // compared with it, every item would look changed. Those who follow the target read
    // it at once; that read must not load the form it defers.
    {
        const QScopedValueRollback<bool> announcing(FAnnouncingClearedTarget, true);
        SetTarget(nullptr);
    }
    PostPendingSource();
}

void TStelvaneObjectDesignView::LoadSource(QObject *value)
{
    if (!FEditorHelper)
        return;
    if (value == FEditorHelper->Source()) {
        // Back, before the form was given another item, to the one it holds: the copy it
        // has of that item is the target again.
        SetTarget(FEditorHelper->Buffer());
        return;
    }
    if (FNeedRecreateEditor)
        RecreateEditor();
    FEditorHelper->SetSource(value);
    // A hidden designer's form must not answer the shortcuts of the visible one.
    for (QAction *action : findChildren<QAction *>())
        action->setEnabled(Visible());
}

// Late enough to come after the frames of the selection, column widths included; a
// run of selections loads only the last item.
void TStelvaneObjectDesignView::PostPendingSource()
{
    FLoadTimer.start();
}

void TStelvaneObjectDesignView::LoadPendingSource() const
{
    if (FAnnouncingClearedTarget)
        return;
    auto *self = const_cast<TStelvaneObjectDesignView *>(this);
    // Building the form forgets any item, which here is the one it waits for.
    const bool sourcePending = FSourcePending;
    const QPointer<QObject> source = FPendingSource;
    if (FEditorPending) {
        self->FEditorPending = false;
        self->BuildEditor();
    }
    if (!sourcePending)
        return;
    self->FSourcePending = false;
    self->LoadSource(source);
}

void TStelvaneObjectDesignView::showEvent(QShowEvent *event)
{
    LoadPendingSource();
    TViewPanel::showEvent(event);
}

void TStelvaneObjectDesignView::SetTarget(QObject *value)
{
    if (FTarget == value)
        return;
    FTarget = value;
    if (FOnChange.IsAssigned())
        FOnChange(this);
}

void TStelvaneObjectDesignView::SetSourceClass(const QMetaObject *value)
{
    if (FSourceClass == value)
        return;
    FSourceClass = value;
    RecreateEditor();
}

void TStelvaneObjectDesignView::SetContext(const Jorv::ObjectEditor::TObjectEditorContextRef &value)
{
    if (FContext == value)
        return;
    FContext = value;
    if (FContext)
        FContext->SetReadOnly(FReadOnly);
    RecreateEditor();
}

void TStelvaneObjectDesignView::SetReadOnly(bool value)
{
    if (FReadOnly == value)
        return;
    FReadOnly = value;
    if (FContext)
        FContext->SetReadOnly(value);
    if (FEditorHelper)
        RecreateEditorKeepingSource();
}

void TStelvaneObjectDesignView::SetIdentifier(const QString &value)
{
    if (FIdentifier == value)
        return;
    FIdentifier = value;
    RestoreTabIndex();
}

bool TStelvaneObjectDesignView::ShowConstraintNames() const
{
    return Stelvane::ShowConstraintNames();
}

void TStelvaneObjectDesignView::SetShowConstraintNames(bool value)
{
    if (Stelvane::ShowConstraintNames() == value)
        return;
    Stelvane::SetShowConstraintNames(value);
    LoadPendingSource();
    QObject *source = Source();
    const bool pendingEdit = source && FTarget && !Jorv::System::SameObjectProperties(source, FTarget);
    if (pendingEdit)
        FNeedRecreateEditor = true;
    else if (FEditorHelper)
        RecreateEditorKeepingSource();
}

int TStelvaneObjectDesignView::EditorTabIndex() const
{
    LoadPendingSource();
    const auto *helper = qobject_cast<const TVclHelper *>(FEditorHelper.data());
    if (!helper)
        return 0;
    return helper->FPageControl ? helper->FPageControl->currentIndex() : helper->TabIndex();
}

void TStelvaneObjectDesignView::SetEditorTabIndex(int)
{
    if (!FBuildingEditor)
        SaveTabIndex();
}

void TStelvaneObjectDesignView::ResetTab(QObject *)
{
    SetFormTabIndex(0);
}

void TStelvaneObjectDesignView::EditorBeforeApplyChanges(QObject *sender, QObject *source, QObject *target)
{
    if (FBeforeApplyChanges.IsAssigned())
        FBeforeApplyChanges(sender, source, target);
}

void TStelvaneObjectDesignView::EditorApplyChanges(QObject *sender, QObject *source, QObject *target)
{
    if (FOnApplyChanges.IsAssigned())
        FOnApplyChanges(sender, source, target);
}

void TStelvaneObjectDesignView::EditorAfterApplyChanges(QObject *sender, QObject *source, QObject *target)
{
    if (FAfterApplyChanges.IsAssigned())
        FAfterApplyChanges(sender, source, target);
}

void TStelvaneObjectDesignView::EditorCancelChanges(QObject *sender)
{
    if (FOnCancelChanges.IsAssigned())
        FOnCancelChanges(sender);
}

void TStelvaneObjectDesignView::RecreateEditorKeepingSource()
{
    QPointer<QObject> source = Source();
    FSourcePending = false;
    RecreateEditor();
    if (FEditorHelper && source)
        FEditorHelper->SetSource(source);
}

// The form's own update lock stands for the bar manager's: the rebuilt form appears at
// once, without the steps between.
void TStelvaneObjectDesignView::RecreateEditor()
{
    if (!FSourceClass || !FContext)
        return;
    // The first form of a designer that is not on screen is built after the frame or
    // when it shows: the start would otherwise build three forms no one sees yet.
    if (!FEditorHelper && !isVisible()) {
        FEditorPending = true;
        FSourcePending = false;
        PostPendingSource();
        return;
    }
    FEditorPending = false;
    BuildEditor();
}

void TStelvaneObjectDesignView::BuildEditor()
{
    QWidget *form = window();
    const bool lockForm = form && form != this && form->updatesEnabled();
    if (lockForm)
        form->setUpdatesEnabled(false);
    FBuildingEditor = true;
    struct TBuildGuard
    {
        TStelvaneObjectDesignView *View;
        QWidget *Form;
        bool Lock;
        ~TBuildGuard()
        {
            View->FBuildingEditor = false;
            if (Lock && Form)
                Form->setUpdatesEnabled(true);
        }
    } guard{this, form, lockForm};

    FTarget = nullptr;
    // A new form starts without an item, as it always has.
    FSourcePending = false;
    FEditorHelper = Jorv::ObjectEditor::ObjectEditor().MakeObjectView(FSourceClass, this, FContext);
    TObjectEditorHelper *helper = FEditorHelper;
    helper->OnBufferChange = Jorv::System::TNotifyEvent(this, &TStelvaneObjectDesignView::HelperBufferChange);
    // The form's page control says when its page changes; the helper's own change event
    // belongs to the binding between the two.
    if (auto *vclHelper = qobject_cast<TVclHelper *>(helper); vclHelper && vclHelper->FPageControl)
        connect(vclHelper->FPageControl.data(), &QTabWidget::currentChanged, this,
                [this](int index) { SetEditorTabIndex(index); });
    helper->BeforeApplyChanges =
        Jorv::ObjectEditor::TApplyChangesEvent(this, &TStelvaneObjectDesignView::EditorBeforeApplyChanges);
    helper->OnApplyChanges =
        Jorv::ObjectEditor::TApplyChangesEvent(this, &TStelvaneObjectDesignView::EditorApplyChanges);
    helper->AfterApplyChanges =
        Jorv::ObjectEditor::TApplyChangesEvent(this, &TStelvaneObjectDesignView::EditorAfterApplyChanges);
    helper->OnCancelChanges = Jorv::System::TNotifyEvent(this, &TStelvaneObjectDesignView::EditorCancelChanges);
    helper->CustomApplyChanges = true;
    FNeedRecreateEditor = false;
    SetTarget(helper->Buffer());
    RestoreTabIndex();
}

void TStelvaneObjectDesignView::HelperBufferChange(QObject *)
{
    if (FEditorHelper)
        SetTarget(FEditorHelper->Buffer());
}

QString TStelvaneObjectDesignView::TabIndexKey() const
{
    return FIdentifier + QStringLiteral("_TabIndex");
}

void TStelvaneObjectDesignView::RestoreTabIndex()
{
    if (FIdentifier.isEmpty() || !FEditorHelper)
        return;
    bool isNumber = false;
    const int index = Jorv::UI::KeyValueSettings()->GetValues(TabIndexKey()).toInt(&isNumber);
    const bool building = FBuildingEditor;
    FBuildingEditor = true;
    SetFormTabIndex(isNumber ? index : 0);
    FBuildingEditor = building;
}

void TStelvaneObjectDesignView::SaveTabIndex()
{
    if (FIdentifier.isEmpty() || !FEditorHelper)
        return;
    Jorv::UI::KeyValueSettings()->SetValues(TabIndexKey(), QString::number(EditorTabIndex()));
}

void TStelvaneObjectDesignView::SetFormTabIndex(int value)
{
    LoadPendingSource();
    if (auto *helper = qobject_cast<TVclHelper *>(FEditorHelper.data()))
        helper->SetTabIndex(value);
}

} // namespace Stelvane
