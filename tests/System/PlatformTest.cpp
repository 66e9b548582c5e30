/*
 * Covers event handlers bound to objects, the text form of GUIDs and class lookup by name. A
 * Listener serves as the event target, and its counter shows whether a call arrived. The handler
 * tests also depend on the target's lifetime, since an event may outlive its object.
 */
#include "QtPrinters.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Interface.h"
#include "System/Platform/Method.h"

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

class Listener : public QObject
{
public:
    int calls = 0;
    void onEvent(QObject *) { ++calls; }
    void onOther(QObject *) { calls += 100; }
};

} // namespace

TEST(MethodTest, EqualOnlyForSameCodeAndObject)
{
    Listener a, b;
    EXPECT_EQ(TNotifyEvent(&a, &Listener::onEvent), TNotifyEvent(&a, &Listener::onEvent));
    // Same code on another object, then other code on the same object: either difference makes the
    // events unequal.
    EXPECT_NE(TNotifyEvent(&a, &Listener::onEvent), TNotifyEvent(&b, &Listener::onEvent));
    EXPECT_NE(TNotifyEvent(&a, &Listener::onEvent), TNotifyEvent(&a, &Listener::onOther));
}

TEST(MethodTest, CallThroughDestroyedObjectDoesNothing)
{
    // Created on the heap so that the test can destroy it while the event still exists.
    auto *listener = new Listener;
    TNotifyEvent event(listener, &Listener::onEvent);
    EXPECT_TRUE(event(nullptr));
    EXPECT_EQ(listener->calls, 1);
    delete listener;
    EXPECT_FALSE(event.IsAlive());
    // The result tells the caller whether the handler ran; with the target gone it is false.
    EXPECT_FALSE(event(nullptr));
}

TEST(MethodTest, EventTypesAreRecognised)
{
    EXPECT_TRUE(IsMethodType(QMetaType::fromType<TNotifyEvent>()));
    EXPECT_FALSE(IsMethodType(QMetaType::fromType<QString>()));
}

TEST(PlatformTest, GuidTextIsBracedUpperCase)
{
    // QUuid itself writes lower-case digits, so the upper case must come from GuidToString.
    EXPECT_EQ(GuidToString(QUuid(QStringLiteral("{6df9189a-f474-4132-b69c-aabda03a3dbf}"))),
              QStringLiteral("{6DF9189A-F474-4132-B69C-AABDA03A3DBF}"));
}

TEST(PlatformTest, ClassNamesDropNamespacesAndLookupIgnoresCase)
{
    EXPECT_EQ(ClassName(&QObject::staticMetaObject), QStringLiteral("QObject"));
    // Registration has to precede the lookup, which then returns the same meta-object under a
    // differently cased name.
    RegisterClass(&QObject::staticMetaObject);
    EXPECT_EQ(FindClass(QStringLiteral("qobject")), &QObject::staticMetaObject);
    EXPECT_EQ(FindClass(QStringLiteral("TNoSuchClass")), nullptr);
}
