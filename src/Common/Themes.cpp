/*
 * Chooses skins by theme mode and by name, and hands these rules to the settings code.
 * SkinPainterByName turns a name into a painter after FixBuiltInSkin has had its turn, and the
 * hooks let the settings upgrade, fix and choose skins through the same functions.
 */
#include "Common/Themes.h"

#include "Common/Skins.h"
#include "UI/DX.h"
#include "UI/SettingsHooks.h"

namespace Jorv::Common {

QString UpgradeSkinName(const QString &name)
{
    return name.compare(QLatin1String("TarqenBlack"), Qt::CaseInsensitive) == 0 ? QStringLiteral("DeepBlack") : name;
}

QString SkinNameForMode(int mode, const QString &lightSkin, const QString &darkSkin)
{
    if (UI::EffectiveThemeMode(mode) == UI::tmDark)
        return darkSkin.isEmpty() ? QStringLiteral("DeepBlack") : darkSkin;
    return lightSkin.isEmpty() ? QStringLiteral("DeepWhite") : lightSkin;
}

QStringList ListSkinsForMode(int mode)
{
    // Taken once, so that all names are judged against the same mode.
    const bool dark = UI::EffectiveThemeMode(mode) == UI::tmDark;
    QStringList skins;
    for (const QString &name : UI::GetBarStyleNames())
        if (UI::IsDarkSkin(name) == dark)
            skins << name;
    return skins;
}

void FixBuiltInSkin(const QString &name)
{
    const UI::TSkinColorFix *fix = nullptr;
    if (name.compare(QLatin1String("DeepBlack"), Qt::CaseInsensitive) == 0)
        fix = &DeepBlackColorFix();
    else if (name.compare(QLatin1String("DeepWhite"), Qt::CaseInsensitive) == 0)
        fix = &DeepWhiteColorFix();
    if (fix)
        UI::FixSkinColors(UI::FindSkinPainter(name).get(), *fix);
}

UI::TSkinPainterRef SkinPainterByName(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    FixBuiltInSkin(name);
    // "Native" and "Office" are matched with exact case, unlike the built-in skins: "native" is
    // looked up as a skin and gives the standard painter if there is none.
    if (name == QLatin1String("Native"))
        return UI::NativePainter();
    const UI::TSkinPainterRef painter =
        UI::FindSkinPainter(name == QLatin1String("Office") ? QStringLiteral("Office11") : name);
    return painter ? painter : UI::StandardPainter();
}

void RegisterThemeSettingsHooks()
{
    UI::TSettingsHooks::SetUpgradeSkinNameHook(&UpgradeSkinName);
    UI::TSettingsHooks::SetFixBuiltInSkinHook(&FixBuiltInSkin);
    // The settings pass the mode as a name while SkinNameForMode takes a number, so this hook
    // converts in between.
    UI::TSettingsHooks::SetSkinNameForModeHook([](const QString &mode, const QString &light, const QString &dark) {
        return SkinNameForMode(UI::ThemeModeFromName(mode, UI::tmLight), light, dark);
    });
}

} // namespace Jorv::Common
