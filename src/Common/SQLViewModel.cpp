/*
 * Holds the state behind one SQL page and tells bound views about it: a setter that finds a real
 * change stores it and announces the property by name. Text, file name and the saved flag feed one
 * caption, rebuilt whenever one of them changes. Opening and saving go through the page's
 * encoding, and files of the program's settings folder leave the page untitled. While the page is
 * selected, a repeating task checks whether the shown result is outdated. Dialogs are reached
 * through a replaceable set of functions, and two dispatcher classes carry the page's own event
 * types into the action binding.
 */
#include "Common/SQLViewModel.h"

#include "Common/BaseSettingsIntf.h"
#include "Common/Tools.h"
#include "Controls/MessageDlg.h"
#include "Data/SQLite3/ParserTools.h"
#include "ObjectEditor/Dialogs.h"
#include "System/Encoding.h"
#include "System/FileTools.h"
#include "System/Services.h"
#include "System/StelvaneFolders.h"
#include "UI/FormPlacement.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/OpenDialogIntf.h"
#include "UI/ViewFormVcl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace Stelvane {

using namespace Jorv;

namespace {

// Looks the English text up in the "Stelvane" translation context; Qt hands back the English text
// itself when no translation is loaded.
QString SQLViewModelText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

const Binding::TEventTypeInfo &SQLViewModelGetSQLEventType()
{
    // Built on first use and then shared, so the registration and the dispatcher's EventType()
    // both answer the same descriptor object.
    static const Binding::TEventTypeInfo info =
        Binding::DescribeEventType<TGetSQLEvent>(QStringLiteral("TGetSQLEvent"));
    return info;
}

const Binding::TEventTypeInfo &SQLViewModelErrorPositionEventType()
{
    static const Binding::TEventTypeInfo info =
        Binding::DescribeEventType<TSQLErrorPositionEvent>(QStringLiteral("TSQLErrorPositionEvent"));
    return info;
}

TSQLPageInteraction SQLViewModelDefaultInteraction()
{
    TSQLPageInteraction interaction;
    interaction.MessageDlg = [](const QString &message, Controls::TMsgDlgType type,
                                Controls::TMsgDlgButtons buttons) {
        return Controls::JorvMessageDlg(message, type, buttons, 0);
    };
    interaction.InputQuery = [](const QString &caption, const QString &prompt, QString &value) {
        // The value goes to the dialog by reference and may be overwritten there, so the starting
        // text is passed as a separate copy.
        const QString initial = value;
        return ObjectEditor::ObjectEditorInputQuery(caption, prompt, value, initial,
                                                    /*acceptSameValue=*/true,
                                                    /*showGutter=*/false, /*multiline=*/true);
    };
    interaction.MainWindowActive = [] {
        QWidget *active = QApplication::activeWindow();
        // Qt answers null when none of the application's windows is active, for instance while
        // another program has the focus; that counts as not active.
        return active && active == UI::ApplicationMainForm();
    };
    interaction.ActiveFormName = [] {
        QWidget *active = QApplication::activeWindow();
        return active ? active->objectName() : QString();
    };
    return interaction;
}

// Whether the text comes back unchanged from the encoding's bytes.
bool SQLViewModelSurvives(const QString &text, const System::TEncoding &encoding)
{
    // A round trip through the bytes: "€" in a Latin-1 script does not come back as "€", so the
    // comparison fails and SaveAs asks before writing.
    return encoding.GetString(encoding.GetBytes(text)) == text;
}

} // namespace

// --- Event dispatchers ------------------------------------------------------------------

TGetSQLEventSourceInfo::TGetSQLEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const Binding::TEventTypeInfo &TGetSQLEventSourceInfo::EventType() const
{
    return SQLViewModelGetSQLEventType();
}

void TGetSQLEventSourceInfo::EventHandler(QObject *sender, QString &SQL)
{
    // The argument layout of Qt's meta-calls: slot 0 is for a return value, null for a void
    // handler, then the address of each parameter. SQL is passed by its address, so what a target
    // writes reaches the caller's string.
    void *arguments[] = {nullptr, &sender, &SQL};
    Dispatch(arguments);
}

QVariant TGetSQLEventSourceInfo::OwnHandler()
{
    // Packs this object's EventHandler as a value of the event's own type; the QVariant lets the
    // base class declare OwnHandler without knowing the signature.
    return QVariant::fromValue(TGetSQLEvent(this, &TGetSQLEventSourceInfo::EventHandler));
}

TSQLErrorPositionEventSourceInfo::TSQLErrorPositionEventSourceInfo(QObject *source,
                                                                   const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const Binding::TEventTypeInfo &TSQLErrorPositionEventSourceInfo::EventType() const
{
    return SQLViewModelErrorPositionEventType();
}

void TSQLErrorPositionEventSourceInfo::EventHandler(QObject *sender, const QString &executedSQL,
                                                    int position, int length)
{
    // The const_cast is there only because the array holds plain void pointers. Position and
    // length are this call's own copies, so their addresses are good only until Dispatch returns.
    void *arguments[] = {nullptr, &sender, const_cast<QString *>(&executedSQL), &position, &length};
    Dispatch(arguments);
}

QVariant TSQLErrorPositionEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(
        TSQLErrorPositionEvent(this, &TSQLErrorPositionEventSourceInfo::EventHandler));
}

void RegisterSQLPageEventHandlers()
{
    // The initialiser of a local static runs once, so every page may call this from its
    // constructor without registering the dispatchers again.
    static const bool registered = [] {
        Binding::ActionBinding().RegisterEventHandler(SQLViewModelGetSQLEventType(),
                                                      &TGetSQLEventSourceInfo::staticMetaObject);
        Binding::ActionBinding().RegisterEventHandler(
            SQLViewModelErrorPositionEventType(), &TSQLErrorPositionEventSourceInfo::staticMetaObject);
        return true;
    }();
    (void)registered;
}

TSQLPageInteraction &SQLPageInteraction()
{
    // Filled with the defaults on first use. The reference is writable, so a caller can replace a
    // single function and leave the others as they are.
    static TSQLPageInteraction interaction = SQLViewModelDefaultInteraction();
    return interaction;
}

void ResetSQLPageInteraction()
{
    // Assigns over the same object, so all four functions are replaced at once and references
    // obtained earlier stay valid.
    SQLPageInteraction() = SQLViewModelDefaultInteraction();
}

// --- Construction -----------------------------------------------------------------------

TStelvaneSQLViewModel::TStelvaneSQLViewModel()
{
    RegisterSQLPageEventHandlers();
    FAsync = System::NewAsync();
    FQuery = new SQLite3::TDLQuery(this);
    FQuery->SetKeysetPaging(true);
    // Has to agree with FShowImages, which starts as false: SetShowImages returns early for an
    // equal value and would not correct a difference.
    FQuery->SetCacheBlobs(false);
    UpdateFileNameCaption();
}

// The check runs only while the page is shown: a page in the background would wake the
// idle program ten times a second for nothing.
void TStelvaneSQLViewModel::ArmResultsCheck()
{
    // The flag keeps it to one repeating task per page. If the page is left and shown again before
    // the next tick, the flag is still set and the running task simply goes on.
    if (FResultsCheckArmed || !FAsync)
        return;
    FResultsCheckArmed = true;
    // The task holds a QPointer instead of a bare this, so a tick that comes after the page was
    // destroyed finds null and ends the task.
    QPointer<TStelvaneSQLViewModel> self(this);
    FAsync->DoEvery(System::TThreadBoolFunction([self]() {
                        if (!self)
                            return false;
                        // Leaving the page ends the task at its next tick. The flag must be
                        // cleared here, or the next ArmResultsCheck would return early and the
                        // page would never be checked again.
                        if (!self->Selected()) {
                            self->FResultsCheckArmed = false;
                            return false;
                        }
                        try {
                            self->CheckResultsOutdated();
                        } catch (...) {
                            // A check that fails now is tried again on the next tick.
                        }
                        return true;
                    }),
                    100, nullptr);
}

TStelvaneSQLViewModel::~TStelvaneSQLViewModel()
{
    // The QPointer in the task does not cover this moment: it turns null only in the QObject
    // destructor, which runs after this body and after the members are gone.
    if (FAsync)
        FAsync->StopAllTasks();
    FAsync.reset();
}

// --- Properties -------------------------------------------------------------------------

void TStelvaneSQLViewModel::SetSQL(const QString &value)
{
    // An equal value stops here, which also ends the echo when a bound view writes back the text
    // it has just been given.
    if (FSQL == value)
        return;
    FSQL = value;
    NotifyPropertyChanged(QStringLiteral("SQL"));
    // Any change of the text recomputes the flag, so code that loads a text must call
    // SetSaved(true) after SetSQL, as Open does.
    SetSaved(FFileName.trimmed().isEmpty() && FSQL.trimmed().isEmpty());
    if (FSelectedSQL.isEmpty())
        SetSelectedSQL(FSQL);
    UpdateFileNameCaption();
}

void TStelvaneSQLViewModel::SetSelectedSQL(const QString &value)
{
    if (FSelectedSQL == value)
        return;
    FSelectedSQL = value;
    NotifyPropertyChanged(QStringLiteral("SelectedSQL"));
}

void TStelvaneSQLViewModel::SetCurrentSQLLine(const QString &value)
{
    if (FCurrentSQLLine == value)
        return;
    FCurrentSQLLine = value;
    NotifyPropertyChanged(QStringLiteral("CurrentSQLLine"));
}

void TStelvaneSQLViewModel::SetFileName(const QString &value)
{
    if (FFileName == value)
        return;
    FFileName = value;
    NotifyPropertyChanged(QStringLiteral("FileName"));
    UpdateFileNameCaption();
}

void TStelvaneSQLViewModel::SetSaved(bool value)
{
    if (FSaved == value)
        return;
    FSaved = value;
    NotifyPropertyChanged(QStringLiteral("Saved"));
    UpdateFileNameCaption();
}

void TStelvaneSQLViewModel::SetFileNameCaption(const QString &value)
{
    if (FFileNameCaption == value)
        return;
    FFileNameCaption = value;
    NotifyPropertyChanged(QStringLiteral("FileNameCaption"));
}

void TStelvaneSQLViewModel::SetFileNameHint(const QString &value)
{
    if (FFileNameHint == value)
        return;
    FFileNameHint = value;
    NotifyPropertyChanged(QStringLiteral("FileNameHint"));
}

void TStelvaneSQLViewModel::SetEncoding(const std::optional<System::TEncoding> &value)
{
    // Equal when both are unset, or both are set with the same code page and preamble. The
    // preamble counts because UTF-8 with and without a byte-order mark share a code page but write
    // different files.
    const bool same = FEncoding.has_value() == value.has_value()
                      && (!value || (FEncoding->CodePage() == value->CodePage()
                                     && FEncoding->GetPreamble() == value->GetPreamble()));
    if (same)
        return;
    FEncoding = value;
    NotifyPropertyChanged(QStringLiteral("Encoding"));
}

void TStelvaneSQLViewModel::SetMetadata(SQLite3::TDLSQLiteMetadata *value)
{
    if (FMetadata == value)
        return;
    FMetadata = value;
    // The new connection's figures become the baseline for the outdated check before the change is
    // announced. Without metadata or a database the previous figures stay.
    if (value && value->Database()) {
        SQLite3::TDLSQLiteDatabase *db = value->Database();
        FLastSchemaVersion = db->SchemaVersion();
        FLastDataVersion = db->DataVersion();
        FLastChanges = db->TotalChanges();
    }
    NotifyPropertyChanged(QStringLiteral("Metadata"));
    ClearStatuses();
}

void TStelvaneSQLViewModel::SetQueryStatus(const QString &value)
{
    if (FQueryStatus == value)
        return;
    FQueryStatus = value;
    NotifyPropertyChanged(QStringLiteral("QueryStatus"));
}

void TStelvaneSQLViewModel::SetRecordNumberStatus(const QString &value)
{
    if (FRecordNumberStatus == value)
        return;
    FRecordNumberStatus = value;
    NotifyPropertyChanged(QStringLiteral("RecordNumberStatus"));
}

void TStelvaneSQLViewModel::SetRowsAffectedStatus(const QString &value)
{
    if (FRowsAffectedStatus == value)
        return;
    FRowsAffectedStatus = value;
    NotifyPropertyChanged(QStringLiteral("RowsAffectedStatus"));
}

void TStelvaneSQLViewModel::SetShowImages(bool value)
{
    if (FShowImages == value)
        return;
    FShowImages = value;
    // Set before the reopening below, so that the result is read again under the new setting.
    FQuery->SetCacheBlobs(value);
    if (IsBrowsing()) {
        try {
            // If reopening throws, the result is closed and the setter still goes on to announce
            // the change.
            RefreshResults();
        } catch (...) {
            FQuery->Close();
        }
    }
    NotifyPropertyChanged(QStringLiteral("ShowImages"));
}

void TStelvaneSQLViewModel::SetShowRecordNumbers(bool value)
{
    if (FShowRecordNumbers == value)
        return;
    FShowRecordNumbers = value;
    if (IsBrowsing())
        RefreshResults();
    NotifyPropertyChanged(QStringLiteral("ShowRecordNumbers"));
}

bool TStelvaneSQLViewModel::ShowRecordCount() const
{
    // The dataset holds this setting; the page has no field of its own for it, and the setter
    // announces nothing here.
    return FQuery->RecordCounting();
}

void TStelvaneSQLViewModel::SetShowRecordCount(bool value)
{
    FQuery->SetRecordCounting(value);
}

void TStelvaneSQLViewModel::SetNumTimeType(int value)
{
    if (FNumTimeType == value)
        return;
    FNumTimeType = value;
    // Goes through ScheduleRefresh, whereas SetShowImages and SetShowRecordNumbers call
    // RefreshResults directly. With no result open, the value is only stored.
    if (IsBrowsing())
        ScheduleRefresh();
    NotifyPropertyChanged(QStringLiteral("NumTimeType"));
}

void TStelvaneSQLViewModel::SetBooleanValues(const QString &value)
{
    if (FBooleanValues == value)
        return;
    FBooleanValues = value;
    if (IsBrowsing())
        ScheduleRefresh();
    NotifyPropertyChanged(QStringLiteral("BooleanValues"));
}

void TStelvaneSQLViewModel::SetMaxBlobSize(int value)
{
    if (FMaxBlobSize == value)
        return;
    FMaxBlobSize = value;
    if (IsBrowsing())
        ScheduleRefresh();
    NotifyPropertyChanged(QStringLiteral("MaxBlobSize"));
}

void TStelvaneSQLViewModel::SetSelected(bool value)
{
    // Only a change clears: the view repeats the selection it already has (after a
    // run, when the focus comes back), which must not wipe the run's status texts.
    const bool changed = value != Selected();
    // The old state had to be read before this call, since afterwards Selected() gives the new one
    // and no change could be seen.
    TViewModel::SetSelected(value);
    if (changed)
        ClearStatuses();
    // Also reached when the page was already selected; ArmResultsCheck ignores the call while its
    // task is running.
    if (value)
        ArmResultsCheck();
}

void TStelvaneSQLViewModel::ClearStatuses()
{
    SetQueryStatus(QString());
    SetRecordNumberStatus(QString());
    SetRowsAffectedStatus(QString());
}

// --- Commands ---------------------------------------------------------------------------

void TStelvaneSQLViewModel::ExecuteSQL()
{
    // Nothing selected means the whole text, also from a view that reports an empty
    // selection as empty.
    RunScript(FSelectedSQL.isEmpty() ? FSQL : FSelectedSQL);
}

void TStelvaneSQLViewModel::ExecuteSQLCurrentLine()
{
    RunScript(FCurrentSQLLine);
}

void TStelvaneSQLViewModel::ExecuteSQLCurrentStatement()
{
    RunScript(GetCurrentSQLStatement());
}

QString TStelvaneSQLViewModel::GetCurrentSQLStatement()
{
    QString sql;
    // The handler writes its answer into sql by reference. With no handler assigned the answer
    // stays empty, and ExecuteSQLCurrentStatement passes that empty text on to RunScript.
    if (FOnGetCurrentSQLStatement.IsAssigned())
        FOnGetCurrentSQLStatement(this, sql);
    return sql;
}

void TStelvaneSQLViewModel::FormatSQL()
{
    // The formatter finishes before SetSQL is entered, so an exception from it leaves the text
    // alone. A script that is already in the program's style compares equal and does not become
    // modified.
    SetSQL(SQLite3::FormatSQLScript(FSQL));
}

void TStelvaneSQLViewModel::ShowSQLResults()
{
    if (FOnShowSQLResults.IsAssigned())
        FOnShowSQLResults(this);
}

void TStelvaneSQLViewModel::ExplainQueryPlan()
{
    if (FOnExplainQueryPlan.IsAssigned())
        FOnExplainQueryPlan(this);
}

void TStelvaneSQLViewModel::AdviseIndexes()
{
    if (FOnAdviseIndexes.IsAssigned())
        FOnAdviseIndexes(this);
}

void TStelvaneSQLViewModel::TypeMappingsChanged(QObject *)
{
    if (IsBrowsing())
        ScheduleRefresh();
}

void TStelvaneSQLViewModel::QueryAborted(QObject *)
{
    // Only raises a flag; nothing here interrupts a statement that is already executing.
    FQueryAborted = true;
}

// --- The script file --------------------------------------------------------------------

void TStelvaneSQLViewModel::UpdateFileNameCaption()
{
    QString caption;
    QString hint;
    if (!FFileName.isEmpty()) {
        caption = QFileInfo(FFileName).fileName();
        hint = FFileName;
    } else {
        caption = QStringLiteral("<Untitled>");
    }
    if (!FSaved) {
        caption = QLatin1Char('*') + caption;
        if (!hint.isEmpty())
            hint = QLatin1Char('*') + hint;
    }
    SetFileNameCaption(caption);
    SetFileNameHint(hint);
    SetTitle(caption);
}

bool TStelvaneSQLViewModel::PromptSQLScriptFileName(bool forSaving, QString &fileName)
{
    auto dialog = System::GetService<UI::IOpenDialog>();
    auto folders = UI::KeyValueSettings();
    const QString folderKey = QStringLiteral("LastSQLScriptFolder");
    dialog->SetIsSaveDialog(forSaving);
    // Adds to the options the dialog already has: a question before overwriting when saving, an
    // existing file when opening.
    dialog->SetOptions(dialog->GetOptions()
                       | (forSaving ? UI::ofOverwritePrompt : UI::ofFileMustExist));
    // The Qt dialog takes the suffix alone, and "*" for every name, dotted or not.
    dialog->SetDefaultExt(QStringLiteral("sql"));
    dialog->SetFilter(SQLViewModelText("SQL files") + QStringLiteral(" (*.sql)|*.sql|")
                      + SQLViewModelText("All files") + QStringLiteral(" (*.*)|*"));
    const QFileInfo current(fileName);
    dialog->SetInitialDir(!fileName.isEmpty() && current.exists() ? current.absolutePath()
                                                                  : folders->GetValues(folderKey));
    dialog->SetFileName(fileName);
    // Cancelling leaves both the caller's file name and the remembered folder as they were.
    if (!dialog->Execute())
        return false;
    fileName = dialog->GetFileName();
    folders->SetValues(folderKey, QFileInfo(fileName).absolutePath());
    return true;
}

bool TStelvaneSQLViewModel::IsSettingsFolderFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    // Canonical paths: a link or a ".." must not smuggle a tab file out of the folder.
    const QFileInfo file(fileName);
    // Resolves the folder, not the file, because a file about to be saved may not exist yet. Qt
    // answers an empty canonical path for a folder that does not exist, hence the fallback to the
    // cleaned absolute path.
    QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(file.absolutePath());
    for (const QString &data : {System::GetCommonDataFolder(), System::GetUserDataFolder()}) {
        const QString settings = QDir(data).filePath(QStringLiteral("Settings"));
        QString canonical = QFileInfo(settings).canonicalFilePath();
        if (canonical.isEmpty())
            canonical = QDir::cleanPath(settings);
        // Only files directly in the folder match: "Settings/sub/a.sql" has the folder
        // "Settings/sub" and is treated as an ordinary script.
        if (folder == canonical)
            return true;
    }
    return false;
}

void TStelvaneSQLViewModel::Open(const QString &fileName)
{
    QString file = fileName;
    // Cancelling the dialog returns before anything on the page has changed.
    if (file.isEmpty() && !PromptSQLScriptFileName(false, file))
        return;
    const System::TEncoding detected = System::DetectFileEncoding(file);
    // A file without a byte-order mark is written back without one.
    QByteArray head;
    {
        QFile probe(file);
        // Eight bytes are enough for any Unicode byte-order mark, the longest being four. If the
        // file cannot be opened here, head stays empty.
        if (probe.open(QIODevice::ReadOnly))
            head = probe.read(8);
    }
    const System::TEncoding encoding = detected.AsFoundIn(head);
    // Read into a local first, so a failing read leaves the page's text, name and encoding
    // untouched.
    const QString text = System::ReadTextFromFile(file, &encoding);
    // Marks the page modified as soon as it holds text, so both ways out of this method call
    // SetSaved(true) afterwards.
    SetSQL(text);
    SetEncoding(encoding);
    if (IsSettingsFolderFile(file)) {
        // Clears the name of a script opened earlier on this page; otherwise the next Save would
        // write the tab's text into that script.
        SetFileName(QString());
        SetSaved(true);
        return;
    }
    SetFileName(file);
    SetSaved(true);
    auto settings = StelvaneBaseSettings();
    QStringList recent = settings->RecentSQLScripts();
    AddRecentItem(file, recent);
    settings->SetRecentSQLScripts(recent);
}

bool TStelvaneSQLViewModel::Save()
{
    // An untitled page passes an empty name, which makes SaveAs ask for one.
    return SaveAs(FFileName);
}

bool TStelvaneSQLViewModel::SaveAs(const QString &fileName)
{
    QString file = fileName;
    // After a cancelled dialog the answer is the unchanged flag: false for a modified page, which
    // makes CanClose keep it open.
    if (file.isEmpty() && !PromptSQLScriptFileName(true, file))
        return FSaved;
    // A working copy: the page's own encoding changes only after the file has been written. A page
    // without an encoding skips the check below and passes null to the writer.
    std::optional<System::TEncoding> encoding = FEncoding;
    if (encoding && !SQLViewModelSurvives(FSQL, *encoding)) {
        // Characters the file's encoding lacks would be written as "?".
        const int answer = SQLPageInteraction().MessageDlg(
            SQLViewModelText("The script holds characters that the encoding %1 cannot store. "
                             "Save it as UTF-8?")
                .arg(encoding->Name()),
            Controls::mtConfirmation, {Controls::mbYes, Controls::mbNo});
        if (answer != UI::mrYes)
            return FSaved;
        // Carries the file's habit over to UTF-8: a script whose encoding had no preamble is
        // written without a byte-order mark, one that had a preamble gets the UTF-8 mark.
        encoding = System::TEncoding::UTF8().AsFoundIn(encoding->GetPreamble().isEmpty()
                                                           ? QByteArray()
                                                           : System::TEncoding::UTF8().GetPreamble());
    }
    const QString folder = QFileInfo(file).absolutePath();
    // mkpath also succeeds when the folder is already there, so only a real failure throws, and it
    // does so before the file is touched.
    if (!QDir().mkpath(folder))
        throw System::EInOutError(SQLViewModelText("Failed to create folder: ") + folder);
    System::WriteTextFile(FSQL, file, encoding ? &*encoding : nullptr);
    if (encoding)
        SetEncoding(encoding);
    // Writing to a file of the settings folder changes neither the page's name nor the recent
    // scripts, so an untitled page stays untitled.
    if (!IsSettingsFolderFile(file)) {
        auto settings = StelvaneBaseSettings();
        QStringList recent = settings->RecentSQLScripts();
        AddRecentItem(file, recent);
        settings->SetRecentSQLScripts(recent);
        SetFileName(file);
    }
    // Comes last, so that an exception from any step above leaves the page marked as modified.
    SetSaved(true);
    return FSaved;
}

bool TStelvaneSQLViewModel::CanClose()
{
    if (FSaved)
        return true;
    const int answer = SQLPageInteraction().MessageDlg(
        SQLViewModelText("Save SQL script?"), Controls::mtWarning,
        {Controls::mbYes, Controls::mbNo, Controls::mbCancel});
    // Yes alone does not allow closing: if the file dialog or the encoding question is then
    // declined, Save answers false and the page stays open.
    if (answer == UI::mrYes)
        return Save();
    // No gives the text up and allows closing without writing; any other answer, such as Cancel,
    // refuses.
    return answer == UI::mrNo;
}

void TStelvaneSQLViewModel::DropFile(QObject *, const QString &fileName)
{
    // A dropped file would replace unsaved text unasked.
    if (!CanClose())
        return;
    // Reached when the page was already saved, has just been saved, or the user answered No; a
    // blank untitled page counts as saved and is replaced without a question.
    Open(fileName);
}

} // namespace Stelvane
