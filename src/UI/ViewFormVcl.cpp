#include "UI/ViewFormVcl.h"

#include "System/Services.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QScreen>

namespace Jorv::UI {

TViewForm::TViewForm(QWidget *owner) : TJorvForm(owner)
{
    setObjectName(QStringLiteral("ViewForm"));
    setWindowTitle(QString());
    const auto guide = System::FindService<IUxGuide>();
    if (guide && guide->GetMainForm()) {
        resize(50 * guide->GetHorzBaseUnits(), 5 * guide->GetVertBaseUnits());
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Before the main window exists there are no units to size by.
        const QSize size = screen->geometry().size();
        resize(size.width() * 4 / 5, size.height() * 4 / 5);
    }
    connect(qApp, &QApplication::focusChanged, this, &TViewForm::FocusChanged);
}

TViewForm::~TViewForm()
{
    // The focus leaves the form while its widgets are destroyed, after this part of it
    // is gone: the handler must not run then.
    disconnect(qApp, &QApplication::focusChanged, this, &TViewForm::FocusChanged);
}

void TViewForm::Execute()
{
    exec();
    delete this;
}

void TViewForm::SetHideBorder(bool value)
{
    if (value == m_hideBorder)
        return;
    m_hideBorder = value;
    // A customized window without the title hint keeps only its frame.
    Qt::WindowFlags flags = windowFlags();
    if (value)
        flags = (flags | Qt::CustomizeWindowHint) & ~(Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                      | Qt::WindowCloseButtonHint);
    else
        flags = (flags & ~Qt::CustomizeWindowHint) | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                | Qt::WindowCloseButtonHint;
    const bool visible = isVisible();
    setWindowFlags(flags);
    if (visible)
        show();
}

void TViewForm::SetSelected(bool value)
{
    if (value == m_selected)
        return;
    m_selected = value;
    m_onSelectedChanged(this);
}

void TViewForm::reject()
{
    if (!IsMainWindow())
        done(mrCancel);
}

void TViewForm::FocusChanged(QWidget *old, QWidget *now)
{
    const auto inside = [this](const QWidget *w) { return w && (w == this || isAncestorOf(w)); };
    if (inside(now) && !inside(old))
        SetSelected(true);
    else if (inside(old) && !inside(now))
        SetSelected(false);
}

} // namespace Jorv::UI
