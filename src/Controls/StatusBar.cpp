/*
 * Shows text in label panels and keeps their colour in step with the skin. UpdateTextColor runs at
 * construction, for each new panel, on the skin-change signal and on font, style or application
 * palette changes.
 */
#include "Controls/StatusBar.h"

#include "Controls/SkinHooks.h"
#include "UI/SkinFixerDX.h"

#include <QApplication>
#include <QEvent>

namespace Jorv::Controls {

TJorvStatusBar::TJorvStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    // The painter colours may change with neither a style nor a palette change.
    connect(&UI::SkinChangeNotifier(), &UI::TSkinChangeNotifier::SkinChanged, this,
            &TJorvStatusBar::UpdateTextColor);
    UpdateTextColor();
}

QLabel *TJorvStatusBar::AddPanel(const QString &text)
{
    auto *panel = new QLabel(text, this);
    // The first panel stretches over the free width; later ones take only what they need.
    addWidget(panel, FPanels.isEmpty() ? 1 : 0);
    FPanels << panel;
    UpdateTextColor();
    return panel;
}

// The argument is ignored. The first panel and its text survive, and one is created if there is
// none.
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

void TJorvStatusBar::UpdateTextColor()
{
    // The palette writes below raise change events; the flag turns a nested call into a no-op.
    if (FUpdatingTextColor)
        return;
    FUpdatingTextColor = true;
    QPalette palette = this->palette();
    const std::optional<UI::TColor> color = SkinStatusBarTextColor();
    // The fallback asks the application, because the bar's own palette still holds the colour
    // written by the previous call.
    const QColor text = color ? UI::ToQColor(*color) : QApplication::palette(this).color(QPalette::WindowText);
    palette.setColor(QPalette::WindowText, text);
    setPalette(palette);
    for (QLabel *panel : std::as_const(FPanels)) {
        QPalette panelPalette = panel->palette();
        panelPalette.setColor(QPalette::WindowText, text);
        panel->setPalette(panelPalette);
    }
    FUpdatingTextColor = false;
}

void TJorvStatusBar::changeEvent(QEvent *event)
{
    QStatusBar::changeEvent(event);
    // PaletteChange is left out, since the setPalette call in UpdateTextColor raises it on this
    // bar.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ApplicationPaletteChange)
        UpdateTextColor();
}

} // namespace Jorv::Controls
