#include "Controls/UI/ViewPanelVcl.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWindow>

#include <Qsci/qsciscintillabase.h>

#include <algorithm>

namespace Jorv::UI {

// Selecting a view from the main window's page list must bring it to the front even
// when it sits on a hidden page, nested or not, and put the caret where the user will
// type; a view that already holds the focus keeps it, so that clicking into a view
// never moves the caret elsewhere.
//
// Input controls are known by the Qt classes that the control wrappers build on, the
// SQL editor by its QScintilla base, and a grid is any item view.

namespace {

// The page control whose page this is, or null: a page lies in the tab widget's stack.
QTabWidget *ViewPanelPageControlOf(const QWidget *page)
{
    const QWidget *stack = page->parentWidget();
    if (!qobject_cast<const QStackedWidget *>(stack))
        return nullptr;
    return qobject_cast<QTabWidget *>(stack->parentWidget());
}

bool ViewPanelCanFocus(const QWidget *control)
{
    return control->isEnabled() && control->isVisibleTo(control->window())
           && control->focusPolicy() != Qt::NoFocus;
}

// The control the user sees as focused: an editable combo box or a spin edit rather
// than the line edit inside it.
QWidget *ViewPanelOuterControl(QWidget *focused)
{
    QWidget *parent = focused ? focused->parentWidget() : nullptr;
    if (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent))
        return parent;
    return focused;
}

void ViewPanelCollectInputControls(QWidget *container, QList<QWidget *> &found)
{
    if (auto *pages = qobject_cast<QTabWidget *>(container)) {
        if (QWidget *page = pages->currentWidget())
            ViewPanelCollectInputControls(page, found);
        return;
    }
    for (QObject *child : container->children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control->isWindow())
            continue;
        if (TViewPanel::IsFocusableEditor(control)) {
            if (ViewPanelCanFocus(control))
                found.append(control);
        } else {
            ViewPanelCollectInputControls(control, found);
        }
    }
}

} // namespace

TViewPanel::TViewPanel(QWidget *owner) : Controls::TJorvPanel(owner)
{
    connect(qApp, &QApplication::focusChanged, this, &TViewPanel::FocusChanged);
}

TViewPanel::~TViewPanel()
{
    // The focus leaves the panel while its children are destroyed, after this part of
    // it is gone: the handler must not run then.
    disconnect(qApp, &QApplication::focusChanged, this, &TViewPanel::FocusChanged);
}

bool TViewPanel::IsFocusableEditor(const QWidget *control)
{
    if (!control)
        return false;
    if (const auto *radio = qobject_cast<const QRadioButton *>(control))
        return radio->isChecked();
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QComboBox *>(control)
           || qobject_cast<const QCheckBox *>(control)
           || qobject_cast<const QPlainTextEdit *>(control)
           || qobject_cast<const QAbstractSpinBox *>(control)
           || qobject_cast<const QPushButton *>(control)
           || qobject_cast<const QAbstractItemView *>(control)
           || qobject_cast<const QsciScintillaBase *>(control);
}

void TViewPanel::SetSelected(bool value)
{
    if (value == m_selected)
        return;
    m_selected = value;
    if (value && !holdsFocusInAnInputControl()) {
        activateEnclosingPages();
        if (QWidget *control = GetFocusControl(); control && ViewPanelCanFocus(control))
            control->setFocus(Qt::OtherFocusReason);
    }
    m_onSelectedChange(this);
}

bool TViewPanel::holdsFocusInAnInputControl() const
{
    const QWidget *active = ViewPanelOuterControl(window()->focusWidget());
    return active && IsFocusableEditor(active) && isAncestorOf(active);
}

void TViewPanel::activateEnclosingPages()
{
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (QTabWidget *pages = ViewPanelPageControlOf(widget))
            pages->setCurrentWidget(widget);
    }
}

QWidget *TViewPanel::GetFocusControl()
{
    QList<QWidget *> found;
    ViewPanelCollectInputControls(this, found);
    const QWidget *top = window();
    const auto position = [top](const QWidget *control) {
        const QPoint at = control->mapTo(top, QPoint(0, 0));
        return std::pair(at.y(), at.x());
    };
    const auto first = std::min_element(found.cbegin(), found.cend(),
                                        [&](const QWidget *a, const QWidget *b) {
                                            return position(a) < position(b);
                                        });
    return first == found.cend() ? nullptr : *first;
}

void TViewPanel::SetVisible(bool value)
{
    if (value == Visible())
        return;
    setVisible(value);
    if (value)
        DoOnShow();
}

void TViewPanel::DoOnShow()
{
    m_onShow(this);
}

void TViewPanel::showEvent(QShowEvent *event)
{
    Controls::TJorvPanel::showEvent(event);
    watchScreen();
}

// The display-change hook: the window moving to another screen, or its screen changing
// size or scaling.
void TViewPanel::watchScreen()
{
    QWindow *handle = window()->windowHandle();
    if (!handle || handle == m_watchedWindow)
        return;
    m_watchedWindow = handle;
    const auto follow = [this](QScreen *screen) {
        disconnect(m_screenGeometry);
        disconnect(m_screenDpi);
        if (!screen)
            return;
        m_screenGeometry =
            connect(screen, &QScreen::geometryChanged, this, [this] { DisplayChanged(); });
        m_screenDpi = connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                              [this] { DisplayChanged(); });
    };
    connect(handle, &QWindow::screenChanged, this, [this, follow](QScreen *screen) {
        follow(screen);
        DisplayChanged();
    });
    connect(handle, &QObject::destroyed, this, [this] { m_watchedWindow = nullptr; });
    follow(handle->screen());
}

void TViewPanel::FocusChanged(QWidget *old, QWidget *now)
{
    const auto inside = [this](const QWidget *w) { return w && (w == this || isAncestorOf(w)); };
    if (inside(now) && !inside(old))
        SetSelected(true);
    else if (now && inside(old) && !inside(now))
        SetSelected(false);
}

} // namespace Jorv::UI
