/*
 * Exercises the property helpers that work through Qt's meta-objects: listing, creating, copying,
 * cloning and comparing objects. Small classes defined here each add one special trait, such as a
 * property type with its own comparer, an unsupported property, or a constructor that takes an
 * owner or cannot be invoked. Failures are checked by their message text, so a change in wording
 * breaks these tests.
 */
#include "TestObjects.h"

#include "System/Platform/Exception.h"
#include "System/Rtti.h"

#include <gtest/gtest.h>

using namespace Jorv::System;
using namespace Jorv::System::Tests;

namespace {

// A string type whose values are equal without regard to letter case, with its own
// comparer, the way identifier-valued properties compare.
struct TTestCaselessText
{
    QString text;
    // An exact comparison; ignoring letter case is left to TCaselessComparer.
    bool operator==(const TTestCaselessText &other) const { return text == other.text; }
};

// Convertible both ways to QString, which is what makes a type of our own a string.
const bool caselessTextIsAString = [] {
    // Runs during static initialisation, so both conversions exist before a test reads or compares
    // a Label.
    QMetaType::registerConverter<TTestCaselessText, QString>(
        [](const TTestCaselessText &value) { return value.text; });
    QMetaType::registerConverter<QString, TTestCaselessText>(
        [](const QString &text) { return TTestCaselessText{text}; });
    return true;
}();

// Handles one property type: it reads the named property from both objects and compares the texts
// without regard to case, so both must have that property.
class TCaselessComparer : public TPropertyComparer
{
public:
    QMetaType GetTypeInfo() const override { return QMetaType::fromType<TTestCaselessText>(); }
    bool SameProperty(const QObject *source, const QObject *target,
                      const QString &name) const override
    {
        const QByteArray property = name.toLatin1();
        return source->property(property).value<TTestCaselessText>().text.compare(
                   target->property(property).value<TTestCaselessText>().text, Qt::CaseInsensitive)
               == 0;
    }
};

} // namespace

namespace Jorv::System::Tests {

class TTestNamed : public TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(TTestCaselessText Label READ Label WRITE SetLabel)

public:
    Q_INVOKABLE TTestNamed() = default;
    TTestCaselessText Label() const { return m_label; }
    void SetLabel(const TTestCaselessText &label) { m_label = label; }

private:
    TTestCaselessText m_label;
};

// Its list-valued property is of a type the helpers refuse, which makes copying and comparing
// fail.
class TTestUnsupported : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList Values READ Values WRITE SetValues)

public:
    Q_INVOKABLE TTestUnsupported() = default;
    QVariantList Values() const { return m_values; }
    void SetValues(const QVariantList &values) { m_values = values; }

private:
    QVariantList m_values;
};

// Can be constructed only with an owner argument, so creation has to find this second form of
// constructor; the flag records that it did.
class TTestComponent : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TTestComponent(QObject *owner)
        : QObject(owner)
    {
        constructedWithOwner = true;
    }
    bool constructedWithOwner = false;
};

// The implicit constructor is not invokable, so the meta-object lists none, although plain C++
// code can still create the object.
class TTestNoConstructor : public QObject
{
    Q_OBJECT
};

// Copies a field that is not a reflected property.
class TTestWithHiddenState : public TNotifyPropertyChanged, public ICopyProperties
{
    Q_OBJECT

public:
    Q_INVOKABLE TTestWithHiddenState() = default;
    int hidden = 0;
    void CopyProperties(const QObject *source) override
    {
        // The cast is unchecked: the source must be a TTestWithHiddenState and must not be null.
        hidden = static_cast<const TTestWithHiddenState *>(source)->hidden;
    }
};

} // namespace Jorv::System::Tests

namespace {

TEST(RttiTest, PublishedPropertiesLeaveOutQObjectsOwn)
{
    QStringList names;
    for (const QMetaProperty &p : PublishedProperties(&TTestDerivedItem::staticMetaObject))
        names.append(QString::fromLatin1(p.name()));
    // Inherited properties come before the class's own, and objectName is absent.
    EXPECT_EQ(names, (QStringList{"Name", "Size", "Shape", "Caption", "Weight"}));
}

TEST(RttiTest, CreateInstance)
{
    std::unique_ptr<QObject> item(CreateInstance(&TTestItem::staticMetaObject));
    EXPECT_EQ(item->metaObject(), &TTestItem::staticMetaObject);

    std::unique_ptr<QObject> component(CreateInstance(&TTestComponent::staticMetaObject));
    EXPECT_TRUE(static_cast<TTestComponent *>(component.get())->constructedWithOwner);
    // The owner passed to the constructor was null, so the unique_ptr is the sole owner.
    EXPECT_EQ(component->parent(), nullptr);

    EXPECT_EQ(messageOf([] { CreateInstance(&TTestNoConstructor::staticMetaObject); }),
              QStringLiteral("Constructor not found for class TTestNoConstructor"));
}

TEST(RttiTest, CopyIsAllowedOnlyTowardsTheSameClassOrADescendant)
{
    TTestDerivedItem derived;
    TTestItem base(QStringLiteral("b"), 4);
    EXPECT_EQ(messageOf([&] { CopyObjectProperties(&derived, &base); }),
              QStringLiteral("Cannot copy TTestDerivedItem to TTestItem"));

    // Weight does not exist in the source's class, so the copy must leave the 2.5 set here while
    // it overwrites the inherited properties.
    derived.SetWeight(2.5);
    base.SetShape(TTestItem::shSquare);
    CopyObjectProperties(&base, &derived);
    EXPECT_EQ(derived.Name(), QStringLiteral("b"));
    EXPECT_EQ(derived.Size(), 4);
    EXPECT_EQ(derived.Shape(), TTestItem::shSquare);
    EXPECT_EQ(derived.Weight(), 2.5);
}

TEST(RttiTest, UnsupportedPropertyIsReportedWithTheFailingProperty)
{
    TTestUnsupported source, target;
    try {
        CopyObjectProperties(&source, &target);
        FAIL() << "nothing raised";
    } catch (const Exception &e) {
        // The outer message names the class and property; the cause is kept as the inner
        // exception.
        EXPECT_EQ(e.Message(), QStringLiteral("Can not copy property TTestUnsupported.Values"));
        EXPECT_EQ(ExceptionMessage(e.InnerException()),
                  QStringLiteral("Unsupported property type: Values"));
    }
    EXPECT_EQ(messageOf([&] { SameObjectProperties(&source, &target); }),
              QStringLiteral("Can not compare property TTestUnsupported.Values"));
}

TEST(RttiTest, CloneCopiesPropertiesReferencesEventsAndHiddenState)
{
    TTestItem child(QStringLiteral("c"));
    TTestOwner owner;
    owner.SetChild(&child);
    owner.Items()->Add(new TTestItem(QStringLiteral("i"), 3));
    TRecorder recorder;
    const TNotifyEvent event(&recorder, &TRecorder::OnNotify);
    owner.SetOnChange(event);

    std::unique_ptr<TTestOwner> clone(CloneObject(&owner));
    // A plain reference is shared with the original, whereas the list's items are duplicated:
    // another address, the same values.
    EXPECT_EQ(clone->Child(), &child);
    EXPECT_EQ(clone->OnChange(), event);
    ASSERT_EQ(clone->Items()->Count(), 1);
    EXPECT_NE(clone->Items()->Items(0), owner.Items()->Items(0));
    EXPECT_EQ(clone->Items()->Items(0)->Size(), 3);
    EXPECT_TRUE(SameObjectProperties(&owner, clone.get()));

    TTestWithHiddenState hidden;
    hidden.hidden = 42;
    std::unique_ptr<TTestWithHiddenState> hiddenClone(CloneObject(&hidden));
    // The field is no property, so 42 can arrive only through CopyProperties.
    EXPECT_EQ(hiddenClone->hidden, 42);
}

TEST(RttiTest, SameObjectPropertiesIsDeep)
{
    TTestOwner a, b;
    a.Items()->Add(new TTestItem(QStringLiteral("x")));
    a.Items()->Add(new TTestItem(QStringLiteral("y")));
    b.Items()->Add(new TTestItem(QStringLiteral("y")));
    b.Items()->Add(new TTestItem(QStringLiteral("x")));
    EXPECT_FALSE(SameObjectProperties(&a, &b)) << "same items in another order";
    // Turns y, x into x, y, after which the two lists agree item by item.
    b.Items()->Exchange(0, 1);
    EXPECT_TRUE(SameObjectProperties(&a, &b));

    TTestItem childA(QStringLiteral("c")), childB(QStringLiteral("c"));
    a.SetChild(&childA);
    b.SetChild(&childB);
    EXPECT_TRUE(SameObjectProperties(&a, &b)) << "distinct but equal children";
    // Children are compared by their values and not by address, so one changed size makes the
    // owners differ.
    childB.SetSize(1);
    EXPECT_FALSE(SameObjectProperties(&a, &b));

    // Two nulls are the same and a null differs from an object. Objects of different classes
    // differ even when one class derives from the other.
    EXPECT_TRUE(SameObjectProperties(nullptr, nullptr));
    EXPECT_FALSE(SameObjectProperties(&a, nullptr));
    TTestItem item;
    TTestDerivedItem derived;
    EXPECT_FALSE(SameObjectProperties(&item, &derived));
}

TEST(RttiTest, ListDifferentProperties)
{
    TTestItem a(QStringLiteral("a"), 1), b(QStringLiteral("b"), 1);
    b.SetShape(TTestItem::shSquare);
    QStringList names;
    ListDifferentProperties(&a, &b, names);
    // Caption differs too, but a read-only property is never compared.
    EXPECT_EQ(names, (QStringList{"Name", "Shape"}));

    TTestDerivedItem derived;
    names.clear();
    ListDifferentProperties(&a, &derived, names);
    // With different classes no single properties are listed; the one entry ClassType stands for
    // the difference.
    EXPECT_EQ(names, QStringList{"ClassType"});

    names.clear();
    // An object compared with itself or with null adds no names.
    ListDifferentProperties(&a, &a, names);
    ListDifferentProperties(&a, nullptr, names);
    EXPECT_TRUE(names.isEmpty());
}

TEST(RttiTest, RegisteredComparerDecidesForItsType)
{
    ASSERT_TRUE(caselessTextIsAString);
    // Static because the registry hands back this very object, as the address check below shows,
    // so it must outlive the test.
    static const TCaselessComparer comparer;
    TPropertyComparer::RegisterComparer(comparer);
    EXPECT_EQ(&TPropertyComparer::GetComparer(QMetaType::fromType<TTestCaselessText>()), &comparer);
    EXPECT_EQ(&TPropertyComparer::GetComparer(QMetaType::fromType<QString>()),
              &TPropertyComparer::Default());

    TTestNamed a, b;
    a.SetLabel({QStringLiteral("Orders")});
    b.SetLabel({QStringLiteral("ORDERS")});
    EXPECT_TRUE(SameObjectProperties(&a, &b));
    // The default comparer sees Orders and ORDERS as different, so the match above came from the
    // registered one.
    EXPECT_FALSE(TPropertyComparer::Default().SameProperty(&a, &b, QStringLiteral("Label")));

    // A type takes one comparer; a second for the same type is refused with an exception.
    static const TCaselessComparer second;
    EXPECT_EQ(messageOf([] { TPropertyComparer::RegisterComparer(second); }),
              QStringLiteral("Property comparer already registered"));
}

TEST(RttiTest, GetPropertyTypeInfo)
{
    TTestOwner owner;
    EXPECT_EQ(GetPropertyTypeInfo(&owner, QStringLiteral("Child")),
              QMetaType::fromType<TTestItem *>());
    // An unknown name gives an invalid type instead of raising, and objectName is treated as
    // unknown too.
    EXPECT_FALSE(GetPropertyTypeInfo(&owner, QStringLiteral("Missing")).isValid());
    EXPECT_FALSE(GetPropertyTypeInfo(&owner, QStringLiteral("objectName")).isValid());
}

TEST(RttiTest, CloneOfAClassWithoutAUsableConstructorFailsCleanly)
{
    TTestNoConstructor object;
    // The delete matters only if cloning unexpectedly succeeds; otherwise the exception leaves
    // before it is reached.
    EXPECT_EQ(messageOf([&] { delete CloneObject(&object); }),
              QStringLiteral("Constructor not found for class TTestNoConstructor"));
}

} // namespace

#include "RttiTest.moc"
