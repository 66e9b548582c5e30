#pragma once

// The model of one SQL page: the editor's text, the script file it belongs to, the run
// of a script on the selected database and the result shown in the page's grid. Split
// by subject:
//   SQLViewModel.cpp        construction, properties, the script file, closing,
//                           formatting, forwarded commands, the event dispatchers;
//   SQLViewModelRun.cpp     the run of a script: splitting, the result statement,
//                           statements, the error position, status texts, history;
//   SQLViewModelParams.cpp  extended command lines, the parameter prompt and the
//                           conversion of typed values;
//   SQLViewModelRefresh.cpp keeping the shown result up to date.

#include "Binding/Action.h"
#include "Common/HiresTimer.h"
#include "Controls/MessageDlg.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/Query.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Async.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Method.h"
#include "System/Platform/Params.h"
#include "System/Platform/TextEncoding.h"
#include "UI/ViewModel.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Stelvane {

// (Sender, var SQL): the view answers the statement around the caret.
using TGetSQLEvent = Jorv::System::TMethod<QObject *, QString &>;
// (Sender, ExecutedSQL, APosition, ALength): the failing token of a run, APosition
// 1-based in UTF-16 units of ExecutedSQL, the text that was run.
using TSQLErrorPositionEvent = Jorv::System::TMethod<QObject *, const QString &, int, int>;

// The dispatchers that let action bindings bind the two events to several targets.
class TGetSQLEventSourceInfo : public Jorv::Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TGetSQLEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Jorv::Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, QString &SQL);

protected:
    QVariant OwnHandler() override;
};

class TSQLErrorPositionEventSourceInfo : public Jorv::Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLErrorPositionEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Jorv::Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(QObject *sender, const QString &executedSQL, int position, int length);

protected:
    QVariant OwnHandler() override;
};

// Registers both dispatchers with the process-wide action binding, once.
void RegisterSQLPageEventHandlers();

// An error in the user's script that SQLite does not report ("Extended syntax error").
class ESQLUserError : public Jorv::System::Exception
{
public:
    using Exception::Exception;
};

// What the SQL page asks of the desktop; tests put their own answers in.
struct TSQLPageInteraction
{
    // A message dialog; answers the modal result (Jorv::UI::TModalResult).
    std::function<int(const QString &message, Jorv::Controls::TMsgDlgType type,
                      Jorv::Controls::TMsgDlgButtons buttons)>
        MessageDlg;
    // The parameter prompt: true with Value set when accepted.
    std::function<bool(const QString &caption, const QString &prompt, QString &value)> InputQuery;
    // Whether the application's active window is its main window (no dialog is open).
    std::function<bool()> MainWindowActive;
    // The object name of the application's active window; empty when none.
    std::function<QString()> ActiveFormName;
};

// The process-wide answers; the defaults show the program's own dialogs.
TSQLPageInteraction &SQLPageInteraction();
// Puts the program's own dialogs back.
void ResetSQLPageInteraction();

class TStelvaneSQLViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(QString SelectedSQL READ SelectedSQL WRITE SetSelectedSQL)
    Q_PROPERTY(QString CurrentSQLLine READ CurrentSQLLine WRITE SetCurrentSQLLine)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool Saved READ Saved WRITE SetSaved)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLDataSet *DataSet READ DataSet)
    Q_PROPERTY(QString FileNameCaption READ FileNameCaption WRITE SetFileNameCaption)
    Q_PROPERTY(QString FileNameHint READ FileNameHint WRITE SetFileNameHint)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *Metadata READ Metadata WRITE SetMetadata)
    Q_PROPERTY(QString QueryStatus READ QueryStatus WRITE SetQueryStatus)
    Q_PROPERTY(QString RecordNumberStatus READ RecordNumberStatus WRITE SetRecordNumberStatus)
    Q_PROPERTY(QString RowsAffectedStatus READ RowsAffectedStatus WRITE SetRowsAffectedStatus)
    Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
    Q_PROPERTY(int NumTimeType READ NumTimeType WRITE SetNumTimeType)
    Q_PROPERTY(QString BooleanValues READ BooleanValues WRITE SetBooleanValues)
    Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
    Q_PROPERTY(bool ShowRecordNumbers READ ShowRecordNumbers WRITE SetShowRecordNumbers)
    Q_PROPERTY(bool ShowRecordCount READ ShowRecordCount WRITE SetShowRecordCount)
    Q_PROPERTY(Stelvane::TGetSQLEvent OnGetCurrentSQLStatement READ OnGetCurrentSQLStatement
                   WRITE SetOnGetCurrentSQLStatement)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnQueryStarted READ OnQueryStarted WRITE SetOnQueryStarted)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnQueryStopped READ OnQueryStopped WRITE SetOnQueryStopped)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnShowSQLResults READ OnShowSQLResults WRITE SetOnShowSQLResults)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnExplainQueryPlan READ OnExplainQueryPlan WRITE SetOnExplainQueryPlan)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnAdviseIndexes READ OnAdviseIndexes WRITE SetOnAdviseIndexes)
    Q_PROPERTY(Stelvane::TSQLErrorPositionEvent OnSQLErrorPosition READ OnSQLErrorPosition
                   WRITE SetOnSQLErrorPosition)

public:
    Q_INVOKABLE TStelvaneSQLViewModel();
    // Stops the repeating check first, so that nothing runs on a half-freed model.
    ~TStelvaneSQLViewModel() override;

    // ---- the editor
    QString SQL() const { return FSQL; }
    // A change announces "SQL"; an untitled page is saved exactly while its text is
    // blank, a page with a file becomes modified.
    void SetSQL(const QString &value);
    QString SelectedSQL() const { return FSelectedSQL; }
    void SetSelectedSQL(const QString &value);
    QString CurrentSQLLine() const { return FCurrentSQLLine; }
    void SetCurrentSQLLine(const QString &value);

    // ---- the script file
    // Empty for a page without a script file of its own, also while its text is kept
    // in one of the program's settings-folder tab files.
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &value);
    bool Saved() const { return FSaved; }
    void SetSaved(bool value);
    // "<Untitled>" or the file's name, with a leading "*" while modified.
    QString FileNameCaption() const { return FFileNameCaption; }
    void SetFileNameCaption(const QString &value);
    // The full file name (with the "*"), empty for an untitled page.
    QString FileNameHint() const { return FFileNameHint; }
    void SetFileNameHint(const QString &value);
    // The encoding of the script file; null until a file was opened or saved. A file
    // read without a byte-order mark keeps an encoding without preamble.
    const Jorv::System::TEncoding *Encoding() const { return FEncoding ? &*FEncoding : nullptr; }
    void SetEncoding(const std::optional<Jorv::System::TEncoding> &value);

    // ---- the result and the run
    Jorv::SQLite3::TDLQuery *DataSet() const { return FQuery; }
    Jorv::SQLite3::TDLSQLiteMetadata *Metadata() const { return FMetadata; }
    // Remembers the connection's versions and clears the status texts.
    void SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value);
    QString QueryStatus() const { return FQueryStatus; }
    void SetQueryStatus(const QString &value);
    QString RecordNumberStatus() const { return FRecordNumberStatus; }
    void SetRecordNumberStatus(const QString &value);
    QString RowsAffectedStatus() const { return FRowsAffectedStatus; }
    void SetRowsAffectedStatus(const QString &value);

    // ---- display settings; a change reopens an open result
    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool value);
    int NumTimeType() const { return FNumTimeType; }
    void SetNumTimeType(int value);
    QString BooleanValues() const { return FBooleanValues; }
    void SetBooleanValues(const QString &value);
    int MaxBlobSize() const { return FMaxBlobSize; }
    void SetMaxBlobSize(int value);
    bool ShowRecordNumbers() const { return FShowRecordNumbers; }
    void SetShowRecordNumbers(bool value);
    // The dataset's own RecordCounting.
    bool ShowRecordCount() const;
    void SetShowRecordCount(bool value);

    void SetSelected(bool value) override;

    // ---- commands
    // Run SelectedSQL, CurrentSQLLine, or the statement the view names around the caret.
    void ExecuteSQL();
    void ExecuteSQLCurrentLine();
    void ExecuteSQLCurrentStatement();
    // Runs the text's statements and extended command lines in order on the selected
    // database, opening the last statement that returns rows in DataSet; the first
    // error stops the run and is shown. Exceptions it does not handle reach the caller
    // after the run has been closed (status, history, EndUpdate, OnQueryStopped).
    void RunScript(const QString &text);
    // Empty, then what OnGetCurrentSQLStatement answers.
    QString GetCurrentSQLStatement();

    // Loads a script file in its own encoding; an empty name asks for one first. A file
    // of the settings folder (a saved tab) leaves the page untitled.
    void Open(const QString &fileName = {});
    bool Save();
    // Writes the text in the page's encoding; an empty name asks for one first. When
    // the text does not survive that encoding, asks whether to save it as UTF-8 (No
    // writes nothing). Answers Saved.
    bool SaveAs(const QString &fileName = {});
    // Asks whether to save a modified page; false for Cancel.
    virtual bool CanClose();
    // Every statement regenerated in the program's style; the parser's message for a
    // script that does not parse, the text unchanged.
    void FormatSQL();
    // The script file dialog, starting in the file's folder or the key-value folder
    // "LastSQLScriptFolder" and remembering the chosen one; true with the chosen file.
    static bool PromptSQLScriptFileName(bool forSaving, QString &fileName);

    // Forwarded to the view.
    void ShowSQLResults();
    void ExplainQueryPlan();
    void AdviseIndexes();

    // Targets of action bindings.
    Q_INVOKABLE void MetadataChange(QObject *sender);
    Q_INVOKABLE void TypeMappingsChanged(QObject *sender);
    // Opens the dropped file, after asking as CanClose does for a modified page.
    Q_INVOKABLE void DropFile(QObject *sender, const QString &fileName);
    // Stops the run before its next item.
    Q_INVOKABLE void QueryAborted(QObject *sender);

    // A typed text as a parameter value: NULL, 'text', x'hex', a text with a leading
    // zero, a 64-bit integer, a number in the user's locale, else the text itself.
    static void ConvertParamValue(const QString &text, Jorv::System::TParam &param);

    // ---- keeping the result up to date
    // Schedules a reopen when the connection's schema, data or change count moved
    // since the result was opened (only for a read-only single statement).
    void CheckResultsOutdated();
    void ArmResultsCheck();
    // Reopens the result now, on the same row; closes it when it no longer opens.
    void RefreshResults();
    bool RefreshPending() const { return FRefreshPending; }

    // ---- events
    TGetSQLEvent OnGetCurrentSQLStatement() const { return FOnGetCurrentSQLStatement; }
    void SetOnGetCurrentSQLStatement(const TGetSQLEvent &value) { FOnGetCurrentSQLStatement = value; }
    Jorv::System::TNotifyEvent OnQueryStarted() const { return FOnQueryStarted; }
    void SetOnQueryStarted(const Jorv::System::TNotifyEvent &value) { FOnQueryStarted = value; }
    Jorv::System::TNotifyEvent OnQueryStopped() const { return FOnQueryStopped; }
    void SetOnQueryStopped(const Jorv::System::TNotifyEvent &value) { FOnQueryStopped = value; }
    Jorv::System::TNotifyEvent OnShowSQLResults() const { return FOnShowSQLResults; }
    void SetOnShowSQLResults(const Jorv::System::TNotifyEvent &value) { FOnShowSQLResults = value; }
    Jorv::System::TNotifyEvent OnExplainQueryPlan() const { return FOnExplainQueryPlan; }
    void SetOnExplainQueryPlan(const Jorv::System::TNotifyEvent &value) { FOnExplainQueryPlan = value; }
    Jorv::System::TNotifyEvent OnAdviseIndexes() const { return FOnAdviseIndexes; }
    void SetOnAdviseIndexes(const Jorv::System::TNotifyEvent &value) { FOnAdviseIndexes = value; }
    TSQLErrorPositionEvent OnSQLErrorPosition() const { return FOnSQLErrorPosition; }
    void SetOnSQLErrorPosition(const TSQLErrorPositionEvent &value) { FOnSQLErrorPosition = value; }

private:
    // ---- run steps (SQLViewModelRun.cpp)
    void SplitScript(const QString &text, QStringList &items);
    static bool IsSQLItem(const QString &item);
    void ExecuteStatement(const QString &statement, Jorv::System::TParams &runParams,
                          bool isResultStatement, bool &cancelled);
    void ReportErrorPosition(const std::exception &e, const QString &text, const QStringList &items,
                             int index);
    static int LocateStatementStart(const QString &text, const QStringList &items, int index);
    void SetRunStatus(qint64 elapsedMs, bool aborted);
    void AddToQueryHistory(const QString &text, qint64 durationMs, qint64 rowsAffected,
                           const QString &errorText, bool cancelled);
    void OpenDataSet();
    // ---- parameters (SQLViewModelParams.cpp)
    void ExecuteExtendedCommand(const QString &item, Jorv::System::TParams &runParams);
    // False when the user cancelled a prompt.
    bool PromptForParams(Jorv::System::TParams &params);
    // ---- files
    void UpdateFileNameCaption();
    static bool IsSettingsFolderFile(const QString &fileName);
    void ClearStatuses();
    // ---- keeping the result up to date (SQLViewModelRefresh.cpp)
    void ScheduleRefresh();
    bool IsSingleStatement(const QString &sql) const;
    // Open and in browse state.
    bool IsBrowsing() const;
    // The dataset's SQL as one statement that only reads.
    bool IsRefreshableResult();
    void RememberVersions();

    Jorv::SQLite3::TDLQuery *FQuery; // Owned.
    QString FSQL;
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FMetadata; // Not owned.
    bool FShowImages = false;
    bool FRefreshPending = false;
    QString FFileName;
    bool FSaved = true;
    std::optional<Jorv::System::TEncoding> FEncoding;
    QString FSelectedSQL;
    QString FFileNameCaption;
    QString FFileNameHint;
    QString FCurrentSQLLine;
    THiresTimer FTimer;
    QString FQueryStatus;
    QStringList FParamCache; // name=value lines
    TGetSQLEvent FOnGetCurrentSQLStatement;
    bool FShowRecordNumbers = false;
    QString FRowsAffectedStatus;
    QString FRecordNumberStatus;
    Jorv::System::TNotifyEvent FOnQueryStarted;
    Jorv::System::TNotifyEvent FOnQueryStopped;
    bool FQueryAborted = false;
    int FMaxBlobSize = 0;
    int FNumTimeType = 0;
    QString FBooleanValues;
    QString FLastSchemaVersion;
    QString FLastDataVersion;
    qint64 FLastChanges = 0;
    Jorv::System::TNotifyEvent FOnShowSQLResults;
    Jorv::System::TNotifyEvent FOnExplainQueryPlan;
    Jorv::System::TNotifyEvent FOnAdviseIndexes;
    TSQLErrorPositionEvent FOnSQLErrorPosition;
    std::shared_ptr<Jorv::System::IAsync> FAsync;
    bool FResultsCheckArmed = false;
    bool FRefreshing = false;
};

} // namespace Stelvane
