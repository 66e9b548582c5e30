#include "System/Services.h"

#include <vector>
#include <QCoreApplication>

namespace Jorv::System {

// Services register their factories while the program sets itself up and are only
// looked up afterwards; registration order decides which of two factories serving the
// same interface answers, so duplicates are kept.

namespace {

std::vector<std::unique_ptr<TServiceFactory>> &factories()
{
    static std::vector<std::unique_ptr<TServiceFactory>> registered;
    return registered;
}

} // namespace

TServiceFactory::~TServiceFactory() = default;

void RegisterServiceFactory(std::unique_ptr<TServiceFactory> factory)
{
    if (factory)
        factories().push_back(std::move(factory));
}

std::shared_ptr<IInterface> FindService(const QUuid &iid)
{
    for (const auto &factory : factories()) {
        if (factory->ClassType().Implements(iid))
            return factory->CreateService();
    }
    return nullptr;
}

std::shared_ptr<IInterface> GetService(const QUuid &iid)
{
    auto service = FindService(iid);
    if (!service)
        throw Exception(QCoreApplication::translate("Stelvane", "Service factory not found for %1").arg(GuidToString(iid)));
    return service;
}

} // namespace Jorv::System
