#pragma once

#include "System/Platform/Exception.h"
#include "System/Platform/Interface.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <type_traits>

namespace Jorv::System {

// The class of a service object, as the registry sees it: its name and the
// interfaces it implements.
struct TServiceClass
{
    QString Name;
    QList<QUuid> Interfaces;

    bool Implements(const QUuid &iid) const { return Interfaces.contains(iid); }
};

// Hands out one kind of service object. Whether every lookup gets a new object or the
// same one is the factory's choice.
class TServiceFactory
{
public:
    virtual ~TServiceFactory();
    virtual std::shared_ptr<IInterface> CreateService() const = 0;
    virtual const TServiceClass &ClassType() const = 0;
};

// The factory for a service class with a default constructor, which serves each of
// the listed interfaces; each lookup gets a new object.
template <class Service, class... Interfaces>
class TServiceFactoryOf : public TServiceFactory
{
    static_assert((std::is_base_of_v<Interfaces, Service> && ...),
                  "the service class must implement every interface it serves");

public:
    std::shared_ptr<IInterface> CreateService() const override
    {
        return std::make_shared<Service>();
    }

    const TServiceClass &ClassType() const override
    {
        static const TServiceClass cls{QString::fromLatin1(typeid(Service).name()),
                                       {Interfaces::IID()...}};
        return cls;
    }
};

void RegisterServiceFactory(std::unique_ptr<TServiceFactory> factory);
template <class Factory>
void RegisterServiceFactory()
{
    RegisterServiceFactory(std::make_unique<Factory>());
}

// The service from the first registered factory whose class implements the interface;
// null when none does.
std::shared_ptr<IInterface> FindService(const QUuid &iid);
// As FindService, but a missing service is an error.
std::shared_ptr<IInterface> GetService(const QUuid &iid);

template <class Interface>
std::shared_ptr<Interface> AsInterface(const std::shared_ptr<IInterface> &service)
{
    if (!service)
        return nullptr;
    auto typed = std::dynamic_pointer_cast<Interface>(service);
    if (!typed)
        throw EIntfCastError();
    return typed;
}

template <class Interface>
std::shared_ptr<Interface> FindService()
{
    return AsInterface<Interface>(FindService(Interface::IID()));
}

template <class Interface>
std::shared_ptr<Interface> GetService()
{
    return AsInterface<Interface>(GetService(Interface::IID()));
}

} // namespace Jorv::System
