/*
 * Presents one dataset either in a grid or as rendered text. Both widgets are client-aligned
 * children of the same dock layout, and ShowResult decides which one is visible, renders the text
 * when that form is chosen, and lays the panel out again. Most display options go straight through
 * to the grid, which is their store. A double click in the grid is passed on with the view itself
 * as sender.
 */
#include "View/ResultsView.h"

#include "Common/DataTools.h"
#include "Controls/DBGridDX.h"
#include "Controls/DockLayout.h"
#include "View/PageViewTools.h"

#include <QPlainTextEdit>

namespace Stelvane {

using Jorv::Controls::TDockLayout;

TStelvaneResultsView::TStelvaneResultsView(QWidget *owner) : TViewPanel(owner)
{
    PageViewTools::FillOwner(this, owner);
    auto *layout = new TDockLayout(this);
    FDataSource = new Jorv::System::TDataSource(this);
    FGrid = new Jorv::Controls::TJorvDBGridDX(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->SetDataSource(FDataSource);
    FGrid->SetOnDblClick(Jorv::System::TNotifyEvent(this, &TStelvaneResultsView::GridDblClick));
    FResultsText = new QPlainTextEdit(this);
    FResultsText->setObjectName(QStringLiteral("ResultsText"));
    FResultsText->setReadOnly(true);
    FResultsText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // FShowResults starts as srGrid, and SetShowResults returns early for an equal value, so the
    // matching visibility has to be set here.
    FResultsText->hide();
    layout->AddControl(FGrid, Jorv::Controls::alClient);
    layout->AddControl(FResultsText, Jorv::Controls::alClient);
}

TStelvaneResultsView::~TStelvaneResultsView() = default;

// The view keeps no copy of these options: reading and writing both go to the grid, so a change
// made on the grid directly is seen here too.
bool TStelvaneResultsView::ShowFilter() const { return FGrid->ShowFilter(); }
void TStelvaneResultsView::SetShowFilter(bool value) { FGrid->SetShowFilter(value); }
bool TStelvaneResultsView::CellSelect() const { return FGrid->CellSelect(); }
void TStelvaneResultsView::SetCellSelect(bool value) { FGrid->SetCellSelect(value); }
bool TStelvaneResultsView::CellAutoHeight() const { return FGrid->CellAutoHeight(); }
void TStelvaneResultsView::SetCellAutoHeight(bool value) { FGrid->SetCellAutoHeight(value); }
bool TStelvaneResultsView::ImmediateEditor() const { return FGrid->ImmediateEditor(); }
void TStelvaneResultsView::SetImmediateEditor(bool value) { FGrid->SetImmediateEditor(value); }
bool TStelvaneResultsView::ShowCellHints() const { return FGrid->ShowCellHints(); }
void TStelvaneResultsView::SetShowCellHints(bool value) { FGrid->SetShowCellHints(value); }
bool TStelvaneResultsView::ShowImages() const { return FGrid->ShowImages(); }
void TStelvaneResultsView::SetShowImages(bool value) { FGrid->SetShowImages(value); }
bool TStelvaneResultsView::ShowNullValues() const { return FGrid->ShowNullValues(); }
void TStelvaneResultsView::SetShowNullValues(bool value) { FGrid->SetShowNullValues(value); }
bool TStelvaneResultsView::ShowHyperlinks() const { return FGrid->ShowHyperlinks(); }
void TStelvaneResultsView::SetShowHyperlinks(bool value) { FGrid->SetShowHyperlinks(value); }
bool TStelvaneResultsView::HighlightSuspiciousValues() const { return FGrid->HighlightSuspiciousValues(); }
void TStelvaneResultsView::SetHighlightSuspiciousValues(bool value) { FGrid->SetHighlightSuspiciousValues(value); }

void TStelvaneResultsView::SetShowResults(Jorv::UI::SettingsEnums::TShowResults value)
{
    // An equal value renders nothing again. A caller that wants the text renewed for changed data
    // calls ShowResult itself.
    if (FShowResults == value)
        return;
    FShowResults = value;
    ShowResult();
}

void TStelvaneResultsView::SetEditorFont(const QFont &value)
{
    FEditorFont = value;
    FResultsText->setFont(value);
}

void TStelvaneResultsView::ShowProgressFor(Jorv::System::TDataSet *dataSet)
{
    FProgressDataSet = dataSet;
}

// The setting counts megabytes.
void TStelvaneResultsView::ShowResult()
{
    // Whatever is not srGrid counts as text; srTextRecords then selects the block form in the call
    // below.
    const bool asText = FShowResults != Jorv::UI::srGrid;
    FGrid->setVisible(!asText);
    FResultsText->setVisible(asText);
    // The limit is widened before it is multiplied: 2048 * 1048576 is 2147483648, one more than a
    // 32-bit int can hold. The default of 1 gives 1048576.
    if (asText)
        ShowDataSetAsText(FDataSource->DataSet(), FResultsText, qint64(FMaxTextSize) * 1048576, {},
                          FShowResults == Jorv::UI::srTextRecords);
    // The visible widget has just changed, so the layout has to place it now instead of at the
    // next resize.
    if (auto *layout = qobject_cast<TDockLayout *>(this->layout()))
        layout->Relayout();
}

void TStelvaneResultsView::GridDblClick(QObject *)
{
    if (FOnGridDblClick.IsAssigned())
        FOnGridDblClick(this);
}

} // namespace Stelvane
