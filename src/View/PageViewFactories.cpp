/*
 * Fills the view-factory registry for the document pages, one template call per factory. Each call
 * asks the registry whether the factory's view model class is already served and registers only
 * when it is not, so the first factory for a class stays in place.
 */
#include "View/PageViewFactories.h"

#include "View/DDLViewFactory.h"
#include "View/DataViewFactory.h"
#include "View/DbPropertiesViewFactory.h"
#include "View/DesignViewFactory.h"
#include "View/ExtensionsViewFactory.h"
#include "View/LogViewFactory.h"
#include "View/ObjectDesignViewFactories.h"
#include "View/QueryBuilderViewFactory.h"
#include "View/SchemaViewFactory.h"
#include "View/SQLViewFactory.h"

namespace Stelvane {

namespace {

template <class Factory>
void registerOnce()
{
    const Factory factory;
    // The registry is asked by view model class, not by factory type, so an earlier factory of
    // another type for the same view model also suppresses this one.
    if (!Jorv::UI::TViewFactory::GetViewFactoryClass(factory.ViewModelClass()))
        Jorv::UI::TViewFactory::RegisterViewFactoryClass<Factory>();
}

} // namespace

void RegisterPageViewFactories()
{
    registerOnce<TStelvaneDataViewFactory>();
    registerOnce<TStelvaneSQLViewFactory>();
    registerOnce<TStelvaneDDLViewFactory>();
    registerOnce<TStelvaneDbPropertiesViewFactory>();
    registerOnce<TStelvaneSchemaViewFactory>();
    registerOnce<TStelvaneExtensionsViewFactory>();
    registerOnce<TStelvaneLogViewFactory>();
    registerOnce<TStelvaneQueryBuilderViewFactory>();
    // The design page and its three designers.
    registerOnce<TStelvaneDesignViewFactory>();
    registerOnce<TStelvaneTableDesignViewFactory>();
    registerOnce<TStelvaneViewDesignViewFactory>();
    registerOnce<TStelvaneVirtualTableDesignViewFactory>();
}

} // namespace Stelvane
