/*
 * Checks the test that tells a live TValidObject from a null one, one in the middle of its
 * destruction and one already released. IsValidObject only answers yes or no, while CheckValidity
 * also fills in a message naming the error.
 */
#include "QtPrinters.h"
#include "System/ValidObject.h"

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

TEST(ValidObjectTest, LiveObjectPassesAndForeignClassPasses)
{
    TValidObject live;
    QObject foreign;
    EXPECT_TRUE(IsValidObject(&live, QStringLiteral("TValidObject"), QStringLiteral("T.M")));
    EXPECT_TRUE(IsValidObject(&foreign, QStringLiteral("QObject"), QStringLiteral("T.M")));
    // Starts with old text to show that a passing check clears the message instead of leaving it.
    QString message = QStringLiteral("stale");
    EXPECT_TRUE(live.CheckValidity(QStringLiteral("C"), QStringLiteral("C.M"), message));
    EXPECT_TRUE(message.isEmpty());
}

TEST(ValidObjectTest, NullReference)
{
    QString message;
    EXPECT_FALSE(TValidObject::CheckValidity(nullptr, QStringLiteral("C"), QStringLiteral("C.M"), message));
    // The class and method names passed in do not appear for null, unlike in the message for a
    // destroyed object.
    EXPECT_EQ(message, QStringLiteral("Error 100223. Accessing nil object."));
    EXPECT_FALSE(IsValidObject(static_cast<const TValidObject *>(nullptr), {}, {}));
}

TEST(ValidObjectTest, ObjectTestedFromWithinItsOwnDestruction)
{
    bool tested = false;
    {
        TValidObject object;
        // Taken while the object is whole. By the time destroyed is emitted, from QObject's
        // destructor, the TValidObject part is already gone.
        const TValidObject *valid = &object;
        QObject::connect(&object, &QObject::destroyed, [&](QObject *) {
            EXPECT_FALSE(IsValidObject(valid, QStringLiteral("TValidObject"), QStringLiteral("X.Y")));
            QString message;
            EXPECT_FALSE(TValidObject::CheckValidity(valid, QStringLiteral("TFoo"),
                                                     QStringLiteral("TFoo.Bar"), message));
            EXPECT_EQ(message,
                      QStringLiteral("Error 100224. Accessing destroyed object. [TFoo] [TFoo.Bar]"));
            tested = true;
        });
    }
    // Proves that the handler ran; without it, the checks inside could be skipped unnoticed.
    EXPECT_TRUE(tested);
}

TEST(ValidObjectTest, ReleasedObjectIsInvalidWithoutItsMemoryBeingRead)
{
    auto *object = new TValidObject;
    const TValidObject *dangling = object;
    delete object;
    // Under AddressSanitizer any read of the released memory would fail this test.
    EXPECT_FALSE(IsValidObject(dangling, QStringLiteral("TValidObject"), QStringLiteral("X.Y")));
}

} // namespace
