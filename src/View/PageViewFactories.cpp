#include "View/PageViewFactories.h"

#include "View/DDLViewFactory.h"
#include "View/DataViewFactory.h"
#include "View/SQLViewFactory.h"

namespace Stelvane {

void RegisterPageViewFactories()
{
    static const bool registered = [] {
        using Jorv::UI::TViewFactory;
        TViewFactory::RegisterViewFactoryClass<TStelvaneDataViewFactory>();
        TViewFactory::RegisterViewFactoryClass<TStelvaneSQLViewFactory>();
        TViewFactory::RegisterViewFactoryClass<TStelvaneDDLViewFactory>();
        return true;
    }();
    (void)registered;
}

} // namespace Stelvane
