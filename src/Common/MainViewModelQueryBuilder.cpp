// The query builder page as the main window reaches it: a View menu entry opens it,
// and its two commands put the page's SQL into a new SQL tab, the second also running
// it there.

#include "Common/MainViewModel.h"
#include "Common/QueryBuilderViewModel.h"
#include "Common/SQLViewModel.h"

namespace Stelvane {

Jorv::UI::TViewModel *TStelvaneMainViewModel::QueryBuilderPage()
{
    return SelectPageOfClass(&TStelvaneQueryBuilderViewModel::staticMetaObject);
}

void TStelvaneMainViewModel::ViewQueryBuilderTabExecute(QObject *)
{
    QueryBuilderPage();
}

namespace {

TStelvaneQueryBuilderViewModel *queryBuilderPageOf(Jorv::UI::TViewModelList *pages)
{
    for (qsizetype i = 0; i < pages->Count(); ++i) {
        if (auto *page = qobject_cast<TStelvaneQueryBuilderViewModel *>(pages->Items(i)))
            return page;
    }
    return nullptr;
}

} // namespace

void TStelvaneMainViewModel::BuildSQLExecute(QObject *)
{
    const TStelvaneQueryBuilderViewModel *builder = queryBuilderPageOf(FViewModels);
    if (!builder || builder->SQL().trimmed().isEmpty())
        return;
    NewSQLTabWithSQL(this, builder->SQL());
}

void TStelvaneMainViewModel::BuildAndExecuteSQLExecute(QObject *)
{
    const TStelvaneQueryBuilderViewModel *builder = queryBuilderPageOf(FViewModels);
    if (!builder || builder->SQL().trimmed().isEmpty())
        return;
    TStelvaneSQLViewModel *page = NewSQLTab();
    page->SetSQL(builder->SQL());
    // The page's view binds it to the current database; without a view (no main
    // window yet) it gets it here, so the run never lands on no database.
    if (!page->Metadata())
        page->SetMetadata(FCurrentMetadata);
    page->ExecuteSQL();
}

} // namespace Stelvane
