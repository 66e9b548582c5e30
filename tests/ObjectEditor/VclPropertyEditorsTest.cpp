/*
 * Checks which editor class a property description gets and how the widgets built from it exchange
 * values with the edited object. A callback fills a TObjectViewModel with rows, TPropEditView
 * turns them into widgets, and the tests look those up by object name and operate them. Values are
 * followed both ways: input has to arrive in Buffer(), and a setter on Buffer() has to show in the
 * widget. Attributes and events that shape an editor are set inside the callback, because the
 * widgets are built from what the model holds when it returns.
 */
#include "VclPropertyEditorsSample.h"

#include "Controls/Button.h"
#include "Controls/CheckBox.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "Controls/Labels.h"
#include "Controls/Memo.h"
#include "Controls/RadioButton.h"
#include "Controls/SpinEdit.h"
#include "Data/QuoteTools.h"
#include "ObjectEditor/VclBoolProp.h"
#include "ObjectEditor/VclCheckListProp.h"
#include "ObjectEditor/VclColorProp.h"
#include "ObjectEditor/VclComboProp.h"
#include "ObjectEditor/VclCommandProp.h"
#include "ObjectEditor/VclDirectoryNameProp.h"
#include "ObjectEditor/VclFieldListProp.h"
#include "ObjectEditor/VclFileNameProp.h"
#include "ObjectEditor/VclFontProp.h"
#include "ObjectEditor/VclHighlighterList.h"
#include "ObjectEditor/VclIntegerProp.h"
#include "ObjectEditor/VclMemoProp.h"
#include "ObjectEditor/VclObjectListProp.h"
#include "ObjectEditor/VclRadioProp.h"
#include "ObjectEditor/VclStringProp.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"

#include <QFontDialog>
#include <QTest>

#include <gtest/gtest.h>

using namespace Jorv;
using namespace Jorv::ObjectEditor;
using namespace PropEditSample;

namespace {

// Adds a row under a description class picked by the caller, bypassing the lookup by property
// type. The attributes are joined behind the label with a comma, so "Name" with "MultiLine=True"
// is added as "Label=Name,MultiLine=True", and without attributes no trailing comma is left.
TProperty *PropEditAddRow(TObjectViewModel &model, const QMetaObject &cls, const QString &name,
                          const QString &attributes = {})
{
    return model.Add(&cls, name, QStringLiteral("Label=") + name + (attributes.isEmpty() ? QString() : u',' + attributes));
}

// As the automatic description makes it: the registry's class with its items.
TProperty *PropEditAddDescribed(TObjectViewModel &model, const QString &name, const QString &attributes = {})
{
    // The name has to be a declared property of TPropEditObject. For any other name
    // indexOfProperty() gives -1, and the class would be looked up from an invalid QMetaProperty.
    const QMetaObject &cls = TPropEditObject::staticMetaObject;
    const QMetaProperty propInfo = cls.property(cls.indexOfProperty(name.toLatin1().constData()));
    TProperty *const property = model.Add(FindPropertyClass(propInfo), name, QString());
    // Initialize() comes before the attributes, so that a value given by the test is written last
    // and is not replaced by one taken from the property's type.
    property->Initialize(propInfo);
    // "Min=abc,Max=50" becomes two SetValue() calls, Min with "abc" and Max with "50". A value may
    // contain further equal signs but no comma. The check for empty text matters because splitting
    // an empty string still yields one empty part, which would set an attribute without a name.
    if (!attributes.isEmpty())
        for (const QString &pair : attributes.split(u','))
            property->SetValue(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    return property;
}

} // namespace

// Runs a table of descriptions through the editor choice. Some properties appear more than once on
// purpose: Name gets the string editor when described automatically, but the memo editor when a
// TStringProperty carries MultiLine, whether written "true" or "True".
TEST(VclPropertyEditorsTest, EachKindOfPropertyGetsItsEditorInRegistrationOrder)
{
    // The cases share one model, so it collects several rows for the same property name. The
    // choice is therefore asked with the very property just added, not with the name alone.
    TObjectViewModel model;
    const struct
    {
        QString name;
        const QMetaObject *description; // null: as described automatically
        // Used only together with an explicit description; a row described automatically is added
        // without attributes.
        QString attributes;
        // Null where no editor class is to be found, as for Ratio.
        const QMetaObject *expected;
    } cases[] = {
        {QStringLiteral("Flag"), nullptr, {}, &TVclBooleanPropertyEditor::staticMetaObject},
        {QStringLiteral("Options"), nullptr, {}, &TVclCheckListPropertyEditor::staticMetaObject},
        {QStringLiteral("Count"), nullptr, {}, &TVclIntegerPropertyEditor::staticMetaObject},
        {QStringLiteral("Big"), nullptr, {}, &TVclIntegerPropertyEditor::staticMetaObject},
        {QStringLiteral("Plain"), nullptr, {}, &TVclIntegerPropertyEditor::staticMetaObject},
        {QStringLiteral("Color"), nullptr, {}, &TVclColorPropertyEditor::staticMetaObject},
        {QStringLiteral("Name"), nullptr, {}, &TVclStringPropertyEditor::staticMetaObject},
        {QStringLiteral("Ident"), nullptr, {}, &TVclStringPropertyEditor::staticMetaObject},
        {QStringLiteral("Name"), &TStringProperty::staticMetaObject, QStringLiteral("MultiLine=true"),
         &TVclMemoPropertyEditor::staticMetaObject},
        {QStringLiteral("Ident"), &TStringProperty::staticMetaObject, QStringLiteral("MultiLine=True"),
         &TVclMemoPropertyEditor::staticMetaObject},
        // MultiLine counts only on a string description.
        {QStringLiteral("Name"), &TProperty::staticMetaObject, QStringLiteral("MultiLine=True"),
         &TVclStringPropertyEditor::staticMetaObject},
        {QStringLiteral("Lines"), nullptr, {}, &TVclMemoPropertyEditor::staticMetaObject},
        {QStringLiteral("File"), nullptr, {}, &TVclFileNamePropertyEditor::staticMetaObject},
        {QStringLiteral("Folder"), nullptr, {}, &TVclDirectoryNamePropertyEditor::staticMetaObject},
        {QStringLiteral("Kind"), nullptr, {}, &TVclRadioPropertyEditor::staticMetaObject},
        {QStringLiteral("Fields"), &TFieldListProperty::staticMetaObject, {}, &TVclFieldListPropertyEditor::staticMetaObject},
        {QStringLiteral("Command"), &TCommandProperty::staticMetaObject, {}, &TVclCommandPropertyEditor::staticMetaObject},
        {QStringLiteral("Font"), nullptr, {}, &TVclFontPropertyEditor::staticMetaObject},
        {QStringLiteral("Ratio"), nullptr, {}, nullptr},
    };
    for (const auto &c : cases) {
        // The null description selects the automatic route, so the table tests both the lookup of
        // the description class and the choice of the editor that follows from it.
        TProperty *const property = c.description ? PropEditAddRow(model, *c.description, c.name, c.attributes)
                                                  : PropEditAddDescribed(model, c.name);
        // Meta-objects are compared by address, which identifies a class because each one has a
        // single staticMetaObject.
        EXPECT_EQ(PropEditChoose(c.name, property), c.expected)
            << c.name.toStdString() << " " << c.attributes.toStdString();
    }
    // Kind gets radio buttons by default, as the table shows. Changing EditorType on the same kind
    // of description is enough to get the combo box instead, so the choice reads the property's
    // current state and not just its type.
    auto *const dropDown = qobject_cast<TPickListProperty *>(PropEditAddDescribed(model, QStringLiteral("Kind")));
    dropDown->EditorType = plDropDownList;
    EXPECT_EQ(PropEditChoose(QStringLiteral("Kind"), dropDown), &TVclComboPropertyEditor::staticMetaObject);
}

// Pins positions in the registration list, counted from zero. A class inserted, removed or moved
// ahead of these entries shifts them and fails the test, even if the set of editors is otherwise
// complete.
TEST(VclPropertyEditorsTest, TheRegistrationLeavesTheThemeSlotToOthers)
{
    const QList<const QMetaObject *> &classes = PropEditEditorClasses();
    // Has to stop the test when the size differs, because at() below must not be called with an
    // index past the end.
    ASSERT_EQ(classes.size(), 15);
    EXPECT_EQ(classes.at(9), &TVclFileNamePropertyEditor::staticMetaObject);
    EXPECT_EQ(classes.at(10), &TVclObjectListPropertyEditor::staticMetaObject);
    EXPECT_EQ(classes.at(11), &TVclRadioPropertyEditor::staticMetaObject);
    EXPECT_EQ(classes.at(12), &TVclCommandPropertyEditor::staticMetaObject);
    EXPECT_EQ(classes.at(13), &TVclFontPropertyEditor::staticMetaObject);
}

// Follows text in both directions for the single-line, memo, string list and file editors.
TEST(VclPropertyEditorsTest, TextRowsCarryEveryKeystrokeAndShowEveryBufferChange)
{
    TPropEditView view([](TObjectViewModel &model) {
        // Name and Notes are both string properties; only the MultiLine attribute makes the second
        // one a memo. Lines and File get their editors from their declared types.
        PropEditAddRow(model, TStringProperty::staticMetaObject, QStringLiteral("Name"));
        PropEditAddRow(model, TStringProperty::staticMetaObject, QStringLiteral("Notes"), QStringLiteral("MultiLine=True"));
        PropEditAddDescribed(model, QStringLiteral("Lines"));
        PropEditAddDescribed(model, QStringLiteral("File"));
    });
    // Widget names are a prefix for the kind of control followed by the property name: "ed" and
    // "Name" here, "mm" and "Lines" for a memo. Renaming either part in an editor breaks these
    // lookups.
    auto *const edit = view.Find<Controls::TJorvEdit>(QStringLiteral("edName"));
    ASSERT_NE(edit, nullptr);
    // No Enter key and no change of focus follows, so the buffer can hold "ab" only if the editor
    // writes while the user types.
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(view.Buffer().Name(), QStringLiteral("ab"));
    view.Buffer().SetName(QStringLiteral("reset"));
    EXPECT_EQ(edit->text(), QStringLiteral("reset"));

    // A string list goes through the memo's lines, a text through its text.
    auto *const lines = view.Find<TVclMemo>(QStringLiteral("mmLines"));
    auto *const notes = view.Find<TVclMemo>(QStringLiteral("mmNotes"));
    ASSERT_TRUE(lines && notes);
    // Two list entries appear as two lines joined by one line feed, and three lines of text come
    // back as three entries, with no empty entry added at the end.
    view.Buffer().SetLines({QStringLiteral("one"), QStringLiteral("two")});
    EXPECT_EQ(lines->toPlainText(), QStringLiteral("one\ntwo"));
    lines->setPlainText(QStringLiteral("x\ny\nz"));
    EXPECT_EQ(view.Buffer().Lines(), (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
    QTest::keyClicks(notes, QStringLiteral("n1"));
    EXPECT_EQ(view.Buffer().Notes(), QStringLiteral("n1"));

    // The file row's edit is the string editor's.
    auto *const file = view.Find<Controls::TJorvEdit>(QStringLiteral("edFile"));
    ASSERT_NE(file, nullptr);
    QTest::keyClicks(file, QStringLiteral("f.txt"));
    EXPECT_EQ(view.Buffer().File(), QStringLiteral("f.txt"));
}

// Covers the editors where a value is picked instead of typed, including values that lie outside
// what the control offers.
TEST(VclPropertyEditorsTest, ChoiceRowsWriteWhatWasChosen)
{
    TPropEditView view([](TObjectViewModel &model) {
        PropEditAddDescribed(model, QStringLiteral("Flag"));
        PropEditAddDescribed(model, QStringLiteral("Options"));
        // The drop-down type is set while the model is being filled. Set later, it would come
        // after the editor class had been chosen.
        qobject_cast<TPickListProperty *>(PropEditAddDescribed(model, QStringLiteral("Mode")))->EditorType = plDropDownList;
        PropEditAddDescribed(model, QStringLiteral("Kind"));
        PropEditAddDescribed(model, QStringLiteral("Count"), QStringLiteral("Min=abc,Max=50"));
        PropEditAddDescribed(model, QStringLiteral("Color"));
    });
    auto *const toggle = view.Find<TVclToggleSwitch>(QStringLiteral("swFlag"));
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    EXPECT_TRUE(view.Buffer().Flag());

    // Bits beyond the last box are dropped both ways.
    auto *const checks = view.Helper<TCheckListPropertyHelper>();
    ASSERT_EQ(checks->CheckBoxes().size(), 3);
    // The three boxes stand for bits 0 to 2. Of the bits 1, 3 and 20 set here, only bit 1 has a
    // box, so the value reads back as 0x2. Clicking the third box then adds bit 2, and the buffer
    // receives the second and third options without the stray bits.
    checks->SetValue(0x2 | 0x8 | (1 << 20));
    EXPECT_EQ(checks->Value(), 0x2);
    checks->CheckBoxes().at(2)->click();
    EXPECT_EQ(view.Buffer().Options(), TPropEditObject::TOptions(TPropEditObject::opSecond | TPropEditObject::opThird));

    auto *const combo = view.Find<Controls::TJorvComboBox>(QStringLiteral("cmbMode"));
    ASSERT_NE(combo, nullptr);
    // Entries follow the order of the enumeration, so index 2 is kdHigh. The same holds for the
    // radio buttons below, whose names end in the zero-based position.
    combo->setCurrentIndex(2);
    EXPECT_EQ(view.Buffer().Mode(), TPropEditObject::kdHigh);

    auto *const high = view.Find<Controls::TJorvRadioButton>(QStringLiteral("rbKind2"));
    ASSERT_NE(high, nullptr);
    high->click();
    EXPECT_EQ(view.Buffer().Kind(), TPropEditObject::kdHigh);

    // "abc" is no number: the box keeps its own minimum.
    auto *const spin = view.Find<TVclSpinEdit>(QStringLiteral("seCount"));
    // Compared with a newly made box rather than a fixed number, so the test does not depend on
    // what the default minimum is. The unusable Min must not keep the valid Max beside it from
    // being applied.
    EXPECT_EQ(spin->Min(), TVclSpinEdit().Min());
    EXPECT_EQ(spin->Max(), 50);
    spin->SetValue(42);
    EXPECT_EQ(view.Buffer().Count(), 42);

    auto *const colors = view.Find<TColorBox>(QStringLiteral("clbColor"));
    ASSERT_NE(colors, nullptr);
    // The buffer is set first to test the way into the box, then the box is set to test the way
    // back.
    view.Buffer().SetColor(UI::clBtnFace);
    EXPECT_EQ(colors->Selected(), UI::clBtnFace);
    colors->SetSelected(0x123456);
    EXPECT_EQ(view.Buffer().Color(), 0x123456u);
    EXPECT_EQ(colors->Colors(colors->currentIndex()), 0x123456u) << "an unlisted colour joins as a custom one";
}

// Tests the two rules for a radio group whose items are replaced at run time: a value that is
// still listed keeps its button even at another position, and a value that is gone leaves the
// first button checked.
TEST(VclPropertyEditorsTest, RadioRefreshKeepsAStillListedValueElseChecksTheFirst)
{
    // Static because a member function of a local class cannot use the automatic variables of the
    // enclosing function. The test fills it before each click on Refresh.
    static QStringList nextItems;
    // The instance is declared before the view and so is destroyed after it, which keeps the
    // receiver of the row's event alive as long as the row.
    struct Refresher : QObject
    {
        void Refresh(TProperty *sender)
        {
            TListItems items;
            for (const QString &item : nextItems)
                items.Add(item);
            // The cast is unchecked, so this handler may only be attached to a pick list property.
            static_cast<TPickListProperty *>(sender)->SetItems(items);
        }
    } refresher;
    TPropEditView view([&refresher](TObjectViewModel &model) {
        auto *const pick = static_cast<TPickListProperty *>(
            PropEditAddRow(model, TPickListProperty::staticMetaObject, QStringLiteral("Choice")));
        TListItems items;
        for (const char *item : {"red", "green", "blue"})
            items.Add(QString::fromLatin1(item));
        pick->SetItems(items);
        pick->OnRefreshItems = TRefreshItemsEvent(&refresher, &Refresher::Refresh);
    });
    auto *const radio = view.Helper<TRadioGroupHelper>();
    ASSERT_NE(radio, nullptr);
    // The row's Tag counts the items plus two for the strip: 3 + 2 = 5 here, and 2 + 2 = 4 once
    // the refresh has left two items.
    EXPECT_EQ(view.Row(QStringLiteral("Choice"))->property("Tag").toInt(), 5) << "three items and the Refresh strip";
    view.Buffer().SetChoice(QStringLiteral("green"));
    EXPECT_EQ(radio->Index(), 1);
    view.Buffer().SetChoice(QStringLiteral("purple"));
    EXPECT_EQ(radio->Index(), 0) << "an unlisted value checks the first button";

    view.Buffer().SetChoice(QStringLiteral("blue"));
    // "blue" moves from index 2 to index 1 while the list shrinks to two. Keeping the old index
    // would point past the end, so the selection has to be found again by its text.
    nextItems = {QStringLiteral("cyan"), QStringLiteral("blue")};
    view.Find<Controls::TJorvButton>(QStringLiteral("btnRefresh"))->click();
    ASSERT_EQ(radio->Buttons().size(), 2);
    EXPECT_EQ(radio->Value(), QStringLiteral("blue"));
    EXPECT_EQ(view.Row(QStringLiteral("Choice"))->property("Tag").toInt(), 4);
    // Now "blue" is missing from the new items, so the group falls back to index 0, which is
    // "cyan".
    nextItems = {QStringLiteral("cyan"), QStringLiteral("magenta")};
    view.Find<Controls::TJorvButton>(QStringLiteral("btnRefresh"))->click();
    EXPECT_EQ(radio->Index(), 0);
}

// A fixed list whose items come when it drops down (the columns of a primary-key column,
// the attached databases to detach) shows what the value holds, not the first entry that
// filling it selected by itself, so choosing that first entry writes it.
TEST(VclPropertyEditorsTest, AFixedListFilledOnDropDownShowsTheValueAndItsFirstEntryCanBeChosen)
{
    // Supplies the items on demand. It clears the list first, so that every drop-down ends with
    // exactly two entries instead of adding to those of the previous one.
    struct Columns : QObject
    {
        void Get(QObject *, QObject *, TListItems &items)
        {
            items.Clear();
            for (const char *item : {"id", "name"})
                items.Add(QString::fromLatin1(item));
        }
    } columns;
    TPropEditView view([&columns](TObjectViewModel &model) {
        auto *const pick = static_cast<TPickListProperty *>(
            PropEditAddRow(model, TPickListProperty::staticMetaObject, QStringLiteral("Choice")));
        // Until the first drop-down the list holds a single blank entry in place of the real ones.
        TListItems empty;
        empty.Add(QString());
        pick->SetItems(empty);
        pick->EditorType = plDropDownList;
        pick->OnGetItems = TGetItemsEvent(&columns, &Columns::Get);
    });
    auto *const combo = view.Find<Controls::TJorvComboBox>(QStringLiteral("cmbChoice"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(view.Buffer().Choice(), QString());
    // Opening the popup is what fetches the items; the count of two proves that the handler ran
    // and replaced the blank entry.
    combo->showPopup();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), view.Buffer().Choice()) << "the list shows the value it holds";
    combo->hidePopup();
    // A Qt combo box reports no change when the index set is already the current one. Had the
    // refill left "id" selected, this pick would go unnoticed and the buffer would keep its old
    // value.
    combo->setCurrentIndex(0); // the user's pick of the first column
    EXPECT_EQ(view.Buffer().Choice(), QStringLiteral("id"));

    // A value that the refill still lists stays shown.
    view.Buffer().SetChoice(QStringLiteral("name"));
    combo->showPopup();
    EXPECT_EQ(combo->currentText(), QStringLiteral("name"));
    combo->hidePopup();
}

// A stored value that no radio button stands for (a library of another program folder)
// checks the first button, yet stays the value until a button is clicked.
TEST(VclPropertyEditorsTest, AnUnlistedRadioValueIsNotWrittenBackUntilAButtonIsClicked)
{
    // The group has no button for "purple", the value loaded later, so what is displayed and what
    // is stored differ for a while. The test makes sure that this difference alone causes no
    // write.
    TPropEditView view([](TObjectViewModel &model) {
        auto *const pick = static_cast<TPickListProperty *>(
            PropEditAddRow(model, TPickListProperty::staticMetaObject, QStringLiteral("Choice")));
        TListItems items;
        for (const char *item : {"red", "green"})
            items.Add(QString::fromLatin1(item));
        pick->SetItems(items);
    });
    // The source is detached while its value changes and is then attached again, so "purple"
    // arrives by loading an object and not through a setter on the buffer.
    view.helper->SetSource(nullptr);
    view.source.SetChoice(QStringLiteral("purple"));
    view.helper->SetSource(&view.source);
    auto *const radio = view.Helper<TRadioGroupHelper>();
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->Index(), 0);
    EXPECT_EQ(view.Buffer().Choice(), QStringLiteral("purple"));
    // Compares the source with the separate object being edited. If checking the first button had
    // written "red", the two would differ and the mere display of an object would count as an
    // edit.
    EXPECT_TRUE(Jorv::System::SameObjectProperties(&view.source, &view.Buffer())) << "nothing was changed";

    // This button is already checked, so clicking it does not toggle it. The editor has to react
    // to the click itself, or the user could not choose the first item without going through
    // another one.
    view.Find<Controls::TJorvRadioButton>(QStringLiteral("rbChoice0"))->click();
    EXPECT_EQ(view.Buffer().Choice(), QStringLiteral("red")) << "clicking the checked first button chooses it";
}

// The row shows a string list as one line of quoted names and parses such a line back into the
// list.
TEST(VclPropertyEditorsTest, FieldListShowsQuotedNamesAndSplitsTypedText)
{
    TPropEditView view([](TObjectViewModel &model) {
        PropEditAddRow(model, TFieldListProperty::staticMetaObject, QStringLiteral("Fields"));
    });
    auto *const edit = view.Find<Controls::TJorvEdit>(QStringLiteral("edFields"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString());
    view.Buffer().SetFields({QStringLiteral("id"), QStringLiteral("full name")});
    // The expected text is built with QuoteIdentifier(), so the test fixes the separator ", " but
    // not the style of quoting.
    EXPECT_EQ(edit->text(), Data::QuoteIdentifier(QStringLiteral("id")) + QStringLiteral(", ")
                                + Data::QuoteIdentifier(QStringLiteral("full name")));
    auto *const fields = view.Helper<TFieldListPropertyHelper>();
    // The comma inside the brackets belongs to the name, while the other two separate entries.
    // Quotes, brackets and the blanks around a separator are dropped, which leaves "a,b", "c" and
    // "d".
    fields->SetValue(QStringLiteral("[a,b], \"c\" ,d"));
    EXPECT_EQ(view.Buffer().Fields(), (QStringList{QStringLiteral("a,b"), QStringLiteral("c"), QStringLiteral("d")}));
}

TEST(VclPropertyEditorsTest, MemoSyntaxGutterAndSettings)
{
    // Set before the view exists, so the value 7 has to be picked up when the memos are created.
    // The change to 3 further down has to reach memos that are already there.
    TPropEditSettings::Instance().SetTabWidth(7);
    TPropEditView view([](TObjectViewModel &model) {
        // The three rows vary Syntax and ShowGutter together: sql with the default gutter, JSON
        // with "false" and Text with "no". Syntax is written in different cases too.
        PropEditAddRow(model, TStringProperty::staticMetaObject, QStringLiteral("Name"), QStringLiteral("MultiLine=True,Syntax=sql"));
        PropEditAddRow(model, TStringProperty::staticMetaObject, QStringLiteral("Notes"),
                       QStringLiteral("MultiLine=True,Syntax=JSON,ShowGutter=false"));
        PropEditAddRow(model, TStringProperty::staticMetaObject, QStringLiteral("Command"),
                       QStringLiteral("MultiLine=True,Syntax=Text,ShowGutter=no"));
    });
    auto *const sql = view.Find<TVclSynMemo>(QStringLiteral("mmName"));
    auto *const json = view.Find<TVclSynMemo>(QStringLiteral("mmNotes"));
    auto *const text = view.Find<TVclSynMemo>(QStringLiteral("mmCommand"));
    ASSERT_TRUE(sql && json && text);
    // The sql memo gets a lexer, whereas JSON leaves the memo without one but still usable as an
    // editor.
    EXPECT_NE(sql->lexer(), nullptr);
    EXPECT_EQ(json->lexer(), nullptr);
    EXPECT_TRUE(sql->GutterVisible());
    EXPECT_FALSE(json->GutterVisible());
    EXPECT_TRUE(text->GutterVisible()) << "only \"False\" hides the gutter";
    // The identifier joins the class name of the edited object and the property name with a dot,
    // so memos for different properties can be told apart.
    EXPECT_EQ(sql->FIdent, QStringLiteral("TPropEditObject.Name"));
    EXPECT_EQ(sql->tabWidth(), 7);
    TPropEditSettings::Instance().SetTabWidth(3);
    EXPECT_EQ(json->tabWidth(), 3);
    EXPECT_EQ(sql->font().family(), TPropEditSettings::Instance().EditorFont().Name());
    sql->SetText(QStringLiteral("select 1"));
    EXPECT_EQ(view.Buffer().Name(), QStringLiteral("select 1"));
}

TEST(VclPropertyEditorsTest, CommandAndFontRows)
{
    // Static so that the local class below can count its calls.
    static int runs = 0;
    struct Command : QObject
    {
        // Changes the property on the first run only. The second run can then show what the row
        // does after a command that left the object alone. The sender is the edited object, which
        // the cast relies on.
        void Run(QObject *sender) { ++runs; if (runs == 1) static_cast<TPropEditObject *>(sender)->SetCommand(QStringLiteral("done")); }
    } command;
    TPropEditView view([&command](TObjectViewModel &model) {
        auto *const property = static_cast<TCommandProperty *>(
            PropEditAddRow(model, TCommandProperty::staticMetaObject, QStringLiteral("Command"), QStringLiteral("ButtonCaption=Run")));
        property->OnExecute = System::TNotifyEvent(&command, &Command::Run);
        PropEditAddDescribed(model, QStringLiteral("Font"));
    });
    auto *const edit = view.Find<Controls::TJorvEdit>(QStringLiteral("edCommand"));
    auto *const button = view.Find<Controls::TJorvButton>(QStringLiteral("btnCommand"));
    ASSERT_TRUE(edit && button);
    EXPECT_EQ(button->Caption(), QStringLiteral("Run"));
    // The click runs the command, which writes to the object and not to the edit. The text "done"
    // therefore shows that the row follows the property.
    button->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("done"));
    // A command that changed nothing still shows the property's text again.
    edit->setText(QStringLiteral("stale"));
    // Both the counter and the property stay out of the way here: runs becomes 2, so the handler
    // writes nothing, and "done" can return only if "stale" was never taken over as the value.
    button->click();
    EXPECT_EQ(edit->text(), QStringLiteral("done"));

    UI::TFont font;
    font.SetName(QStringLiteral("DejaVu Serif"));
    font.SetSize(14);
    font.SetColor(0x0000FF);
    // The label is expected to show name and size, "DejaVu Serif, 14", but not the colour.
    view.Buffer().SetFont(&font);
    auto *const fontLabel = view.Find<Controls::TJorvLabel>(QStringLiteral("lblFontFont"));
    EXPECT_EQ(fontLabel->text(), QStringLiteral("DejaVu Serif, 14"));
    auto *const fonts = view.Helper<TFontPropertyHelper>();
    // Takes the place of the user in the font dialog: it preselects a font and returns true to
    // accept it, so that the test does not wait for input.
    fonts->OnExecuteDialog = [](QFontDialog &dialog) {
        QFont chosen(QStringLiteral("DejaVu Sans Mono"));
        chosen.setPointSize(9);
        dialog.setCurrentFont(chosen);
        return true;
    };
    fonts->ButtonClick();
    EXPECT_EQ(view.Buffer().Font()->Name(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(view.Buffer().Font()->Size(), 9);
    // A QFont carries no colour, so the one set before the dialog has to survive when name and
    // size are taken over from the chosen font.
    EXPECT_EQ(view.Buffer().Font()->Color(), 0x0000FFu) << "the font's colour never changes here";
}

// Puts one row of nearly every kind into a single view and locks them together, since the editors
// express a locked state in different ways.
TEST(VclPropertyEditorsTest, ReadOnlyInAnyCaseLocksEveryValueButKeepsThePickerButtons)
{
    TPropEditView view(
        [](TObjectViewModel &model) {
            PropEditAddDescribed(model, QStringLiteral("Flag"));
            PropEditAddDescribed(model, QStringLiteral("Options"));
            PropEditAddDescribed(model, QStringLiteral("Count"));
            PropEditAddDescribed(model, QStringLiteral("Color"));
            PropEditAddDescribed(model, QStringLiteral("Name"));
            qobject_cast<TPickListProperty *>(PropEditAddDescribed(model, QStringLiteral("Mode")))->EditorType = plDropDownList;
            PropEditAddDescribed(model, QStringLiteral("Kind"));
            PropEditAddDescribed(model, QStringLiteral("Lines"));
            PropEditAddRow(model, TFieldListProperty::staticMetaObject, QStringLiteral("Fields"));
            PropEditAddDescribed(model, QStringLiteral("File"));
            PropEditAddDescribed(model, QStringLiteral("Folder"));
            PropEditAddRow(model, TCommandProperty::staticMetaObject, QStringLiteral("Command"));
            PropEditAddDescribed(model, QStringLiteral("Font"));
            // Runs after the rows are added, so it reaches every one of them. The odd spelling
            // "tRUE" shows that case does not matter for this attribute.
            for (qsizetype i = 0; i < model.Properties().Count(); ++i)
                model.Properties().Items(i)->SetValue(QStringLiteral("ReadOnly"), QStringLiteral("tRUE"));
        });
    // Controls without a text field are disabled, while the edits, memo and spin box become
    // read-only, which in Qt still lets their text be selected and copied.
    EXPECT_FALSE(view.Find<QWidget>(QStringLiteral("swFlag"))->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(view.Find<QWidget>(QStringLiteral("cbOptions") + QString::number(i))->isEnabled());
    EXPECT_TRUE(view.Find<TVclSpinEdit>(QStringLiteral("seCount"))->isReadOnly());
    EXPECT_FALSE(view.Find<QWidget>(QStringLiteral("clbColor"))->isEnabled());
    EXPECT_TRUE(view.Find<Controls::TJorvEdit>(QStringLiteral("edName"))->isReadOnly());
    EXPECT_FALSE(view.Find<QWidget>(QStringLiteral("cmbMode"))->isEnabled());
    EXPECT_FALSE(view.Find<QWidget>(QStringLiteral("rbKind0"))->isEnabled());
    EXPECT_TRUE(view.Find<TVclMemo>(QStringLiteral("mmLines"))->isReadOnly());
    EXPECT_TRUE(view.Find<Controls::TJorvEdit>(QStringLiteral("edFile"))->isReadOnly());
    // The button has the same object name in several rows, so it is searched for within the row of
    // the given property. A search across the whole view could return another row's button.
    const auto pickerButton = [&view](const QString &property) {
        return view.Row(property)->findChild<Controls::TJorvButton *>(QStringLiteral("btnPick"));
    };
    // What happens to a button depends on the row: Fields and Font hide theirs, File and Folder
    // keep theirs, and the command can still be run. isHidden() is used because it tells whether
    // the button itself was hidden, even when the window is not on screen.
    EXPECT_TRUE(pickerButton(QStringLiteral("Fields"))->isHidden());
    EXPECT_FALSE(pickerButton(QStringLiteral("File"))->isHidden());
    EXPECT_TRUE(pickerButton(QStringLiteral("File"))->isEnabled());
    EXPECT_FALSE(pickerButton(QStringLiteral("Folder"))->isHidden());
    EXPECT_TRUE(view.Find<QWidget>(QStringLiteral("btnCommand"))->isEnabled());
    EXPECT_TRUE(view.Find<QWidget>(QStringLiteral("btnFont"))->isHidden());
}

TEST(VclPropertyEditorsTest, ListDescriptionsThatDoNotFitTheirTypeFailWhenTheFormIsBuilt)
{
    // Builds a view for Options with the given number of items and drops it again on return. The
    // description class is named explicitly, so the items come from this loop and not from the
    // type.
    const auto build = [](int itemCount) {
        TPropEditView view([itemCount](TObjectViewModel &model) {
            auto *const list = static_cast<TBaseListProperty *>(
                PropEditAddRow(model, TCheckListProperty::staticMetaObject, QStringLiteral("Options")));
            TListItems items;
            for (int i = 0; i < itemCount; ++i)
                items.Add(QString::number(i));
            list->SetItems(items);
        });
    };
    EXPECT_NO_THROW(build(3));
    // Options has three flags, so three items fit, two leave a flag without a box and four leave a
    // box without a flag. Both misfits have to raise the assertion while the view is being built.
    EXPECT_THROW(build(2), System::EAssertionFailed);
    EXPECT_THROW(build(4), System::EAssertionFailed);
}
