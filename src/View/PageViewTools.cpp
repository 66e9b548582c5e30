/*
 * Gives page views their wiring by name: property and event rows go to the shared binding objects,
 * and buttons or menu items find an action of the main form once and then mirror it through its
 * changed signal. The main form and the layout metrics come from the same guide service, and a
 * std::exception thrown by it is turned into null or zero. The observer class subscribes a layout
 * step to that service and takes the subscription back when it is destroyed.
 */
#include "View/PageViewTools.h"

#include "Binding/Action.h"
#include "Binding/Properties.h"
#include "Common/Settings.h"
#include "Controls/DockLayout.h"
#include "System/NotifyProperty.h"
#include "UI/Actions.h"
#include "UI/DX.h"
#include "UI/UxGuideIntf.h"
#include "UI/ViewModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QWidget>

namespace Stelvane::PageViewTools {

void BindProperty(QObject *source, const char *sourceProperty, QObject *target, const char *targetProperty,
                  const char *changeEvent)
{
    if (!source || !target)
        return;
    Jorv::Binding::PropertyBinding().Add(source, QString::fromLatin1(sourceProperty), target,
                                         QString::fromLatin1(targetProperty),
                                         changeEvent ? QString::fromLatin1(changeEvent) : QString());
}

void BindEvent(QObject *source, const char *event, QObject *target, const char *method)
{
    if (!source || !target)
        return;
    Jorv::Binding::ActionBinding().Add(source, QString::fromLatin1(event), target, QString::fromLatin1(method));
}

QObject *SettingsObject()
{
    return &StelvaneSettings();
}

QWidget *MainForm()
{
    try {
        // The guide is asked on every call and nothing is cached, so a main form that appears
        // later is found by the next lookup.
        if (const auto guide = Jorv::UI::UxGuide())
            return guide->GetMainForm();
    } catch (const std::exception &) {
        // No layout metrics are served: there is no main form either.
    }
    return nullptr;
}

Jorv::UI::TJorvBarAction *MainFormAction(const QString &name)
{
    QWidget *form = MainForm();
    return form ? Jorv::UI::GetMainActionList(form)->FindAction(name) : nullptr;
}

Jorv::UI::TJorvAction *MainViewModelAction(Jorv::UI::TViewModel *mainViewModel, const QString &name)
{
    if (!mainViewModel)
        return nullptr;
    // The property is read through the meta-object, so a model without an Actions property gives
    // an invalid variant, then a null pointer, and the function returns null.
    auto *actions = qobject_cast<Jorv::UI::TJorvActionList *>(mainViewModel->property("Actions").value<QObject *>());
    return actions ? actions->GetItemByName(name) : nullptr;
}

// A control that runs an action shows what the action shows: the main form's action
// components follow the main view model's actions, so the page's buttons are enabled
// together with the toolbar and the menus.
namespace {

void followAction(QObject *control, QAction *action, const std::function<void()> &update)
{
    // The first update runs before connecting, so the control starts in step with the action. The
    // control is the connection's context object: Qt drops the connection when it is destroyed,
    // and the callback cannot touch a deleted control.
    update();
    QObject::connect(action, &QAction::changed, control, update);
}

} // namespace

void AssignAction(QAbstractButton *button, const QString &name)
{
    QPointer<QAction> action = MainFormAction(name);
    if (!action)
        return;
    followAction(button, action, [button, action] {
        if (!action)
            return;
        // A view may give a button a short caption and a hint of its own.
        if (!button->property(KeepsOwnCaptionProperty).toBool()) {
            button->setText(action->text());
            button->setToolTip(action->toolTip());
        }
        button->setEnabled(action->isEnabled());
    });
    QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
}

void AssignAction(QAction *item, const QString &name)
{
    QPointer<QAction> action = MainFormAction(name);
    if (!action)
        return;
    followAction(item, action, [item, action] {
        if (!action)
            return;
        item->setText(action->text());
        item->setToolTip(action->toolTip());
        item->setEnabled(action->isEnabled());
    });
    // Text and state flow one way, from action to item. Setting the item's text emits the item's
    // own changed signal, which nothing here listens to, so the update does not loop.
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
}

void FillOwner(QWidget *view, QWidget *owner)
{
    view->setParent(owner);
    // An owner with a dock layout gets the view added to it, an owner without a layout gets a new
    // dock layout, and one with another kind of layout keeps it and takes the view as a plain
    // widget.
    auto *layout = qobject_cast<Jorv::Controls::TDockLayout *>(owner->layout());
    if (!layout && !owner->layout())
        layout = new Jorv::Controls::TDockLayout(owner);
    if (layout)
        layout->AddControl(view, Jorv::Controls::alClient);
    else
        owner->layout()->addWidget(view);
    // Changing a widget's parent hides it in Qt, so the view has to be shown explicitly.
    view->show();
}

int SmallestHorzSpacing()
{
    try {
        return Jorv::UI::UxGuide()->GetSpacingSmallestSpaceBetweenControlsHorz();
    } catch (const std::exception &) {
        return 0;
    }
}

int SmallestVertSpacing()
{
    try {
        return Jorv::UI::UxGuide()->GetSpacingSmallestSpaceBetweenControlsVert();
    } catch (const std::exception &) {
        return 0;
    }
}

// --- TLayoutMetricsObserver

namespace {

std::shared_ptr<Jorv::System::INotifyPropertyChanged> layoutMetricsNotifier()
{
    try {
        // A guide that does not offer the notify interface also gives null; the observer then runs
        // its layout step once and hears of no changes.
        return std::dynamic_pointer_cast<Jorv::System::INotifyPropertyChanged>(Jorv::UI::UxGuide());
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

TLayoutMetricsObserver::TLayoutMetricsObserver(QObject *owner, std::function<void()> layout)
    : QObject(owner), FLayout(std::move(layout))
{
    if (const auto notifier = layoutMetricsNotifier())
        notifier->AddObserver(Jorv::System::TPropertyChangedEvent(this, &TLayoutMetricsObserver::MetricsChanged));
    // The step runs inside the constructor, so whatever the callback touches has to exist before
    // the observer is created.
    FLayout();
}

TLayoutMetricsObserver::~TLayoutMetricsObserver()
{
    // Removal passes an event rebuilt from the same object and method as in the constructor; the
    // two must stay the same pair.
    if (const auto notifier = layoutMetricsNotifier())
        notifier->RemoveObserver(Jorv::System::TPropertyChangedEvent(this, &TLayoutMetricsObserver::MetricsChanged));
}

void TLayoutMetricsObserver::MetricsChanged(QObject *, const QString &)
{
    FLayout();
}

} // namespace Stelvane::PageViewTools
