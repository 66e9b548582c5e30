#include "Controls/SynMemoDX.h"

#include "UI/EditorThemes.h"
#include "UI/SkinFixerDX.h"

#include <QEvent>

namespace Jorv::Controls {

TSynMemoDX::TSynMemoDX(QWidget *parent)
    : QsciScintilla(parent)
{
    setUtf8(true);
    setMarginType(0, NumberMargin);
    ApplyEditorTheme();
    // The new skin's style is installed before its painter colours are: the palette
    // change alone would read the old skin's colours.
    connect(&UI::SkinChangeNotifier(), &UI::TSkinChangeNotifier::SkinChanged, this,
            &TSynMemoDX::ApplyEditorTheme);
}

void TSynMemoDX::ApplyEditorTheme()
{
    const std::shared_ptr<UI::IEditorTheme> theme = UI::EditorTheme();
    FColor = theme->GetColor();
    FFontColor = theme->GetFontColor();
    FGutter.Gradient = theme->GetGutterGradient();
    FGutter.GradientEndColor = theme->GetGutterGradientEndColor();
    FGutter.GradientStartColor = theme->GetGutterGradientStartColor();
    FGutter.Color = theme->GetGutterColor();
    FGutter.FontColor = theme->GetGutterFontColor();
    FGutter.BorderColor = theme->GetGutterBorderColor();
    FRightEdgeColor = theme->GetRightEdgeColor();

    // Setting QScintilla's colours raises palette changes of its own: they must not
    // apply the theme again.
    FApplying = true;
    setPaper(UI::ToQColor(FColor));
    setColor(UI::ToQColor(FFontColor));
    setMarginsBackgroundColor(UI::ToQColor(FGutter.Color));
    setMarginsForegroundColor(UI::ToQColor(FGutter.FontColor));
    setEdgeColor(UI::ToQColor(FRightEdgeColor));
    FApplying = false;
    EditorThemeApplied();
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
