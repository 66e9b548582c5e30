/*
 * Keeps the application's options in one object and carries their changes to the rest of the
 * program. A typical setter brings its value into form or range, stores it and reports the
 * property's name; on the process-wide object some also hand the value to an owner outside. Fonts
 * and cached lists report edits made in place through callbacks, which turn them into the same
 * notifications. At start the order is construction with the defaults, loading,
 * ApplyFixesAfterLoading, then ApplyThemeDefaults. The service factory offers that same object
 * under the interfaces it lists.
 */
#include "Common/Settings.h"

#include "Data/SQLite3/Database.h"
#include "System/DiagnosticsPurge.h"
#include "System/Platform/JSON.h"
#include "System/Rtti.h"
#include "System/Services.h"
#include "System/StelvaneFolders.h"
#include "UI/HintPolicy.h"
#include "UI/MenuFont.h"
#include "UI/SettingsHooks.h"
#include "UI/SkinFixerDX.h"
#include "UI/SystemTheme.h"
#include "UI/ThumbTracking.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <memory>

// The settings object is not reference counted: every interface handed out is a
// shared_ptr whose deleter does nothing, so releasing the last one leaves the object
// alive. It lives until the program ends.

namespace Stelvane {

using Jorv::UI::TSettingsHooks;

namespace {

// Shared by SetDefaults and ApplyThemeDefaults, so a reset and a first start end with the same
// pair of themes.
const QString settingsLightDefault = QStringLiteral("DeepWhite");
const QString settingsDarkDefault = QStringLiteral("DeepBlack");

// Answers the one settings object for every interface that its class implements.
class TStelvaneSettingsServiceFactory : public Jorv::System::TServiceFactory
{
public:
    std::shared_ptr<Jorv::System::IInterface> CreateService() const override
    {
        // The cast names one path to IInterface, which a class with this many interfaces may reach
        // by more than one. The object is made here if nobody has asked for it yet.
        Jorv::System::IInterface *settings = static_cast<IStelvaneBaseSettings *>(&StelvaneSettings());
        return std::shared_ptr<Jorv::System::IInterface>(settings, [](Jorv::System::IInterface *) {});
    }

    const Jorv::System::TServiceClass &ClassType() const override
    {
        // The interfaces this service is offered under. One that is added to the base classes of
        // TStelvaneSettings has to be added here as well. Being a static local, the list is built
        // once, at the first call.
        static const Jorv::System::TServiceClass cls{
            QStringLiteral("TStelvaneSettings"),
            {IStelvaneBaseSettings::IID(), Jorv::UI::IKeyValueSettings::IID(),
             Jorv::Binding::IPersistedProperties::IID(), Jorv::ObjectEditor::IResetable::IID(),
             IStelvaneStartupSettings::IID(), IStelvaneUISettings::IID(),
             IStelvaneDbCacheSettings::IID(), Jorv::UI::IPlacementSettings::IID(),
             Jorv::UI::IUISettings::IID()}};
        return cls;
    }
};

// Runs while the program's statics are initialised, before there is an application object. Only
// the factory is registered then; the settings object, which reads the system fonts, waits for the
// first CreateService or StelvaneSettings() call.
const bool settingsServiceRegistered = [] {
    Jorv::System::RegisterServiceFactory<TStelvaneSettingsServiceFactory>();
    return true;
}();

} // namespace

// The first call runs the constructor inside the initialisation of a static local, and that
// constructor already calls hooks such as ApplyTooltipRules. Those hooks must not call
// StelvaneSettings() themselves, because entering the same initialisation again is undefined
// behaviour.
TStelvaneSettings &StelvaneSettings()
{
    // Never freed: the fonts and lists it owns are still read while the program ends.
    static TStelvaneSettings *settings = new TStelvaneSettings(true);
    return *settings;
}

// This getter and the three after it ask the service registry for one interface each, so callers
// depend on the interface and not on TStelvaneSettings.
std::shared_ptr<IStelvaneBaseSettings> StelvaneBaseSettings()
{
    return Jorv::System::GetService<IStelvaneBaseSettings>();
}

std::shared_ptr<IStelvaneStartupSettings> StelvaneStartupSettings()
{
    return Jorv::System::GetService<IStelvaneStartupSettings>();
}

std::shared_ptr<IStelvaneUISettings> StelvaneUISettings()
{
    return Jorv::System::GetService<IStelvaneUISettings>();
}

std::shared_ptr<IStelvaneDbCacheSettings> StelvaneDbCacheSettings()
{
    return Jorv::System::GetService<IStelvaneDbCacheSettings>();
}

// ---------------------------------------------------------------- lifetime

TStelvaneSettings::TStelvaneSettings()
    : TStelvaneSettings(false)
{}

TStelvaneSettings::TStelvaneSettings(bool processWide)
    : FProcessWide(processWide)
    , FApplicationFont(new Jorv::UI::TFont(this))
    , FMenuFont(new Jorv::UI::TFont(this))
    , FEditorFont(new Jorv::UI::TFont(this))
    , FDbCache(new TDbCache)
    , FColumnsCache(new TColumnsCache)
    , FAutoExtensions(new TExtensionListExt)
    , FExtensionProfiles(new TExtensionProfileList)
    , FHighlighters(new Jorv::Controls::TJorvSyntaxHighlighterList)
{
    // The lists are made without a parent and get one here. Qt then deletes them in the QObject
    // destructor, which runs after this class's own destructor body.
    for (QObject *list : std::initializer_list<QObject *>{FDbCache, FColumnsCache, FAutoExtensions,
                                                          FExtensionProfiles, FHighlighters})
        list->setParent(this);
    // Connected for copies as well as for the process-wide object, so the fonts of both follow the
    // skin. Qt drops the connection when this object is destroyed.
    connect(&Jorv::UI::SkinChangeNotifier(), &Jorv::UI::TSkinChangeNotifier::SkinChanged, this,
            &TStelvaneSettings::ApplySkinFontColors);
    FDiagnosticLevel = Jorv::System::ReadDebugLevelSetting();
    FMaxBlobSize = Jorv::SQLite3::MaxBlobSize();
    // Comes before the OnChange handlers are set, so this first filling is not reported. Reset
    // below sets the fonts once more with the handlers in place.
    SetDefaultFonts();
    FApplicationFont->OnChange = {this, &TStelvaneSettings::FontChanged};
    FMenuFont->OnChange = {this, &TStelvaneSettings::FontChanged};
    FEditorFont->OnChange = {this, &TStelvaneSettings::FontChanged};
    // FHighlighters is left out: CacheListNotify has no branch for it, and SetHighlighters sends
    // that notification itself.
    for (Jorv::System::TJorvObjectListBase *list :
         std::initializer_list<Jorv::System::TJorvObjectListBase *>{FDbCache, FColumnsCache,
                                                                    FAutoExtensions, FExtensionProfiles})
        list->AddObserver({this, &TStelvaneSettings::CacheListNotify});
    FShowConstraintNames = true;
    // Needs the fonts and lists made above. As a virtual call from a constructor it runs this
    // class's Reset, not an override in a derived class.
    Reset();
}

TStelvaneSettings::~TStelvaneSettings()
{
    // The lists and fonts are still alive here and are deleted later, by the QObject destructor.
    // Without this unhooking, a change they report while being destroyed would call methods of an
    // object whose own part is already gone.
    for (Jorv::System::TJorvObjectListBase *list :
         std::initializer_list<Jorv::System::TJorvObjectListBase *>{FDbCache, FColumnsCache,
                                                                    FAutoExtensions, FExtensionProfiles})
        list->RemoveObserver({this, &TStelvaneSettings::CacheListNotify});
    FApplicationFont->OnChange = {};
    FMenuFont->OnChange = {};
    FEditorFont->OnChange = {};
}

void TStelvaneSettings::Reset()
{
    SetDefaults();
}

QString TStelvaneSettings::DefaultEditorFontName()
{
    // The names below are tried in their written order, not in that of the installed families, so
    // with both present Consolas wins. The name returned is spelled as written here, even if the
    // system lists it in another letter case.
    const QStringList families = QFontDatabase::families();
    for (const QString &name : {QStringLiteral("Consolas"), QStringLiteral("Courier New")}) {
        if (families.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return QStringLiteral("Courier New");
}

void TStelvaneSettings::SetDefaultFonts()
{
    // The system's general font stands in for the icon-title font.
    const QFont iconTitle = qGuiApp ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont();
    // One working font serves all three. It takes the system face and size but keeps the
    // application font's present colour, so a reset does not undo the colour ApplySkinFontColors
    // gave. The editor font then differs in name, pitch and style and shares size and colour.
    Jorv::UI::TFont font;
    font.Assign(iconTitle);
    font.SetColor(FApplicationFont->Color());
    FApplicationFont->Assign(font);
    FMenuFont->Assign(font);
    font.SetName(DefaultEditorFontName());
    font.SetPitch(Jorv::UI::TFont::fpDefault);
    font.SetStyle({});
    FEditorFont->Assign(font);
}

void TStelvaneSettings::SetDefaults()
{
    TStelvaneBaseSettings::SetDefaults();
    SetDefaultFonts();
    // The four theme fields are assigned directly, so no property notification or skin hook comes
    // from here. The empty mode matters later: ApplyThemeDefaults reads it as no choice made yet
    // and switches to System.
    FThemeMode.clear();
    FLightTheme = settingsLightDefault;
    FDarkTheme = settingsDarkDefault;
    FLookAndFeel = settingsLightDefault;
    SetShowToolbar(true);
    SetLargeToolbarIcons(false);
    SetExplainCommands(true);
    SetWordWrap(true);
    SetTabWidth(2);
    SetSmartTabs(true);
    SetHighlightSuspiciousValues(true);
    SetAutoSaveFiles(true);
    SetShowObjectDetails(false);
    SetShowEditButtons(true);
    SetShowRecordCounts(false);
    SetShowSystemTables(false);
    SetShowShadowTables(false);
    SetShowConstraintNames(true);
    SetGroupObjectsByType(false);
    SetGroupObjectsByAttached(false);
    SetShowNullValues(true);
    SetShowHyperlinks(false);
    SetCellSelect(false);
    SetShowCellHints(false);
    SetCellAutoHeight(true);
    SetShowFilter(true);
    SetShowRowid(true);
    SetShowImages(true);
    SetShowJsonbAsText(true);
    SetFormatJsonbText(true);
    SetThumbTracking(false);
    SetImmediateEditor(false);
    SetMaxTextSize(1);
    SetShowResults(Jorv::UI::srGrid);
    SetSingleInstance(false);
    // The default is the SQLite layer's own limit and not a number written here; the setter still
    // bounds it.
    SetMaxBlobSize(Jorv::SQLite3::MaxBlobSize());
    SetMaxTextLength(1024);
    SetQueryHistoryMaxEntries(5000);
    SetQueryHistoryEnabled(true);
    SetQueryHistoryRecordsEncrypted(false);
    SetMaxCellLines(16);
    SetDblClickOpensRecordEditor(false);
    SetHiddenToolbars({});
    // Refills the list in place, so pointers from HighlightersObject() stay valid across a reset.
    Jorv::Controls::ResetDefaultHighlighters(*FHighlighters);
}

// ---------------------------------------------------------------- plain options

void TStelvaneSettings::SetShowToolbar(bool value)
{
    // The plain setters from here on leave storing and reporting to SetField. The text has to
    // match the Q_PROPERTY name in the header, since it is what tells listeners which option
    // changed.
    SetField(FShowToolbar, value, QStringLiteral("ShowToolbar"));
}

void TStelvaneSettings::SetLargeToolbarIcons(bool value)
{
    SetField(FLargeToolbarIcons, value, QStringLiteral("LargeToolbarIcons"));
}

void TStelvaneSettings::SetShowFilter(bool value)
{
    SetField(FShowFilter, value, QStringLiteral("ShowFilter"));
}

void TStelvaneSettings::SetCellSelect(bool value)
{
    SetField(FCellSelect, value, QStringLiteral("CellSelect"));
}

void TStelvaneSettings::SetShowCellHints(bool value)
{
    SetField(FShowCellHints, value, QStringLiteral("ShowCellHints"));
}

void TStelvaneSettings::SetCellAutoHeight(bool value)
{
    SetField(FCellAutoHeight, value, QStringLiteral("CellAutoHeight"));
}

void TStelvaneSettings::SetShowImages(bool value)
{
    SetField(FShowImages, value, QStringLiteral("ShowImages"));
}

void TStelvaneSettings::SetShowJsonbAsText(bool value)
{
    SetField(FShowJsonbAsText, value, QStringLiteral("ShowJsonbAsText"));
}

void TStelvaneSettings::SetFormatJsonbText(bool value)
{
    SetField(FFormatJsonbText, value, QStringLiteral("FormatJsonbText"));
}

void TStelvaneSettings::SetShowEditButtons(bool value)
{
    SetField(FShowEditButtons, value, QStringLiteral("ShowEditButtons"));
}

void TStelvaneSettings::SetShowNullValues(bool value)
{
    SetField(FShowNullValues, value, QStringLiteral("ShowNullValues"));
}

void TStelvaneSettings::SetShowHyperlinks(bool value)
{
    SetField(FShowHyperlinks, value, QStringLiteral("ShowHyperlinks"));
}

void TStelvaneSettings::SetShowResults(TShowResults value)
{
    SetField(FShowResults, value, QStringLiteral("ShowResults"));
}

void TStelvaneSettings::SetHighlightSuspiciousValues(bool value)
{
    SetField(FHighlightSuspiciousValues, value, QStringLiteral("HighlightSuspiciousValues"));
}

void TStelvaneSettings::SetDblClickOpensRecordEditor(bool value)
{
    SetField(FDblClickOpensRecordEditor, value, QStringLiteral("DblClickOpensRecordEditor"));
}

void TStelvaneSettings::SetWordWrap(bool value)
{
    SetField(FWordWrap, value, QStringLiteral("WordWrap"));
}

void TStelvaneSettings::SetSmartTabs(bool value)
{
    SetField(FSmartTabs, value, QStringLiteral("SmartTabs"));
}

void TStelvaneSettings::SetSingleInstance(bool value)
{
    SetField(FSingleInstance, value, QStringLiteral("SingleInstance"));
}

void TStelvaneSettings::SetShowObjectDetails(bool value)
{
    SetField(FShowObjectDetails, value, QStringLiteral("ShowObjectDetails"));
}

void TStelvaneSettings::SetShowRecordCounts(bool value)
{
    SetField(FShowRecordCounts, value, QStringLiteral("ShowRecordCounts"));
}

void TStelvaneSettings::SetAutoSaveFiles(bool value)
{
    SetField(FAutoSaveFiles, value, QStringLiteral("AutoSaveFiles"));
}

void TStelvaneSettings::SetGroupObjectsByType(bool value)
{
    SetField(FGroupObjectsByType, value, QStringLiteral("GroupObjectsByType"));
}

void TStelvaneSettings::SetGroupObjectsByAttached(bool value)
{
    SetField(FGroupObjectsByAttached, value, QStringLiteral("GroupObjectsByAttached"));
}

void TStelvaneSettings::SetShowSystemTables(bool value)
{
    SetField(FShowSystemTables, value, QStringLiteral("ShowSystemTables"));
}

void TStelvaneSettings::SetShowShadowTables(bool value)
{
    SetField(FShowShadowTables, value, QStringLiteral("ShowShadowTables"));
}

void TStelvaneSettings::SetShowConstraintNames(bool value)
{
    SetField(FShowConstraintNames, value, QStringLiteral("ShowConstraintNames"));
}

void TStelvaneSettings::SetDataTransferWizardState(const QStringList &value)
{
    SetField(FDataTransferWizardState, value, QStringLiteral("DataTransferWizardState"));
}

void TStelvaneSettings::SetHorzAlignment(TJorvHorzAlignment value)
{
    SetField(FHorzAlignment, value, QStringLiteral("HorzAlignment"));
}

void TStelvaneSettings::SetVertAlignment(TJorvVertAlignment value)
{
    SetField(FVertAlignment, value, QStringLiteral("VertAlignment"));
}


void TStelvaneSettings::SetExpandedNodes(const QStringList &value)
{
    SetField(FExpandedNodes, value, QStringLiteral("ExpandedNodes"));
}

void TStelvaneSettings::SetSQLFiles(const QStringList &value)
{
    SetField(FSQLFiles, value, QStringLiteral("SQLFiles"));
}

void TStelvaneSettings::SetScriptLanguage(const QString &value)
{
    SetField(FScriptLanguage, value, QStringLiteral("ScriptLanguage"));
}

void TStelvaneSettings::SetScriptFile(const QString &value)
{
    SetField(FScriptFile, value, QStringLiteral("ScriptFile"));
}

void TStelvaneSettings::SetHiddenToolbars(const QStringList &value)
{
    SetField(FHiddenToolbars, value, QStringLiteral("HiddenToolbars"));
}

void TStelvaneSettings::SetImmediateEditor(bool value)
{
    SetField(FImmediateEditor, value, QStringLiteral("ImmediateEditor"));
}

void TStelvaneSettings::SetThemesDefaulted(bool value)
{
    // Goes through SetField and so can be noticed by listeners, unlike the marks AlignmentFixed
    // and ConstraintNamesDefaulted, which are assigned silently.
    SetField(FThemesDefaulted, value, QStringLiteral("ThemesDefaulted"));
}

// ---------------------------------------------------------------- options that act

void TStelvaneSettings::SetExplainCommands(bool value)
{
    // The tooltip rules are applied even when the value is unchanged, so construction and a reset
    // bring them in line as well.
    SetField(FExplainCommands, value, QStringLiteral("ExplainCommands"));
    if (FProcessWide)
        Jorv::UI::ApplyTooltipRules(value);
}

void TStelvaneSettings::SetDiagnosticLevel(TDiagnosticLevel value)
{
    // A stored level must not undo what the diagnostics settings say now.
    if (IsLoading() || value == FDiagnosticLevel)
        return;
    // The process-wide object writes the level to the diagnostics settings, which the constructor
    // reads it from. Another object changes just its own field.
    if (FProcessWide)
        Jorv::System::WriteDebugLevelSetting(value);
    FDiagnosticLevel = value;
    NotifyPropertyChanged(QStringLiteral("DiagnosticLevel"));
}

QString TStelvaneSettings::DiagnosticFiles() const
{
    // Worked out anew at each read and stored nowhere, so the text can change without a
    // notification.
    return Jorv::System::GetDiagnosticsSizeText();
}

void TStelvaneSettings::SetDiagnosticFiles(const QString &)
{
}

void TStelvaneSettings::SetLookAndFeel(const QString &value)
{
    // Upgraded before the comparison, so an older name for the skin already in use counts as no
    // change.
    const QString name = TSettingsHooks::UpgradeSkinName(value);
    if (name == FLookAndFeel)
        return;
    FLookAndFeel = name;
    // The skin hook runs before the notification, so listeners to LookAndFeel hear of it after the
    // hook has had the new name.
    if (FProcessWide)
        TSettingsHooks::FixBuiltInSkin(name);
    NotifyPropertyChanged(QStringLiteral("LookAndFeel"));
}

void TStelvaneSettings::SetThemeMode(const QString &value)
{
    if (value == FThemeMode)
        return;
    FThemeMode = value;
    // Listeners to ThemeMode run while LookAndFeel still holds the old skin; its own notification
    // follows from ApplyThemeMode if the skin differs.
    NotifyPropertyChanged(QStringLiteral("ThemeMode"));
    ApplyThemeMode();
}

void TStelvaneSettings::SetLightTheme(const QString &value)
{
    const QString name = TSettingsHooks::UpgradeSkinName(value);
    if (name == FLightTheme)
        return;
    FLightTheme = name;
    NotifyPropertyChanged(QStringLiteral("LightTheme"));
    // Called whether or not the light theme is the one in use. When SkinNameForMode comes back
    // with the current skin, SetLookAndFeel returns without a second notification.
    ApplyThemeMode();
}

void TStelvaneSettings::SetDarkTheme(const QString &value)
{
    const QString name = TSettingsHooks::UpgradeSkinName(value);
    if (name == FDarkTheme)
        return;
    FDarkTheme = name;
    NotifyPropertyChanged(QStringLiteral("DarkTheme"));
    ApplyThemeMode();
}

void TStelvaneSettings::ApplyThemeMode()
{
    // With an empty mode the skin is whatever was last set directly, and changes to the two themes
    // are merely stored.
    if (!FThemeMode.isEmpty())
        SetLookAndFeel(TSettingsHooks::SkinNameForMode(FThemeMode, FLightTheme, FDarkTheme));
}

void TStelvaneSettings::SystemThemeChanged()
{
    // A mode other than System does not depend on the system's setting, so there is nothing to
    // work out again.
    if (FThemeMode.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        return;
    // Dropped first, so that the choice made next does not rest on the theme read before the
    // change.
    Jorv::UI::ResetSystemThemeCache();
    ApplyThemeMode();
}

void TStelvaneSettings::SetMaxBlobSize(int value)
{
    // 500 is stored as 1000 and 5000000 as 1000000.
    SetField(FMaxBlobSize, std::clamp(value, 1000, 1000000), QStringLiteral("MaxBlobSize"));
}

void TStelvaneSettings::SetMaxTextLength(int value)
{
    // Bounded before the comparison: 50 becomes 128, and if the field already holds 128 the call
    // ends without hook or notification.
    value = std::clamp(value, 128, 100000);
    if (value == FMaxTextLength)
        return;
    FMaxTextLength = value;
    if (FProcessWide)
        TSettingsHooks::ApplyGridMaxTextLength(value);
    NotifyPropertyChanged(QStringLiteral("MaxTextLength"));
}

void TStelvaneSettings::SetMaxCellLines(int value)
{
    // 0 becomes 1 and 5000 becomes 1000. The grid hook comes before the notification, so a
    // listener that redraws does so after the new limit was passed on.
    value = std::clamp(value, 1, 1000);
    if (value == FMaxCellLines)
        return;
    FMaxCellLines = value;
    if (FProcessWide)
        TSettingsHooks::ApplyGridMaxCellLines(value);
    NotifyPropertyChanged(QStringLiteral("MaxCellLines"));
}

void TStelvaneSettings::SetQueryHistoryMaxEntries(int value)
{
    // 20 becomes 100 and 250000 becomes 100000. As with the grid limits, an unchanged result is
    // not passed on again.
    value = std::clamp(value, 100, 100000);
    if (value == FQueryHistoryMaxEntries)
        return;
    FQueryHistoryMaxEntries = value;
    if (FProcessWide)
        TSettingsHooks::ApplyQueryHistoryMaxEntries(value);
    NotifyPropertyChanged(QStringLiteral("QueryHistoryMaxEntries"));
}

void TStelvaneSettings::SetQueryHistoryEnabled(bool value)
{
    // Unlike the entry limit, this flag is passed on at every call to the process-wide object,
    // changed or not, so construction and a reset tell the query history its state. The hook runs
    // before the field is stored and reported.
    if (FProcessWide)
        TSettingsHooks::ApplyQueryHistoryEnabled(value);
    SetField(FQueryHistoryEnabled, value, QStringLiteral("QueryHistoryEnabled"));
}

void TStelvaneSettings::SetQueryHistoryRecordsEncrypted(bool value)
{
    // Passed on first and even when unchanged, like the flag above.
    if (FProcessWide)
        TSettingsHooks::ApplyQueryHistoryRecordsEncrypted(value);
    SetField(FQueryHistoryRecordsEncrypted, value, QStringLiteral("QueryHistoryRecordsEncrypted"));
}

void TStelvaneSettings::SetThumbTracking(bool value)
{
    // Stored and reported before it is passed on. The call below must stay qualified: a bare
    // SetThumbTracking would find this method and recurse without end.
    SetField(FThumbTracking, value, QStringLiteral("ThumbTracking"));
    if (FProcessWide)
        Jorv::UI::SetThumbTracking(value);
}

void TStelvaneSettings::SetMaxTextSize(int value)
{
    // There is a lower limit alone: 0 and negative numbers become 1, larger ones are kept as they
    // are.
    SetField(FMaxTextSize, std::max(value, 1), QStringLiteral("MaxTextSize"));
}

void TStelvaneSettings::SetTabWidth(int value)
{
    // 0 and 1 become 2; there is no upper limit.
    SetField(FTabWidth, std::max(value, 2), QStringLiteral("TabWidth"));
}

void TStelvaneSettings::SetPlacements(const QStringList &value)
{
    SetField(FPlacements, value, QStringLiteral("Placements"));
}

// ---------------------------------------------------------------- fonts

void TStelvaneSettings::SetApplicationFont(const Jorv::UI::TFont &value)
{
    // No notification is sent from here. The font's OnChange calls FontChanged, so replacing a
    // font and editing it in place are reported the same way.
    FApplicationFont->Assign(value);
}

void TStelvaneSettings::SetMenuFont(const Jorv::UI::TFont &value)
{
    FMenuFont->Assign(value);
}

void TStelvaneSettings::SetEditorFont(const Jorv::UI::TFont &value)
{
    FEditorFont->Assign(value);
}

void TStelvaneSettings::FontChanged(QObject *sender)
{
    if (sender == FApplicationFont) {
        NotifyPropertyChanged(QStringLiteral("ApplicationFont"));
    } else if (sender == FMenuFont) {
        // The menu font is applied before MenuFont is reported. The application and editor fonts
        // have no such step, so their users have to act on the notification.
        if (FProcessWide)
            Jorv::UI::ApplyMenuFont(FMenuFont->ToQFont());
        NotifyPropertyChanged(QStringLiteral("MenuFont"));
    } else if (sender == FEditorFont) {
        NotifyPropertyChanged(QStringLiteral("EditorFont"));
    }
}

// The crash reporter has no window of its own here, so only the fonts follow the skin.
void TStelvaneSettings::ApplySkinFontColors()
{
    // The painter may have no colours to give; the window text colour is then used for all three
    // fonts.
    const std::optional<Jorv::UI::TSkinPainterColors> colors =
        Jorv::UI::SkinPainterColors()->GetColors();
    const Jorv::UI::TColor color = colors ? colors->ContentTextColor : Jorv::UI::clWindowText;
    // The colours are set on the owned fonts, so the changes go through OnChange to FontChanged
    // like an edit by the user.
    FApplicationFont->SetColor(color);
    FMenuFont->SetColor(color);
    FEditorFont->SetColor(color);
}

// ---------------------------------------------------------------- lists

void TStelvaneSettings::CacheListNotify(Jorv::System::TJorvObjectListBase *sender, QObject *,
                                        Jorv::System::TJorvCollectionNotification)
{
    // The sender tells which property changed. A further observed list needs its branch here, or
    // its changes pass without a notification.
    if (sender == FDbCache)
        NotifyPropertyChanged(QStringLiteral("DbCache"));
    else if (sender == FColumnsCache)
        NotifyPropertyChanged(QStringLiteral("ColumnsCache"));
    else if (sender == FAutoExtensions)
        NotifyPropertyChanged(QStringLiteral("AutoExtensions"));
    else if (sender == FExtensionProfiles)
        NotifyPropertyChanged(QStringLiteral("ExtensionProfiles"));
}

void TStelvaneSettings::SetDbCache(const TDbCache &value)
{
    // The entries are copied into the owned list, so references from DbCache() and the observer
    // added in the constructor stay in force. The notification comes from CacheListNotify.
    FDbCache->CopyFrom(value);
}

void TStelvaneSettings::SetAutoExtensions(const TExtensionListExt &value)
{
    FAutoExtensions->CopyFrom(value);
}

void TStelvaneSettings::SetColumnsCache(const TColumnsCache &value)
{
    FColumnsCache->CopyFrom(value);
}

void TStelvaneSettings::SetExtensionProfiles(const TExtensionProfileList &value)
{
    FExtensionProfiles->CopyFrom(value);
}

void TStelvaneSettings::SetHighlighters(const Jorv::System::TJorvObjectListBase &value)
{
    // The parameter is the base class, so the cast can give null; such a list is ignored without
    // an error.
    const auto *list = qobject_cast<const Jorv::Controls::TJorvSyntaxHighlighterList *>(&value);
    // The order counts: the null test guards the comparison of properties, and the identity test
    // keeps the list from being assigned to itself. A list with equal contents causes no
    // notification.
    if (!list || list == FHighlighters || Jorv::System::SameObjectProperties(list, FHighlighters))
        return;
    FHighlighters->Assign(*list);
    NotifyPropertyChanged(QStringLiteral("Highlighters"));
}

// ---------------------------------------------------------------- after loading, at start

void TStelvaneSettings::ApplyFixesAfterLoading()
{
    Jorv::DbCommon::TDLTypeMappingsExt &mappings = TypeMappings();
    // An empty list first takes over the defaults as a whole. The Ensure calls then run for stored
    // and fresh lists alike, and the sort comes last so that entries they add are placed too.
    if (mappings.IsEmpty())
        mappings.Assign(Jorv::DbCommon::DefaultTypeMappings());
    mappings.EnsureFrom(&Jorv::DbCommon::DefaultTypeMappings());
    mappings.EnsureSQLiteTypeMappings();
    mappings.Sort();
    // A stored list is added to, not replaced, so the user's own highlighter settings survive
    // while defaults it lacks are filled in.
    if (FHighlighters->IsEmpty())
        Jorv::Controls::ResetDefaultHighlighters(*FHighlighters);
    else
        Jorv::Controls::AddMissingDefaultHighlighters(*FHighlighters);
    // A one-time step: alignments from a file without the mark are replaced by the defaults. The
    // mark is itself a property, so a file that holds it as true keeps its alignments at later
    // loads.
    if (!FAlignmentFixed) {
        SetHorzAlignment(Jorv::UI::taDefault);
        SetVertAlignment(Jorv::UI::taVDefault);
        SetAlignmentFixed(true);
    }
    // The same pattern: a stored false is overridden once, and after that the user's choice
    // stands.
    if (!FConstraintNamesDefaulted) {
        SetShowConstraintNames(true);
        SetConstraintNamesDefaulted(true);
    }
    // The edit is made on a copy, so that SetPlacements still has the old list to compare with.
    // These three keys are given an empty placement at each load.
    QStringList placements = FPlacements;
    for (const QString &key : {QStringLiteral("DDLCompare"), QStringLiteral("SchemaCompare"),
                               QStringLiteral("DataCompare")})
        Jorv::UI::SetPlacementValue(placements, key, QString());
    SetPlacements(placements);
}

QString TStelvaneSettings::PreviousLookAndFeel(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QFile file(QDir(folder).filePath(QStringLiteral("Settings.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Kept in a named variable because QByteArrayView does not own its data; the bytes must
    // outlive the parse.
    const QByteArray bytes = file.readAll();
    const std::optional<Jorv::System::TJSONValue> json = Jorv::System::TJSONValue::Parse(QByteArrayView(bytes));
    if (!json || !json->IsObject())
        return {};
    // The options lie one level down. From {"Value": {"LookAndFeel": "DeepBlack"}} the text
    // DeepBlack is taken; a missing or differently typed part at either level gives an empty
    // result.
    const Jorv::System::TJSONValue *value = json->Find(QStringLiteral("Value"));
    const Jorv::System::TJSONValue *name =
        value && value->IsObject() ? value->Find(QStringLiteral("LookAndFeel")) : nullptr;
    if (!name || !name->IsString())
        return {};
    return TSettingsHooks::UpgradeSkinName(name->Text());
}

void TStelvaneSettings::ApplyThemeDefaults()
{
    // The folder is looked up only if the call below will read it: an empty mode gets fixed
    // defaults, and once ThemesDefaulted is true the earlier settings no longer matter.
    ApplyThemeDefaults(FThemeMode.isEmpty() || FThemesDefaulted
                           ? QString()
                           : Jorv::System::FindPreviousSettingsFolder());
}

void TStelvaneSettings::ApplyThemeDefaults(const QString &previousSettingsFolder)
{
    // The themes are set before the mode. While the mode is still empty their setters leave the
    // skin alone, so it is worked out once, by SetThemeMode, from the final pair.
    if (FThemeMode.isEmpty()) {
        SetLightTheme(settingsLightDefault);
        SetDarkTheme(settingsDarkDefault);
        SetThemeMode(QStringLiteral("System"));
    } else if (!FThemesDefaulted) {
        const QString previous = PreviousLookAndFeel(previousSettingsFolder);
        if (!previous.isEmpty()) {
            // A theme that merely repeats the earlier version's skin is replaced. If that skin was
            // DeepBlack and LightTheme is deepblack, LightTheme becomes DeepWhite; a theme with
            // another name is kept.
            if (FLightTheme.compare(previous, Qt::CaseInsensitive) == 0)
                SetLightTheme(settingsLightDefault);
            if (FDarkTheme.compare(previous, Qt::CaseInsensitive) == 0)
                SetDarkTheme(settingsDarkDefault);
        }
    }
    // Set on every path, so the comparison with the earlier settings is made once per settings
    // file.
    SetThemesDefaulted(true);
    // SetLookAndFeel skips the hook when the name is unchanged, and SetDefaults assigns the field
    // directly. This call makes sure that the skin hook has run by the end of the start.
    if (FProcessWide)
        TSettingsHooks::FixBuiltInSkin(FLookAndFeel);
}

void TStelvaneSettings::SetApplicationFontObject(Jorv::UI::TFont *value)
{
    if (value && value != FApplicationFont)
        SetApplicationFont(*value);
}

void TStelvaneSettings::SetMenuFontObject(Jorv::UI::TFont *value)
{
    if (value && value != FMenuFont)
        SetMenuFont(*value);
}

void TStelvaneSettings::SetEditorFontObject(Jorv::UI::TFont *value)
{
    if (value && value != FEditorFont)
        SetEditorFont(*value);
}

} // namespace Stelvane
