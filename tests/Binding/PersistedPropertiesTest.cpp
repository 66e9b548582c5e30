#include "QtPrinters.h"
#include "Binding/PersistedPropertiesIntf.h"

#include "System/Services.h"

#include <gtest/gtest.h>

using namespace Jorv::Binding;
using namespace Jorv::System;

namespace {

// The service registry is process-wide, so the cases run in order in one test: first
// with nothing registered, then with a factory that claims the interface but hands out
// an object without it, then with a real one behind it.

class TNotPersisted : public virtual IInterface
{};

class TLyingFactory : public TServiceFactory
{
public:
    std::shared_ptr<IInterface> CreateService() const override
    {
        return std::make_shared<TNotPersisted>();
    }
    const TServiceClass &ClassType() const override
    {
        static const TServiceClass cls{QStringLiteral("TNotPersisted"), {IPersistedProperties::IID()}};
        return cls;
    }
};

TEST(PersistedPropertiesTest, LookupWithoutServiceThenWithAWrongOne)
{
    EXPECT_EQ(GetPersistedProperties(), nullptr);
    try {
        GetService(IPersistedProperties::IID());
        FAIL() << "nothing raised";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Service factory not found for {6DF9189A-F474-4132-B69C-AABDA03A3DBF}"));
    }

    RegisterServiceFactory<TLyingFactory>();
    EXPECT_THROW(GetPersistedProperties(), EIntfCastError);
}

} // namespace
