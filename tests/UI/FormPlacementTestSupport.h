#pragma once

#include "System/Services.h"
#include "UI/FormPlacementIntf.h"

#include <memory>

// The service registry is process-wide and cannot forget a factory, and other tests
// need it without placement settings. So this factory is registered before any test
// runs and serves the settings only while a FormPlacementTestSettings lives.
class TFormPlacementTestSettings : public Jorv::UI::IPlacementSettings
{
public:
    QStringList &Placements() override { return Lines; }
    QStringList Lines;
};

class TFormPlacementTestFactory : public Jorv::System::TServiceFactory
{
public:
    static Jorv::System::TServiceClass &Class()
    {
        static Jorv::System::TServiceClass cls{QStringLiteral("TFormPlacementTestSettings"), {}};
        return cls;
    }
    static std::shared_ptr<TFormPlacementTestSettings> &Settings()
    {
        static auto settings = std::make_shared<TFormPlacementTestSettings>();
        return settings;
    }
    std::shared_ptr<Jorv::System::IInterface> CreateService() const override { return Settings(); }
    const Jorv::System::TServiceClass &ClassType() const override { return Class(); }
};

inline const bool formPlacementTestFactoryRegistered = [] {
    Jorv::System::RegisterServiceFactory<TFormPlacementTestFactory>();
    return true;
}();

// Serves empty placement settings for its lifetime.
class FormPlacementTestSettings
{
public:
    FormPlacementTestSettings()
    {
        TFormPlacementTestFactory::Settings()->Lines.clear();
        TFormPlacementTestFactory::Class().Interfaces = {Jorv::UI::IPlacementSettings::IID()};
    }
    ~FormPlacementTestSettings()
    {
        TFormPlacementTestFactory::Class().Interfaces.clear();
        TFormPlacementTestFactory::Settings()->Lines.clear();
    }
    QStringList &Lines() { return TFormPlacementTestFactory::Settings()->Lines; }
};
