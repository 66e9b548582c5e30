#include "View/SQLView.h"

namespace Stelvane {

// The Plan tab: SQLite's query plan of the statement around the caret (or of the
// selection). Its controls and state live in TPlanPage.

struct TStelvaneSQLView::TPlanPage
{
};

void TStelvaneSQLView::CreatePlanPage()
{
    FPlanPage = new TPlanPage;
}

void TStelvaneSQLView::DestroyPlanPage()
{
    delete FPlanPage;
    FPlanPage = nullptr;
}

void TStelvaneSQLView::UpdatePlanLayoutMetrics() {}

void TStelvaneSQLView::ExplainQueryPlan(QObject *) {}

} // namespace Stelvane
