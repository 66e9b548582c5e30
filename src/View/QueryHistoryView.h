#pragma once

// The query history window: the one non-modal window that lists the runs of SQL the
// history keeps, newest first, filtered by the words of a search box. A run's SQL can
// be opened in a new SQL tab or copied; one run or the whole history can be deleted;
// a switch turns the recording of new runs on or off.

#include "UI/ViewFormVcl.h"

#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QTimer;

namespace Jorv::Controls {
class TJorvButton;
class TJorvDBGrid;
class TJorvEdit;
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

class TQueryHistory;
class TQueryHistoryEntry;

class TfrmQueryHistory : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    using TOpenSQL = std::function<void(QObject *Sender, const QString &SQL)>;

    // Shows the window over the process's history, made on first use; OpenSQL is what
    // "Open in New Tab" calls from now on.
    static void ShowQueryHistory(const TOpenSQL &OpenSQL);
    // The same over another store, for the tests and window checks.
    static void ShowQueryHistory(const TOpenSQL &OpenSQL, TQueryHistory &Store);
    // Frees the window when there is one; the main window's closing calls it.
    static void CloseQueryHistory();
    // The window while it exists.
    static TfrmQueryHistory *Instance();

    // The SQL on one grid line: its first 300 characters with tabs and line breaks as
    // blanks, and for display a note when the history kept only its start.
    static QString SQLText(const TQueryHistoryEntry &Entry, bool DisplayText);
    // "OK", "Error: " with the message, or "Stopped".
    static QString OutcomeText(const TQueryHistoryEntry &Entry);

    void RefreshList();
    // The run of the current row; null when there is none.
    const TQueryHistoryEntry *SelectedEntry() const;

    // The commands of the buttons.
    void OpenClick(QObject *Sender);
    void CopyClick(QObject *Sender);
    void DeleteClick(QObject *Sender);
    void ClearClick(QObject *Sender);

    // --- the window's parts, for the tests and window checks
    Jorv::Data::TDLMemDataSet *DataSet() const { return FDataSet; }
    Jorv::Controls::TJorvDBGrid *Grid() const { return FGrid; }
    Jorv::Controls::TJorvEdit *SearchEdit() const { return FSearchEdit; }
    Jorv::Controls::TJorvLabel *Summary() const { return FSummary; }
    Jorv::Controls::TJorvToggleSwitch *RecordSwitch() const { return FRecord; }
    Jorv::Controls::TJorvButton *OpenButton() const { return FOpenButton; }
    Jorv::Controls::TJorvButton *CopyButton() const { return FCopyButton; }
    Jorv::Controls::TJorvButton *DeleteButton() const { return FDeleteButton; }
    Jorv::Controls::TJorvButton *ClearButton() const { return FClearButton; }
    Jorv::Controls::TJorvButton *CloseButton() const { return FCloseButton; }
    QTimer *SearchTimer() const { return FSearchTimer; }

    static constexpr int SearchDelayMs = 200;

    QSize GetMinimumClientSize() const override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    explicit TfrmQueryHistory(TQueryHistory &Store);
    ~TfrmQueryHistory() override;

    void CreateFields();
    void LayoutStep();
    void UpdateButtons();
    void StoreChanged(QObject *Sender);
    void DataChanged(QObject *Sender, Jorv::System::TField *Field);
    void GridDblClick(QObject *Sender);
    void Detach();

    TQueryHistory &FStore;
    Jorv::Data::TDLMemDataSet *FDataSet;            // Owned, as a child.
    Jorv::System::TDataSource *FDataSource;         // Owned, as a child.
    Jorv::Controls::TJorvDBGrid *FGrid;             // Owned, as a child.
    Jorv::Controls::TJorvPanel *FTopPanel;          // Owned, as a child.
    Jorv::Controls::TJorvEdit *FSearchEdit;         // Owned, as a child.
    Jorv::Controls::TJorvLabel *FSummary;           // Owned, as a child.
    Jorv::Controls::TJorvPanel *FButtonPanel;       // Owned, as a child.
    Jorv::Controls::TJorvToggleSwitch *FRecord;     // Owned, as a child.
    Jorv::Controls::TJorvButton *FOpenButton;       // Owned, as a child.
    Jorv::Controls::TJorvButton *FCopyButton;       // Owned, as a child.
    Jorv::Controls::TJorvButton *FDeleteButton;     // Owned, as a child.
    Jorv::Controls::TJorvButton *FClearButton;      // Owned, as a child.
    Jorv::Controls::TJorvButton *FCloseButton;      // Owned, as a child.
    QTimer *FSearchTimer;                           // Owned, as a child.
    TOpenSQL FOnOpenSQL;
    std::vector<const TQueryHistoryEntry *> FShown; // Not owned: the store's.
    bool FRefreshing = false;
};

} // namespace Stelvane
