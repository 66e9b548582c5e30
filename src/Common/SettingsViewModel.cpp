/*
 * Builds the rows of the Options form. The constructor adds one property row after another, names
 * it after what it edits, and gives it a page, a group and, where needed, a label, hint, bounds or
 * choice list. The helpers above it translate the texts and pair enumeration values with them by
 * position, so the order of calls and of texts carries meaning. SourceClassType names the settings
 * class behind the rows, and two rows call back into the view model: the library list on a refresh
 * and the diagnostics button. A static initializer registers this model and two related ones as
 * the program loads.
 */
#include "Common/SettingsViewModel.h"

#include "Common/FileAssociationsViewModel.h"
#include "Common/Settings.h"
#include "Common/Themes.h"
#include "Common/TypeMappingsViewModel.h"
#include "Data/SQLite3/Driver.h"
#include "ObjectEditor/VclPropertyEditors.h"
#include "System/DiagnosticsPurge.h"
#include "UI/SystemTheme.h"

#include <QCoreApplication>
#include <QMetaProperty>

#include <tuple>
#include <utility>

// The Options form edits the live settings object, so there is no Apply button; Reset
// goes through the settings' IResetable. Every text here is a user text.

namespace Stelvane {

using namespace Jorv::ObjectEditor;

namespace {

// Translates under the fixed context "Stelvane". The source text is the lookup key, so rewording a
// literal in the constructor also loses its translation until the catalogue follows; without a
// translation Qt gives back the source text.
QString optionsText(const char *source)
{
    return QCoreApplication::translate("Stelvane", source);
}

// An aggregate, so that a call can write its texts as {"Data", "Results", "Display results"}. It
// holds the untranslated texts; setPlace translates them when the row is made.
struct TRowTexts
{
    const char *Page;
    const char *Group;
    const char *Label = nullptr;
};

// The attributes every row has; a row without a label leaves the group to its editor.
void setPlace(TProperty &row, const TRowTexts &place)
{
    row.SetValue(QStringLiteral("Page"), optionsText(place.Page));
    row.SetValue(QStringLiteral("Group"), optionsText(place.Group));
    // With a null label no Label value is set on the row, which is not the same as setting an
    // empty one.
    if (place.Label)
        row.SetValue(QStringLiteral("Label"), optionsText(place.Label));
}

// The row comes back so that the caller can go on with it, as the ExplainCommands row does for its
// hint and setBounds does for the limits.
TProperty *addRow(TObjectViewModel &model, const char *name, const TRowTexts &place)
{
    TProperty *row = model.Add<TProperty>(QString::fromLatin1(name), QString());
    setPlace(*row, place);
    return row;
}

void setBounds(TProperty &row, int min, int max)
{
    // Row values are texts, so the bounds go in as decimal digits: 100 and 100000 become "100" and
    // "100000".
    row.SetValue(QStringLiteral("Min"), QString::number(min));
    row.SetValue(QStringLiteral("Max"), QString::number(max));
}

// An enumeration picked from a list: the value names with their ordinals, shown as
// the texts given, in value order.
TPickListProperty *addEnumChoice(TObjectViewModel &model, const char *name, const TRowTexts &place,
                                 TPickListEditorType editorType, const QStringList &texts)
{
    auto *row = model.Add<TPickListProperty>(QString::fromLatin1(name), QString());
    const QMetaObject &settings = TStelvaneSettings::staticMetaObject;
    // Looks the setting up by name to learn its enumeration. Qt answers -1 for a name the class
    // does not declare; Initialize is then skipped, and the loop below falls back on positions
    // instead of the enumeration's own ordinals.
    const int index = settings.indexOfProperty(name);
    if (index >= 0)
        row->Initialize(settings.property(index));
    row->SetProperties(QString());
    setPlace(*row, place);
    row->EditorType = editorType;
    // Pairs text i with the object of item i, so the texts must stand in the order of the
    // enumeration. Where there are fewer items than texts, the position itself serves: a fourth
    // text with three items gets the value 3.
    TListItems display;
    for (qsizetype i = 0; i < texts.size(); ++i)
        display.Add(texts[i], i < row->Items().Count() ? row->Items().Objects(i) : QVariant(int(i)));
    row->SetDisplayValues(display);
    return row;
}

// A text setting picked from a list: the items are the values stored.
TPickListProperty *addTextChoice(TObjectViewModel &model, const char *name, const TRowTexts &place,
                                 TPickListEditorType editorType, const QStringList &values)
{
    auto *row = model.Add<TPickListProperty>(QString::fromLatin1(name), QString());
    setPlace(*row, place);
    row->EditorType = editorType;
    // The texts given become the items themselves and no display values are set, so callers pass
    // the words as they are stored.
    row->Items().SetTexts(values);
    return row;
}

// Keeps the order of its arguments, which addEnumChoice relies on when it matches texts to values.
QStringList texts(std::initializer_list<const char *> sources)
{
    QStringList list;
    for (const char *source : sources)
        list.append(optionsText(source));
    return list;
}

} // namespace

// LibraryFolder is set before the body runs because the body already fills the library list from
// it. The application object must exist by then, as Qt works out the program's folder through it.
TStelvaneSettingsViewModel::TStelvaneSettingsViewModel()
    : LibraryFolder(QCoreApplication::applicationDirPath())
{
    SetTitle(optionsText("Options"));
    ShowApplyButton = false;
    ShowResetButton = true;

    addRow(*this, "ExplainCommands", {"General", "Tooltips", "Explain commands in tooltips"})
        ->SetValue(QStringLiteral("Hint"), optionsText("Show what a command does under its name."));
    addRow(*this, "ShowToolbar", {"General", "Toolbar", "Show Toolbar"});
    addRow(*this, "LargeToolbarIcons", {"General", "Toolbar", "Use large icons"});

    // The rows of this page differ just in name and label, so a list of pairs feeds one call. The
    // order of the pairs is the order in which the rows are added.
    for (const auto &[name, label] : std::initializer_list<std::pair<const char *, const char *>>{
             {"GroupObjectsByType", "Group objects by type"},
             {"GroupObjectsByAttached", "Group objects by attached databases"},
             {"ShowObjectDetails", "Show object details"},
             {"ShowRecordCounts", "Show record counts"},
             {"ShowSystemTables", "Show system tables"},
             {"ShowShadowTables", "Show shadow tables"},
             {"SortDatabases", "Sort databases"}})
        addRow(*this, name, {"Tree panel", "Tree panel", label});
    // After the whole tree page, yet on the first page: pages come in the order their
    // first row appears.
    addRow(*this, "SingleInstance", {"General", "Startup", "Application is single instance"});
    addRow(*this, "RememberOpenDatabases", {"General", "Startup", "Remember open databases"});

    addRow(*this, "AutoSaveFiles", {"Editors", "Editors", "Auto-save files"});
    addRow(*this, "WordWrap", {"Editors", "Editors", "Word wrap"});
    addRow(*this, "TabWidth", {"Editors", "Editors", "Tab width"});
    addRow(*this, "SmartTabs", {"Editors", "Editors", "Smart tabs"});

    addRow(*this, "QueryHistoryEnabled", {"Query History", "Query History", "Record runs"});
    addRow(*this, "QueryHistoryRecordsEncrypted",
           {"Query History", "Query History", "Record runs against encrypted databases"});
    setBounds(*addRow(*this, "QueryHistoryMaxEntries", {"Query History", "Query History", "Runs to keep"}), 100,
              100000);

    addRow(*this, "ShowConstraintNames", {"Designer", "Table Designer", "Show constraint names"});

    // The font rows give two texts and no label; their group caption says which font is meant.
    addRow(*this, "ApplicationFont", {"Fonts", "Application Font"});
    addRow(*this, "MenuFont", {"Fonts", "Menu Font"});
    addRow(*this, "EditorFont", {"Fonts", "Editor Font"});

    addRow(*this, "UseDefaultAlias", {"Data", "General", "Use default alias"});
    addRow(*this, "AutoInstallGenericCollations", {"Data", "General", "Auto install generic collations"});
    addRow(*this, "OpenExportedFile", {"Data", "Import/Export", "Open the file after exporting"});
    // "In grid" belongs to the first value of the enumeration, "As text" to the second. A value
    // inserted between them needs its text at the same place here, or the later texts shift by one
    // against their values.
    addEnumChoice(*this, "ShowResults", {"Data", "Results", "Display results"}, plDropDownList,
                  texts({"In grid", "As text", "As text, one field per line"}));
    addRow(*this, "MaxTextSize", {"Data", "Results", "Max text size (MB):"});

    addEnumChoice(*this, "TimeType", {"Values", "Date/Time", "Store DateTime values as"}, plDropDownList,
                  texts({"ISO 8601 Text (YYYY-MM-DDTHH:MM:SS.SSS)", "Text (YYYY-MM-DD HH:MM:SS.SSS)", "Numeric"}));
    addEnumChoice(*this, "NumTimeType", {"Values", "Date/Time", "Numeric DateTime values are"}, plDropDownList,
                  texts({"Julian Day", "Unix Time (seconds)", "Unix Time (milliseconds)",
                         "Unix Time (microseconds)", "Borland TDateTime", "Microsoft Ticks"}));
    addRow(*this, "BooleanTrueValues", {"Values", "Boolean", "Text values meaning TRUE (separated by \";\")"});
    addRow(*this, "BooleanFalseValues", {"Values", "Boolean", "Text values meaning FALSE (separated by \";\")"});
    addEnumChoice(*this, "GuidType", {"Values", "GUID", "Store GUID values as"}, plDropDownList,
                  texts({"16 bytes BLOB", "Text (no braces) 123E4567-E89B-12D3-A456-426655440000",
                         "Text (with braces) {123E4567-E89B-12D3-A456-426655440000}"}));

    for (const auto &[name, label] : std::initializer_list<std::pair<const char *, const char *>>{
             {"AutoRefreshData", "Auto refresh data"},
             {"ShowFilter", "Show Filter"},
             {"CellSelect", "Cell Select Mode"},
             {"ImmediateEditor", "Immediate editor"},
             {"DblClickOpensRecordEditor", "Dbl-click opens record editor"},
             {"ThumbTracking", "Thumb Tracking"},
             {"CellAutoHeight", "Cell Auto Height"}})
        addRow(*this, name, {"Grids", "Grids", label});
    addEnumChoice(*this, "HorzAlignment", {"Grids", "Grids", "Horizontal Alignment"}, plDropDownList,
                  texts({"Left", "Right", "Center", "Default"}));
    addEnumChoice(*this, "VertAlignment", {"Grids", "Grids", "Vertical Alignment"}, plDropDownList,
                  texts({"Top", "Bottom", "Center", "Default"}));

    for (const auto &[name, label] : std::initializer_list<std::pair<const char *, const char *>>{
             {"ShowRecordNumbers", "Show record numbers"},
             {"ShowRowid", "Show \"rowid\" on Data tab"},
             {"ShowNullValues", "Show Null Values"},
             {"ShowImages", "Show Images"},
             {"ShowJsonbAsText", "Show JSONB as readable JSON in the grid (slower)"},
             {"FormatJsonbText", "Indent the JSON shown for JSONB values"},
             {"ShowHyperlinks", "Show hyperlinks (slower)"},
             {"ShowEditButtons", "Show edit buttons"},
             {"ShowCellHints", "Show Cell Hints"},
             {"HighlightSuspiciousValues", "Highlight values having possibly incorrect storage classes"},
             {"MaxBlobSize", "Max BLOB size to load in grids (bytes)"}})
        addRow(*this, name, {"Grid contents", "Grid contents", label});
    // This row and the next are added outside the loop because they need the row back to set
    // bounds on it.
    setBounds(*addRow(*this, "MaxTextLength",
                      {"Grid contents", "Grid contents", "Max TEXT size to show in grids (characters)"}),
              128, 100000);
    setBounds(*addRow(*this, "MaxCellLines", {"Grid contents", "Grid contents", "Max cell height in grids (lines)"}),
              1, 1000);

    // This radio group and the next two have no label, so the group caption serves as their
    // heading.
    addEnumChoice(*this, "TableRestructureMode", {"Code generation", "Compatibility"}, plRadioGroup,
                  texts({"Use ALTER TABLE when supported (recommended, faster)",
                         "Always rebuild the table (legacy, slower)"}));
    addEnumChoice(*this, "Capitalization", {"Code generation", "Capitalization"}, plRadioGroup,
                  texts({"Upper case", "Lower case"}));
    // The samples are added after translation, so the catalogue holds just the words; the first
    // choice reads: Double quotes (""). That is why this list is built by hand and not with
    // texts().
    addEnumChoice(*this, "QuoteChars", {"Code generation", "Quote identifiers"}, plRadioGroup,
                  {optionsText("Double quotes") + QStringLiteral(" (\"\")"),
                   optionsText("Square brackets") + QStringLiteral(" ([])")});
    // Shares its group with the radio buttons above, so unlike them it needs a label of its own.
    addRow(*this, "RestoreQuotingStyle",
           {"Code generation", "Quote identifiers", "Restore quoting style in DDL rewritten by SQLite"});

    addRow(*this, "CodeCompletionEnabled", {"Code completion", "Code completion", "Enabled"});
    addRow(*this, "CodeCompletionAutoInvoke", {"Code completion", "Code completion", "Auto invoke"});
    setBounds(*addRow(*this, "CodeCompletionDelay", {"Code completion", "Code completion", "Delay (ms)"}), 0,
              10000);
    addRow(*this, "CodeTemplateEnabled", {"Code completion", "Code templates", "Enabled"});
    // addRow makes a plain TProperty, but this row needs the string type for its multi-line SQL
    // text. It is therefore added directly and placed by hand with setPlace.
    auto *templates = Add<TStringProperty>(QStringLiteral("CodeTemplates"), QString());
    setPlace(*templates, {"Code completion", "Code templates", "Code templates"});
    templates->SetValue(QStringLiteral("MultiLine"), QStringLiteral("True"));
    templates->SetValue(QStringLiteral("Syntax"), QStringLiteral("SQL"));
    templates->SetValue(QStringLiteral("AlignToClient"), QStringLiteral("True"));

    // Starts with an empty list. The choices depend on what the program's folder holds, so they
    // are filled in below and not written here.
    auto *library = addTextChoice(*this, "SQLiteLibrary", {"SQLite library", "SQLite library"}, plRadioGroup, {});
    library->SetValue(QStringLiteral("RefreshCaption"), optionsText("Refresh"));
    // The same method serves the refresh event and the first fill on the next line, so both go
    // through one path and produce the same kind of list.
    library->OnRefreshItems = TRefreshItemsEvent(this, &TStelvaneSettingsViewModel::RefreshSQLiteLibraries);
    RefreshSQLiteLibraries(library);

    TProperty *mappings = addRow(*this, "TypeMappings", {"Type mappings", "Type mappings"});
    mappings->SetValue(QStringLiteral("AlignToClient"), QStringLiteral("True"));
    mappings->SetValue(QStringLiteral("AllowReset"), QStringLiteral("True"));

    addRow(*this, "FileAssociations", {"File associations", "File associations"})
        ->SetValue(QStringLiteral("AlignToClient"), QStringLiteral("True"));

    // These words are values kept in the settings, so they are not passed through optionsText; a
    // translated word would end up being stored.
    addTextChoice(*this, "ThemeMode", {"Themes", "Themes", "Theme"}, plDropDownList,
                  {QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("System")});
    // The third member picks the skins on offer: the LightTheme row lists those for tmLight and
    // the DarkTheme row those for tmDark. The names are fetched while the constructor runs.
    for (const auto &[name, label, mode] :
         std::initializer_list<std::tuple<const char *, const char *, int>>{
             {"LightTheme", "Default light theme", Jorv::UI::tmLight},
             {"DarkTheme", "Default dark theme", Jorv::UI::tmDark}}) {
        auto *theme = addTextChoice(*this, name, {"Themes", "Themes", label}, plDropDownList,
                                    Jorv::Common::ListSkinsForMode(mode));
        theme->SetEditorClass(VclThemePropertyEditorClass());
    }

    addEnumChoice(*this, "DiagnosticLevel", {"Diagnostics", "Logging", "Record"}, plRadioGroup,
                  texts({"Nothing", "Diagnostic logging", "Diagnostic logging and memory checking (slower)"}))
        ->SetValue(QStringLiteral("Hint"), optionsText("Takes effect after a restart."));
    // A command row has a button instead of a value to edit, so it needs a ButtonCaption and an
    // OnExecute handler in addition to its place.
    auto *files = Add<TCommandProperty>(QStringLiteral("DiagnosticFiles"), QString());
    setPlace(*files, {"Diagnostics", "Files", "Diagnostic files"});
    files->SetValue(QStringLiteral("ButtonCaption"), optionsText("Clear"));
    files->SetValue(QStringLiteral("Hint"), optionsText("Old files are removed automatically."));
    files->OnExecute = Jorv::System::TNotifyEvent(this, &TStelvaneSettingsViewModel::ClearDiagnosticFiles);

    addRow(*this, "CheckUpdateDays", {"Updates", "Check for updates", "Days to check for updates (0 = never)"});
}

const QMetaObject *TStelvaneSettingsViewModel::SourceClassType() const
{
    // The same meta-object in which addEnumChoice looks up its names, so the rows and the edited
    // class describe the same properties.
    return &TStelvaneSettings::staticMetaObject;
}

void TStelvaneSettingsViewModel::RefreshSQLiteLibraries(TProperty *property)
{
    // The event hands over the general row type. A null row, or one that is not a pick list, gives
    // a null cast and is left alone.
    auto *library = qobject_cast<TPickListProperty *>(property);
    if (!library)
        return;
    // Items and display values are parallel lists, entry i of one belonging to entry i of the
    // other. Both are emptied first; otherwise a second refresh would add the libraries again
    // below the old ones.
    library->Items().Clear();
    library->DisplayValues().Clear();
    library->EditorType = plRadioGroup;
    QStringList names;
    QStringList descriptions;
    Jorv::SQLite3::FindSQLiteLibraries(LibraryFolder, names, &descriptions);
    for (qsizetype i = 0; i < names.size(); ++i) {
        library->Items().Add(names[i]);
        // A library without a description is shown by its name. With three names and two
        // descriptions the third entry repeats its name, so both lists keep the same length.
        library->DisplayValues().Add(i < descriptions.size() ? descriptions[i] : names[i]);
    }
}

// The sender is not needed, but the event's signature asks for it. The exception is caught here so
// that a file that cannot be deleted does not throw into the form's event handling.
void TStelvaneSettingsViewModel::ClearDiagnosticFiles(QObject *)
{
    try {
        Jorv::System::DeleteDiagnosticsFiles();
    } catch (const std::exception &) {
        // What cannot be deleted stays; the folder's purge takes it later.
    }
}

void RegisterSettingsViewModels()
{
    // A function-local static is initialized once, even with several threads calling, so repeated
    // calls of this function register the classes a single time.
    static const bool registered = [] {
        RegisterObjectViewModelClass(&TStelvaneSettingsViewModel::staticMetaObject);
        RegisterObjectViewModelClass(&TTypeMappingViewModel::staticMetaObject);
        RegisterObjectViewModelClass(&TFileAssociationViewModel::staticMetaObject);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

// The value itself is of no interest; its initializer runs the registration while the program's
// static objects are set up. An explicit call later changes nothing, because the function
// registers once.
const bool settingsViewModelsRegistered = [] {
    RegisterSettingsViewModels();
    return true;
}();

} // namespace

} // namespace Stelvane
