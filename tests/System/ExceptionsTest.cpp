/*
 * Checks the exception that carries named parameters beside its message. Names and values are two
 * lists kept in step by position, SetParam either replaces or appends, and AddDataFields turns the
 * pairs into Name=Value strings. The last test throws one to check what survives the way to a
 * handler for the base class.
 */
#include "System/Exceptions.h"

#include <gtest/gtest.h>

using namespace Jorv::System;

TEST(ECustomExceptionTest, NewExceptionHasMessageOnlyAndIsNotFatal)
{
    const ECustomException e(QStringLiteral("Cannot open"));
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot open"));
    EXPECT_TRUE(e.Names().isEmpty());
    EXPECT_TRUE(e.Values().isEmpty());
    EXPECT_FALSE(e.IsFatal());
}

// The third call matches the first despite its different case: 1 becomes 26, while the position
// and the first spelling, ErrorCode, stay.
TEST(ECustomExceptionTest, SettingANameAgainReplacesItsValueInPlace)
{
    ECustomException e(QStringLiteral("Cannot open"));
    e.SetParam(QStringLiteral("ErrorCode"), QStringLiteral("1"));
    e.SetParam(QStringLiteral("SQL"), QStringLiteral("select 1"));
    e.SetParam(QStringLiteral("ERRORCODE"), QStringLiteral("26"));

    EXPECT_EQ(e.Names(), QStringList({QStringLiteral("ErrorCode"), QStringLiteral("SQL")}));
    EXPECT_EQ(e.Values(), QStringList({QStringLiteral("26"), QStringLiteral("select 1")}));
    EXPECT_EQ(e.GetParam(QStringLiteral("errorcode")), QStringLiteral("26"));
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot open"));
}

// A missing name is no error, so a caller cannot tell it from a parameter whose value is empty.
TEST(ECustomExceptionTest, MissingNameReadsEmpty)
{
    ECustomException e(QStringLiteral("x"));
    e.SetParam(QStringLiteral("ErrorCode"), QStringLiteral("26"));
    EXPECT_EQ(e.GetParam(QStringLiteral("ExtendedErrorCode")), QString());
    EXPECT_EQ(e.GetParam(QString()), QString());
    // Only A to Z fold: other letters are different names.
    e.SetParam(QStringLiteral("Ä"), QStringLiteral("upper"));
    EXPECT_EQ(e.GetParam(QStringLiteral("ä")), QString());
}

// Fields already in the list are kept, and an exception without parameters adds none. An equals
// sign inside a value is not escaped, so a reader has to split at the first one.
TEST(ECustomExceptionTest, DataFieldsAreAppendedInParameterOrder)
{
    QStringList fields{QStringLiteral("Kept")};
    ECustomException(QStringLiteral("none")).AddDataFields(fields);
    EXPECT_EQ(fields, QStringList{QStringLiteral("Kept")});

    ECustomException e(QStringLiteral("x"));
    e.SetParam(QStringLiteral("ErrorCode"), QStringLiteral("26"));
    e.SetParam(QStringLiteral("SQL"), QStringLiteral("a=b"));
    e.AddDataFields(fields);
    EXPECT_EQ(fields, QStringList({QStringLiteral("Kept"), QStringLiteral("ErrorCode=26"),
                                   QStringLiteral("SQL=a=b")}));
}

// Throwing makes a new object from e, so the flag and the message have to be carried over with it.
TEST(ECustomExceptionTest, CaughtAsPlatformException)
{
    try {
        ECustomException e(QStringLiteral("Fatal one"));
        e.SetIsFatal(true);
        throw e;
    } catch (const Exception &caught) {
        const auto *custom = dynamic_cast<const ECustomException *>(&caught);
        ASSERT_NE(custom, nullptr);
        EXPECT_TRUE(custom->IsFatal());
        EXPECT_STREQ(caught.what(), "Fatal one");
    }
}
