/*
 * Declares a panel that owns a data source, a grid bound to it and a read-only text widget for the
 * same data. Options come in two kinds: some are forwarded to the grid, others are plain fields of
 * the view that a setter changes without redrawing anything. SetShowResults switches the form and
 * renders at once, while after other changes that concern the text, ShowResult is the call that
 * renews it. The dataset for progress and the metadata list are borrowed and watched through
 * guarded pointers.
 */
#pragma once

// What the data page's and the SQL page's views share: a result in a grid or, as the
// setting ShowResults chooses, as text, and the display options the settings give both.
// A thin form of those views: the pages' own work replaces what is missing.

#include "Common/MetadataList.h"
#include "Controls/UI/ViewPanelVcl.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Method.h"
#include "UI/SettingsIntfVcl.h"

#include <QFont>
#include <QPointer>

class QPlainTextEdit;

namespace Jorv::Controls {
class TJorvDBGridDX;
}

namespace Stelvane {

// The properties make the options reachable by name through Qt's meta-object system, so renaming
// one also breaks callers that use the name as a string. DataSource has no setter: the data is
// changed through the source, which stays the same for the view's whole life.
class TStelvaneResultsView : public Jorv::UI::TViewPanel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TDataSource *DataSource READ DataSource)
    Q_PROPERTY(bool ShowFilter READ ShowFilter WRITE SetShowFilter)
    Q_PROPERTY(bool CellSelect READ CellSelect WRITE SetCellSelect)
    Q_PROPERTY(bool CellAutoHeight READ CellAutoHeight WRITE SetCellAutoHeight)
    Q_PROPERTY(bool ImmediateEditor READ ImmediateEditor WRITE SetImmediateEditor)
    Q_PROPERTY(bool ShowCellHints READ ShowCellHints WRITE SetShowCellHints)
    Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
    Q_PROPERTY(bool ShowJsonbAsText READ ShowJsonbAsText WRITE SetShowJsonbAsText)
    Q_PROPERTY(bool FormatJsonbText READ FormatJsonbText WRITE SetFormatJsonbText)
    Q_PROPERTY(bool ShowEditButtons READ ShowEditButtons WRITE SetShowEditButtons)
    Q_PROPERTY(bool ShowNullValues READ ShowNullValues WRITE SetShowNullValues)
    Q_PROPERTY(bool ShowHyperlinks READ ShowHyperlinks WRITE SetShowHyperlinks)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TShowResults ShowResults READ ShowResults WRITE SetShowResults)
    Q_PROPERTY(int MaxTextSize READ MaxTextSize WRITE SetMaxTextSize)
    Q_PROPERTY(QFont EditorFont READ EditorFont WRITE SetEditorFont)
    Q_PROPERTY(bool HighlightSuspiciousValues READ HighlightSuspiciousValues WRITE SetHighlightSuspiciousValues)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TJorvHorzAlignment HorzAlignment READ HorzAlignment WRITE SetHorzAlignment)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TJorvVertAlignment VertAlignment READ VertAlignment WRITE SetVertAlignment)
    Q_PROPERTY(Stelvane::TMetadataList *MetadataList READ MetadataList WRITE SetMetadataList)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnGridDblClick READ OnGridDblClick WRITE SetOnGridDblClick)

public:
    // The owner becomes the Qt parent as well, so it deletes the view along with its other
    // children.
    explicit TStelvaneResultsView(QWidget *owner);
    ~TStelvaneResultsView() override;

    Jorv::System::TDataSource *DataSource() const { return FDataSource; }
    Jorv::Controls::TJorvDBGridDX *Grid() const { return FGrid; }
    QPlainTextEdit *ResultsText() const { return FResultsText; }

    // The forwarding accessors are defined in the source file because the grid class is only
    // declared in this header.
    bool ShowFilter() const;
    void SetShowFilter(bool value);
    bool CellSelect() const;
    void SetCellSelect(bool value);
    bool CellAutoHeight() const;
    void SetCellAutoHeight(bool value);
    bool ImmediateEditor() const;
    void SetImmediateEditor(bool value);
    bool ShowCellHints() const;
    void SetShowCellHints(bool value);
    bool ShowImages() const;
    void SetShowImages(bool value);
    // Kept in the view: unlike the forwarded options, setting this does not reach the grid. The
    // same holds for FormatJsonbText, ShowEditButtons and the two alignments.
    bool ShowJsonbAsText() const { return FShowJsonbAsText; }
    void SetShowJsonbAsText(bool value) { FShowJsonbAsText = value; }
    bool FormatJsonbText() const { return FFormatJsonbText; }
    void SetFormatJsonbText(bool value) { FFormatJsonbText = value; }
    bool ShowEditButtons() const { return FShowEditButtons; }
    void SetShowEditButtons(bool value) { FShowEditButtons = value; }
    bool ShowNullValues() const;
    void SetShowNullValues(bool value);
    bool ShowHyperlinks() const;
    void SetShowHyperlinks(bool value);
    Jorv::UI::SettingsEnums::TShowResults ShowResults() const { return FShowResults; }
    // The grid, or the result as a text table (srText) or as blocks of records.
    void SetShowResults(Jorv::UI::SettingsEnums::TShowResults value);
    int MaxTextSize() const { return FMaxTextSize; }
    // Stores the limit without rendering. Text already on screen stays as it is until ShowResult
    // runs again.
    void SetMaxTextSize(int value) { FMaxTextSize = value; }
    QFont EditorFont() const { return FEditorFont; }
    // Sets the font of the text form; the grid's font is left alone.
    void SetEditorFont(const QFont &value);
    bool HighlightSuspiciousValues() const;
    void SetHighlightSuspiciousValues(bool value);
    Jorv::UI::SettingsEnums::TJorvHorzAlignment HorzAlignment() const { return FHorzAlignment; }
    void SetHorzAlignment(Jorv::UI::SettingsEnums::TJorvHorzAlignment value) { FHorzAlignment = value; }
    Jorv::UI::SettingsEnums::TJorvVertAlignment VertAlignment() const { return FVertAlignment; }
    void SetVertAlignment(Jorv::UI::SettingsEnums::TJorvVertAlignment value) { FVertAlignment = value; }
    TMetadataList *MetadataList() const { return FMetadataList; }
    // The list is not owned. Once it is destroyed, MetadataList returns null.
    void SetMetadataList(TMetadataList *value) { FMetadataList = value; }
    Jorv::System::TNotifyEvent OnGridDblClick() const { return FOnGridDblClick; }
    void SetOnGridDblClick(const Jorv::System::TNotifyEvent &event) { FOnGridDblClick = event; }

    // The progress display follows the dataset.
    void ShowProgressFor(Jorv::System::TDataSet *dataSet);
    // Null until ShowProgressFor has been given a dataset, and null again once that dataset is
    // destroyed.
    Jorv::System::TDataSet *ProgressDataSet() const { return FProgressDataSet; }
    // Shows the result again in the chosen form (the text forms are rendered anew).
    void ShowResult();

private:
    // Receives the grid's event and raises OnGridDblClick, if one is assigned, with this view as
    // sender in place of the grid.
    void GridDblClick(QObject *sender);

    Jorv::System::TDataSource *FDataSource;    // Owned, as a child.
    Jorv::Controls::TJorvDBGridDX *FGrid;      // Owned, as a child.
    QPlainTextEdit *FResultsText;              // Owned, as a child.
    // A guarded pointer, since the dataset belongs to someone else and may go before the view
    // does.
    QPointer<Jorv::System::TDataSet> FProgressDataSet;
    QPointer<TMetadataList> FMetadataList;
    bool FShowJsonbAsText = false;
    bool FFormatJsonbText = false;
    bool FShowEditButtons = false;
    // Must agree with the visibility the constructor sets up, where the grid is shown and the text
    // hidden.
    Jorv::UI::SettingsEnums::TShowResults FShowResults = Jorv::UI::srGrid;
    // In units of 1048576, multiplied out in ShowResult.
    int FMaxTextSize = 1;
    QFont FEditorFont;
    Jorv::UI::SettingsEnums::TJorvHorzAlignment FHorzAlignment = Jorv::UI::taDefault;
    Jorv::UI::SettingsEnums::TJorvVertAlignment FVertAlignment = Jorv::UI::taVDefault;
    // May stay unassigned; GridDblClick checks before it calls.
    Jorv::System::TNotifyEvent FOnGridDblClick;
};

} // namespace Stelvane
