/*
 * Checks how the control wrappers turn property values into what the user sees, and how those
 * properties are bound to a view model. The first tests set or move one control and read back its
 * text, index or caret position. The binding tests join a control to ControlsBoundModel through
 * TPropertyBinding, once with the control as the source and once with the model, and take the
 * bindings out again while both objects exist. The model is declared with Q_OBJECT in this source
 * file, which is why the generated moc file is included at the end.
 */
#include "Controls/Edit.h"
#include "Controls/Memo.h"
#include "Controls/ProgressBar.h"
#include "Controls/RichEdit.h"
#include "Controls/TreeList.h"

#include "Binding/Base.h"
#include "Binding/Properties.h"
#include "ControlsTestSupport.h"
#include "System/NotifyProperty.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace Jorv::Controls;

// The share is taken within the range, so 15 in 10..20 is 5 of 10 and gives 50%, while 2 of 3
// rounds up to 67%. An empty or reversed range gives no text, and neither does marquee mode.
TEST(ProgressBarTextTest, PercentTextIsRoundedAndEmptyWithoutARange)
{
    struct Case { int min; int max; double position; bool marquee; bool percentText; QString text; };
    const Case cases[] = {
        {0, 3, 1, false, true, "33%"},
        {0, 3, 2, false, true, "67%"},
        {10, 20, 15, false, true, "50%"},
        {5, 5, 5, false, true, ""},
        {7, 5, 6, false, true, ""},
        {0, 3, 1, true, true, ""},
        {0, 3, 1, false, false, ""},
    };
    for (const Case &c : cases) {
        TJorvProgressBar bar;
        bar.SetPercentText(c.percentText);
        bar.SetMax(c.max);
        bar.SetMin(c.min);
        bar.SetPosition(c.position);
        bar.SetMarquee(c.marquee);
        EXPECT_EQ(bar.text(), c.text) << c.min << ".." << c.max << " at " << c.position;
        // Visibility follows the setting alone, even where the text is empty.
        EXPECT_EQ(bar.isTextVisible(), c.percentText);
    }
}

TEST(TreeListItemIndexTest, AnIndexOutsideTheTopLevelClearsTheFocus)
{
    TJorvTreeList tree;
    for (int i = 0; i < 3; ++i)
        new QTreeWidgetItem(&tree, QStringList(QString::number(i)));
    auto *child = new QTreeWidgetItem(tree.topLevelItem(2), QStringList("child"));
    new QTreeWidgetItem(tree.topLevelItem(2), QStringList("second child"));
    EXPECT_EQ(tree.ItemIndex(), -1);

    tree.SetItemIndex(1);
    EXPECT_EQ(tree.ItemIndex(), 1);
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(1));
    // The second child has index 1 among its siblings, although its parent is top-level item 2;
    // the index doesn't tell the levels apart.
    tree.setCurrentItem(child->parent()->child(1));
    EXPECT_EQ(tree.ItemIndex(), 1) << "counted among its siblings";

    for (const int outside : {5, 3, -1}) {
        // An item is focused first, so that each outside value has something to clear. With three
        // items, 3 is the first index past the end.
        tree.SetItemIndex(0);
        tree.SetItemIndex(outside);
        EXPECT_EQ(tree.ItemIndex(), -1) << outside;
        EXPECT_EQ(tree.currentItem(), nullptr);
    }
}

TEST(RichEditCaretTest, TheColumnCountsCharactersTheUserSees)
{
    TJorvRichEdit edit;
    EXPECT_EQ(edit.CharCaretPos(), QPoint(0, 0));

    // "e" with a combining acute accent, then a surrogate pair, on the second line.
    edit.setPlainText(QStringLiteral("first\nae\u0301\U0001D11Ez"));
    QTextCursor cursor = edit.textCursor();
    struct Case { int offsetInLine; int column; };
    // The line holds a at offset 0, e at 1 with its accent at 2, the surrogate pair at 3 and 4,
    // and z at 5. Offset 3 is thus after two visible characters and offset 5 after three.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 2}, {5, 3}, {6, 4}};
    for (const Case &c : cases) {
        // The second line starts at position 6: five letters of "first" and the line break.
        cursor.setPosition(6 + c.offsetInLine);
        edit.setTextCursor(cursor);
        EXPECT_EQ(edit.CharCaretPos(), QPoint(c.column, 1)) << c.offsetInLine;
    }
}

namespace {

// A view model with a text and a font, announcing each change.
class ControlsBoundModel : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QFont EditorFont READ EditorFont WRITE SetEditorFont)

public:
    QString Name() const { return m_name; }
    void SetName(const QString &name)
    {
        // An equal value ends here without a notification, so a binding that writes the same text
        // back can't start another round.
        if (name == m_name)
            return;
        m_name = name;
        // The new value is stored before this call, so a listener that reads the property in
        // response gets it. The string must match the name declared with Q_PROPERTY.
        NotifyPropertyChanged(QStringLiteral("Name"));
    }
    QFont EditorFont() const { return m_font; }
    void SetEditorFont(const QFont &font)
    {
        if (font == m_font)
            return;
        m_font = font;
        NotifyPropertyChanged(QStringLiteral("EditorFont"));
    }

private:
    QString m_name;
    QFont m_font;
};

} // namespace

// The last argument of Add names the control's event on which its text is carried to the model, so
// the model follows each key and not just the end of editing.
TEST(ControlBindingTest, AnEditsTextBoundOnItsChangeEventFollowsTyping)
{
    Jorv::Binding::TPropertyBinding binding;
    TJorvEdit edit;
    ControlsBoundModel model;
    binding.Add(&edit, QStringLiteral("Text"), &model, QStringLiteral("Name"),
                QStringLiteral("OnChange"));
    edit.show();
    edit.setFocus();
    for (const QChar c : QStringLiteral("ab")) {
        // The event carries the character as its text, with key code 0; the edit inserts the text.
        // Backspace below is the reverse, a key code without text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &press);
    }
    EXPECT_EQ(edit.text(), "ab");
    EXPECT_EQ(model.Name(), "ab");
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&edit, &backspace);
    EXPECT_EQ(model.Name(), "a");
    // The binding object is declared first and so destroyed last, after the edit and the model;
    // its entries are removed while both still exist.
    binding.RemoveBindingsForObject(&edit);
}

// Qt's own classes have properties that differ from the wrapper's in case only. The lookup ignores
// case and must settle on the one that the wrapper class declares.
TEST(ControlBindingTest, APropertyNamedLikeQtsButInOtherCaseIsTheWrappers)
{
    struct Case { const QMetaObject *cls; const char *name; const QMetaObject *declaredBy; };
    const Case cases[] = {
        {&TJorvMemo::staticMetaObject, "font", &TJorvMemo::staticMetaObject},
        {&TJorvMemo::staticMetaObject, "readonly", &TJorvMemo::staticMetaObject},
        {&TJorvEdit::staticMetaObject, "text", &TJorvEdit::staticMetaObject},
    };
    for (const Case &c : cases) {
        const QMetaProperty property = Jorv::Binding::FindPublishedProperty(c.cls, c.name);
        ASSERT_TRUE(property.isValid()) << c.name;
        EXPECT_EQ(property.enclosingMetaObject(), c.declaredBy) << c.name;
    }

    Jorv::Binding::TPropertyBinding binding;
    ControlsBoundModel model;
    TJorvMemo memo;
    binding.Add(&model, QStringLiteral("EditorFont"), &memo, QStringLiteral("font"));
    // No event is named in this binding: the change reaches the memo through the model's
    // notification.
    model.SetEditorFont(ControlsTestFont(21));
    EXPECT_EQ(memo.Font(), ControlsTestFont(21));
    binding.RemoveBindingsForObject(&model);
}

// Writing either property by name has no effect: after 8 is written, the width still reads 2.
TEST(MemoTest, TheTabSettingsStayFixed)
{
    TJorvMemo memo;
    memo.setProperty("TabWidth", 8);
    memo.setProperty("SmartTabs", true);
    EXPECT_EQ(memo.property("TabWidth").toInt(), 2);
    EXPECT_FALSE(memo.property("SmartTabs").toBool());
}

#include "ControlPropertiesTest.moc"
