#include "QtPrinters.h"
#include "PropertyBindingTestObjects.h"

#include "Binding/PersistedPropertiesIntf.h"
#include "Binding/Properties.h"
#include "System/Services.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Jorv::Binding;
using namespace Jorv::System;
using namespace PropertyBindingTest;

namespace {

// The settings' list, as the settings object would keep it.
class TPersistTestSettings : public IPersistedProperties
{
public:
    QStringList StoredProperties() const override { return Lines; }
    void SetStoredProperties(const QStringList &lines) override { Lines = lines; }

    QStringList Lines;
};

// The service registry is process-wide and cannot forget a factory, and other tests
// need it without a persisted-properties service (or with a broken one). So this
// factory is registered before any test runs, ahead of theirs, and claims the interface
// only while a test of this file sets it up: serving the settings, or serving nothing.
class TPersistTestSettingsFactory : public TServiceFactory
{
public:
    static TServiceClass &Class()
    {
        static TServiceClass cls{QStringLiteral("TPersistTestSettings"), {}};
        return cls;
    }
    static std::shared_ptr<TPersistTestSettings> &Settings()
    {
        static auto settings = std::make_shared<TPersistTestSettings>();
        return settings;
    }
    static inline bool Serving = false;

    std::shared_ptr<IInterface> CreateService() const override
    {
        if (!Serving)
            return nullptr;
        return Settings();
    }
    const TServiceClass &ClassType() const override { return Class(); }
};

const bool persistTestFactoryRegistered = [] {
    RegisterServiceFactory<TPersistTestSettingsFactory>();
    return true;
}();

class PersistTestService
{
public:
    // Without lines: the interface is claimed, but no service is handed out.
    PersistTestService() { TPersistTestSettingsFactory::Class().Interfaces = {IPersistedProperties::IID()}; }
    ~PersistTestService()
    {
        TPersistTestSettingsFactory::Class().Interfaces.clear();
        TPersistTestSettingsFactory::Serving = false;
    }
    void Serve(const QStringList &lines)
    {
        TPersistTestSettingsFactory::Settings()->Lines = lines;
        TPersistTestSettingsFactory::Serving = true;
    }
};

TEST(PropertyPersistTest, RestoresStoresAndRestoresAgain)
{
    ASSERT_TRUE(persistTestFactoryRegistered);
    TPropertyBinding binding;
    TBoundView view;
    view.SetNumber(7);

    // Without the service nothing is loaded, and the next Persist asks again.
    PersistTestService service;
    binding.Persist(&view, QStringLiteral("Number"), QStringLiteral("GridHeight"),
                    QStringLiteral("OnChange"));
    EXPECT_EQ(view.Number(), 7);

    service.Serve({QStringLiteral("Other=1"), QStringLiteral("GridKind=bkView")});
    binding.Persist(&view, QStringLiteral("Kind"), QStringLiteral("GridKind"),
                    QStringLiteral("OnChange"));
    EXPECT_EQ(view.Kind(), TBoundView::bkView) << "restored by name";
    EXPECT_EQ(view.Number(), 7) << "nothing stored for it: the property stays as it was";

    view.SetNumber(120);
    const QStringList stored{QStringLiteral("Other=1"), QStringLiteral("GridKind=bkView"),
                             QStringLiteral("GridHeight=120")};
    EXPECT_EQ(binding.PersistedProperties().Lines(), stored);
    EXPECT_EQ(TPersistTestSettingsFactory::Settings()->Lines, stored);

    TPropertyBinding next;
    auto restored = std::make_unique<TBoundView>();
    next.Persist(restored.get(), QStringLiteral("Number"), QStringLiteral("gridheight"));
    EXPECT_EQ(restored->Number(), 120) << "keys compare without case";
    restored.reset();
    EXPECT_EQ(next.BindInfos().Count(), 0) << "the record goes with its source";
}

} // namespace
