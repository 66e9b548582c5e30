/*
 * Checks how a view model describes an object's published properties and how those descriptions
 * behave once made. Properties are either described from a class's meta object or added by hand
 * with attribute text, then read back through the model's list, its lookup by name, or its page
 * and group queries. The remaining tests work on single descriptions and on two type-level rules:
 * which view model class serves an object class, and how file name types convert to and from text.
 * Each test builds its own objects, so none depends on another having run.
 */
#include "ObjectEditor/Dialogs.h"
#include "ObjectEditor/ViewModel.h"
#include "ObjectEditorTestSupport.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

namespace {

using namespace Jorv::ObjectEditor;
using namespace ObjectEditorTest;

// className() includes the namespaces, so the part after the last "::" is taken:
// "Jorv::ObjectEditor::TStringProperty" becomes "TStringProperty".
QString viewModelTestClassOf(const TProperty *property)
{
    return QString::fromLatin1(property->metaObject()->className())
        .section(QStringLiteral("::"), -1);
}

TEST(ObjectViewModel, DescribesEachPublishedPropertyByTheLastClassThatTakesIt)
{
    TObjectViewModel viewModel;
    TProperty *own = viewModel.Add<TStringProperty>(QStringLiteral("flag"),
                                                   QStringLiteral("Page=P,ReadOnly=True"));
    viewModel.AddPublishedProperties(&TSample::staticMetaObject);

    // Base class first, then declaration order; the item added before keeps its place.
    const QList<std::pair<QString, QString>> expected{
        {"flag", "TStringProperty"},      {"BaseText", "TBaseListProperty"},
        {"Text", "TBaseListProperty"},    {"File", "TBaseListProperty"},
        {"Folder", "TDirectoryNameProperty"}, {"Kind", "TPickListProperty"},
        {"Options", "TCheckListProperty"}, {"Child", "TBaseListProperty"},
        {"Ratio", "TBaseListProperty"},
    };
    // An ASSERT, because the loop indexes both lists with the same i and must not start when their
    // lengths differ.
    ASSERT_EQ(viewModel.Properties().Count(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const TProperty *property = viewModel.Properties()[i];
        EXPECT_EQ(property->Name(), expected[i].first);
        EXPECT_EQ(viewModelTestClassOf(property), expected[i].second) << property->Name().toStdString();
        EXPECT_EQ(property->Owner(), &viewModel);
    }
    EXPECT_EQ(own->Attributes(), (QStringList{"Page=P", "ReadOnly=True"}));
    EXPECT_EQ(viewModel.GetPropertyByName("TEXT")->Attributes(), QStringList{"Label=Text"});

    // The cast is unchecked at run time; it rests on the class name compared for Kind in the loop
    // above.
    auto *kind = static_cast<TPickListProperty *>(viewModel.GetPropertyByName("Kind"));
    EXPECT_EQ(kind->Items().Texts(), (QStringList{"kdLow", "kdMiddle", "kdHigh"}));
    // Each item carries its ordinal as its object: kdLow 0, kdMiddle 1, kdHigh 2.
    for (int ordinal = 0; ordinal < 3; ++ordinal)
        EXPECT_EQ(kind->Items().Objects(ordinal).toInt(), ordinal);
    EXPECT_EQ(kind->DisplayValues(), kind->Items());

    auto *options = static_cast<TCheckListProperty *>(viewModel.GetPropertyByName("Options"));
    EXPECT_EQ(options->Items().Texts(), (QStringList{"opFirst", "opSecond", "opThird"}));
    EXPECT_EQ(options->Items().Objects(2).toInt(), 2);
    // Unlike the pick list, whose display values start as a copy of its items, the check list
    // starts with none.
    EXPECT_TRUE(options->DisplayValues().IsEmpty());
}

TEST(ObjectViewModel, EnumerationThatDoesNotStartAtZeroFailsTheDescription)
{
    TObjectViewModel viewModel;
    // The exception comes out of the describing call itself, before any form is involved.
    EXPECT_THROW(viewModel.AddPublishedProperties(&TSampleBadEnum::staticMetaObject),
                 Jorv::System::EAssertionFailed);
}

TEST(ObjectViewModel, AttributesAreStrictCommaTextWithKeysWithoutCase)
{
    TProperty property;
    property.SetProperties(QStringLiteral("Label=\"a, b\",Page=P,readonly=TRUE"));
    EXPECT_EQ(property.GetValue("label"), "a, b");
    EXPECT_EQ(property.GetValue("PAGE"), "P");
    // Both key and value match without case here: the stored text is readonly=TRUE.
    EXPECT_TRUE(property.IsTrue("ReadOnly"));
    EXPECT_EQ(property.GetValue("Group"), "");

    property.SetValue("Hint", "first");
    property.SetValue("HINT", "second");
    EXPECT_EQ(property.GetValue("hint"), "second");
    // Writing an empty value removes the entry, so the list is back to the three attributes it was
    // parsed from.
    property.SetValue("Hint", "");
    EXPECT_EQ(property.Attributes(), (QStringList{"Label=a, b", "Page=P", "readonly=TRUE"}));

    // What is written reads back the same, quotes and commas included.
    property.SetValue("Hint", "say \"x, y\"");
    TProperty copy;
    copy.SetProperties(property.Properties());
    EXPECT_EQ(copy.Attributes(), property.Attributes());
}

TEST(ObjectViewModel, EditorClassTakesOnlyPropertyEditors)
{
    TProperty property;
    // A valid class goes in first, so that the check after the refusal can tell "kept the old
    // value" from "never had one".
    property.SetEditorClass(&TFakeTextEditor::staticMetaObject);
    try {
        property.SetEditorClass(&TProperty::staticMetaObject);
        FAIL() << "a class that is no property editor was taken";
    } catch (const Jorv::System::Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid Value parameter in TAttribute.SetEditorClass");
    }
    EXPECT_EQ(property.EditorClass(), &TFakeTextEditor::staticMetaObject);
    property.SetEditorClass(nullptr);
    EXPECT_EQ(property.EditorClass(), nullptr);
}

TEST(ObjectViewModel, PagesAndGroupsInOrderOfFirstUseWithoutCase)
{
    TObjectViewModel viewModel;
    viewModel.Add<TProperty>("a", "Page=Main,Group=G2");
    viewModel.Add<TProperty>("b", "");
    viewModel.Add<TProperty>("c", "Page=main,Group=G1");
    viewModel.Add<TProperty>("d", "Page=Extra,Group=G3");
    viewModel.Add<TProperty>("e", "Page=MAIN,Group=g2");
    QStringList pages;
    viewModel.GetPages(pages);
    // "main" and "MAIN" fold into "Main", the spelling met first; b has no page and yields the
    // empty name in second place.
    EXPECT_EQ(pages, (QStringList{"Main", "", "Extra"}));
    // The old entry must be gone afterwards: the list is replaced, not appended to. On page MAIN,
    // a gives G2, c gives G1 and e's g2 is a repeat; d's G3 belongs to Extra.
    QStringList groups{"stale"};
    viewModel.GetGroups("MAIN", groups);
    EXPECT_EQ(groups, (QStringList{"G2", "G1"}));
}

TEST(ObjectViewModel, DisplayValueFallsBackToTheItem)
{
    TBaseListProperty property;
    property.Items().SetTexts({"i0", "i1", "i2", "i3", "i4"});
    property.DisplayValues().SetTexts({"d0", "d1"});
    EXPECT_EQ(property.GetDisplayValue(1), "d1");
    // Index 3 lies past the two display texts, so the item's own text is returned.
    EXPECT_EQ(property.GetDisplayValue(3), "i3");
}

// Q_OBJECT gives the class a meta object of its own, distinct from its base's, which is what the
// lookup below is given. Being declared in a .cpp file, it needs the .moc include at the end.
class TViewModelTestDerivedQuery : public TInputQuery
{
    Q_OBJECT

public:
    Q_INVOKABLE TViewModelTestDerivedQuery() = default;
};

TEST(ObjectViewModel, ViewModelClassServesExactlyItsOwnClass)
{
    EXPECT_EQ(FindObjectViewModelClass(&TInputQuery::staticMetaObject),
              &TInputQueryViewModel::staticMetaObject);
    EXPECT_EQ(FindObjectViewModelClass(&TViewModelTestDerivedQuery::staticMetaObject), nullptr);
}

TEST(ObjectViewModel, FileNamesConvertToAndFromText)
{
    // The serializer stores a type as text when it converts both ways.
    const QVariant file = QVariant::fromValue(TFileName(QStringLiteral("a.csv")));
    EXPECT_EQ(file.toString(), "a.csv");
    QVariant text(QStringLiteral("/tmp"));
    // convert() changes the variant in place, so the result is read from the same variable.
    ASSERT_TRUE(text.convert(QMetaType::fromType<TDirectoryName>()));
    EXPECT_EQ(text.value<TDirectoryName>(), QStringLiteral("/tmp"));
}

} // namespace

#include "ViewModelTest.moc"
