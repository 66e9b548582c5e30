#pragma once

#include <QString>

#include <functional>

namespace Jorv::UI {

// The process-wide values that the settings object sets when an option changes, each
// owned by the unit that reads it. The owner registers its hook at start; until then
// a call does nothing (or, for the skin names, answers the built-in rule). Only the
// process-wide settings object calls these, on the main thread.
class TSettingsHooks
{
public:
    using TIntHook = std::function<void(int)>;
    using TBoolHook = std::function<void(bool)>;
    using TUpgradeSkinNameHook = std::function<QString(const QString &name)>;
    using TFixBuiltInSkinHook = std::function<void(const QString &name)>;
    // The skin for a theme mode name ("Light", "Dark", "System"; letter case aside, any
    // other name counting as light), "System" resolved through the system's setting.
    using TSkinNameForModeHook =
        std::function<QString(const QString &mode, const QString &lightSkin, const QString &darkSkin)>;

    // Grids: the longest text a cell shows, and the highest row in lines. The owner
    // refreshes every open grid.
    static void SetGridMaxTextLengthHook(TIntHook hook);
    static void SetGridMaxCellLinesHook(TIntHook hook);
    static void ApplyGridMaxTextLength(int value);
    static void ApplyGridMaxCellLines(int value);

    // The query history: its maximum (an open store trims itself) and its two switches.
    static void SetQueryHistoryMaxEntriesHook(TIntHook hook);
    static void SetQueryHistoryEnabledHook(TBoolHook hook);
    static void SetQueryHistoryRecordsEncryptedHook(TBoolHook hook);
    static void ApplyQueryHistoryMaxEntries(int value);
    static void ApplyQueryHistoryEnabled(bool value);
    static void ApplyQueryHistoryRecordsEncrypted(bool value);

    // Skins. Without a hook, UpgradeSkinName turns the legacy "TarqenBlack" (any letter
    // case) into "DeepBlack", FixBuiltInSkin does nothing and SkinNameForMode picks the
    // dark skin for the mode that EffectiveThemeMode (UI/SystemTheme.h) finds dark.
    static void SetUpgradeSkinNameHook(TUpgradeSkinNameHook hook);
    static void SetFixBuiltInSkinHook(TFixBuiltInSkinHook hook);
    static void SetSkinNameForModeHook(TSkinNameForModeHook hook);
    static QString UpgradeSkinName(const QString &name);
    static void FixBuiltInSkin(const QString &name);
    static QString SkinNameForMode(const QString &mode, const QString &lightSkin,
                                   const QString &darkSkin);
};

} // namespace Jorv::UI
