#pragma once

// The SQL page's view: the editor of one SQL tab, a row of buttons with the progress
// panel, and below a splitter the tabs Results, Plan and Indexes. It works out the texts
// the page model runs (the selection or the whole text, the caret's line, the statement
// around the caret), shows a run's progress and lets it be stopped, marks where an SQL
// error lies, and shows the result as a grid or as text. Its parts:
//   SQLView.cpp           building, layout, properties, the texts, progress, results;
//   SQLViewStatement.cpp  the statement around the caret and the error's place;
//   SQLViewPlan.cpp       the Plan tab;
//   SQLViewIndexes.cpp    the Indexes tab;
//   SQLViewTabHost.cpp    what the two tabs ask of the view, the statement at the caret.

#include "Common/MetadataList.h"
#include "Controls/Button.h"
#include "Controls/SynMemo.h"
#include "Controls/UI/ViewPanelVcl.h"
#include "Data/SQLite3/Database.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Method.h"
#include "UI/DX.h"
#include "UI/SettingsIntfVcl.h"
#include "View/MainView.h"

#include <QFont>
#include <QPointer>
#include <QString>

class QMenu;
class QPlainTextEdit;

namespace Jorv::Controls {
class TBarLayout;
class TJorvDBNavigator;
class TJorvLabel;
class TJorvPageControl;
class TJorvPanel;
class TJorvSplitter;
class TJorvSynSQLiteSyn;
class TJorvTabSheet;
} // namespace Jorv::Controls
namespace Jorv::SQLite3 {
class TDLSQLDataSet;
}
namespace Jorv::UI {
class TDragDrop;
class TJorvOperationProgress;
} // namespace Jorv::UI

namespace Stelvane {

class TStelvaneSQLPlanPane;
class TStelvaneSQLIndexesPane;
struct TSQLViewTabHost;

class TSQLiteDBGrid;

// How the text of a statement is found around the caret: the text before and after it.
// Kept apart from the widget so that it can be used and measured on plain text.
QString CurrentSQLStatementAt(const QString &before, const QString &after);
// How much of Statement lies before the caret: the longest start of it that ends the
// text before the caret while the rest begins the text after it.
qsizetype SQLStatementPartBeforeCaret(const QString &statement, const QString &before, const QString &after);
// The statement Explain Query Plan and the Index Advisor take: the one around the
// caret as above, or, when only blanks follow the caret to the text's end (right after
// the last ";", or below it), the last statement before the caret. Start is where it
// begins in the text.
QString SQLStatementToExplainAt(const QString &before, const QString &after, qsizetype &start);

class TStelvaneSQLView : public Jorv::UI::TViewPanel
{
    Q_OBJECT
    Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(QString SelectedSQL READ SelectedSQL WRITE SetSelectedSQL)
    Q_PROPERTY(QString CurrentSQLLine READ CurrentSQLLine WRITE SetCurrentSQLLine)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(QString FileNameCaption READ FileNameCaption WRITE SetFileNameCaption)
    Q_PROPERTY(QString FileNameHint READ FileNameHint WRITE SetFileNameHint)
    Q_PROPERTY(Jorv::System::TDataSource *DataSource READ DataSource)
    Q_PROPERTY(Jorv::Controls::TJorvButton *ExecuteButton READ ExecuteButton)
    Q_PROPERTY(Jorv::Controls::TJorvButton *ExplainButton READ ExplainButton)
    Q_PROPERTY(Jorv::Controls::TJorvButton *AdviseButton READ AdviseButton)
    Q_PROPERTY(Jorv::UI::TJorvPopupMenu *SQLPopupMenu READ SQLPopupMenu)
    Q_PROPERTY(Jorv::Controls::TJorvSynMemo *SynMemo READ SynMemo)
    Q_PROPERTY(bool ShowFilter READ ShowFilter WRITE SetShowFilter)
    Q_PROPERTY(bool CellSelect READ CellSelect WRITE SetCellSelect)
    Q_PROPERTY(bool ShowCellHints READ ShowCellHints WRITE SetShowCellHints)
    Q_PROPERTY(bool CellAutoHeight READ CellAutoHeight WRITE SetCellAutoHeight)
    Q_PROPERTY(bool ImmediateEditor READ ImmediateEditor WRITE SetImmediateEditor)
    Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
    Q_PROPERTY(bool ShowEditButtons READ ShowEditButtons WRITE SetShowEditButtons)
    Q_PROPERTY(bool ShowNullValues READ ShowNullValues WRITE SetShowNullValues)
    Q_PROPERTY(bool ShowHyperlinks READ ShowHyperlinks WRITE SetShowHyperlinks)
    Q_PROPERTY(bool HighlightSuspiciousValues READ HighlightSuspiciousValues WRITE SetHighlightSuspiciousValues)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TJorvHorzAlignment HorzAlignment READ HorzAlignment WRITE SetHorzAlignment)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TJorvVertAlignment VertAlignment READ VertAlignment WRITE SetVertAlignment)
    Q_PROPERTY(Stelvane::TMetadataList *MetadataList READ MetadataList WRITE SetMetadataList)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TShowResults ShowResults READ ShowResults WRITE SetShowResults)
    Q_PROPERTY(int MaxTextSize READ MaxTextSize WRITE SetMaxTextSize)
    Q_PROPERTY(QFont EditorFont READ EditorFont WRITE SetEditorFont)
    Q_PROPERTY(Stelvane::TFileEvent OnDropFile READ OnDropFile WRITE SetOnDropFile)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnGridDblClick READ OnGridDblClick WRITE SetOnGridDblClick)
    Q_PROPERTY(Stelvane::TFileEvent OnOpenRecentSQLScript READ OnOpenRecentSQLScript WRITE SetOnOpenRecentSQLScript)
    Q_PROPERTY(Jorv::SQLite3::TSQLEvent OnNewSQLTab READ OnNewSQLTab WRITE SetOnNewSQLTab)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnQueryAborted READ OnQueryAborted WRITE SetOnQueryAborted)

public:
    Q_INVOKABLE explicit TStelvaneSQLView(QWidget *owner);
    ~TStelvaneSQLView() override;

    QString SQL() const;
    void SetSQL(const QString &value);
    QString SelectedSQL() const { return FSelectedSQL; }
    void SetSelectedSQL(const QString &value);
    QString CurrentSQLLine() const { return FCurrentSQLLine; }
    void SetCurrentSQLLine(const QString &value);
    Jorv::System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const Jorv::System::TNotifyEvent &event) { FOnChange = event; }
    QString FileNameCaption() const;
    void SetFileNameCaption(const QString &value);
    QString FileNameHint() const;
    void SetFileNameHint(const QString &value);
    Jorv::System::TDataSource *DataSource() const { return FDataSource; }

    bool ShowFilter() const;
    void SetShowFilter(bool value);
    bool CellSelect() const;
    void SetCellSelect(bool value);
    bool ShowCellHints() const;
    void SetShowCellHints(bool value);
    bool CellAutoHeight() const;
    void SetCellAutoHeight(bool value);
    bool ImmediateEditor() const;
    void SetImmediateEditor(bool value);
    bool ShowImages() const;
    void SetShowImages(bool value);
    bool ShowEditButtons() const;
    void SetShowEditButtons(bool value);
    bool ShowNullValues() const;
    void SetShowNullValues(bool value);
    bool ShowHyperlinks() const;
    void SetShowHyperlinks(bool value);
    bool HighlightSuspiciousValues() const;
    void SetHighlightSuspiciousValues(bool value);
    Jorv::UI::SettingsEnums::TJorvHorzAlignment HorzAlignment() const;
    void SetHorzAlignment(Jorv::UI::SettingsEnums::TJorvHorzAlignment value);
    Jorv::UI::SettingsEnums::TJorvVertAlignment VertAlignment() const;
    void SetVertAlignment(Jorv::UI::SettingsEnums::TJorvVertAlignment value);
    TMetadataList *MetadataList() const;
    void SetMetadataList(TMetadataList *value);
    Jorv::UI::SettingsEnums::TShowResults ShowResults() const { return FShowResults; }
    void SetShowResults(Jorv::UI::SettingsEnums::TShowResults value);
    // Megabytes of text results.
    int MaxTextSize() const { return FMaxTextSize; }
    void SetMaxTextSize(int value);
    QFont EditorFont() const;
    void SetEditorFont(const QFont &value);

    Jorv::Controls::TJorvButton *ExecuteButton() const { return FExecuteButton; }
    Jorv::Controls::TJorvButton *ExplainButton() const { return FExplainButton; }
    Jorv::Controls::TJorvButton *AdviseButton() const { return FAdviseButton; }
    Jorv::UI::TJorvPopupMenu *SQLPopupMenu() const { return FSQLPopupMenu; }
    Jorv::Controls::TJorvSynMemo *SynMemo() const { return FSynMemo; }
    TSQLiteDBGrid *Grid() const { return FGrid; }
    QPlainTextEdit *TextResults() const { return FTextResults; }
    Jorv::Controls::TJorvDBNavigator *Navigator() const { return FNavigator; }
    Jorv::UI::TJorvOperationProgress *Progress() const { return FProgress; }
    Jorv::Controls::TJorvPageControl *Pages() const { return FPages; }
    Jorv::Controls::TJorvTabSheet *ResultsTab() const { return FResultsTab; }
    Jorv::Controls::TJorvTabSheet *PlanTab() const { return FPlanTab; }
    Jorv::Controls::TJorvTabSheet *IndexesTab() const { return FIndexesTab; }
    Jorv::Controls::TJorvPanel *BottomPanel() const { return FBottomPanel; }
    Jorv::Controls::TJorvSplitter *Splitter() const { return FSplitter; }
    Jorv::Controls::TJorvLabel *StateLabel() const { return FStateLabel; }
    Jorv::Controls::TJorvLabel *FileNameLabel() const { return FFileNameLabel; }
    bool QueryInProgress() const { return FQueryInProgress; }

    TFileEvent OnDropFile() const { return FOnDropFile; }
    void SetOnDropFile(const TFileEvent &event) { FOnDropFile = event; }
    Jorv::System::TNotifyEvent OnGridDblClick() const { return FOnGridDblClick; }
    void SetOnGridDblClick(const Jorv::System::TNotifyEvent &event) { FOnGridDblClick = event; }
    TFileEvent OnOpenRecentSQLScript() const { return FOnOpenRecentSQLScript; }
    void SetOnOpenRecentSQLScript(const TFileEvent &event) { FOnOpenRecentSQLScript = event; }
    Jorv::SQLite3::TSQLEvent OnNewSQLTab() const { return FOnNewSQLTab; }
    void SetOnNewSQLTab(const Jorv::SQLite3::TSQLEvent &event) { FOnNewSQLTab = event; }
    Jorv::System::TNotifyEvent OnQueryAborted() const { return FOnQueryAborted; }
    void SetOnQueryAborted(const Jorv::System::TNotifyEvent &event) { FOnQueryAborted = event; }

    QWidget *GetFocusControl() override;
    void DisplayChanged() override;

    // The last step of the page's binding: the recent-scripts list of the popup menu.
    void AfterBinding();
    // Follows the dataset's reading with the progress panel; null is ignored.
    void ShowProgressFor(Jorv::System::TDataSet *dataSet);

    // The statement in which the caret stands, or the one after it when the caret stands
    // right after a ";".
    QString CurrentSQLStatement() const;
    Q_INVOKABLE void GetCurrentSQLStatement(QObject *sender, QString &sql);
    Q_INVOKABLE void QueryStarted(QObject *sender);
    Q_INVOKABLE void QueryStopped(QObject *sender);
    // APosition is 1-based in ExecutedSQL, the text the model ran.
    Q_INVOKABLE void SQLErrorPosition(QObject *sender, const QString &executedSQL, int position, int length);
    Q_INVOKABLE void ShowSQLResults(QObject *sender);
    Q_INVOKABLE void HighlightersChange(QObject *sender);
    // The Plan and Indexes tabs (SQLViewPlan.cpp, SQLViewIndexes.cpp).
    Q_INVOKABLE void ExplainQueryPlan(QObject *sender);
    Q_INVOKABLE void AdviseIndexes(QObject *sender);
    // The two tabs' contents (owned by their tabs).
    TStelvaneSQLPlanPane *PlanPane() const;
    TStelvaneSQLIndexesPane *IndexesPane() const;
    // The selection with its first line, or else the statement around the caret with
    // the line it begins on (lines from 1).
    void GetStatementAtCaret(QString &sql, int &line, bool &isSelection) const;

    // The bottom panel's height to use: the stored "SQLResultsHeight", or half the view's
    // height when that is under three text boxes or leaves less than three.
    int RememberedResultsHeight() const;
    void UpdateLayoutMetrics();
    void UpdateResultsVisibility();
    void RefillTextResults();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The plan's and the advice's own controls and state, defined in their files.
    struct TPlanPage;
    struct TAdvicePage;
    // Each builds its tab's controls on FPlanTab / FIndexesTab.
    void CreatePlanPage();
    void CreateAdvicePage();
    // Each frees what its page holds; called by the destructor.
    void DestroyPlanPage();
    void DestroyAdvicePage();
    // Each sets its page's margins and heights from the guide.
    void UpdatePlanLayoutMetrics();
    void UpdateAdviceLayoutMetrics();
    TSQLViewTabHost TabHost();

    void EditorChanged();
    void UpdateSelectedSQL();
    void UpdateCurrentSQLLine();
    void RaiseChange();
    void SplitterMoved(QObject *sender);
    void PagesChanged(QObject *sender);
    void DataSourceStateChanged(QObject *sender);
    void GridDblClick(QObject *sender);
    void GridSortChanged(QObject *sender);
    void NavigatorButtonClick(QObject *sender, int index, bool &continueDefault);
    void FilesDropped(QObject *sender, QPoint position, const QStringList &files);
    void ConnectionProgress(QObject *sender, bool &continueWork);
    void LoadBegin(QObject *sender);
    void LoadEnd(QObject *sender);
    void LoadProgress(QObject *sender, qint64 count, bool &abort);
    void ApplyErrorHighlight();
    void InitializeEditorHeight();
    Jorv::SQLite3::TDLSQLiteDatabase *CurrentConnection() const;
    int TextBoxHeight() const;

    int FErrorHighlightStart = -1; // UTF-16 offsets in the editor's text.
    int FErrorHighlightEnd = -1;
    Jorv::Controls::TJorvLabel *FStateLabel = nullptr;       // Owned, as a child.
    Jorv::Controls::TJorvPanel *FMainPanel = nullptr;        // Owned, as a child.
    Jorv::Controls::TJorvPanel *FSynMemoPanel = nullptr;     // Owned, as a child.
    Jorv::Controls::TJorvSynMemo *FSynMemo = nullptr;        // Owned, as a child.
    Jorv::Controls::TJorvSynSQLiteSyn *FHighlighter = nullptr; // Owned by the memo.
    Jorv::Controls::TJorvSplitter *FSplitter = nullptr;      // Owned, as a child.
    Jorv::Controls::TJorvPanel *FButtonsPanel = nullptr;     // Owned, as a child.
    Jorv::Controls::TBarLayout *FButtonsLayout = nullptr;    // FButtonsPanel's layout.
    Jorv::Controls::TJorvPanel *FBottomPanel = nullptr;      // Owned, as a child.
    Jorv::Controls::TJorvPanel *FTopPanel = nullptr;         // Owned, as a child.
    Jorv::System::TDataSource *FDataSource = nullptr;        // Owned, as a child.
    TSQLiteDBGrid *FGrid = nullptr;                          // Owned, as a child.
    Jorv::Controls::TJorvDBNavigator *FNavigator = nullptr;  // Owned, as a child.
    Jorv::Controls::TJorvButton *FExecuteButton = nullptr;   // Owned, as a child.
    Jorv::Controls::TJorvButton *FExplainButton = nullptr;   // Owned, as a child.
    Jorv::Controls::TJorvButton *FAdviseButton = nullptr;    // Owned, as a child.
    Jorv::UI::TJorvOperationProgress *FProgress = nullptr;   // Owned, as a child.
    Jorv::Controls::TJorvLabel *FFileNameLabel = nullptr;    // Owned, as a child.
    Jorv::UI::TJorvPopupMenu *FSQLPopupMenu = nullptr;       // Owned, as a child.
    QPlainTextEdit *FTextResults = nullptr;                  // Owned, as a child.
    Jorv::Controls::TJorvPageControl *FPages = nullptr;      // Owned, as a child.
    Jorv::Controls::TJorvTabSheet *FResultsTab = nullptr;    // Owned by FPages.
    Jorv::Controls::TJorvTabSheet *FPlanTab = nullptr;       // Owned by FPages.
    Jorv::Controls::TJorvTabSheet *FIndexesTab = nullptr;    // Owned by FPages.
    TPlanPage *FPlanPage = nullptr;                          // Owned; freed by DestroyPlanPage.
    TAdvicePage *FAdvicePage = nullptr;                      // Owned; freed by DestroyAdvicePage.
    Jorv::UI::TDragDrop *FFileDragDrop = nullptr;            // Owned, as a child.
    QPointer<Jorv::SQLite3::TDLSQLDataSet> FProgressDataSet;
    // The connection whose progress event the run took over, and the handler it had.
    QPointer<Jorv::SQLite3::TDLSQLiteDatabase> FRunConnection;
    Jorv::SQLite3::TProgressEvent FSavedOnProgress;
    QString FSelectedSQL;
    QString FCurrentSQLLine;
    Jorv::UI::SettingsEnums::TShowResults FShowResults = Jorv::UI::srGrid;
    int FMaxTextSize = 1;
    bool FInitialized = false;
    bool FSettingSQL = false;
    bool FQueryInProgress = false;
    int FReadsRunning = 0;
    // Translated once per run: the connection reports every 100 steps of the engine.
    QString FExecutingText;
    // What SelectedSQL was last computed from, so that mouse moves cost nothing.
    int FSelectionStart = -1;
    int FSelectionEnd = -1;
    bool FTextChangedSinceSelection = true;
    Jorv::System::TNotifyEvent FOnChange;
    TFileEvent FOnDropFile;
    Jorv::System::TNotifyEvent FOnGridDblClick;
    TFileEvent FOnOpenRecentSQLScript;
    Jorv::SQLite3::TSQLEvent FOnNewSQLTab;
    Jorv::System::TNotifyEvent FOnQueryAborted;
};

} // namespace Stelvane
