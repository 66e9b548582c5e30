#include "Controls/StatusBar.h"

namespace Jorv::Controls {

TJorvStatusBar::TJorvStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

QLabel *TJorvStatusBar::AddPanel(const QString &text)
{
    auto *panel = new QLabel(text, this);
    addWidget(panel, FPanels.isEmpty() ? 1 : 0);
    FPanels << panel;
    return panel;
}

void TJorvStatusBar::SetSimplePanel(bool)
{
    if (FPanels.isEmpty())
        AddPanel();
    while (FPanels.size() > 1)
        delete FPanels.takeLast();
}

QString TJorvStatusBar::SimpleText() const
{
    return SimplePanel() ? FPanels.first()->text() : QString();
}

void TJorvStatusBar::SetSimpleText(const QString &text)
{
    if (SimplePanel())
        FPanels.first()->setText(text);
}

void TJorvStatusBar::SetParentFont(bool value)
{
    if (value) {
        setFont(QFont());
        setAttribute(Qt::WA_SetFont, false);
    } else {
        setFont(font());
    }
}

} // namespace Jorv::Controls
