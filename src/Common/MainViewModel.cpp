/*
 * Builds the main window's model and takes it apart again. The constructor creates the database
 * list, loads the SQLite driver, then makes the actions, menus, pages and bindings that rest on
 * them; TearDown releases them, for the destructor and for a failed construction alike. In
 * between, bindings bring in the current database and object, and SQL tabs are saved periodically
 * and when a query starts. Closing takes two steps: ViewCloseQuery settles edits, transactions and
 * scripts and may refuse, and ViewClose then deletes the object.
 */
#include "Common/MainViewModel.h"

#include "Common/DataWindows.h"

#include "Binding/Properties.h"
#include "Common/AutoComplete.h"
#include "Common/CompletionProposal.h"
#include "Common/DataViewModel.h"
#include "Common/DatabaseCommands.h"
#include "Common/DDLViewModel.h"
#include "Common/DbPropertiesViewModel.h"
#include "Common/DesignViewModel.h"
#include "Common/FileAssociations.h"
#include "Common/SettingsViewModel.h"
#include "Common/SQLViewModel.h"
#include "Common/Settings.h"
#include "Common/SettingsFile.h"
#include "Common/StartUp.h"
#include "Common/TreeViewAdapterSQLiteMetadata.h"
#include "Common/UpdateCheck.h"
#include "Controls/MessageDlg.h"
#include "Data/SQLite3/Driver.h"
#include "ObjectEditor/Base.h"
#include "ObjectEditor/Controls/DataSearch.h"
#include "SingleInstance/OneInstance.h"
#include "System/Logging.h"
#include "System/Services.h"
#include "System/Version.h"
#include "UI/Actions.h"
#include "UI/DialogsIntf.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/Menus.h"
#include "UI/ModalBegin.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>

namespace Stelvane {

using Jorv::Binding::PropertyBinding;
using Jorv::System::TLogging;

namespace {

QString MainText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// A static inside a function is initialized at its first use, so it does not depend on the order
// in which other static objects are set up.
QDateTime &LastUpdateCheckValue()
{
    static QDateTime value = EarliestDateTime();
    return value;
}

const char *const LastUpdateCheckKey = "LastUpdateCheck";
const char *const LastUpdateCheckFormat = "yyyy-MM-dd HH:mm:ss";

// The SQL and data pages whose dataset holds an edit not yet posted.
QList<Jorv::Data::TDLDataSet *> PendingEdits(const Jorv::UI::TViewModelList &pages)
{
    QList<Jorv::Data::TDLDataSet *> pending;
    // Pages of other kinds leave dataSet null and are passed over.
    for (qsizetype i = 0; i < pages.Count(); ++i) {
        Jorv::Data::TDLDataSet *dataSet = nullptr;
        if (auto *sql = qobject_cast<TStelvaneSQLViewModel *>(pages[i]))
            dataSet = sql->DataSet();
        else if (auto *data = qobject_cast<TStelvaneDataViewModel *>(pages[i]))
            dataSet = data->DataSet();
        if (dataSet && (dataSet->State() == Jorv::System::dsEdit || dataSet->State() == Jorv::System::dsInsert))
            pending.append(dataSet);
    }
    return pending;
}

// Returns the position of the chosen option. The callers in this file put Cancel third and so read
// 2 as Cancel; keep that order when adding a question.
int AskOption(const char *caption, const char *prompt, const QStringList &options)
{
    auto dialog = Jorv::System::GetService<Jorv::UI::IOptionDialog>();
    return dialog->GetOption(MainText(caption), MainText(prompt), options, 0, 2);
}

// The settings that the completion popup and the code templates follow.
struct TCompletionBinding
{
    const char *Setting;
    QObject *Target;
    const char *Property;
};

// SetUpCodeCompletion and ClearCodeCompletionEvents both walk this one list, so a binding added
// here is also removed at the end.
QList<TCompletionBinding> CompletionBindings()
{
    return {{"CodeCompletionEnabled", &GetCompletionProposal(), "Enabled"},
            {"CodeCompletionAutoInvoke", &GetCompletionProposal(), "AutoInvoke"},
            {"CodeCompletionDelay", &GetCompletionProposal(), "TimerInterval"},
            {"CodeTemplateEnabled", &AutoComplete(), "Enabled"},
            {"CodeTemplates", &AutoComplete(), "Text"}};
}

} // namespace

// --- The process-wide time of the last update check --------------------------------

QDateTime EarliestDateTime()
{
    // Day zero of Delphi-style date-times, used here for "no check yet": it lies so far back that
    // an ordinary interval has long passed.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime LastUpdateCheck()
{
    return LastUpdateCheckValue();
}

void SetLastUpdateCheck(const QDateTime &value)
{
    LastUpdateCheckValue() = value;
}

QString LastUpdateCheckText(const QDateTime &value)
{
    return value.toString(QString::fromLatin1(LastUpdateCheckFormat));
}

// Reads the format that LastUpdateCheckText writes, then falls back to Qt's text and ISO forms.
// Text that fits none of them, an empty one included, gives the earliest date instead of an
// invalid one.
QDateTime ParseLastUpdateCheck(const QString &text)
{
    QDateTime value = QDateTime::fromString(text, QString::fromLatin1(LastUpdateCheckFormat));
    if (!value.isValid())
        value = QDateTime::fromString(text, Qt::TextDate);
    if (!value.isValid())
        value = QDateTime::fromString(text, Qt::ISODate);
    return value.isValid() ? value : EarliestDateTime();
}

bool UpdateCheckDue(const QDateTime &now, const QDateTime &last, int checkUpdateDays)
{
    // An interval of 0 switches the automatic check off.
    if (checkUpdateDays == 0)
        return false;
    // A day has 86,400,000 ms, and the comparison is strict: with an interval of 7, a check
    // exactly 7 days old is not yet due, while one of 7 days and an hour is. A last time in the
    // future gives a negative number and is not due either.
    const double days = double(last.msecsTo(now)) / 86400000.0;
    return days > double(checkUpdateDays);
}

QString MainTitleForVersion(const QString &fileVersion)
{
    const QStringList parts = fileVersion.split(u'.');
    QString version;
    if (parts.size() >= 2)
        version = parts[0] + u'.' + parts[1];
    else
        version = fileVersion.isEmpty() ? QStringLiteral("6.0") : fileVersion;
    return QStringLiteral("Stelvane Orlith ") + version + QStringLiteral(" (x64)");
}

// --- TMainViewModelNotifier -------------------------------------------------------

TMainViewModelNotifier::TMainViewModelNotifier(TStelvaneMainViewModel *owner)
    : FOwner(owner)
{
}

// Null is allowed. The unique connection means that watching a component twice still reports its
// end once, and that one Unwatch is enough.
void TMainViewModelNotifier::Watch(QObject *component)
{
    if (component)
        connect(component, &QObject::destroyed, this, &TMainViewModelNotifier::ComponentDestroyed,
                Qt::UniqueConnection);
}

void TMainViewModelNotifier::Unwatch(QObject *component)
{
    if (component)
        disconnect(component, &QObject::destroyed, this, &TMainViewModelNotifier::ComponentDestroyed);
}

// Runs from the component's QObject destructor, when its derived parts are already gone: the
// pointer may be compared but not used. The owner is null after ClearOwner.
void TMainViewModelNotifier::ComponentDestroyed(QObject *component)
{
    if (FOwner)
        FOwner->ComponentGone(component);
}

// --- Construction ---------------------------------------------------------------------

TStelvaneMainViewModel::TStelvaneMainViewModel()
{
    // C++ runs no destructor for an object whose constructor throws, so the handler at the end
    // calls TearDown itself. TearDown can therefore meet members that were never created.
    try {
        FComponentNotifier = new TMainViewModelNotifier(this);
        FAsync = Jorv::System::NewAsync();

        if (StelvaneStartupSettings()->SingleInstance()) {
            FOneInstance = new Jorv::SingleInstance::TOneInstance;
            FOneInstance->SetOnInstanceStarted(Jorv::SingleInstance::TOnInstanceStarted(
                this, &TStelvaneMainViewModel::OpenFromParameters));
            FOneInstance->SetOnHandedOver(
                Jorv::System::TNotifyEvent(this, &TStelvaneMainViewModel::InstanceHandedOver));
            FOneInstance->SetUseHaltToExit(true);
            // The handlers above must be in place before Init, which decides whether this process
            // is the first instance; a later instance shows no splash.
            FOneInstance->Init();
            if (FOneInstance->IsFirstInstance())
                ShowSplash();
        } else {
            ShowSplash();
        }

        FMetadataList = new TMetadataList;
        CreateDatabaseCommands();
        LoadSQLiteLibrary();
        FTypeMappings = new Jorv::DbCommon::TDLTypeMappingsExt;
        FFileAssociations = new TFileAssociationList;

        SetTitle(MainTitleForVersion(
            Jorv::System::FileVersionInfo(QCoreApplication::applicationFilePath()).FileVersion()));

        FActions = new Jorv::UI::TJorvActionList;
        CreateActions();
        BuildMenus();

        // The list holds the selection; these bindings pass it on to SetCurrentMetadata and
        // SetCurrentObject, which refresh the actions and status texts.
        PropertyBinding().Add(FMetadataList, QStringLiteral("CurrentMetadata"), this,
                              QStringLiteral("CurrentMetadata"));
        PropertyBinding().Add(FMetadataList, QStringLiteral("CurrentObject"), this,
                              QStringLiteral("CurrentObject"));

        FTreeViewAdapter = new TTreeViewAdapterSQLiteMetadata;
        FTreeViewAdapter->SetMetadataList(FMetadataList);
        // Settings and adapter use the same property names, so one loop binds them all; a new tree
        // setting needs the property on both sides.
        QObject *settings = &StelvaneSettings();
        for (const char *treeSetting : {"ShowObjectDetails", "GroupObjectsByType", "GroupObjectsByAttached",
                                        "ShowRecordCounts", "ShowSystemTables", "ShowShadowTables"}) {
            PropertyBinding().Add(settings, QString::fromLatin1(treeSetting), FTreeViewAdapter,
                                  QString::fromLatin1(treeSetting));
        }

        FViewModels = new Jorv::UI::TViewModelList;
        FViewModels->Add(new TStelvaneDbPropertiesViewModel);
        FViewModels->Add(new TStelvaneDataViewModel);
        FViewModels->Add(new TStelvaneDDLViewModel);
        FViewModels->Add(new TStelvaneDesignViewModel);
        FViewModels->Add(new TStelvaneSQLViewModel);

        SetUpCodeCompletion();
        FDataSearch = new Jorv::Controls::TDataSearch;

        RegisterSettingsViewModels();
        FSettingsForm = Jorv::ObjectEditor::ObjectEditor().CreateFormContainer(QStringLiteral("Settings_Editor"));
        if (FSettingsForm) {
            FSettingsForm->setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                                          | Qt::WindowCloseButtonHint);
        }

        if (auto guide = Jorv::System::FindService<Jorv::UI::IUxGuide>()) {
            if (auto notifier = Jorv::System::AsInterface<Jorv::System::INotifyPropertyChanged>(guide)) {
                notifier->AddObserver(
                    Jorv::System::TPropertyChangedEvent(this, &TStelvaneMainViewModel::UxGuideChanged));
                // Remembers that the observer was really added, so that TearDown removes it only
                // in that case.
                FObservingUxGuide = true;
            }
        }

        // The mirrors start from the settings, and the process-wide flags from them, even
        // where a setting equals the mirror's initial value.
        for (const char *mirrored : {"QuoteChars", "RestoreQuotingStyle", "TableRestructureMode", "Capitalization",
                                     "TimeType", "NumTimeType", "GuidType", "BooleanTrueValues",
                                     "BooleanFalseValues", "MaxBlobSize", "TabWidth"}) {
            setProperty(mirrored, settings->property(mirrored));
        }
        ApplyProcessWideState(QString());
        PropertyBinding().Add(settings, QStringLiteral("TypeMappings"), this, QStringLiteral("TypeMappings"));
        PropertyBinding().Add(settings, QStringLiteral("FileAssociations"), this,
                              QStringLiteral("FileAssociations"));
        // Switched on after the binding above, so that associations arriving while the object is
        // built are copied without being applied to the desktop.
        FApplyFileAssociations = true;

        // The stored time must be in place before the queued AutomaticUpdateCheck runs, since that
        // compares with it. TearDown writes the value back.
        SetLastUpdateCheck(
            ParseLastUpdateCheck(Jorv::UI::KeyValueSettings()->GetValues(QString::fromLatin1(LastUpdateCheckKey))));

        // The Options form is built when it is first opened: built here, it would
        // delay the main window's first picture by as much as the rest of the start.
        FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneMainViewModel::AutomaticUpdateCheck),
                        Jorv::System::toIfNotQueued, nullptr);
        // The repeated function holds a guarded pointer that turns null with this object, so a
        // late call does nothing. It returns true after a failed save as well as after a good one.
        QPointer<TStelvaneMainViewModel> self(this);
        FAsync->DoEvery(Jorv::System::TThreadBoolFunction([self] {
                            try {
                                if (self)
                                    self->AutoSaveSQLTabs(true);
                            } catch (...) {
                                TLogging::Log(QStringLiteral("SQL tabs not saved automatically"));
                            }
                            return true;
                        }),
                        300000, nullptr);
    } catch (...) {
        // The partly built object goes before the error reaches the main block.
        TearDown();
        throw;
    }
}

void TStelvaneMainViewModel::LoadSQLiteLibrary()
{
    auto settings = StelvaneBaseSettings();
    // Without a configured library, the first one found in the program's folder is taken and put
    // into the settings. If none is found, no load is tried here, and the driver may stay absent.
    if (settings->SQLiteLibrary().isEmpty()) {
        QStringList names;
        Jorv::SQLite3::FindSQLiteLibraries(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath(),
                                           names, nullptr);
        if (!names.isEmpty())
            settings->SetSQLiteLibrary(names.first());
    }
    Jorv::SQLite3::TSQLite3Driver &driver = Jorv::SQLite3::SQLite3Driver();
    if (!settings->SQLiteLibrary().isEmpty())
        driver.sqlite3drv_load_library(settings->SQLiteLibrary());
    // The presence test comes first in both lines, so the encryption questions are put only to a
    // loaded driver.
    FSupportsEncryption = driver.sqlite3drv_driver_present() && driver.sqlite3drv_supports_encryption();
    FSupportsEncryptionV2 = driver.sqlite3drv_driver_present() && driver.sqlite3drv_supports_encryption_v2();
    FSQLiteLibrary = settings->SQLiteLibrary();
    UpdateDriverDescription();
}

// Builds the text shown for the driver, with "not loaded" in place of a description when there is
// none, and writes it to the log too.
void TStelvaneMainViewModel::UpdateDriverDescription()
{
    Jorv::SQLite3::TSQLite3Driver &driver = Jorv::SQLite3::SQLite3Driver();
    const QString library = driver.sqlite3drv_driver_present() ? driver.GetDescription()
                                                               : MainText("not loaded");
    FDriverDescription = MainText("SQLite library") + QStringLiteral(": ") + library;
    NotifyPropertyChanged(QStringLiteral("DriverDescription"));
    TLogging::Log(QStringLiteral("SQLite library: ") + library);
}

void TStelvaneMainViewModel::SetUpCodeCompletion()
{
    // The proposal is shared by the whole process and asks this object for names through these
    // events. An event set here needs its counterpart in ClearCodeCompletionEvents, or it would
    // call a deleted object.
    TCompletionProposal &proposal = GetCompletionProposal();
    using M = TStelvaneMainViewModel;
    proposal.SetOnGetDatabases(TStringsEvent(this, &M::GetDatabases));
    proposal.SetOnGetSavepoints(TStringsEvent(this, &M::GetSavepoints));
    proposal.SetOnGetCollations(TStringsEvent(this, &M::GetCollations));
    proposal.SetOnGetFunctions(TStringsEvent(this, &M::GetFunctions));
    proposal.SetOnGetPragmas(TStringsEvent(this, &M::GetPragmas));
    proposal.SetOnGetTableNames(TStringsEvent(this, &M::GetTableNames));
    proposal.SetOnGetViewNames(TStringsEvent(this, &M::GetViewNames));
    proposal.SetOnGetFieldNames(TGetFieldNamesEvent(this, &M::GetFieldNames));
    proposal.SetOnGetIndexNames(TStringsEvent(this, &M::GetIndexNames));
    proposal.SetOnGetTriggerNames(TStringsEvent(this, &M::GetTriggerNames));
    for (const TCompletionBinding &binding : CompletionBindings())
        PropertyBinding().Add(&StelvaneSettings(), QString::fromLatin1(binding.Setting), binding.Target,
                              QString::fromLatin1(binding.Property));
}

void TStelvaneMainViewModel::ClearCodeCompletionEvents()
{
    // The popup and the templates outlive this object: the bindings it made go with it.
    for (const TCompletionBinding &binding : CompletionBindings())
        PropertyBinding().Remove(&StelvaneSettings(), QString::fromLatin1(binding.Setting), binding.Target,
                                 QString::fromLatin1(binding.Property));
    TCompletionProposal &proposal = GetCompletionProposal();
    proposal.SetOnGetDatabases({});
    proposal.SetOnGetSavepoints({});
    proposal.SetOnGetCollations({});
    proposal.SetOnGetFunctions({});
    proposal.SetOnGetPragmas({});
    proposal.SetOnGetTableNames({});
    proposal.SetOnGetViewNames({});
    proposal.SetOnGetFieldNames({});
    proposal.SetOnGetIndexNames({});
    proposal.SetOnGetTriggerNames({});
}

void TStelvaneMainViewModel::UxGuideChanged(QObject *, const QString &)
{
    // A settings view that was never built needs no rebuilding; ToolsOptions makes it on first
    // use. Queued with toIfNotQueued, several guide changes in a row lead to one rebuild.
    if (FAsync && FSettingsEditorHelper)
        FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneMainViewModel::BuildSettingsEditorView),
                        Jorv::System::toIfNotQueued, nullptr);
}

void TStelvaneMainViewModel::BuildSettingsEditorView()
{
    if (!FSettingsForm)
        return;
    // Only the view is made anew; the form container stays the one that the constructor created.
    FSettingsEditorHelper = Jorv::ObjectEditor::ObjectEditor().MakeObjectView(
        StelvaneSettings().metaObject(), FSettingsForm, {});
}

QWidget *TStelvaneMainViewModel::SettingsForm() const
{
    return FSettingsForm;
}

// --- Update check -----------------------------------------------------------------

QDateTime TStelvaneMainViewModel::CurrentTime() const
{
    return QDateTime::currentDateTime();
}

void TStelvaneMainViewModel::AutomaticUpdateCheck()
{
    if (UpdateCheckDue(CurrentTime(), LastUpdateCheck(), StelvaneBaseSettings()->CheckUpdateDays()))
        CheckForNewVersion(true);
}

// Fills in the addresses for this product and leaves the check itself to CheckForUpdates; the
// automatic check passes silent as true.
void TStelvaneMainViewModel::CheckForNewVersion(bool silent)
{
    TUpdateInfo info;
    info.CompanyName = StelvaneCompanyName();
    info.ProductName = QStringLiteral("Stelvane Orlith (x64)");
    info.UrlHomePage = StelvaneHomePage();
    info.UrlVersion = StelvaneDownloadSite() + QStringLiteral("/v6/version.txt");
    // The package is a self-contained program; its digest and signature lie beside it,
    // named after it.
    info.UrlInstaller = StelvaneDownloadSite() + QStringLiteral("/v6/StelvaneOrlSetup64.AppImage");
    info.UrlMD5 = info.UrlInstaller + QStringLiteral(".md5");
    CheckForUpdates(silent, info);
}

// --- State ------------------------------------------------------------------------------

Jorv::UI::TViewModel *TStelvaneMainViewModel::SelectedViewModel() const
{
    // Null before the pages exist and again after TearDown has deleted them.
    return FViewModels ? FViewModels->Selected() : nullptr;
}

void TStelvaneMainViewModel::SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value)
{
    if (FCurrentMetadata == value)
        return;
    // The member changes before the notice goes out, so an observer that reads the property sees
    // the new value. The test above ends the round when a binding sends the same value back.
    FCurrentMetadata = value;
    NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
    ScheduleActionUpdate();
    QueueStatusTexts();
}

void TStelvaneMainViewModel::SetCurrentObject(QObject *value)
{
    if (FCurrentObject == value)
        return;
    FCurrentObject = value;
    NotifyPropertyChanged(QStringLiteral("CurrentObject"));
    ScheduleActionUpdate();
    QueueStatusTexts();
}

void TStelvaneMainViewModel::SetFileAssociations(TFileAssociationList *value)
{
    // The values are copied and the caller keeps its list. Null, the own list, and a call after
    // TearDown has deleted the list are ignored.
    if (!value || value == FFileAssociations || !FFileAssociations)
        return;
    // Compared before the copy, since afterwards the lists would be alike. Extension and selection
    // must agree at each position, so the same entries in another order count as a change.
    bool same = value->Count() == FFileAssociations->Count();
    for (qsizetype i = 0; same && i < value->Count(); ++i) {
        same = value->Items(i)->Extension() == FFileAssociations->Items(i)->Extension()
               && value->Items(i)->Selected() == FFileAssociations->Items(i)->Selected();
    }
    FFileAssociations->CopyFrom(*value);
    NotifyPropertyChanged(QStringLiteral("FileAssociations"));
    // The desktop follows the Options form at once.
    if (FApplyFileAssociations && !same)
        FFileAssociations->Apply();
}

void TStelvaneMainViewModel::ToolsOptions(QObject *)
{
    // The view is built at the first opening and kept for later ones. Building does nothing
    // without a form, hence the second test.
    if (!FSettingsEditorHelper)
        BuildSettingsEditorView();
    if (!FSettingsForm || !FSettingsEditorHelper)
        return;
    StelvaneSettings().FileAssociationsObject()->Refresh();
    // Unbuffered edits go straight into the settings, from where the bindings made in the
    // constructor carry them on.
    FSettingsEditorHelper->SetBuffered(false);
    FSettingsEditorHelper->SetSource(&StelvaneSettings());
    Jorv::ObjectEditor::ObjectEditor().ShowFormContainer(FSettingsForm);
}

void TStelvaneMainViewModel::SetQueryStatus(const QString &value)
{
    if (FQueryStatus == value)
        return;
    FQueryStatus = value;
    NotifyPropertyChanged(QStringLiteral("QueryStatus"));
}

void TStelvaneMainViewModel::ComponentGone(QObject *component)
{
    if (FCurrentDataSet == component)
        FCurrentDataSet = nullptr;
    if (FCurrentField == component)
        FCurrentField = nullptr;
    if (FCurrentGrid == component)
        FCurrentGrid = nullptr;
}

// --- The main window's moments -----------------------------------------------------

void TStelvaneMainViewModel::MainViewAfterInitialization(QObject *)
{
    // The extensions come before the databases, because SQLite runs automatic extensions when a
    // connection opens: one opened earlier would miss them.
    RegisterAutoExtensions();
    ReopenSQLTabs();
    if (StelvaneBaseSettings()->RememberOpenDatabases())
        RestoreOpenDatabases();
}

void TStelvaneMainViewModel::MainViewAfterLoadSettings(QObject *)
{
    OpenFromCommandLine();
    SetQueryStatus(MainText("Ready"));
}

void TStelvaneMainViewModel::RegisterAutoExtensions()
{
    TExtensionListExt &extensions = StelvaneSettings().AutoExtensions();
    for (qsizetype i = 0; i < extensions.Count(); ++i) {
        const Jorv::SQLite3::TSQLiteExtension *extension = extensions.Items(i);
        // The try block stands inside the loop, so an extension that fails shows its message and
        // the remaining ones are still registered.
        try {
            Jorv::SQLite3::SQLite3Driver().sqlite3drv_auto_load_extension(extension->FileName(),
                                                                          extension->EntryPoint());
        } catch (...) {
            Jorv::Controls::JorvMessageDlg(Jorv::System::ExceptionMessage(std::current_exception()),
                                           Jorv::Controls::mtError, {Jorv::Controls::mbOK}, 0);
        }
    }
}

void TStelvaneMainViewModel::QueryStarted(QObject *)
{
    // Saves the tabs before the statement runs, if automatic saving is on. Being silent, a failed
    // save is logged and does not keep the query from running.
    AutoSaveSQLTabs(true);
}

void TStelvaneMainViewModel::AutoSaveSQLTabs(bool silent)
{
    try {
        if (!StelvaneSettings().AutoSaveFiles())
            return;
        // Tracks whether anything was written, so that a call with nothing changed leaves the
        // settings alone as well.
        bool saved = false;
        if (ModifiedSQLTabsExist()) {
            SaveAllSQLTabs();
            saved = true;
        }
        if (SQLTabListChanged()) {
            SaveSQLTabList();
            saved = true;
        }
        if (saved)
            SaveSettings();
    } catch (...) {
        // The repeated save and QueryStarted pass true and get a log entry; with false the error
        // goes on to the caller.
        if (!silent)
            throw;
        TLogging::Log(QStringLiteral("SQL tabs not saved automatically: ")
                      + Jorv::System::ExceptionMessage(std::current_exception()));
    }
}

// --- Closing ----------------------------------------------------------------------------

void TStelvaneMainViewModel::ViewCloseQuery(QObject *, bool &canClose)
{
    // While a modal dialog is open, closing is refused without a question.
    if (Jorv::UI::ApplicationModalLevel() > 0) {
        canClose = false;
        return;
    }
    // Edits are settled before transactions, because a posted row may belong to a transaction that
    // the next question commits or rolls back.
    const QList<Jorv::Data::TDLDataSet *> pending = PendingEdits(*FViewModels);
    if (!pending.isEmpty()) {
        const int answer = AskOption("Pending changes", "Apply pending changes?",
                                     {MainText("Apply"), MainText("Do not apply"), MainText("Cancel")});
        // Apply posts the edit of each page found, and Cancel stops the closing. "Do not apply",
        // answer 1, posts nothing and goes on to the next question.
        if (answer == 0) {
            for (Jorv::Data::TDLDataSet *dataSet : pending)
                dataSet->Post();
        } else if (answer == 2) {
            canClose = false;
        }
    }
    if (canClose) {
        // The connections are collected first, so that one question covers them all, however many
        // have a transaction open.
        QList<Jorv::SQLite3::TDLSQLiteDatabase *> open;
        for (qsizetype i = 0; i < FMetadataList->Count(); ++i) {
            Jorv::SQLite3::TDLSQLiteDatabase *database = FMetadataList->Items(i)->Database();
            if (database && database->GetConnected() && database->InTransaction())
                open.append(database);
        }
        if (!open.isEmpty()) {
            const int answer = AskOption("Active transaction", "Commit or rollback active transactions?",
                                         {MainText("Commit"), MainText("Rollback"), MainText("Cancel")});
            if (answer == 0) {
                for (Jorv::SQLite3::TDLSQLiteDatabase *database : open)
                    database->Commit();
            } else if (answer == 1) {
                for (Jorv::SQLite3::TDLSQLiteDatabase *database : open)
                    database->Rollback();
            } else {
                // Any answer besides Commit and Rollback counts as Cancel, and the transactions
                // stay open.
                canClose = false;
            }
        }
    }
    if (canClose)
        SaveScriptsBeforeClosing(canClose);
    // Needed after Discard too: the changed texts are then dropped, but the changed list of tabs
    // is still stored.
    if (canClose && SQLTabListChanged())
        SaveSQLTabList();
}

void TStelvaneMainViewModel::SaveScriptsBeforeClosing(bool &canClose)
{
    const bool modified = ModifiedSQLTabsExist();
    if (!modified && !SQLTabListChanged())
        return;
    // 0 means Save. With automatic saving on, or when just the list of tabs has changed, no
    // question is asked and this value leads to the saving branch.
    int answer = 0;
    if (!StelvaneSettings().AutoSaveFiles() && modified) {
        answer = AskOption("Unsaved files", "Save all modified files?",
                           {MainText("Save"), MainText("Discard"), MainText("Cancel")});
    }
    // With no modified tab closing goes ahead; otherwise the result of SaveAllSQLTabs decides, and
    // false keeps the window open. Discard matches neither branch and leaves canClose as it was.
    if (answer == 0)
        canClose = !ModifiedSQLTabsExist() || SaveAllSQLTabs();
    else if (answer == 2)
        canClose = false;
}

void TStelvaneMainViewModel::ViewClose(QObject *)
{
    // Both calls are optional hooks and are tested first, as they may be unset.
    if (DataWindows().CloseQueryHistory)
        DataWindows().CloseQueryHistory();
    if (DataWindows().FreeDatabaseSearch)
        DataWindows().FreeDatabaseSearch();
    // The object must have been created with new, and the caller must not touch it after this
    // call.
    delete this;
}

// --- Destruction ------------------------------------------------------------------------

TStelvaneMainViewModel::~TStelvaneMainViewModel()
{
    TearDown();
}

// Serves the destructor and the constructor's error path, so a member may still be null: delete
// accepts that, and members that are called are tested first. Pointers are reset after deletion so
// that code running during the later steps finds null and not a dead object.
void TStelvaneMainViewModel::TearDown()
{
    // Goes first, giving up this object's hold on its queued and repeated calls before the members
    // they use disappear.
    FAsync.reset();
    delete FDataSetWatch;
    FDataSetWatch = nullptr;
    ClearCodeCompletionEvents();
    // An exception that left a destructor would end the program, so a failed write is logged and
    // the clean-up goes on.
    try {
        Jorv::UI::KeyValueSettings()->SetValues(QString::fromLatin1(LastUpdateCheckKey),
                                                LastUpdateCheckText(LastUpdateCheck()));
    } catch (...) {
        TLogging::Log(QStringLiteral("The time of the last update check was not stored"));
    }
    if (FObservingUxGuide) {
        if (auto guide = Jorv::System::FindService<Jorv::UI::IUxGuide>()) {
            if (auto notifier = Jorv::System::AsInterface<Jorv::System::INotifyPropertyChanged>(guide))
                notifier->RemoveObserver(
                    Jorv::System::TPropertyChangedEvent(this, &TStelvaneMainViewModel::UxGuideChanged));
        }
    }
    // The open databases must be saved while the list still exists; it is deleted further down. If
    // construction failed before the list was made, nothing is saved and the stored databases
    // remain.
    if (FMetadataList) {
        if (StelvaneBaseSettings()->RememberOpenDatabases())
            SaveOpenDatabases();
        SaveAutoExtensions();
    }
    // Unwatch accepts null, so unset members need no test. After ClearOwner, a late signal from a
    // component no longer reaches this object.
    if (FComponentNotifier) {
        FComponentNotifier->Unwatch(FCurrentDataSet);
        FComponentNotifier->Unwatch(FCurrentField);
        FComponentNotifier->Unwatch(FCurrentGrid);
        FComponentNotifier->ClearOwner();
        delete FComponentNotifier;
        FComponentNotifier = nullptr;
    }
    // The adapter was given the database list in the constructor, so it goes before the list.
    delete FTreeViewAdapter;
    FTreeViewAdapter = nullptr;
    FDatabaseCommands.reset();
    delete FMetadataList;
    FMetadataList = nullptr;
    delete FActions;
    FActions = nullptr;
    delete FMainMenu;
    delete FToolbarMenu;
    delete FTreePopupMenu;
    delete FDataPopupMenu;
    delete FMainDataPopupMenu;
    delete FSQLPopupMenu;
    delete FSQLTabPopupMenu;
    delete FLogTabPopupMenu;
    delete FTextPopupMenu;
    FMainMenu = FToolbarMenu = FTreePopupMenu = FDataPopupMenu = FMainDataPopupMenu = nullptr;
    FSQLPopupMenu = FSQLTabPopupMenu = FLogTabPopupMenu = FTextPopupMenu = nullptr;
    // The pages are gone from here on, and SelectedViewModel answers null.
    delete FViewModels;
    FViewModels = nullptr;
    delete FExtensionPopupMenu;
    FExtensionPopupMenu = nullptr;
    delete FTypeMappings;
    FTypeMappings = nullptr;
    delete FFileAssociations;
    FFileAssociations = nullptr;
    delete FDataSearch;
    FDataSearch = nullptr;
    delete FOneInstance;
    FOneInstance = nullptr;
    // The settings editor's form would outlive the application object otherwise.
    delete FSettingsForm;
    FSettingsForm = nullptr;
}

} // namespace Stelvane
