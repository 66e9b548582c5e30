#include "View/SQLView.h"

namespace Stelvane {

// The Indexes tab: the indexes SQLite's index advisor suggests for the statement around
// the caret (or the selection). Its controls and state live in TAdvicePage.

struct TStelvaneSQLView::TAdvicePage
{
};

void TStelvaneSQLView::CreateAdvicePage()
{
    FAdvicePage = new TAdvicePage;
}

void TStelvaneSQLView::DestroyAdvicePage()
{
    delete FAdvicePage;
    FAdvicePage = nullptr;
}

void TStelvaneSQLView::UpdateAdviceLayoutMetrics() {}

void TStelvaneSQLView::AdviseIndexes(QObject *) {}

} // namespace Stelvane
