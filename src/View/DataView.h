#pragma once

// The data page's view: a tool bar (record navigator, Refresh, the in-place progress
// panel and the dataset's state) above the data grid, or the rows as text when the
// user chose so. It holds no data: its data source points at the page's dataset.

#include "Common/MetadataList.h"
#include "Controls/Button.h"
#include "Controls/DBNavigator.h"
#include "Controls/UI/ViewPanelVcl.h"
#include "Data/SQLite3/Json.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Method.h"
#include "System/Platform/Variant.h"
#include "UI/SettingsIntfVcl.h"

#include <QFont>
#include <QPointer>
#include <QString>

#include <memory>

class QPlainTextEdit;
class QTimer;

namespace Jorv::Controls {
class TBarLayout;
class TJorvLabel;
class TJorvPanel;
} // namespace Jorv::Controls
namespace Jorv::System {
class TDataSet;
class TField;
} // namespace Jorv::System
namespace Jorv::SQLite3 {
class TDLSQLDataSet;
}
namespace Jorv::UI {
class TJorvOperationProgress;
}

namespace Stelvane {

class TSQLiteDBGrid;

class TStelvaneDataView : public Jorv::UI::TViewPanel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TDataSource *DataSource READ DataSource)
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
    Q_PROPERTY(bool ShowJsonbAsText READ ShowJsonbAsText WRITE SetShowJsonbAsText)
    Q_PROPERTY(bool FormatJsonbText READ FormatJsonbText WRITE SetFormatJsonbText)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TShowResults ShowResults READ ShowResults WRITE SetShowResults)
    Q_PROPERTY(int MaxTextSize READ MaxTextSize WRITE SetMaxTextSize)
    Q_PROPERTY(QFont EditorFont READ EditorFont WRITE SetEditorFont)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnGridDblClick READ OnGridDblClick WRITE SetOnGridDblClick)
    Q_PROPERTY(Jorv::Controls::TJorvButton *RefreshButton READ RefreshButton)

public:
    Q_INVOKABLE explicit TStelvaneDataView(QWidget *owner);
    ~TStelvaneDataView() override;

    Jorv::System::TDataSource *DataSource() const { return FDataSource; }
    TSQLiteDBGrid *Grid() const { return FGrid; }
    QPlainTextEdit *TextResults() const { return FTextResults; }
    Jorv::Controls::TJorvDBNavigator *Navigator() const { return FNavigator; }
    Jorv::UI::TJorvOperationProgress *Progress() const { return FProgress; }
    Jorv::Controls::TJorvLabel *StateLabel() const { return FStateLabel; }
    Jorv::Controls::TJorvPanel *TopPanel() const { return FTopPanel; }
    Jorv::Controls::TJorvButton *RefreshButton() const { return FRefreshButton; }
    int SavedScrollPosition() const { return FSavedScrollPosition; }

    // ---- kept in the grid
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

    // ---- kept in the view
    bool ShowJsonbAsText() const { return FShowJsonbAsText; }
    void SetShowJsonbAsText(bool value);
    bool FormatJsonbText() const { return FFormatJsonbText; }
    void SetFormatJsonbText(bool value);
    Jorv::UI::SettingsEnums::TShowResults ShowResults() const { return FShowResults; }
    void SetShowResults(Jorv::UI::SettingsEnums::TShowResults value);
    // Megabytes of text the text results show at most.
    int MaxTextSize() const { return FMaxTextSize; }
    void SetMaxTextSize(int value);
    QFont EditorFont() const;
    void SetEditorFont(const QFont &value);
    Jorv::System::TNotifyEvent OnGridDblClick() const { return FOnGridDblClick; }
    void SetOnGridDblClick(const Jorv::System::TNotifyEvent &event) { FOnGridDblClick = event; }

    // The load reports of the dataset reach the progress panel.
    void ShowProgressFor(Jorv::SQLite3::TDLSQLDataSet *dataSet);
    // Around every reload of the page: the focused row keeps its distance from the top.
    Q_INVOKABLE void RefreshBegins(QObject *sender);
    Q_INVOKABLE void RefreshEnds(QObject *sender);

    // The load handlers, as the dataset calls them.
    void LoadBegin(QObject *sender);
    void LoadProgress(QObject *sender, qint64 rowsRead, bool &cancel);
    void LoadEnd(QObject *sender);
    // The grid's question whether a BLOB shows as JSON text.
    void GetJsonbText(QObject *sender, Jorv::System::TField *field, const Jorv::System::Variant &value,
                      bool needText, QString &text, bool &handled);
    // Whether the state label has room beside the left-aligned controls.
    void FitStateLabel();

    QWidget *GetFocusControl() override;

private:
    void LayoutTopBar();
    void TopPanelResized(QObject *sender);
    void StateChanged(QObject *sender);
    void UpdateStateLabel();
    void ApplyResultsMode();
    void ShowTextResults();
    void RestoreScrollLater();
    void NavigatorButtonClick(QObject *sender, int index, bool &continueDefault);
    void GridDblClick(QObject *sender);
    void SortingChanged(QObject *sender);
    void ShowTextPopup(const QPoint &pos);

    Jorv::Controls::TJorvPanel *FGridResultsPanel; // Owned, as a child.
    QPlainTextEdit *FTextResults;                  // Owned, as a child.
    Jorv::Controls::TJorvPanel *FTopPanel;         // Owned, as a child.
    Jorv::Controls::TBarLayout *FTopBarLayout;     // FTopPanel's layout.
    TSQLiteDBGrid *FGrid;                          // Owned, as a child.
    int FSavedScrollPosition = -1;
    int FRecNoAfterRefresh = -1; // the row the reload ended on; -1 when none is noted
    QTimer *FScrollRestoreTimer = nullptr; // Owned, as a child; made on first use.
    bool FShowJsonbAsText = false;
    bool FFormatJsonbText = false;
    std::unique_ptr<Jorv::SQLite3::TJsonbVerdictCache> FJsonbVerdicts;
    Jorv::Controls::TJorvDBNavigator *FNavigator; // Owned, as a child.
    Jorv::System::TDataSource *FDataSource;   // Owned, as a child.
    Jorv::UI::SettingsEnums::TShowResults FShowResults = Jorv::UI::srGrid;
    int FMaxTextSize = 1;
    Jorv::System::TNotifyEvent FOnGridDblClick;
    Jorv::Controls::TJorvButton *FRefreshButton;       // Owned, as a child.
    Jorv::Controls::TJorvLabel *FStateLabel;           // Owned, as a child.
    Jorv::UI::TJorvOperationProgress *FProgress;       // Owned, as a child.
};

} // namespace Stelvane
