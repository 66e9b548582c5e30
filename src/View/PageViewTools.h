#pragma once

// What the page view factories and the page views share: one binding row by names, the
// main form's action components by name, buttons and menu items that run such an
// action, a view that fills its container, and the layout-metrics spacings.

#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class QAction;
class QWidget;

namespace Jorv::UI {
class TJorvAction;
class TJorvBarAction;
class TViewModel;
} // namespace Jorv::UI

namespace Stelvane::PageViewTools {

// A property row: copies at once and after every change. A change event names the
// source's notify event that announces its changes instead of notifications. A row
// whose object is not there (no main view model yet) is left out.
void BindProperty(QObject *source, const char *sourceProperty, QObject *target, const char *targetProperty,
                  const char *changeEvent = nullptr);
// An event row: the source's event calls the target's published method.
void BindEvent(QObject *source, const char *event, QObject *target, const char *method);

// The one settings object, as the bindings name its members.
QObject *SettingsObject();
// The form the layout metrics name as the main form; null before there is one.
QWidget *MainForm();
// The main form's action component of that name; null when the form has none.
Jorv::UI::TJorvBarAction *MainFormAction(const QString &name);
// The main view model's action item of that name; null when there is none.
Jorv::UI::TJorvAction *MainViewModelAction(Jorv::UI::TViewModel *mainViewModel, const QString &name);

// The button (or menu item) runs the main form's action of that name and follows its
// caption, hint and enabled state; a name the form lacks leaves the control as it is.
// A button whose dynamic property KeepsOwnCaptionProperty is true keeps its caption and
// hint and follows only the enabled state.
void AssignAction(QAbstractButton *button, const QString &name);
inline constexpr const char *KeepsOwnCaptionProperty = "KeepsOwnCaption";
void AssignAction(QAction *item, const QString &name);

// The view fills its owner, inside the margins the view keeps.
void FillOwner(QWidget *view, QWidget *owner);

// The smallest horizontal and vertical spacings between controls.
int SmallestHorzSpacing();
int SmallestVertSpacing();
// Runs the layout step now and after every change of the layout metrics, for as long
// as it lives (a child of the view).
class TLayoutMetricsObserver : public QObject
{
    Q_OBJECT

public:
    TLayoutMetricsObserver(QObject *owner, std::function<void()> layout);
    ~TLayoutMetricsObserver() override;

private:
    void MetricsChanged(QObject *sender, const QString &propertyName);

    std::function<void()> FLayout;
};

} // namespace Stelvane::PageViewTools
