/*
 * Drives TPropertyBinding against a view and a view model that count their setter calls, and
 * checks when a value is copied, when a record disappears and which error text is raised. Add
 * copies the source value at once; later updates come from the view's change event, the model's
 * notification or a call to ComponentChange. Single tests cover the two-way echo and the death of
 * bound objects. Two parameterised suites run small lambdas: one takes records away in the middle
 * of an update, the other must end in an exception with an exact text.
 */
#include "QtPrinters.h"
#include "PropertyBindingTestObjects.h"

#include "Binding/Converters.h"
#include "Binding/ConvertersEnumToOrdinal.h"
#include "Binding/ConvertersStrings.h"
#include "Binding/Exceptions.h"
#include "Binding/Properties.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using namespace Jorv::Binding;
using namespace PropertyBindingTest;
using Jorv::System::TNotifyEvent;

namespace {

// A view bound to its view model both ways, as a view factory binds them: the view
// announces through its change event, the model by property name. A converter that
// wrote unchanged values would echo for ever.
TEST(PropertyBindingTest, TwoWayEnumerationIntegerPairSettlesAfterOneEcho)
{
    // Declared before the objects it binds, so it is destroyed after them.
    TPropertyBinding binding;
    TBoundView view;
    TBoundModel model;
    binding.Add(&view, QStringLiteral("Kind"), &model, QStringLiteral("KindIndex"),
                QStringLiteral("OnChange"));
    // No event name here, because the model announces its changes itself. The spelling differs
    // from the declared KindIndex and Kind: names are matched without case.
    binding.Add(&model, QStringLiteral("kindindex"), &view, QStringLiteral("KIND"));
    EXPECT_EQ(view.Changes + model.Notifications, 0) << "equal values are not written";

    // bkIndex is 3. The view's event makes the first binding write 3 to the model, whose
    // notification starts the second binding; that one finds bkIndex already in the view, so the
    // chain ends with one setter call on each side.
    view.SetKind(TBoundView::bkIndex);
    EXPECT_EQ(model.KindIndex(), 3);
    EXPECT_EQ(view.Changes, 1);
    EXPECT_EQ(model.Notifications, 1);
    EXPECT_EQ(view.Writes, 1) << "the echo finds the value equal and writes nothing";

    model.SetKindIndex(1);
    EXPECT_EQ(view.Kind(), TBoundView::bkTable);
    EXPECT_EQ(view.Changes, 2);
    EXPECT_EQ(model.Notifications, 2);
    EXPECT_EQ(model.Writes, 2) << "the first binding's write and the setter";

    binding.Remove(&model, QStringLiteral("KindIndex"), &view, QStringLiteral("Kind"));
    binding.Remove(&view, QStringLiteral("Kind"), &model, QStringLiteral("KindIndex"),
                   QStringLiteral("OnChange"));
    EXPECT_FALSE(view.OnChange().IsAssigned()) << "the last binding unhooks the change event";
    EXPECT_EQ(binding.BindInfos().Count(), 0);
    // With a binding left, 2 would turn the view to bkView.
    model.SetKindIndex(2);
    EXPECT_EQ(view.Kind(), TBoundView::bkTable);
}

TEST(PropertyBindingTest, DestroyingTheNamedObjectEmptiesTheTarget)
{
    TPropertyBinding binding;
    TBoundView view;
    TBoundModel model;
    auto item = std::make_unique<QObject>();
    view.SetItem(item.get());
    // No change event is named, so after this first copy the view's setter alone does not update
    // the model.
    binding.Add(&view, QStringLiteral("Item"), &model, QStringLiteral("Item"));
    ASSERT_EQ(model.Item(), item.get());

    // The view holds a QPointer, which clears itself without raising OnChange, and the model a raw
    // pointer; the null in the model can therefore only come from the binding.
    item.reset();
    EXPECT_EQ(model.Item(), nullptr);
    EXPECT_EQ(binding.BindInfos().Count(), 1) << "the binding itself stays";

    QObject next;
    view.SetItem(&next);
    binding.ComponentChange(&view);
    EXPECT_EQ(model.Item(), &next);
}

TEST(PropertyBindingTest, DestroyingEitherSideRemovesTheBinding)
{
    TPropertyBinding binding;
    auto view = std::make_unique<TBoundView>();
    auto model = std::make_unique<TBoundModel>();
    binding.Add(view.get(), QStringLiteral("Text"), model.get(), QStringLiteral("Text"),
                QStringLiteral("OnChange"));
    binding.Add(model.get(), QStringLiteral("Text"), view.get(), QStringLiteral("Text"));
    ASSERT_EQ(binding.BindInfos().Count(), 2);

    // The model is the target of the first record and the source of the second, so its destruction
    // has to take both.
    model.reset();
    EXPECT_EQ(binding.BindInfos().Count(), 0);
    view->SetText(QStringLiteral("after")); // nothing left to update, nothing raised

    auto source = std::make_unique<TBoundView>();
    TBoundModel target;
    binding.Add(source.get(), QStringLiteral("Text"), &target, QStringLiteral("Text"));
    source.reset();
    EXPECT_EQ(binding.BindInfos().Count(), 0);
}

// One source bound to two targets; updating the first one walked (the newest binding)
// runs code that takes away the other record, or the source itself.
struct PropertyBindingWalkCase
{
    const char *name;
    // Receives the owning pointers by reference, so that a case can destroy an object while the
    // update is still running.
    std::function<void(TPropertyBinding &, std::unique_ptr<TBoundView> &source,
                       std::unique_ptr<TBoundView> &older)>
        duringUpdate;
};

class PropertyBindingWalkTest : public testing::TestWithParam<PropertyBindingWalkCase>
{};

// newer is written first, and its OnWrite hook takes away the record the walk would reach next, or
// the source it reads from. The walk must then touch neither a removed record nor a dead object.
TEST_P(PropertyBindingWalkTest, UpdateEndsCleanlyWhenATargetTakesRecordsAway)
{
    TPropertyBinding binding;
    auto source = std::make_unique<TBoundView>();
    auto older = std::make_unique<TBoundView>();
    TBoundView newer;
    binding.Add(source.get(), QStringLiteral("Number"), older.get(), QStringLiteral("Number"));
    binding.Add(source.get(), QStringLiteral("Number"), &newer, QStringLiteral("Number"));
    // OnWrite runs in every setter call, so the flag limits the action to the first one.
    bool done = false;
    newer.OnWrite = [&] {
        if (!std::exchange(done, true))
            GetParam().duringUpdate(binding, source, older);
    };

    // No event is bound, so this only stores 5; the walk starts with ComponentChange.
    source->SetNumber(5);
    binding.ComponentChange(source.get());

    // The hook runs before the setter stores, and the setter has its own copy of 5, so the value
    // arrives even when the source has just been destroyed.
    EXPECT_EQ(newer.Number(), 5);
    if (older) {
        EXPECT_EQ(older->Number(), 0) << "a removed binding is not updated";
    }
    // One record, that of newer, is left when the other is removed or its target destroyed; none
    // when the source is destroyed.
    EXPECT_LE(binding.BindInfos().Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    PropertyBinding, PropertyBindingWalkTest,
    testing::Values(
        PropertyBindingWalkCase{"RemovesTheOtherBinding",
                                [](TPropertyBinding &binding, auto &source, auto &older) {
                                    binding.Remove(source.get(), QStringLiteral("Number"),
                                                   older.get(), QStringLiteral("Number"));
                                }},
        PropertyBindingWalkCase{"DestroysTheOtherTarget",
                                [](TPropertyBinding &, auto &, auto &older) { older.reset(); }},
        PropertyBindingWalkCase{"DestroysTheSource",
                                [](TPropertyBinding &, auto &source, auto &) { source.reset(); }}),
    [](const testing::TestParamInfo<PropertyBindingWalkCase> &info) {
        return std::string(info.param.name);
    });

// --- Failures

struct PropertyBindingFailureCase
{
    const char *name;
    std::function<void(TPropertyBinding &, TBoundView &, TBoundModel &)> act;
    const char *message;
};

class PropertyBindingFailureTest : public testing::TestWithParam<PropertyBindingFailureCase>
{
protected:
    // An event handler that is some other object's.
    class TOtherHandler : public QObject
    {
    public:
        void Handle(QObject *) {}
    };
    static TOtherHandler &other()
    {
        // Static, so an event that points to it stays valid after the case has returned.
        static TOtherHandler handler;
        return handler;
    }

public:
    // Public because the case lambdas call it from outside the class.
    static TNotifyEvent OtherHandler() { return TNotifyEvent(&other(), &TOtherHandler::Handle); }
};

TEST_P(PropertyBindingFailureTest, RaisesItsText)
{
    TPropertyBinding binding;
    TBoundView view;
    TBoundModel model;
    try {
        GetParam().act(binding, view, model);
        // Reached only if act returned normally; an exception of another type passes the catch
        // below and GoogleTest reports it as a failure.
        FAIL() << "nothing raised";
    } catch (const EBindingException &e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(GetParam().message));
    }
}

// Looks the name up case-sensitively; an unknown name gives index -1 and an invalid property
// rather than an error.
QMetaProperty propertyBindingTestProperty(const QObject &object, const char *name)
{
    return object.metaObject()->property(object.metaObject()->indexOfProperty(name));
}

INSTANTIATE_TEST_SUITE_P(
    PropertyBinding, PropertyBindingFailureTest,
    testing::Values(
        PropertyBindingFailureCase{
            "MissingSourceProperty",
            [](auto &binding, auto &view, auto &model) {
                binding.Add(&view, QStringLiteral("Colour"), &model, QStringLiteral("Text"));
            },
            "Property Colour does not exist in class TBoundView"},
        PropertyBindingFailureCase{
            "MissingTargetProperty",
            [](auto &binding, auto &view, auto &model) {
                binding.Add(&view, QStringLiteral("Text"), &model, QStringLiteral("Caption"));
            },
            "Property Caption does not exist in class TBoundModel"},
        PropertyBindingFailureCase{
            "ChangeEventNotPublished",
            [](auto &binding, auto &view, auto &model) {
                binding.Add(&view, QStringLiteral("Text"), &model, QStringLiteral("Text"),
                            QStringLiteral("OnResize"));
            },
            "TBoundView.OnResize is not published"},
        PropertyBindingFailureCase{
            "ChangeEventNotANotifyEvent",
            [](auto &binding, auto &view, auto &model) {
                // Number is published, so the lookup succeeds and the refusal comes from its type,
                // int.
                binding.Add(&view, QStringLiteral("Text"), &model, QStringLiteral("Text"),
                            QStringLiteral("Number"));
            },
            "TBoundView.Number is not TNotifyEvent"},
        PropertyBindingFailureCase{
            "ChangeEventHeldByOtherCode",
            [](auto &binding, auto &view, auto &model) {
                view.SetOnChange(PropertyBindingFailureTest::OtherHandler());
                binding.Add(&view, QStringLiteral("Text"), &model, QStringLiteral("Text"),
                            QStringLiteral("OnChange"));
            },
            "Change event handler already assigned"},
        PropertyBindingFailureCase{
            "ChangeEventOfAnotherBinding",
            [](auto &binding, auto &view, auto &model) {
                // Another binding object holds the event here. Its property pair differs from the
                // one below, so only the shared event can cause the refusal. It is destroyed as
                // the exception leaves the lambda, while the view still exists.
                TPropertyBinding first;
                first.Add(&view, QStringLiteral("Text"), &model, QStringLiteral("Text"),
                          QStringLiteral("OnChange"));
                binding.Add(&view, QStringLiteral("Number"), &model, QStringLiteral("KindIndex"),
                            QStringLiteral("OnChange"));
            },
            "Change event handler already assigned"},
        PropertyBindingFailureCase{
            "SecondRemoveFindsTheEventEmpty",
            [](auto &binding, auto &view, auto &model) {
                binding.Add(&view, QStringLiteral("Text"), &model, QStringLiteral("Text"),
                            QStringLiteral("OnChange"));
                binding.Remove(&view, QStringLiteral("Text"), &model, QStringLiteral("Text"),
                               QStringLiteral("OnChange"));
                // The first Remove took away the event's last user and emptied it, so this one
                // finds no handler.
                binding.Remove(&view, QStringLiteral("Text"), &model, QStringLiteral("Text"),
                               QStringLiteral("OnChange"));
            },
            "Change event handler unassigned"},
        PropertyBindingFailureCase{
            "RemoveFindsAnotherHandler",
            [](auto &binding, auto &view, auto &model) {
                binding.Add(&view, QStringLiteral("Text"), &model, QStringLiteral("Text"),
                            QStringLiteral("OnChange"));
                // Replaces the handler that Add installed, so Remove finds one that is not its
                // own.
                view.SetOnChange(PropertyBindingFailureTest::OtherHandler());
                binding.Remove(&view, QStringLiteral("Text"), &model, QStringLiteral("Text"),
                               QStringLiteral("OnChange"));
            },
            "Change event handler assigned to a different object"},
        PropertyBindingFailureCase{
            "SpecificConverterGivenAnotherPair",
            [](auto &, auto &view, auto &model) {
                // Calls the converter directly; through Add the registry would pick one that suits
                // the pair.
                TPropertyConverter::Of<TPropertyConverterEnumToOrdinal>().UpdateProperty(
                    &view, propertyBindingTestProperty(view, "Text"), &model,
                    propertyBindingTestProperty(model, "KindIndex"));
            },
            "Unhandled conversion from QString to int"},
        PropertyBindingFailureCase{
            "StringsConverterGivenAnEnumeration",
            [](auto &, auto &view, auto &) {
                // CheckTypes gets only the property descriptions, no objects; Kind is refused as a
                // source because it is not a string list.
                TPropertyConverter::Of<TPropertyConverterStringsToString>().CheckTypes(
                    propertyBindingTestProperty(view, "Kind"),
                    propertyBindingTestProperty(view, "Text"));
            },
            "Unhandled conversion from TBoundKind to QString"}),
    [](const testing::TestParamInfo<PropertyBindingFailureCase> &info) {
        return std::string(info.param.name);
    });

} // namespace
