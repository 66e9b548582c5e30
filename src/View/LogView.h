#pragma once

// The log page's view: the log's rows in a read-only grid that sorts by its column
// headers, with a "Clear" button below it.

#include "Controls/UI/ViewPanelVcl.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Method.h"

namespace Jorv::Controls {
class TJorvButton;
class TJorvPanel;
} // namespace Jorv::Controls

namespace Stelvane {

class TSQLiteDBGrid;

class TStelvaneLogView : public Jorv::UI::TViewPanel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TDataSource *DataSource READ DataSource)
    Q_PROPERTY(bool ShowCellHints READ ShowCellHints WRITE SetShowCellHints)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnClear READ OnClear WRITE SetOnClear)

public:
    Q_INVOKABLE explicit TStelvaneLogView(QWidget *owner);
    ~TStelvaneLogView() override;

    Jorv::System::TDataSource *DataSource() const { return FDataSource; }
    bool ShowCellHints() const;
    void SetShowCellHints(bool value);
    Jorv::System::TNotifyEvent OnClear() const { return FOnClear; }
    void SetOnClear(const Jorv::System::TNotifyEvent &event) { FOnClear = event; }

    TSQLiteDBGrid *Grid() const { return FGrid; }
    Jorv::Controls::TJorvButton *ClearButton() const { return FClearButton; }

private:
    void LayoutStep();
    void ClearClicked();
    void SortingChanged(QObject *sender);

    Jorv::Controls::TJorvPanel *FGridResultsPanel; // Owned, as a child.
    Jorv::Controls::TJorvPanel *FBottomPanel;      // Owned, as a child.
    TSQLiteDBGrid *FGrid;                          // Owned, as a child.
    Jorv::System::TDataSource *FDataSource;        // Owned, as a child.
    Jorv::Controls::TJorvButton *FClearButton;     // Owned, as a child.
    Jorv::System::TNotifyEvent FOnClear;
};

} // namespace Stelvane
