/*
 * Gives the application's options several ways in that reach the same fields: typed getters and
 * setters, the settings interfaces, and Qt properties for code that goes by name. Single values
 * and string lists are handed out as copies and changed through setters, except that Placements
 * can also be reached by reference. Fonts, caches and highlighters are owned objects that callers
 * may edit in place. BeginLoading and EndLoading enclose a load, ApplyFixesAfterLoading follows
 * it, and ApplyThemeDefaults comes last at start. Whether a change has effects outside the object
 * depends on the flag given to the constructor.
 */
#pragma once

#include "Common/BaseSettings.h"
#include "Common/ColumnsCache.h"
#include "Common/DbCache.h"
#include "Common/DbCacheSettingsIntf.h"
#include "Common/Extensions.h"
#include "Common/StartupSettingsIntf.h"
#include "Common/UISettingsIntf.h"
#include "Controls/SynHighlighter.h"
#include "ObjectEditor/Resetable.h"
#include "System/DebugSwitches.h"
#include "UI/FormPlacementIntf.h"
#include "UI/Graphics.h"
#include "UI/SettingsIntfVcl.h"

#include <QString>
#include <QStringList>

namespace Stelvane {

using Jorv::System::TDiagnosticLevel;
using Jorv::UI::TJorvHorzAlignment;
using Jorv::UI::TJorvVertAlignment;
using Jorv::UI::TShowResults;

// The application's settings: one object serves every settings interface. The
// process-wide object (StelvaneSettings()) also passes option changes on to the
// process-wide values their owners keep; other objects (copies, tests) keep to
// themselves.
class TStelvaneSettings : public TStelvaneBaseSettings,
                          public Jorv::ObjectEditor::IResetable,
                          public IStelvaneStartupSettings,
                          public IStelvaneUISettings,
                          public IStelvaneDbCacheSettings,
                          public Jorv::UI::IPlacementSettings,
                          public Jorv::UI::IUISettings
{
    Q_OBJECT
    Q_PROPERTY(Jorv::UI::TFont *ApplicationFont READ ApplicationFontObject WRITE SetApplicationFontObject)
    Q_PROPERTY(Jorv::UI::TFont *MenuFont READ MenuFontObject WRITE SetMenuFontObject)
    Q_PROPERTY(Jorv::UI::TFont *EditorFont READ EditorFontObject WRITE SetEditorFontObject)
    Q_PROPERTY(bool ShowToolbar READ ShowToolbar WRITE SetShowToolbar)
    Q_PROPERTY(bool ExplainCommands READ ExplainCommands WRITE SetExplainCommands)
    Q_PROPERTY(bool LargeToolbarIcons READ LargeToolbarIcons WRITE SetLargeToolbarIcons)
    Q_PROPERTY(Jorv::System::DiagnosticLevels::TDiagnosticLevel DiagnosticLevel READ DiagnosticLevel WRITE SetDiagnosticLevel)
    Q_PROPERTY(QString DiagnosticFiles READ DiagnosticFiles WRITE SetDiagnosticFiles)
    Q_PROPERTY(QString LookAndFeel READ LookAndFeel WRITE SetLookAndFeel)
    Q_PROPERTY(QString ThemeMode READ ThemeMode WRITE SetThemeMode)
    Q_PROPERTY(QString LightTheme READ LightTheme WRITE SetLightTheme)
    Q_PROPERTY(QString DarkTheme READ DarkTheme WRITE SetDarkTheme)
    Q_PROPERTY(bool ShowFilter READ ShowFilter WRITE SetShowFilter)
    Q_PROPERTY(bool CellSelect READ CellSelect WRITE SetCellSelect)
    Q_PROPERTY(bool ShowCellHints READ ShowCellHints WRITE SetShowCellHints)
    Q_PROPERTY(bool CellAutoHeight READ CellAutoHeight WRITE SetCellAutoHeight)
    Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
    Q_PROPERTY(bool ShowJsonbAsText READ ShowJsonbAsText WRITE SetShowJsonbAsText)
    Q_PROPERTY(bool FormatJsonbText READ FormatJsonbText WRITE SetFormatJsonbText)
    Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
    Q_PROPERTY(int MaxTextLength READ MaxTextLength WRITE SetMaxTextLength)
    Q_PROPERTY(int QueryHistoryMaxEntries READ QueryHistoryMaxEntries WRITE SetQueryHistoryMaxEntries)
    Q_PROPERTY(bool QueryHistoryEnabled READ QueryHistoryEnabled WRITE SetQueryHistoryEnabled)
    Q_PROPERTY(bool QueryHistoryRecordsEncrypted READ QueryHistoryRecordsEncrypted WRITE SetQueryHistoryRecordsEncrypted)
    Q_PROPERTY(int MaxCellLines READ MaxCellLines WRITE SetMaxCellLines)
    Q_PROPERTY(bool ShowEditButtons READ ShowEditButtons WRITE SetShowEditButtons)
    Q_PROPERTY(bool ShowNullValues READ ShowNullValues WRITE SetShowNullValues)
    Q_PROPERTY(bool ShowHyperlinks READ ShowHyperlinks WRITE SetShowHyperlinks)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TShowResults ShowResults READ ShowResults WRITE SetShowResults)
    Q_PROPERTY(bool ThumbTracking READ ThumbTracking WRITE SetThumbTracking)
    Q_PROPERTY(int MaxTextSize READ MaxTextSize WRITE SetMaxTextSize)
    Q_PROPERTY(bool HighlightSuspiciousValues READ HighlightSuspiciousValues WRITE SetHighlightSuspiciousValues)
    Q_PROPERTY(bool DblClickOpensRecordEditor READ DblClickOpensRecordEditor WRITE SetDblClickOpensRecordEditor)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
    Q_PROPERTY(bool SmartTabs READ SmartTabs WRITE SetSmartTabs)
    Q_PROPERTY(bool SingleInstance READ SingleInstance WRITE SetSingleInstance)
    Q_PROPERTY(bool ShowObjectDetails READ ShowObjectDetails WRITE SetShowObjectDetails)
    Q_PROPERTY(bool ShowRecordCounts READ ShowRecordCounts WRITE SetShowRecordCounts)
    Q_PROPERTY(bool AutoSaveFiles READ AutoSaveFiles WRITE SetAutoSaveFiles)
    Q_PROPERTY(bool GroupObjectsByType READ GroupObjectsByType WRITE SetGroupObjectsByType)
    Q_PROPERTY(bool GroupObjectsByAttached READ GroupObjectsByAttached WRITE SetGroupObjectsByAttached)
    Q_PROPERTY(bool ShowSystemTables READ ShowSystemTables WRITE SetShowSystemTables)
    Q_PROPERTY(bool ShowShadowTables READ ShowShadowTables WRITE SetShowShadowTables)
    Q_PROPERTY(bool ShowConstraintNames READ ShowConstraintNames WRITE SetShowConstraintNames)
    Q_PROPERTY(QStringList DataTransferWizardState READ DataTransferWizardState WRITE SetDataTransferWizardState)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TJorvHorzAlignment HorzAlignment READ HorzAlignment WRITE SetHorzAlignment)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TJorvVertAlignment VertAlignment READ VertAlignment WRITE SetVertAlignment)
    Q_PROPERTY(QStringList Placements READ PlacementsList WRITE SetPlacements)
    Q_PROPERTY(Stelvane::TDbCache *DbCache READ DbCacheObject)
    Q_PROPERTY(Stelvane::TExtensionListExt *AutoExtensions READ AutoExtensionsObject)
    Q_PROPERTY(Stelvane::TExtensionProfileList *ExtensionProfiles READ ExtensionProfilesObject)
    Q_PROPERTY(QStringList ExpandedNodes READ ExpandedNodes WRITE SetExpandedNodes)
    Q_PROPERTY(QStringList SQLFiles READ SQLFiles WRITE SetSQLFiles)
    Q_PROPERTY(Stelvane::TColumnsCache *ColumnsCache READ ColumnsCacheObject)
    Q_PROPERTY(QString ScriptLanguage READ ScriptLanguage WRITE SetScriptLanguage)
    Q_PROPERTY(QString ScriptFile READ ScriptFile WRITE SetScriptFile)
    Q_PROPERTY(QStringList HiddenToolbars READ HiddenToolbars WRITE SetHiddenToolbars)
    Q_PROPERTY(Jorv::Controls::TJorvSyntaxHighlighterList *Highlighters READ HighlightersObject)
    Q_PROPERTY(bool ImmediateEditor READ ImmediateEditor WRITE SetImmediateEditor)
    Q_PROPERTY(bool AlignmentFixed READ AlignmentFixed WRITE SetAlignmentFixed)
    Q_PROPERTY(bool ConstraintNamesDefaulted READ ConstraintNamesDefaulted WRITE SetConstraintNamesDefaulted)
    Q_PROPERTY(bool ThemesDefaulted READ ThemesDefaulted WRITE SetThemesDefaulted)

public:
    // Invokable, so code that has just the meta-object can make an instance. It passes false on,
    // so changes to such an instance reach none of the process-wide hooks.
    Q_INVOKABLE TStelvaneSettings();
    // Only StelvaneSettings() makes the process-wide object.
    explicit TStelvaneSettings(bool processWide);
    // Runs for the other instances; the object from StelvaneSettings() is never deleted. The owned
    // fonts and lists go with the instance, so pointers and references to them must not be used
    // afterwards.
    ~TStelvaneSettings() override;

    // Fixed at construction. Where it is false, setters still store, bound and notify, but leave
    // alone the tooltips, skin, grids, query history, menu font, thumb tracking and stored
    // diagnostic level.
    bool IsProcessWide() const { return FProcessWide; }

    // The constructor calls it too, by way of Reset. An option meant to return to its default
    // needs a line in the definition: the field initialisers below apply to a new object and are
    // not used again on a reset.
    void SetDefaults() override;
    // IResetable: the defaults, through SetDefaults.
    void Reset() override;

    // The settings file sets the mark while it reads itself into the object.
    void BeginLoading() { ++FLoading; }
    // The mark is a count, so loads may nest: after two BeginLoading calls and one EndLoading it
    // is 1 and IsLoading() still holds. Calls have to be paired on error paths too, or the mark
    // stays wrong for later changes.
    void EndLoading() { --FLoading; }
    // In this class SetDiagnosticLevel is the one setter that asks. The others act during a load
    // as at any other time, hooks and notifications included.
    bool IsLoading() const { return FLoading > 0; }

    // Run after every load of the settings file, whether a file was read or not.
    void ApplyFixesAfterLoading();
    // Run once at start, after the settings file is read and before the main window.
    // The previous major version's settings folder is FindPreviousSettingsFolder()'s
    // unless given.
    void ApplyThemeDefaults();
    // An empty folder stands for no earlier settings. With a mode already chosen, both themes are
    // then kept and just the mark is set.
    void ApplyThemeDefaults(const QString &previousSettingsFolder);
    // The system's light or dark setting changed.
    void SystemThemeChanged();

    bool ShowToolbar() const { return FShowToolbar; }
    void SetShowToolbar(bool value);
    bool LargeToolbarIcons() const override { return FLargeToolbarIcons; }
    void SetLargeToolbarIcons(bool value) override;
    bool ShowFilter() const override { return FShowFilter; }
    void SetShowFilter(bool value) override;
    bool CellSelect() const override { return FCellSelect; }
    void SetCellSelect(bool value) override;
    bool ShowCellHints() const override { return FShowCellHints; }
    void SetShowCellHints(bool value) override;
    bool CellAutoHeight() const override { return FCellAutoHeight; }
    void SetCellAutoHeight(bool value) override;
    bool ShowImages() const override { return FShowImages; }
    void SetShowImages(bool value) override;
    // Stored independently of FormatJsonbText; turning one off leaves the other as it was.
    bool ShowJsonbAsText() const { return FShowJsonbAsText; }
    void SetShowJsonbAsText(bool value);
    bool FormatJsonbText() const { return FFormatJsonbText; }
    void SetFormatJsonbText(bool value);
    bool ShowEditButtons() const override { return FShowEditButtons; }
    void SetShowEditButtons(bool value) override;
    bool ShowNullValues() const override { return FShowNullValues; }
    void SetShowNullValues(bool value) override;
    bool ShowHyperlinks() const override { return FShowHyperlinks; }
    void SetShowHyperlinks(bool value) override;
    // srGrid after construction and after a reset.
    TShowResults ShowResults() const override { return FShowResults; }
    void SetShowResults(TShowResults value) override;
    bool HighlightSuspiciousValues() const override { return FHighlightSuspiciousValues; }
    void SetHighlightSuspiciousValues(bool value) override;
    bool DblClickOpensRecordEditor() const { return FDblClickOpensRecordEditor; }
    void SetDblClickOpensRecordEditor(bool value);
    bool WordWrap() const override { return FWordWrap; }
    void SetWordWrap(bool value) override;
    bool SmartTabs() const override { return FSmartTabs; }
    void SetSmartTabs(bool value) override;
    bool SingleInstance() const override { return FSingleInstance; }
    void SetSingleInstance(bool value) override;
    bool ShowObjectDetails() const override { return FShowObjectDetails; }
    void SetShowObjectDetails(bool value) override;
    bool ShowRecordCounts() const override { return FShowRecordCounts; }
    void SetShowRecordCounts(bool value) override;
    bool AutoSaveFiles() const override { return FAutoSaveFiles; }
    void SetAutoSaveFiles(bool value) override;
    // Independent of GroupObjectsByAttached: both can be on at once, and neither setter touches
    // the other.
    bool GroupObjectsByType() const override { return FGroupObjectsByType; }
    void SetGroupObjectsByType(bool value) override;
    bool GroupObjectsByAttached() const { return FGroupObjectsByAttached; }
    void SetGroupObjectsByAttached(bool value);
    bool ShowSystemTables() const override { return FShowSystemTables; }
    void SetShowSystemTables(bool value) override;
    bool ShowShadowTables() const override { return FShowShadowTables; }
    void SetShowShadowTables(bool value) override;
    // Can be true although the file said false: the first load that leaves
    // ConstraintNamesDefaulted unset turns it on.
    bool ShowConstraintNames() const override { return FShowConstraintNames; }
    void SetShowConstraintNames(bool value) override;
    // A copy, so appending to the result changes nothing here. Build the whole new list and hand
    // it to the setter.
    QStringList DataTransferWizardState() const override { return FDataTransferWizardState; }
    void SetDataTransferWizardState(const QStringList &value) override;
    // After a load that left AlignmentFixed unset this is taDefault, whatever the file held.
    TJorvHorzAlignment HorzAlignment() const override { return FHorzAlignment; }
    void SetHorzAlignment(TJorvHorzAlignment value) override;
    TJorvVertAlignment VertAlignment() const override { return FVertAlignment; }
    void SetVertAlignment(TJorvVertAlignment value) override;
    // Also a copy, as are SQLFiles() and HiddenToolbars(); a change has to go back through the
    // setter.
    QStringList ExpandedNodes() const override { return FExpandedNodes; }
    void SetExpandedNodes(const QStringList &value) override;
    QStringList SQLFiles() const override { return FSQLFiles; }
    void SetSQLFiles(const QStringList &value) override;
    QString ScriptLanguage() const override { return FScriptLanguage; }
    void SetScriptLanguage(const QString &value) override;
    QString ScriptFile() const override { return FScriptFile; }
    void SetScriptFile(const QString &value) override;
    QStringList HiddenToolbars() const override { return FHiddenToolbars; }
    void SetHiddenToolbars(const QStringList &value) override;
    bool ImmediateEditor() const override { return FImmediateEditor; }
    void SetImmediateEditor(bool value) override;
    // True once ApplyThemeDefaults has run on these settings or on the file they came from.
    bool ThemesDefaulted() const { return FThemesDefaulted; }
    void SetThemesDefaulted(bool value);


    // Fonts (IUISettings).
    void SetApplicationFont(const Jorv::UI::TFont &value) override;
    // Takes over the values of the font given and keeps no hold on it. A reference obtained
    // earlier from MenuFont() stays valid and shows the new values.
    void SetMenuFont(const Jorv::UI::TFont &value) override;
    void SetEditorFont(const Jorv::UI::TFont &value) override;
    // The live object: editing the font through this reference is reported as ApplicationFont,
    // without a call to the setter.
    Jorv::UI::TFont &ApplicationFont() override { return *FApplicationFont; }
    Jorv::UI::TFont &MenuFont() override { return *FMenuFont; }
    Jorv::UI::TFont &EditorFont() override { return *FEditorFont; }
    // Serves the Qt property. Ownership stays here, so a caller may edit the font but must not
    // delete it.
    Jorv::UI::TFont *ApplicationFontObject() const { return FApplicationFont; }
    // The Options form's font editor writes a font back: its values are taken over.
    void SetApplicationFontObject(Jorv::UI::TFont *value);
    // Null and the font already owned here are both ignored, so writing back the pointer that the
    // property returned does nothing.
    void SetMenuFontObject(Jorv::UI::TFont *value);
    void SetEditorFontObject(Jorv::UI::TFont *value);
    Jorv::UI::TFont *MenuFontObject() const { return FMenuFont; }
    Jorv::UI::TFont *EditorFontObject() const { return FEditorFont; }

    bool ExplainCommands() const { return FExplainCommands; }
    void SetExplainCommands(bool value);
    // Comes from the diagnostics settings when the object is made, not from the settings file.
    TDiagnosticLevel DiagnosticLevel() const { return FDiagnosticLevel; }
    // Has no effect between BeginLoading and EndLoading; a level that has to take hold must be set
    // outside a load.
    void SetDiagnosticLevel(TDiagnosticLevel value);
    QString DiagnosticFiles() const;
    // Ignores its argument. It is there so that the property can name a WRITE method.
    void SetDiagnosticFiles(const QString &value);

    QString LookAndFeel() const override { return FLookAndFeel; }
    // With a non-empty ThemeMode a skin set here directly is temporary: a later change of the mode
    // or of one of the two themes works it out again, as does a system theme change in System
    // mode.
    void SetLookAndFeel(const QString &value) override;
    QString ThemeMode() const override { return FThemeMode; }
    // An empty mode leaves the current skin in place and ends the automatic choice. It does not
    // outlast the next ApplyThemeDefaults, which sets System instead.
    void SetThemeMode(const QString &value) override;
    // Holds the upgraded name, so it can differ from the text that was passed to SetLightTheme.
    // The same goes for DarkTheme().
    QString LightTheme() const override { return FLightTheme; }
    void SetLightTheme(const QString &value) override;
    QString DarkTheme() const override { return FDarkTheme; }
    void SetDarkTheme(const QString &value) override;

    int MaxBlobSize() const { return FMaxBlobSize; }
    // The setters for numbers, from here to SetMaxCellLines, move a value outside the limits to
    // the nearest one and do not say so. A caller that displays the number should read it back.
    void SetMaxBlobSize(int value);
    int MaxTextLength() const { return FMaxTextLength; }
    void SetMaxTextLength(int value);
    int QueryHistoryMaxEntries() const { return FQueryHistoryMaxEntries; }
    void SetQueryHistoryMaxEntries(int value);
    bool QueryHistoryEnabled() const { return FQueryHistoryEnabled; }
    void SetQueryHistoryEnabled(bool value);
    bool QueryHistoryRecordsEncrypted() const { return FQueryHistoryRecordsEncrypted; }
    void SetQueryHistoryRecordsEncrypted(bool value);
    int MaxCellLines() const { return FMaxCellLines; }
    void SetMaxCellLines(int value);
    bool ThumbTracking() const override { return FThumbTracking; }
    void SetThumbTracking(bool value) override;
    int MaxTextSize() const override { return FMaxTextSize; }
    void SetMaxTextSize(int value) override;
    int TabWidth() const override { return FTabWidth; }
    void SetTabWidth(int value) override;
    // False also after loading a file that lacks the property, and that is how
    // ApplyFixesAfterLoading recognises such a file.
    bool AlignmentFixed() const override { return FAlignmentFixed; }
    // A plain assignment without a notification: the mark is bookkeeping for the load, not an
    // option to react to.
    void SetAlignmentFixed(bool value) override { FAlignmentFixed = value; }
    bool ConstraintNamesDefaulted() const { return FConstraintNamesDefaulted; }
    // Setting this back to false makes the next ApplyFixesAfterLoading turn ShowConstraintNames on
    // again.
    void SetConstraintNamesDefaulted(bool value) { FConstraintNamesDefaulted = value; }

    // IPlacementSettings: the list itself, changed in place by the forms.
    QStringList &Placements() override { return FPlacements; }
    // A copy for the Qt property. Code that reads it by name cannot change the stored list that
    // way, unlike through the reference above.
    QStringList PlacementsList() const { return FPlacements; }
    // Replaces the whole list and reports Placements. Edits through the reference from
    // Placements() bypass this setter and send no notification.
    void SetPlacements(const QStringList &value);

    // IStelvaneDbCacheSettings
    void SetDbCache(const TDbCache &value) override;
    // The live list, observed by this object: changes that the list reports to its observers go
    // out as DbCache.
    TDbCache &DbCache() override { return *FDbCache; }
    // The DbCache property has READ and no WRITE, so code that goes by property fills the list
    // behind this pointer and cannot put another in its place.
    TDbCache *DbCacheObject() const { return FDbCache; }
    void SetAutoExtensions(const TExtensionListExt &value) override;
    // Live and observed like DbCache(), as are ColumnsCache() and ExtensionProfiles().
    TExtensionListExt &AutoExtensions() override { return *FAutoExtensions; }
    TExtensionListExt *AutoExtensionsObject() const { return FAutoExtensions; }
    TColumnsCache &ColumnsCache() override { return *FColumnsCache; }
    TColumnsCache *ColumnsCacheObject() const { return FColumnsCache; }
    // Copies the entries and does not take ownership of the list passed in; the ColumnsCache
    // property itself is read-only.
    void SetColumnsCache(const TColumnsCache &value) override;
    void SetExtensionProfiles(const TExtensionProfileList &value) override;
    TExtensionProfileList &ExtensionProfiles() override { return *FExtensionProfiles; }
    TExtensionProfileList *ExtensionProfilesObject() const { return FExtensionProfiles; }

    // The highlighter list (IUISettings gives it as its base class).
    Jorv::System::TJorvObjectListBase &Highlighters() override { return *FHighlighters; }
    void SetHighlighters(const Jorv::System::TJorvObjectListBase &value) override;
    // The same list as Highlighters(), under its own type. This class does not observe it, so an
    // edit in place is not reported; use SetHighlighters where listeners have to know.
    Jorv::Controls::TJorvSyntaxHighlighterList *HighlightersObject() const { return FHighlighters; }

    // The editor font's face: the first of "Consolas" and "Courier New" that is
    // installed, else "Courier New".
    static QString DefaultEditorFontName();
    // The LookAndFeel of the settings file in the folder, upgraded; empty when it
    // cannot be found or read.
    static QString PreviousLookAndFeel(const QString &previousSettingsFolder);

private:
    // Changes all three fonts. The application font's colour has to be right beforehand, because
    // it is carried over to the other two.
    void SetDefaultFonts();
    // The one place where mode and themes become a skin. It must run after any change to one of
    // the three, once the new value is stored.
    void ApplyThemeMode();
    // Runs on the skin change signal and not from the constructor, so a new object's fonts keep
    // their first colour until the skin changes.
    void ApplySkinFontColors();
    // One handler for all three fonts, which is why it needs the sender; an unknown sender is
    // ignored.
    void FontChanged(QObject *sender);
    // Item and action are not looked at: whatever happened to an entry, listeners are told that
    // the list as a whole changed.
    void CacheListNotify(Jorv::System::TJorvObjectListBase *sender, QObject *item,
                         Jorv::System::TJorvCollectionNotification action);

    bool FProcessWide = false;
    // The number of loads now open, 0 outside a load; it never serves as more than a mark for
    // IsLoading().
    int FLoading = 0;
    // The fonts and lists are made once in the constructor and the pointers are not changed after
    // that, just the contents. FontChanged and CacheListNotify rely on this when they compare the
    // sender with these fields.
    Jorv::UI::TFont *FApplicationFont; // Owned.
    Jorv::UI::TFont *FMenuFont;        // Owned.
    Jorv::UI::TFont *FEditorFont;      // Owned.
    TDbCache *FDbCache;                // Owned.
    TColumnsCache *FColumnsCache;      // Owned.
    TExtensionListExt *FAutoExtensions; // Owned.
    TExtensionProfileList *FExtensionProfiles; // Owned.
    Jorv::Controls::TJorvSyntaxHighlighterList *FHighlighters; // Owned.
    bool FExplainCommands = true;
    // Replaced in the constructor by the level that the diagnostics settings hold; SetDefaults
    // does not touch it.
    TDiagnosticLevel FDiagnosticLevel = Jorv::System::dlLogging;
    // Kept in upgraded form, which the test for an unchanged name in SetLookAndFeel relies on.
    QString FLookAndFeel;
    // Empty means that no mode is chosen. SystemThemeChanged accepts System in any letter case.
    QString FThemeMode;
    QString FLightTheme;
    QString FDarkTheme;
    // Replaced in the constructor by the SQLite layer's limit, then brought within 1000 to 1000000
    // when Reset runs.
    int FMaxBlobSize = 100000;
    // Equal to the figure in SetDefaults, so construction finds no change and calls no grid hook.
    // With 2048 there and 1024 here, making the process-wide object would already call it.
    int FMaxTextLength = 1024;
    // Matches SetDefaults for the same reason, as does FMaxCellLines below.
    int FQueryHistoryMaxEntries = 5000;
    bool FQueryHistoryEnabled = true;
    bool FQueryHistoryRecordsEncrypted = false;
    int FMaxCellLines = 16;
    bool FThumbTracking = false;
    // Initial value, default and lower limit are all 1; for FTabWidth they are all 2.
    int FMaxTextSize = 1;
    int FTabWidth = 2;
    bool FAlignmentFixed = false;
    bool FConstraintNamesDefaulted = false;
    // Not cleared by this class's SetDefaults, so window placements outlast a reset.
    QStringList FPlacements;
    // The false given here and to the flags below is just a defined start. The working values come
    // from SetDefaults during construction, which turns this one on.
    bool FShowToolbar = false;
    bool FLargeToolbarIcons = false;
    bool FShowFilter = false;
    bool FCellSelect = false;
    bool FShowCellHints = false;
    bool FCellAutoHeight = false;
    bool FShowImages = false;
    bool FShowJsonbAsText = false;
    bool FFormatJsonbText = false;
    bool FShowEditButtons = false;
    bool FShowNullValues = false;
    bool FShowHyperlinks = false;
    TShowResults FShowResults{};
    bool FHighlightSuspiciousValues = false;
    bool FDblClickOpensRecordEditor = false;
    bool FWordWrap = false;
    bool FSmartTabs = false;
    bool FSingleInstance = false;
    bool FShowObjectDetails = false;
    bool FShowRecordCounts = false;
    bool FAutoSaveFiles = false;
    bool FGroupObjectsByType = false;
    bool FGroupObjectsByAttached = false;
    bool FShowSystemTables = false;
    bool FShowShadowTables = false;
    bool FShowConstraintNames = false;
    // SetDefaults in this class does not touch this, the two alignments, the expanded nodes, the
    // SQL files or the script language and file, so they keep their values on a reset.
    QStringList FDataTransferWizardState;
    // Value-initialised, so it is defined from the start; ApplyFixesAfterLoading later puts
    // taDefault here if the mark is unset.
    TJorvHorzAlignment FHorzAlignment{};
    TJorvVertAlignment FVertAlignment{};
    QStringList FExpandedNodes;
    QStringList FSQLFiles;
    QString FScriptLanguage;
    QString FScriptFile;
    // Emptied by SetDefaults, unlike the string lists above.
    QStringList FHiddenToolbars;
    bool FImmediateEditor = false;
    // Not cleared on a reset. That does no harm to the theme defaults, since the reset also
    // empties FThemeMode and ApplyThemeDefaults tests the mode first.
    bool FThemesDefaulted = false;

};

// The process-wide settings object, made on first use (after the application object)
// and never freed through an interface.
TStelvaneSettings &StelvaneSettings();

} // namespace Stelvane
