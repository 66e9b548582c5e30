#include "ObjectEditor/Controls/DataSearch.h"

namespace Jorv::Controls {

TDataSearch::TDataSearch(QObject *owner)
    : QObject(owner)
{
}

TDataSearch::~TDataSearch() = default;

} // namespace Jorv::Controls
