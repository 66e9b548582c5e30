/*
 * Checks how services are looked up by interface. Two factories are registered while the program's
 * static objects are set up, before a test body runs, and the tests then ask for a service by
 * interface type or by interface id. The registry is shared by the whole program, so the results
 * depend on the order of those two registrations.
 */
#include "QtPrinters.h"
#include "System/Services.h"

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

class ITestGreeting : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{8B0F1C2E-0D7A-4C55-9E21-3A6F4B5C7D10}")
    virtual QString Greeting() const = 0;
};

class ITestCounter : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{1E2D3C4B-5A69-4788-9766-554433221100}")
    virtual int Next() = 0;
};

class ITestUnserved : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}")
};

class TFirstService : public ITestGreeting, public ITestCounter
{
public:
    QString Greeting() const override { return QStringLiteral("first"); }
    int Next() override { return ++m_count; }

private:
    int m_count = 0;
};

class TSecondService : public ITestGreeting
{
public:
    QString Greeting() const override { return QStringLiteral("second"); }
};

// Registered once for the whole test program, in this order.
const bool registered = [] {
    RegisterServiceFactory<TServiceFactoryOf<TFirstService, ITestGreeting, ITestCounter>>();
    // Offers ITestGreeting a second time. The factory above already serves it, so "second" must
    // not be what a lookup returns.
    RegisterServiceFactory<TServiceFactoryOf<TSecondService, ITestGreeting>>();
    return true;
}();

TEST(ServicesTest, FirstRegisteredFactoryServesAnInterface)
{
    ASSERT_TRUE(registered);
    EXPECT_EQ(GetService<ITestGreeting>()->Greeting(), QStringLiteral("first"));
}

TEST(ServicesTest, FactoryServesEveryInterfaceOfItsClass)
{
    auto counter = GetService<ITestCounter>();
    // The count starts at 0 and is raised before it is returned, so 1 holds only while nothing
    // else has called Next() on this object.
    EXPECT_EQ(counter->Next(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ITestGreeting>(counter)->Greeting(), QStringLiteral("first"));
}

TEST(ServicesTest, MissingService)
{
    // The same absence is reported in two ways: FindService returns null, while GetService raises
    // an exception whose message carries the interface id.
    EXPECT_EQ(FindService<ITestUnserved>(), nullptr);
    try {
        GetService(ITestUnserved::IID());
        FAIL() << "nothing raised";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Service factory not found for {0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}"));
    }
}

} // namespace
