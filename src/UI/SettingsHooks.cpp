/*
 * Passes option values from the settings to whichever code has registered for them. Each setter
 * moves a callable into one process-wide table, replacing the earlier one; the matching Apply or
 * skin call looks it up and runs it at once in the caller's thread. Without a callable, the Apply
 * calls and FixBuiltInSkin drop the request, while the two calls that return a name work it out
 * themselves. Dropped values are not kept, so a hook has to be set before the value it should
 * receive is applied.
 */
#include "UI/SettingsHooks.h"

#include "UI/SystemTheme.h"

namespace Jorv::UI {

namespace {

// An empty entry means that nobody has registered; setting an empty hook brings the fallback back.
struct TSettingsHookTable
{
    TSettingsHooks::TIntHook GridMaxTextLength;
    TSettingsHooks::TIntHook GridMaxCellLines;
    TSettingsHooks::TIntHook QueryHistoryMaxEntries;
    TSettingsHooks::TBoolHook QueryHistoryEnabled;
    TSettingsHooks::TBoolHook QueryHistoryRecordsEncrypted;
    TSettingsHooks::TUpgradeSkinNameHook UpgradeSkinName;
    TSettingsHooks::TFixBuiltInSkinHook FixBuiltInSkin;
    TSettingsHooks::TSkinNameForModeHook SkinNameForMode;
};

TSettingsHookTable &settingsHookTable()
{
    // Built on the first call, so a hook may be set even from another unit's static initialiser.
    static TSettingsHookTable table;
    return table;
}

// Runs the table's own entry, not a copy, so a hook must not replace itself while it runs.
template <class Hook, class... Args>
void callSettingsHook(const Hook &hook, Args... args)
{
    if (hook)
        hook(args...);
}

} // namespace

void TSettingsHooks::SetGridMaxTextLengthHook(TIntHook hook) { settingsHookTable().GridMaxTextLength = std::move(hook); }
void TSettingsHooks::SetGridMaxCellLinesHook(TIntHook hook) { settingsHookTable().GridMaxCellLines = std::move(hook); }
void TSettingsHooks::ApplyGridMaxTextLength(int value) { callSettingsHook(settingsHookTable().GridMaxTextLength, value); }
void TSettingsHooks::ApplyGridMaxCellLines(int value) { callSettingsHook(settingsHookTable().GridMaxCellLines, value); }

void TSettingsHooks::SetQueryHistoryMaxEntriesHook(TIntHook hook) { settingsHookTable().QueryHistoryMaxEntries = std::move(hook); }
void TSettingsHooks::SetQueryHistoryEnabledHook(TBoolHook hook) { settingsHookTable().QueryHistoryEnabled = std::move(hook); }
void TSettingsHooks::SetQueryHistoryRecordsEncryptedHook(TBoolHook hook) { settingsHookTable().QueryHistoryRecordsEncrypted = std::move(hook); }
void TSettingsHooks::ApplyQueryHistoryMaxEntries(int value) { callSettingsHook(settingsHookTable().QueryHistoryMaxEntries, value); }
void TSettingsHooks::ApplyQueryHistoryEnabled(bool value) { callSettingsHook(settingsHookTable().QueryHistoryEnabled, value); }
void TSettingsHooks::ApplyQueryHistoryRecordsEncrypted(bool value) { callSettingsHook(settingsHookTable().QueryHistoryRecordsEncrypted, value); }

void TSettingsHooks::SetUpgradeSkinNameHook(TUpgradeSkinNameHook hook) { settingsHookTable().UpgradeSkinName = std::move(hook); }
void TSettingsHooks::SetFixBuiltInSkinHook(TFixBuiltInSkinHook hook) { settingsHookTable().FixBuiltInSkin = std::move(hook); }
void TSettingsHooks::SetSkinNameForModeHook(TSkinNameForModeHook hook) { settingsHookTable().SkinNameForMode = std::move(hook); }

QString TSettingsHooks::UpgradeSkinName(const QString &name)
{
    // A set hook decides alone: the built-in rename below is then skipped.
    if (const auto &hook = settingsHookTable().UpgradeSkinName)
        return hook(name);
    if (name.compare(QLatin1String("TarqenBlack"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DeepBlack");
    return name;
}

void TSettingsHooks::FixBuiltInSkin(const QString &name)
{
    callSettingsHook(settingsHookTable().FixBuiltInSkin, name);
}

QString TSettingsHooks::SkinNameForMode(const QString &mode, const QString &lightSkin,
                                        const QString &darkSkin)
{
    if (const auto &hook = settingsHookTable().SkinNameForMode)
        return hook(mode, lightSkin, darkSkin);
    // Only tmDark takes the dark skin; any other result falls to the light one.
    return EffectiveThemeMode(ThemeModeFromName(mode, tmLight)) == tmDark ? darkSkin : lightSkin;
}

} // namespace Jorv::UI
