#pragma once

// The SQL page's view: the editor of one SQL tab above its result. A thin form that
// binds everything the SQL page's factory binds; the page's own work replaces what is
// missing.

#include "Controls/Button.h"
#include "Controls/SynMemo.h"
#include "UI/DX.h"
#include "Data/SQLite3/Database.h"
#include "View/MainView.h"
#include "View/ResultsView.h"

#include <QString>

namespace Jorv::Controls {
class TJorvSynSQLiteSyn;
} // namespace Jorv::Controls

class QLabel;

namespace Stelvane {

class TStelvaneSQLView : public TStelvaneResultsView
{
    Q_OBJECT
    Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(QString SelectedSQL READ SelectedSQL)
    Q_PROPERTY(QString CurrentSQLLine READ CurrentSQLLine)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(QString FileNameCaption READ FileNameCaption WRITE SetFileNameCaption)
    Q_PROPERTY(QString FileNameHint READ FileNameHint WRITE SetFileNameHint)
    Q_PROPERTY(Jorv::Controls::TJorvButton *ExecuteButton READ ExecuteButton)
    Q_PROPERTY(Jorv::Controls::TJorvButton *ExplainButton READ ExplainButton)
    Q_PROPERTY(Jorv::Controls::TJorvButton *AdviseButton READ AdviseButton)
    Q_PROPERTY(Jorv::UI::TJorvPopupMenu *SQLPopupMenu READ SQLPopupMenu)
    Q_PROPERTY(Jorv::Controls::TJorvSynMemo *SynMemo READ SynMemo)
    Q_PROPERTY(Stelvane::TFileEvent OnDropFile READ OnDropFile WRITE SetOnDropFile)
    Q_PROPERTY(Stelvane::TFileEvent OnOpenRecentSQLScript READ OnOpenRecentSQLScript WRITE SetOnOpenRecentSQLScript)
    Q_PROPERTY(Jorv::SQLite3::TSQLEvent OnNewSQLTab READ OnNewSQLTab WRITE SetOnNewSQLTab)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnQueryAborted READ OnQueryAborted WRITE SetOnQueryAborted)

public:
    Q_INVOKABLE explicit TStelvaneSQLView(QWidget *owner);
    ~TStelvaneSQLView() override;

    QString SQL() const;
    void SetSQL(const QString &value);
    QString SelectedSQL() const;
    QString CurrentSQLLine() const;
    Jorv::System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const Jorv::System::TNotifyEvent &event) { FOnChange = event; }
    QString FileNameCaption() const;
    void SetFileNameCaption(const QString &value);
    QString FileNameHint() const;
    void SetFileNameHint(const QString &value);
    Jorv::Controls::TJorvButton *ExecuteButton() const { return FExecuteButton; }
    Jorv::Controls::TJorvButton *ExplainButton() const { return FExplainButton; }
    Jorv::Controls::TJorvButton *AdviseButton() const { return FAdviseButton; }
    Jorv::UI::TJorvPopupMenu *SQLPopupMenu() const { return FSQLPopupMenu; }
    Jorv::Controls::TJorvSynMemo *SynMemo() const { return FSynMemo; }
    TFileEvent OnDropFile() const { return FOnDropFile; }
    void SetOnDropFile(const TFileEvent &event) { FOnDropFile = event; }
    TFileEvent OnOpenRecentSQLScript() const { return FOnOpenRecentSQLScript; }
    void SetOnOpenRecentSQLScript(const TFileEvent &event) { FOnOpenRecentSQLScript = event; }
    Jorv::SQLite3::TSQLEvent OnNewSQLTab() const { return FOnNewSQLTab; }
    void SetOnNewSQLTab(const Jorv::SQLite3::TSQLEvent &event) { FOnNewSQLTab = event; }
    Jorv::System::TNotifyEvent OnQueryAborted() const { return FOnQueryAborted; }
    void SetOnQueryAborted(const Jorv::System::TNotifyEvent &event) { FOnQueryAborted = event; }

    Q_INVOKABLE void GetCurrentSQLStatement(QObject *sender, QString &SQL);
    Q_INVOKABLE void ShowSQLResults(QObject *sender);
    Q_INVOKABLE void ExplainQueryPlan(QObject *sender);
    Q_INVOKABLE void AdviseIndexes(QObject *sender);
    Q_INVOKABLE void SQLErrorPosition(QObject *sender, const QString &executedSQL, int position, int length);
    Q_INVOKABLE void HighlightersChange(QObject *sender);
    Q_INVOKABLE void QueryStarted(QObject *sender);
    Q_INVOKABLE void QueryStopped(QObject *sender);
    // The last step of the page's binding.
    void AfterBinding();

private:
    void EditorChanged();

    Jorv::Controls::TJorvSynMemo *FSynMemo;          // Owned, as a child.
    Jorv::Controls::TJorvSynSQLiteSyn *FHighlighter; // Owned by the memo.
    QLabel *FFileNameLabel;                          // Owned, as a child.
    Jorv::Controls::TJorvButton *FExecuteButton;     // Owned, as a child.
    Jorv::Controls::TJorvButton *FExplainButton;     // Owned, as a child.
    Jorv::Controls::TJorvButton *FAdviseButton;      // Owned, as a child.
    Jorv::UI::TJorvPopupMenu *FSQLPopupMenu;         // Owned, as a child.
    bool FSettingSQL = false;
    Jorv::System::TNotifyEvent FOnChange;
    TFileEvent FOnDropFile;
    TFileEvent FOnOpenRecentSQLScript;
    Jorv::SQLite3::TSQLEvent FOnNewSQLTab;
    Jorv::System::TNotifyEvent FOnQueryAborted;
};

} // namespace Stelvane
