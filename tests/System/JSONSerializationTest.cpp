/*
 * Checks that objects survive the trip to JSON text and back, and how reading treats text that
 * does not fit. ObjectToJSON wraps an object in an envelope of "Type" and "Value", walking its Qt
 * properties in declaration order. Two readers take that text back into an existing object:
 * TryLoadObjectFromJSON answers false when something did not fit and keeps what did, while
 * LoadObjectFromJSON raises at the first problem. List items are created by class name, so their
 * classes have to be registered before a test reads them. The parameterized suites hold one rule
 * per case, and the plain tests cover whole objects, cycles, observers and objects with a form of
 * their own.
 */
#include "QtPrinters.h"

#include "TestObjects.h"

#include "System/JSONSerialization.h"
#include "System/JSONSerializer.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace Jorv::System::Tests {

// A settings-like object with a property of every kind that the serializer stores.
class TJsonSettings : public TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER m_count)
    Q_PROPERTY(qint64 Big MEMBER m_big)
    Q_PROPERTY(quint64 Huge MEMBER m_huge)
    Q_PROPERTY(short Small MEMBER m_small)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(QString Title MEMBER m_title)
    Q_PROPERTY(bool Enabled MEMBER m_enabled)
    Q_PROPERTY(TMode Mode MEMBER m_mode)
    Q_PROPERTY(TOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(QStringList Files MEMBER m_files)
    Q_PROPERTY(QString Summary READ Summary)
    Q_PROPERTY(Jorv::System::Tests::TTestItem *Font READ Font)
    Q_PROPERTY(Jorv::System::Tests::TTestItem *Optional MEMBER m_optional)
    Q_PROPERTY(Jorv::System::Tests::TTestItemList *Databases READ Databases)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange MEMBER m_onChange)

public:
    // Stored by name, so mdAuto is written as "mdAuto". Q_ENUM puts the names into the
    // meta-object; renaming a member therefore changes the stored text.
    enum TMode { mdOff, mdOn, mdAuto };
    Q_ENUM(TMode)
    enum TOption { opBold = 1, opItalic = 2, opUnderline = 4 };
    // The members are separate bits and are written as a comma-separated list in the order of the
    // enumeration: 4 | 1 gives "opBold,opUnderline" whichever was named first.
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)

    Q_INVOKABLE TJsonSettings() = default;

    TOptions Options() const { return m_options; }
    void SetOptions(TOptions options) { m_options = options; }
    // Derived from m_files and without a WRITE function, so it appears in the text but a value
    // read for it changes nothing and still counts as read.
    QString Summary() const { return QStringLiteral("%1 files").arg(m_files.size()); }
    // The object is part of the settings and the pointer is never null, so reading fills it in
    // place. The cast is needed because the property type is a plain pointer while the getter is
    // const; callers must not delete the result.
    TTestItem *Font() const { return const_cast<TTestItem *>(&m_font); }
    // Handed out the same way as the font: reading changes the items of this list and does not
    // replace the list itself.
    TTestItemList *Databases() const { return const_cast<TTestItemList *>(&m_databases); }

    int m_count = 0;
    qint64 m_big = 0;
    quint64 m_huge = 0;
    // Narrower than int, so that a number can be a valid integer and still lie outside the range
    // of its property.
    short m_small = 0;
    double m_ratio = 0;
    QString m_title;
    bool m_enabled = false;
    TMode m_mode = mdOff;
    TOptions m_options;
    QStringList m_files;
    TTestItem m_font;
    TTestItem *m_optional = nullptr; // Not owned.
    TTestItemList m_databases;
    // An event has no JSON form. Its key is left out on writing, and text that contains the key is
    // refused whatever value it gives.
    TNotifyEvent m_onChange;
};

// Makes opItalic | opBold a TOptions. Without it the result would be a plain integer, which does
// not convert to the flags type by itself.
Q_DECLARE_OPERATORS_FOR_FLAGS(TJsonSettings::TOptions)

// Holds a value that has no JSON form.
class TJsonOdd : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant Anything MEMBER m_anything)

public:
    Q_INVOKABLE TJsonOdd() = default;
    // The declared type alone makes the property unwritable: the test leaves the variant without a
    // value and writing still fails.
    QVariant m_anything;
};

// A link of a chain. Next is declared as a plain QObject pointer, so it can lead to another node,
// to an object that cannot be written, or back to the start.
class TJsonNode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER m_name)
    Q_PROPERTY(QObject *Next MEMBER m_next)

public:
    Q_INVOKABLE TJsonNode() = default;
    QString m_name;
    QObject *m_next = nullptr; // Not owned.
};

// Stores itself as an array of its words.
class TJsonWords : public QObject, public IJSONObjectSerializer
{
    Q_OBJECT
    Q_PROPERTY(QString Ignored MEMBER m_ignored)

public:
    Q_INVOKABLE TJsonWords() = default;
    // Supplies only the content of "Value"; the serializer puts the envelope with the class name
    // around it. Two words a and b give ["a","b"].
    TJSONValue ToJSON() const override
    {
        TJSONValue words = TJSONValue::Array();
        for (const QString &word : m_words)
            words.Append(TJSONValue::String(word));
        return words;
    }
    // Receives what ToJSON returned, without the envelope. The old words go first, so that reading
    // replaces them instead of adding to them.
    void FromJSON(const TJSONValue &content) override
    {
        m_words.clear();
        for (qsizetype i = 0; i < content.Count(); ++i)
            m_words.append(content.At(i).Text());
    }
    QStringList m_words;
    // Declared as a property to show that an object with its own form is not walked property by
    // property: this text never reaches the JSON.
    QString m_ignored;
};

// Stand-ins for the settings lists that read whatever class name their file gives.
class TDLTypeMappingExt : public TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Pattern MEMBER m_pattern)

public:
    Q_INVOKABLE TDLTypeMappingExt() = default;
    QString m_pattern;
};

// The list's name need not match the file, but its items are still created from the class name
// each one gives, which is why TDLTypeMappingExt is registered below.
class TDLTypeMappingsExt : public TJorvObjectList<TDLTypeMappingExt>
{
    Q_OBJECT

public:
    Q_INVOKABLE TDLTypeMappingsExt() = default;
};

class TExtensionListExt : public TJorvObjectList<TTestItem>
{
    Q_OBJECT

public:
    Q_INVOKABLE TExtensionListExt() = default;
};

} // namespace Jorv::System::Tests

using namespace Jorv::System;
using namespace Jorv::System::Tests;

namespace {

// Runs while static objects are initialized, before the first test, because items can only be
// created from registered names. TJsonSettings is included so that the case with an item of the
// wrong class gets past the name lookup and is refused by the list.
const bool jsonClassesRegistered = [] {
    for (const QMetaObject *cls :
         {&TTestItem::staticMetaObject, &TTestDerivedItem::staticMetaObject,
          &TJsonSettings::staticMetaObject, &TDLTypeMappingExt::staticMetaObject})
        RegisterClass(cls);
    return true;
}();

// The text of a settings envelope with the content given.
QString settingsText(const char *content)
{
    // Takes the members without their outer braces: "Count":3 becomes
    // {"Type":"TJsonSettings","Value":{"Count":3}}. Several members are separated by commas as in
    // any JSON object.
    return QStringLiteral(R"({"Type":"TJsonSettings","Value":{%1}})").arg(QString::fromUtf8(content));
}

// What python's json module makes of the text, written back in its own compact form.
QString throughPython(const QString &json)
{
    // Without python3 the caller gets a readable sentence, so its comparison fails with the reason
    // in view.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QStringLiteral("(python3 is not installed)");
    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import json,sys; print(json.dumps(json.load(sys.stdin),"
                                          " separators=(',',':')), end='')")});
    process.write(json.toUtf8());
    // json.load reads until the end of its input, so the script would wait until the timeout if
    // the channel stayed open.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // The error stream is added so that a parse error from Python shows up in the failed
    // comparison.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// The raw text is first checked for characters outside ASCII; only then does an independent parser
// read it. The comparison thus covers meaning and key order, while the exact escapes are left to
// the escape suite.
TEST(JSONSerializationTest, WritesEveryKindInDeclarationOrderAsAStandardReaderReadsIt)
{
    TJsonSettings settings;
    settings.m_count = -7;
    // The limits of both 64-bit types would lose digits if the serializer passed them through a
    // double.
    settings.m_big = std::numeric_limits<qint64>::min();
    settings.m_huge = std::numeric_limits<quint64>::max();
    settings.m_ratio = 0.1;
    settings.m_title = QStringLiteral("caf\u00e9 / \"1\"");
    settings.m_enabled = true;
    settings.m_mode = TJsonSettings::mdAuto;
    // Combined in the reverse of the declared order, to show that the written order does not
    // depend on it.
    settings.m_options = TJsonSettings::opUnderline | TJsonSettings::opBold;
    // The second entry is a null string; it is written as an ordinary empty one and keeps its
    // place in the list.
    settings.m_files = {QStringLiteral("a.sql"), QString()};
    settings.m_font.SetName(QStringLiteral("Mono"));
    // A list for TTestItem may hold a derived class. The item is expected under its own class
    // name, with its additional Weight after the inherited properties.
    settings.m_databases.Add(new TTestDerivedItem);

    const QString json = ObjectToJSON(&settings);
    for (const QChar c : json)
        ASSERT_LT(c.unicode(), 0x80) << "not ASCII: " << json.toStdString();

    // A null Optional is written as {} and the read-only Summary is present, while OnChange has no
    // key at all.
    EXPECT_EQ(
        throughPython(json),
        QStringLiteral(
            R"({"Type":"TJsonSettings","Value":{"Count":-7,"Big":-9223372036854775808,)"
            R"("Huge":18446744073709551615,"Small":0,"Ratio":0.1,"Title":"caf\u00e9 / \"1\"",)"
            R"("Enabled":true,"Mode":"mdAuto","Options":"opBold,opUnderline",)"
            R"("Files":{"Type":"TStringList","Value":{"Items":["a.sql",""]}},"Summary":"2 files",)"
            R"("Font":{"Type":"TTestItem","Value":{"Name":"Mono","Size":0,"Shape":"shRound","Caption":"MONO"}},)"
            R"("Optional":{},)"
            R"("Databases":{"Type":"TTestItemList","Value":{"Items":[{"Type":"TTestDerivedItem",)"
            R"("Value":{"Name":"","Size":0,"Shape":"shRound","Caption":"","Weight":0}}]}}}})"));
}

// One string that goes through the Name property of an item, with the escaped form expected in the
// text.
struct EscapeCase
{
    const char *name;
    QString text;
    QString written;
    // Needed only where the original cannot be restored, as with half a surrogate pair.
    QString readBack; // the text itself when empty
};

class JSONEscapeTest : public testing::TestWithParam<EscapeCase>
{};

TEST_P(JSONEscapeTest, StringIsWrittenEscapedAndReadsBack)
{
    const EscapeCase &c = GetParam();
    TTestItem item(c.text);
    const QString json = ObjectToJSON(&item);
    // The quotes on both sides are part of the search, so additional characters before or after
    // the escaped form would make it fail.
    EXPECT_TRUE(json.contains(QStringLiteral(R"("Name":")") + c.written + u'"')) << json.toStdString();

    TTestItem back;
    ASSERT_TRUE(TryLoadObjectFromJSON(json, &back));
    EXPECT_EQ(back.Name(), c.readBack.isEmpty() ? c.text : c.readBack);
}

// Escapes use upper-case digits, and a character above U+FFFF takes two: U+1F600 less 0x10000 is
// 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200 give DE00. A half without
// its partner becomes U+FFFD, and the x after it is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, JSONEscapeTest,
    testing::Values(
        EscapeCase{"QuotationMark", QStringLiteral("\""), QStringLiteral(R"(\")"), {}},
        EscapeCase{"ReverseSolidus", QStringLiteral("\\"), QStringLiteral(R"(\\)"), {}},
        EscapeCase{"Solidus", QStringLiteral("/"), QStringLiteral(R"(\/)"), {}},
        EscapeCase{"NamedControls", QStringLiteral("\b\t\n\f\r"), QStringLiteral(R"(\b\t\n\f\r)"), {}},
        EscapeCase{"OtherControls", QString(QChar(0)) + QChar(0x1F), QStringLiteral(R"(\u0000\u001F)"), {}},
        EscapeCase{"DeleteStaysPlain", QStringLiteral("\x7F"), QStringLiteral("\x7F"), {}},
        EscapeCase{"LatinLetter", QStringLiteral("\u00E9"), QStringLiteral(R"(\u00E9)"), {}},
        EscapeCase{"UpperCaseHex", QStringLiteral("\uABCD"), QStringLiteral(R"(\uABCD)"), {}},
        EscapeCase{"OutsideTheBasicPlane", QStringLiteral("\U0001F600"),
                   QStringLiteral(R"(\uD83D\uDE00)"), {}},
        EscapeCase{"HalfASurrogatePair", QString(QChar(0xD83D)) + u'x', QStringLiteral(R"(\uFFFDx)"),
                   QStringLiteral("\uFFFDx")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JSONSerializationTest, RoundTripKeepsEveryValue)
{
    TJsonSettings source;
    source.m_count = std::numeric_limits<int>::min();
    source.m_big = 9007199254740993; // not exact as a double
    source.m_huge = std::numeric_limits<quint64>::max();
    // The lowest value a short can hold, so the range check must accept the limit itself.
    source.m_small = -32768;
    // Has no exact decimal form. The comparison below is exact, so enough digits must be written
    // to give back the same double.
    source.m_ratio = 1.0 / 3;
    source.m_title = QStringLiteral("line\r\nnext \U0001F600");
    source.m_enabled = true;
    source.m_mode = TJsonSettings::mdOn;
    source.m_options = TJsonSettings::opItalic | TJsonSettings::opBold;
    source.m_files = {QStringLiteral("x"), QStringLiteral("y")};
    source.m_font.SetSize(12);
    source.m_databases.Add(new TTestItem(QStringLiteral("main"), 1));
    auto *derived = new TTestDerivedItem;
    derived->SetWeight(2.5);
    source.m_databases.Add(derived);

    TJsonSettings target;
    // An item that is not in the source. Reading replaces the content of a list, so two items are
    // expected afterwards and not three.
    target.m_databases.Add(new TTestItem(QStringLiteral("stale")));
    ASSERT_TRUE(TryLoadObjectFromJSON(ObjectToJSON(&source), &target));

    EXPECT_EQ(target.m_count, source.m_count);
    EXPECT_EQ(target.m_big, source.m_big);
    EXPECT_EQ(target.m_huge, source.m_huge);
    EXPECT_EQ(target.m_small, source.m_small);
    EXPECT_EQ(target.m_ratio, source.m_ratio);
    EXPECT_EQ(target.m_title, source.m_title);
    EXPECT_EQ(target.m_enabled, true);
    EXPECT_EQ(target.m_mode, TJsonSettings::mdOn);
    EXPECT_EQ(target.m_options, source.m_options);
    EXPECT_EQ(target.m_files, source.m_files);
    EXPECT_EQ(target.m_font.Size(), 12);
    EXPECT_EQ(target.m_optional, nullptr);
    ASSERT_EQ(target.m_databases.Count(), 2);
    EXPECT_EQ(target.m_databases[0]->Name(), QStringLiteral("main"));
    // The cast succeeds only if the item was created from its stored class name; an item made from
    // the list's own item type would have no Weight.
    const auto *readDerived = qobject_cast<TTestDerivedItem *>(target.m_databases[1]);
    ASSERT_NE(readDerived, nullptr);
    EXPECT_EQ(readDerived->Weight(), 2.5);
}

// A text for the tolerant reader, the answer expected from it and, where the object's state
// matters, a function that inspects it.
struct TolerantCase
{
    const char *name;
    QString text;
    // False means that something was refused, not that nothing was read.
    bool allRead;
    std::function<void(const TJsonSettings &)> check;
};

class JSONTolerantReadTest : public testing::TestWithParam<TolerantCase>
{};

TEST_P(JSONTolerantReadTest, AnswersWhetherEverythingFitted)
{
    const TolerantCase &c = GetParam();
    TJsonSettings settings;
    // A value other than the default, so that a title left alone can be told from one that was
    // read as empty.
    settings.m_title = QStringLiteral("before");
    EXPECT_EQ(TryLoadObjectFromJSON(c.text, &settings), c.allRead);
    // Cases that pass nullptr test the answer alone; calling an empty std::function would throw.
    if (c.check)
        c.check(settings);
}

void titleUnchanged(const TJsonSettings &s)
{
    EXPECT_EQ(s.m_title, QStringLiteral("before"));
}

// Class names are compared without regard to case, property keys with it. Unknown keys and values
// for read-only properties do not count as failures, whereas a value of the wrong kind does. A
// number read into a string keeps its spelling, so 1.50 does not become 1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, JSONTolerantReadTest,
    testing::Values(
        TolerantCase{"EmptyTextReadsNothing", QString(), true, titleUnchanged},
        TolerantCase{"Array", QStringLiteral("[]"), false, titleUnchanged},
        TolerantCase{"NotJSON", QStringLiteral("{\"Type\":"), false, titleUnchanged},
        TolerantCase{"EmptyEnvelopeReadsNothing", QStringLiteral("{}"), true, titleUnchanged},
        TolerantCase{"TypeInOtherCase", QStringLiteral(R"({"Type":"tjsonSETTINGS","Value":{"Title":"x"}})"),
                     true, [](const TJsonSettings &s) { EXPECT_EQ(s.m_title, QStringLiteral("x")); }},
        TolerantCase{"OtherClass", QStringLiteral(R"({"Type":"TTestItem","Value":{}})"), false, titleUnchanged},
        TolerantCase{"NoValue", QStringLiteral(R"({"Type":"TJsonSettings"})"), false, titleUnchanged},
        TolerantCase{"UnknownAndMiscasedKeysAreIgnored", settingsText(R"("Nothing":1,"title":"x")"), true,
                     titleUnchanged},
        TolerantCase{"FirstOfDuplicateKeysCounts", settingsText(R"("Title":"first","Title":"second")"), true,
                     [](const TJsonSettings &s) { EXPECT_EQ(s.m_title, QStringLiteral("first")); }},
        TolerantCase{"StringTakesNumbersAndBooleans", settingsText(R"("Title":1.50,"Enabled":true)"), true,
                     [](const TJsonSettings &s) { EXPECT_EQ(s.m_title, QStringLiteral("1.50")); }},
        TolerantCase{"StringRefusesNull", settingsText(R"("Title":null)"), false, titleUnchanged},
        TolerantCase{"BooleanRefusesAString", settingsText(R"("Enabled":"true","Title":"after")"), false,
                     [](const TJsonSettings &s) {
                         // The string "true" is not converted, so the field keeps its default.
                         EXPECT_FALSE(s.m_enabled);
                         // One refused value does not take back the others.
                         EXPECT_EQ(s.m_title, QStringLiteral("after"));
                     }},
        TolerantCase{"IntegerRefusesAFraction", settingsText(R"("Count":1.5)"), false, nullptr},
        TolerantCase{"IntegerOutOfItsTypesRange", settingsText(R"("Small":40000,"Count":3)"), false,
                     [](const TJsonSettings &s) {
                         // 40000 is above 32767, the largest short. It is refused and not cut to
                         // 16 bits, which would have stored -25536.
                         EXPECT_EQ(s.m_small, 0);
                         EXPECT_EQ(s.m_count, 3);
                     }},
        TolerantCase{"UnknownEnumerationName", settingsText(R"("Mode":"mdNever")"), false, nullptr},
        TolerantCase{"EnumerationNameInOtherCase", settingsText(R"("Mode":"MDAUTO")"), true,
                     [](const TJsonSettings &s) { EXPECT_EQ(s.m_mode, TJsonSettings::mdAuto); }},
        TolerantCase{"SetWithBlanksAndBrackets", settingsText(R"("Options":"[opItalic, opBold]")"), true,
                     [](const TJsonSettings &s) {
                         // Brackets around the names and blanks after the comma are accepted:
                         // opItalic and opBold give 2 | 1 = 3.
                         EXPECT_EQ(s.m_options, TJsonSettings::opItalic | TJsonSettings::opBold);
                     }},
        TolerantCase{"EmptySet", settingsText(R"("Options":"")"), true,
                     [](const TJsonSettings &s) { EXPECT_EQ(int(s.m_options), 0); }},
        TolerantCase{"ReadOnlyValueIsLeftAlone", settingsText(R"("Summary":"9 files")"), true, nullptr},
        TolerantCase{"EventKeyIsUnsupported", settingsText(R"("OnChange":"x","Title":"after")"), false,
                     [](const TJsonSettings &s) { EXPECT_EQ(s.m_title, QStringLiteral("after")); }},
        TolerantCase{"ObjectIntoANullProperty",
                     settingsText(R"("Optional":{"Type":"TTestItem","Value":{}})"), false, nullptr},
        TolerantCase{"UnregisteredItemIsSkipped",
                     settingsText(R"("Databases":{"Type":"TTestItemList","Value":{"Items":[)"
                                  R"({"Type":"TNowhere","Value":{}},{"Type":"TTestItem","Value":{"Name":"kept"}}]}})"),
                     false,
                     [](const TJsonSettings &s) {
                         // The item of unknown class is passed over and reading goes on with the
                         // next one. The count is asserted first because the next line indexes the
                         // list.
                         ASSERT_EQ(s.m_databases.Count(), 1);
                         EXPECT_EQ(s.m_databases[0]->Name(), QStringLiteral("kept"));
                     }},
        TolerantCase{"ItemOfAClassTheListDoesNotHold",
                     settingsText(R"("Databases":{"Type":"TTestItemList","Value":{"Items":[)"
                                  R"({"Type":"TJsonSettings","Value":{}}]}})"),
                     false, [](const TJsonSettings &s) { EXPECT_EQ(s.m_databases.Count(), 0); }},
        TolerantCase{"ItemThatFailsInsideIsKept",
                     settingsText(R"("Databases":{"Type":"TTestItemList","Value":{"Items":[)"
                                  R"({"Type":"TTestItem","Value":{"Size":"big","Name":"n"}}]}})"),
                     false,
                     [](const TJsonSettings &s) {
                         // Here the class is known and only Size is refused, so the item stays in
                         // the list with whatever else could be read.
                         ASSERT_EQ(s.m_databases.Count(), 1);
                         EXPECT_EQ(s.m_databases[0]->Name(), QStringLiteral("n"));
                     }}),
    [](const auto &info) { return std::string(info.param.name); });

// A text for the strict reader and the exact message of the exception it must raise.
struct StrictCase
{
    const char *name;
    QString text;
    QString message;
};

class JSONStrictReadTest : public testing::TestWithParam<StrictCase>
{};

TEST_P(JSONStrictReadTest, StopsAtTheFirstProblemWithItsMessage)
{
    const StrictCase &c = GetParam();
    TJsonSettings settings;
    // messageOf runs the call and returns the message of what it raised, or "(nothing raised)".
    // The settings are new for each case, so no case depends on an earlier one.
    EXPECT_EQ(messageOf([&] { LoadObjectFromJSON(c.text, &settings); }), c.message);
}

// Text that is not JSON at all is passed over in silence, but JSON of the wrong shape raises. A
// missing "Type" has one message for the outermost object and another for a list item. An item's
// class is looked up before its value is needed: {"Type":"X"} reports the class and not the
// missing "Value".
INSTANTIATE_TEST_SUITE_P(
    Cases, JSONStrictReadTest,
    testing::Values(
        StrictCase{"NotJSONDoesNothing", QStringLiteral("nonsense"), QStringLiteral("(nothing raised)")},
        StrictCase{"NotAnObject", QStringLiteral("[1]"), QStringLiteral("Invalid class typecast")},
        StrictCase{"NoType", QStringLiteral(R"({"Value":{}})"),
                   QStringLiteral("Field [Type] not found in JSONToObject")},
        StrictCase{"OtherClass", QStringLiteral(R"({"Type":"TTestItem","Value":{}})"),
                   QStringLiteral("Class type mismatch in JSONToObject")},
        StrictCase{"NoValue", QStringLiteral(R"({"Type":"TJsonSettings"})"),
                   QStringLiteral("Field [Value] not found in JSONToObject")},
        StrictCase{"ValueNotAnObject", QStringLiteral(R"({"Type":"TJsonSettings","Value":[]})"),
                   QStringLiteral("Invalid class typecast")},
        StrictCase{"BooleanGivenAString", settingsText(R"("Enabled":"true")"),
                   QStringLiteral("Invalid class typecast")},
        StrictCase{"UndeclaredSetMember", settingsText(R"("Options":"opBold,opShadow")"),
                   QStringLiteral("Invalid property element: opShadow")},
        StrictCase{"EventKey", settingsText(R"("OnChange":null)"),
                   QStringLiteral("TSerializer: Unsupported property type: TJsonSettings.OnChange :tkMethod")},
        StrictCase{"ItemWithoutType",
                   settingsText(R"("Databases":{"Type":"TTestItemList","Value":{"Items":[{"Value":{}}]}})"),
                   QStringLiteral(R"(JSONToObject: missing "Type" property)")},
        StrictCase{"UnregisteredItem",
                   settingsText(R"("Databases":{"Type":"TTestItemList","Value":{"Items":[{"Type":"X"}]}})"),
                   QStringLiteral(R"(JSONToObject: unregistered class "X")")},
        StrictCase{"ItemsNotAnArray",
                   settingsText(R"("Databases":{"Type":"TTestItemList","Value":{"Items":{}}})"),
                   QStringLiteral("Invalid class typecast")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JSONSerializationTest, StrictReadingKeepsWhatCameBeforeTheFailure)
{
    TJsonSettings settings;
    // The number 1 is no boolean, so Enabled raises. The keys stand in another order than the
    // properties to show which of the two orders counts.
    EXPECT_THROW(LoadObjectFromJSON(settingsText(R"("Mode":"mdOn","Enabled":1,"Count":5)"), &settings),
                 EInvalidCast);
    EXPECT_EQ(settings.m_count, 5); // declared before Enabled: properties go in their order
    // Mode is first in the text but declared after Enabled, so it was never reached. Values
    // already stored, such as Count, are not rolled back.
    EXPECT_EQ(settings.m_mode, TJsonSettings::mdOff);
}

TEST(JSONSerializationTest, NullObjectPropertyReadsBackAsNull)
{
    TJsonSettings settings;
    const QString json = ObjectToJSON(&settings);
    EXPECT_TRUE(json.contains(QStringLiteral(R"("Optional":{})")));
    TTestItem held;
    TJsonSettings target;
    // Points at an object beforehand, so that a reader which reset the pointer would be noticed.
    target.m_optional = &held;
    EXPECT_TRUE(TryLoadObjectFromJSON(json, &target));
    // An empty envelope means there is nothing to read: the pointer is kept and the answer is
    // still true.
    EXPECT_EQ(target.m_optional, &held);
    EXPECT_EQ(ObjectToJSON(nullptr), QStringLiteral("{}"));
}

TEST(JSONSerializationTest, UnwritablePropertyRaisesAtTheTopAndIsNullInside)
{
    TJsonOdd odd;
    // The outermost object has nothing that could stand in for it, so the failure goes to the
    // caller.
    EXPECT_EQ(messageOf([&] { ObjectToJSON(&odd); }),
              QStringLiteral("TSerializer: Unsupported property type: TJsonOdd.Anything :tkVariant"));

    TJsonNode node;
    node.m_next = &odd;
    // The same object one level down costs only its own place: Next becomes null and the node is
    // still written. This differs from a null pointer, which is written as {}.
    EXPECT_EQ(ObjectToJSON(&node), QStringLiteral(R"({"Type":"TJsonNode","Value":{"Name":"","Next":null}})"));
}

TEST(JSONSerializationTest, ObjectThatRefersBackToItselfIsCutWithNull)
{
    TJsonNode first, second;
    first.m_next = &second;
    // Closes the circle. Writing goes from first to second and meets first again, where it must
    // stop or it would never end.
    second.m_next = &first;
    EXPECT_EQ(ObjectToJSON(&first),
              QStringLiteral(R"({"Type":"TJsonNode","Value":{"Name":"","Next":)"
                             R"({"Type":"TJsonNode","Value":{"Name":"","Next":null}}}})"));
}

TEST(JSONSerializationTest, ClearingAListOnReadingIsSeenByItsObservers)
{
    TTestItemList list;
    list.Add(new TTestItem(QStringLiteral("a")));
    TRecorder recorder;
    // Attached after the item was added, so the recorder can only see what reading does. The text
    // has no items, which leaves the removal of "a" as the cause of any entry.
    list.AddObserver(recorder.ListEvent());
    EXPECT_TRUE(TryLoadObjectFromJSON(QStringLiteral(R"({"Type":"TTestItemList","Value":{"Items":[]}})"),
                                      &list));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(recorder.seen.isEmpty());
}

TEST(JSONSerializationTest, ObjectWithItsOwnFormIsStoredByItself)
{
    TJsonWords words;
    words.m_words = {QStringLiteral("a"), QStringLiteral("b")};
    words.m_ignored = QStringLiteral("not written");
    const QString json = ObjectToJSON(&words);
    EXPECT_EQ(json, QStringLiteral(R"({"Type":"TJsonWords","Value":["a","b"]})"));

    TJsonWords back;
    // The strict reader is used so that a problem with the array form would raise and not merely
    // answer false.
    LoadObjectFromJSON(json, &back);
    EXPECT_EQ(back.m_words, words.m_words);
}

// A factory for an object to read into. QObjects cannot be copied, so the case carries a function
// and the test creates its own object.
struct AnyTypeCase
{
    const char *name;
    std::function<QObject *()> create;
};

class JSONAnyTypeTest : public testing::TestWithParam<AnyTypeCase>
{};

// TRenamed is neither registered nor the name of any object here. For TJsonSettings such a
// mismatch is refused, but these three classes accept it.
TEST_P(JSONAnyTypeTest, SettingsListsReadWhateverClassTheFileNames)
{
    // Takes ownership of the new object, which would otherwise leak after the test.
    std::unique_ptr<QObject> object(GetParam().create());
    EXPECT_TRUE(TryLoadObjectFromJSON(QStringLiteral(R"({"Type":"TRenamed","Value":{}})"), object.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JSONAnyTypeTest,
    testing::Values(AnyTypeCase{"TypeMappings", [] { return new TDLTypeMappingsExt; }},
                    AnyTypeCase{"TypeMapping", [] { return new TDLTypeMappingExt; }},
                    AnyTypeCase{"ExtensionList", [] { return new TExtensionListExt; }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JSONSerializationTest, TypeMappingItemsReadThroughTheListInterface)
{
    TDLTypeMappingsExt mappings;
    // The outer name TOld is ignored, but the item must give a registered class. The strict reader
    // would raise if the item could not be created or added.
    LoadObjectFromJSON(QStringLiteral(R"({"Type":"TOld","Value":{"Items":[)"
                                      R"({"Type":"TDLTypeMappingExt","Value":{"Pattern":"INT*"}}]}})"),
                       &mappings);
    ASSERT_EQ(mappings.Count(), 1);
    EXPECT_EQ(mappings[0]->m_pattern, QStringLiteral("INT*"));
}

} // namespace

#include "JSONSerializationTest.moc"
