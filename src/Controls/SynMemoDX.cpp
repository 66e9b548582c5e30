#include "Controls/SynMemoDX.h"

#include "UI/Graphics.h"

#include <QEvent>

namespace Jorv::Controls {

TSynMemoDX::TSynMemoDX(QWidget *parent)
    : QsciScintilla(parent)
{
    setUtf8(true);
    setMarginType(0, NumberMargin);
    ApplyEditorTheme();
}

// The plain theme's colours: window, window text, button face for the gutter, silver
// for the gutter border and the right edge.
void TSynMemoDX::ApplyEditorTheme()
{
    FApplying = true;
    setPaper(UI::ToQColor(UI::clWindow));
    setColor(UI::ToQColor(UI::clWindowText));
    setMarginsBackgroundColor(UI::ToQColor(UI::clBtnFace));
    setMarginsForegroundColor(UI::ToQColor(UI::clWindowText));
    setEdgeColor(UI::ToQColor(UI::clSilver));
    FApplying = false;
    update();
}

void TSynMemoDX::changeEvent(QEvent *event)
{
    QsciScintilla::changeEvent(event);
    if (!FApplying
        && (event->type() == QEvent::ApplicationPaletteChange
            || event->type() == QEvent::StyleChange))
        ApplyEditorTheme();
}

} // namespace Jorv::Controls
