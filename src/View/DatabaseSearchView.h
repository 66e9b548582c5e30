#pragma once

// The Find window: the one non-modal window that searches the current database, one of
// its tables or the grid the user looks at for a text or number, lists every matching
// cell and moves the main window to the row of a chosen one. A database or table
// search runs on a worker (TDatabaseSearchRun) whose hits a 200 ms timer takes over;
// a grid is walked on the main thread with the main window disabled.

#include "Common/DatabaseSearch.h"
#include "Common/SearchTarget.h"
#include "UI/ViewFormVcl.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTimer;

namespace Jorv::Controls {
class TDataSearch;
class TJorvButton;
class TJorvComboBox;
class TJorvDBGrid;
class TJorvLabel;
class TJorvPanel;
class TJorvToggleSwitch;
} // namespace Jorv::Controls
namespace Jorv::Data {
class TDLMemDataSet;
}
namespace Jorv::System {
class TDataSource;
class TField;
} // namespace Jorv::System

namespace Stelvane {

class TDatabaseSearchRun;
class TMetadataList;

class TfrmDatabaseSearch : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    static void ShowDatabaseSearch(TMetadataList *List, const TSearchTarget &Target,
                                   Jorv::Controls::TDataSearch *DataSearch, const TSearchNavigateEvent &Navigate);
    // Frees the window when there is one (at shutdown).
    static void FreeDatabaseSearch();
    static bool IsDatabaseSearchGrid(const QObject *Grid);
    static TfrmDatabaseSearch *Instance();

    void SetTarget(const TSearchTarget &Target);
    TSearchScope CurrentScope() const;
    bool Running() const { return FRunning; }

    // The commands of the buttons.
    void FindClick(QObject *Sender);
    void GoToRowClick(QObject *Sender);
    void ColumnsClick(QObject *Sender);

    // --- the window's parts, for the tests and window checks
    Jorv::Controls::TJorvComboBox *SearchEdit() const { return FSearchEdit; }
    Jorv::Controls::TJorvComboBox *ScopeCombo() const { return FScopeCombo; }
    Jorv::Controls::TJorvComboBox *ModeCombo() const { return FModeCombo; }
    Jorv::Controls::TJorvToggleSwitch *MatchCaseSwitch() const { return FMatchCase; }
    Jorv::Controls::TJorvToggleSwitch *WholeWordsSwitch() const { return FWholeWords; }
    Jorv::Controls::TJorvButton *FindButton() const { return FFindButton; }
    Jorv::Controls::TJorvButton *ColumnsButton() const { return FColumnsButton; }
    Jorv::Controls::TJorvButton *GoButton() const { return FGoButton; }
    Jorv::Controls::TJorvLabel *Status() const { return FStatus; }
    Jorv::Controls::TJorvDBGrid *Grid() const { return FGrid; }
    Jorv::Data::TDLMemDataSet *DataSet() const { return FDataSet; }
    const std::vector<std::unique_ptr<TSearchHit>> &Hits() const { return FHits; }
    QStringList &ChosenColumns() { return FColumns; }
    void UpdateColumnsCaption();

    QSize GetMinimumClientSize() const override;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TfrmDatabaseSearch();
    ~TfrmDatabaseSearch() override;

    void CreateFields();
    void LayoutControls();
    void RebuildScopes();
    void ApplyScope(bool ClearColumns);
    void SetRunning(bool Value);
    void ResetResults(bool FromGrid);
    void AddHits(std::vector<std::unique_ptr<TSearchHit>> Hits);
    void NavigateToHit(const TSearchHit &Hit, bool Activate);
    void UpdateGoButton();
    void StartSearch();
    void StartDatabaseSearch(TSearchScope Scope);
    void WalkGrid();
    void Stop();
    void TimerTick();
    void FinishSearch();
    void ShowStatus(const QString &Text);
    void ReloadHistory();
    void SearchDropDown(QObject *Sender);
    void CloseClick(QObject *Sender);
    void DataChanged(QObject *Sender, Jorv::System::TField *Field);
    void TargetGridGone();
    void Detach();

    TMetadataList *FMetadataList = nullptr; // Not owned.
    TSearchTarget FTarget;
    QList<TSearchScope> FScopes;
    TSearchNavigateEvent FOnNavigate;
    QPointer<Jorv::Controls::TDataSearch> FDataSearch; // Not owned.
    QStringList FColumns;
    QMetaObject::Connection FGridGone;

    Jorv::Data::TDLMemDataSet *FDataSet;          // Owned, as a child.
    Jorv::System::TDataSource *FDataSource;       // Owned, as a child.
    Jorv::Controls::TJorvPanel *FTopPanel;        // Owned, as a child.
    Jorv::Controls::TJorvPanel *FOptionsPanel;    // Owned, as a child.
    Jorv::Controls::TJorvComboBox *FSearchEdit;   // Owned, as a child.
    Jorv::Controls::TJorvButton *FFindButton;     // Owned, as a child.
    Jorv::Controls::TJorvComboBox *FScopeCombo;   // Owned, as a child.
    Jorv::Controls::TJorvComboBox *FModeCombo;    // Owned, as a child.
    Jorv::Controls::TJorvToggleSwitch *FMatchCase;  // Owned, as a child.
    Jorv::Controls::TJorvToggleSwitch *FWholeWords; // Owned, as a child.
    Jorv::Controls::TJorvButton *FColumnsButton;  // Owned, as a child.
    Jorv::Controls::TJorvPanel *FButtonPanel;     // Owned, as a child.
    Jorv::Controls::TJorvLabel *FStatus;          // Owned, as a child.
    Jorv::Controls::TJorvButton *FGoButton;       // Owned, as a child.
    Jorv::Controls::TJorvButton *FCloseButton;    // Owned, as a child.
    Jorv::Controls::TJorvDBGrid *FGrid;           // Owned, as a child.
    QTimer *FTimer;                               // Owned, as a child.

    std::unique_ptr<TDatabaseSearchRun> FRun;
    bool FRunning = false;
    bool FStopping = false; // a grid walk was asked to stop
    std::vector<std::unique_ptr<TSearchHit>> FHits;
    QString FDoneText; // of a grid walk
    QString FSearchText;
    TSearchMode FMode = smContains;
    bool FCase = false;
    bool FWords = false;
    bool FRefocusSearch = false;
    bool FGridResults = false;
    bool FWalking = false;
    bool FCloseAfterWalk = false;
};

} // namespace Stelvane
