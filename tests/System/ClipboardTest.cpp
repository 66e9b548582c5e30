/*
 * Checks that data and components survive a trip through the clipboard, and that text which does
 * not fit is refused with an exact message. Clipboard tests pass operation strings to runSession
 * and compare the helper's output lines with the expected ones; the operations of one call share a
 * session, so their order matters. The other tests call BytesToComponent and ComponentToBytes in
 * this process and rely on the classes registered at start-up.
 */
#include "BuildTree.h"
#include "QtPrinters.h"

#include "TestObjects.h"

#include "System/Clipboard.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace Jorv::System;
using namespace Jorv::System::Tests;

namespace {

// The lambda runs during static initialisation, so the classes are registered before the first
// test reads a component.
const bool clipboardClassesRegistered = [] {
    RegisterClass(&TTestItem::staticMetaObject);
    RegisterClass(&TTestDerivedItem::staticMetaObject);
    RegisterClass(&TTestItemList::staticMetaObject);
    return true;
}();

// The clipboard needs a QGuiApplication, which this program does not have: the
// operations run in a helper that makes one, one output line per operation.
QStringList runSession(const QStringList &operations)
{
    QProcess process;
    process.start(BuildTreePath(CLIPBOARD_SESSION_PATH), operations);
    // EXPECT is used because ASSERT needs a function that returns void. The wait also answers
    // false when the helper could not be started.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(ClipboardTest, BlocksComeBackExactlyUnderTheirFormat)
{
    const QString binary = QStringLiteral("6100ff0d0a807a");
    QStringList operations, expected;
    for (const QString &format : {CF_CSV, CF_CSV_BINARY, CF_CSV_BINARY_QUOTED, CF_JSON_DATASET}) {
        operations << QStringLiteral("set:%1:%2").arg(format, binary) << QStringLiteral("get:") + format;
        expected << QStringLiteral("set") << QStringLiteral("bytes ") + binary;
    }
    // The loop ended by setting CF_JSON_DATASET, yet after this CF_CSV set that format answers
    // "none": a new block replaces the whole clipboard, not just its own format.
    operations << QStringLiteral("set:%1:312c32").arg(CF_CSV) << QStringLiteral("get:") + CF_JSON_DATASET;
    expected << QStringLiteral("set") << QStringLiteral("none");
    // An empty block still counts as present: get answers "bytes " with nothing after it, and
    // paste answers "null" instead of the "none" of an absent format.
    operations << QStringLiteral("set:%1:").arg(CF_CSV_BINARY) << QStringLiteral("get:") + CF_CSV_BINARY
               << QStringLiteral("paste:%1:TTestItem").arg(CF_CSV_BINARY);
    expected << QStringLiteral("set") << QStringLiteral("bytes ") << QStringLiteral("null");
    EXPECT_EQ(runSession(operations), expected);
}

TEST(ClipboardTest, ComponentIsCopiedAndPastedAsANewObject)
{
    // The paste asks for a TTestItem and gets a TTestDerivedItem, because the class comes from the
    // text and the requested one is only the base it must fit. The last paste finds no CF_CSV
    // block.
    EXPECT_EQ(runSession({QStringLiteral("copy:%1:orders").arg(CF_JSON_DATASET),
                          QStringLiteral("paste:%1:TTestItem").arg(CF_JSON_DATASET),
                          QStringLiteral("paste:%1:TTestItem").arg(CF_CSV)}),
              (QStringList{QStringLiteral("copied"),
                           QStringLiteral(R"(object {"Type":"TTestDerivedItem","Value":{"Name":"orders",)"
                                          R"("Size":0,"Shape":"shRound","Caption":"ORDERS","Weight":1.5}})"),
                           QStringLiteral("none")}));
}

TEST(ClipboardTest, ClipboardNeedsAGuiApplication)
{
    EXPECT_EQ(messageOf([] { SetClipboardBytes(CF_CSV, "1"); }),
              QStringLiteral("The clipboard needs a QGuiApplication; create one first"));
}

TEST(ClipboardTest, ComponentIsReadIntoTheInstanceGiven)
{
    TTestDerivedItem copied;
    copied.SetName(QStringLiteral("orders"));
    TTestDerivedItem instance;
    EXPECT_EQ(BytesToComponent(ComponentToBytes(&copied), &instance, TTestItem::staticMetaObject), &instance);
    EXPECT_EQ(instance.Name(), QStringLiteral("orders"));
    // Empty input gives nullptr without an exception, even though an instance was passed.
    EXPECT_EQ(BytesToComponent(QByteArray(), &instance, TTestItem::staticMetaObject), nullptr);

    TTestItemList wrong;
    // The text itself would fit, since it holds a TTestDerivedItem; it is the class of the given
    // instance that is refused.
    EXPECT_EQ(messageOf([&] { BytesToComponent(ComponentToBytes(&copied), &wrong, TTestItem::staticMetaObject); }),
              QStringLiteral("The text is not a component: it is read into a TTestItemList where a "
                             "TTestItem is expected"));
}

struct PasteCase
{
    const char *name;
    QByteArray text;
    QString message;
};

class ClipboardPasteTest : public testing::TestWithParam<PasteCase>
{};

// The clipboard's text comes from whatever program copied last.
TEST_P(ClipboardPasteTest, ForeignTextCreatesNothingUnexpected)
{
    const PasteCase &c = GetParam();
    // Frees the component if a case that should throw returns one after all.
    std::unique_ptr<QObject> pasted;
    EXPECT_EQ(messageOf([&] { pasted.reset(BytesToComponent(c.text, nullptr, TTestItem::staticMetaObject)); }),
              c.message);
    EXPECT_EQ(pasted, nullptr);
}

// A registered class of the wrong kind and an unregistered name give the same wording. The last
// case passes the class check and fails later, on a property value, so its message lacks the
// common prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardPasteTest,
    testing::Values(
        PasteCase{"RegisteredClassOfAnotherKind", R"({"Type":"TTestItemList","Value":{"Items":[]}})",
                  QStringLiteral("The text is not a component: it holds a TTestItemList where a TTestItem "
                                 "is expected")},
        PasteCase{"UnregisteredClass", R"({"Type":"TNowhere","Value":{}})",
                  QStringLiteral("The text is not a component: it holds a TNowhere where a TTestItem is "
                                 "expected")},
        PasteCase{"NoClass", R"({"Value":{}})", QStringLiteral("The text is not a component: it names no class")},
        PasteCase{"NotAnObject", "[1]", QStringLiteral("The text is not a component: it is no JSON object")},
        PasteCase{"NotJSON", "object Item1: TTestItem end",
                  QStringLiteral("The text is not a component: Invalid value. at offset 0")},
        PasteCase{"PropertyThatDoesNotFit", R"({"Type":"TTestItem","Value":{"Size":"large"}})",
                  QStringLiteral("Invalid class typecast")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
