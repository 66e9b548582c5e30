// The text and find commands of the main view model: they act on the focused control
// through its edit and find targets, and on the current grid through the data search.

#include "Common/EditTarget.h"
#include "Common/FindTarget.h"
#include "Common/MainViewModel.h"
#include "Controls/DBGrid.h"
#include "ObjectEditor/Controls/DataSearch.h"
#include "System/Platform/DataLink.h"

#include <QApplication>

namespace Stelvane {

namespace {
// The screen's active control: the window's record of it, else the focus widget.
QWidget *activeControlOf(const TStelvaneMainViewModel &model)
{
    QWidget *control = model.ActiveControl();
    return control ? control : QApplication::focusWidget();
}
} // namespace

namespace {
// The data search works on the program's own grids.
Jorv::Controls::TJorvDBGrid *searchGridOf(const TStelvaneMainViewModel &model)
{
    return qobject_cast<Jorv::Controls::TJorvDBGrid *>(model.CurrentGrid());
}
} // namespace

bool TStelvaneMainViewModel::GridHasData() const
{
    Jorv::System::TDataSet *dataSet = CurrentDataSet();
    Jorv::Controls::TJorvDBGrid *grid = searchGridOf(*this);
    return dataSet && grid && dataSet->Active() && !dataSet->IsEmpty() && grid->DataSource()
           && grid->DataSource()->DataSet() == dataSet;
}

void TStelvaneMainViewModel::FindExecute(QObject *sender)
{
    (void)sender;
    const auto target = GetFindTarget(activeControlOf(*this));
    if (target && target->TakesPrecedence())
        target->Find();
    else if (GridHasData() && FDataSearch)
        FDataSearch->ShowSearchDialog(CurrentDataSet(), searchGridOf(*this), CurrentGrid()->SelectedField());
    else if (target)
        target->Find();
}

void TStelvaneMainViewModel::FindNextExecute(QObject *sender)
{
    (void)sender;
    const auto target = GetFindTarget(activeControlOf(*this));
    if (target && target->TakesPrecedence())
        target->FindNext();
    else if (GridHasData() && FDataSearch)
        FDataSearch->SearchNext(CurrentDataSet(), searchGridOf(*this), CurrentGrid()->SelectedField());
    else if (target)
        target->FindNext();
}

void TStelvaneMainViewModel::FindPrevExecute(QObject *sender)
{
    (void)sender;
    const auto target = GetFindTarget(activeControlOf(*this));
    if (target && target->TakesPrecedence())
        target->FindPrev();
    else if (GridHasData() && FDataSearch)
        FDataSearch->SearchPrev(CurrentDataSet(), searchGridOf(*this), CurrentGrid()->SelectedField());
    else if (target)
        target->FindPrev();
}

void TStelvaneMainViewModel::ReplaceExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetFindTarget(activeControlOf(*this)); target && target->ReplaceEnabled())
        target->Replace();
}

void TStelvaneMainViewModel::CutTextExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetEditTarget(activeControlOf(*this)))
        target->CutText();
}

void TStelvaneMainViewModel::CopyTextExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetEditTarget(activeControlOf(*this)))
        target->CopyText();
}

void TStelvaneMainViewModel::PasteTextExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetEditTarget(activeControlOf(*this)))
        target->PasteText();
}

void TStelvaneMainViewModel::SelectAllTextExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetEditTarget(activeControlOf(*this)))
        target->SelectAllText();
}

void TStelvaneMainViewModel::DeleteTextExecute(QObject *sender)
{
    (void)sender;
    if (const auto target = GetEditTarget(activeControlOf(*this)))
        target->DeleteText();
}

} // namespace Stelvane
