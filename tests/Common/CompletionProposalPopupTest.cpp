// The completion popup on an editor, driven by keys as a user drives it.

#include "Common/CompletionProposal.h"
#include "Controls/SynMemo.h"
#include "Data/QuoteTools.h"
#include "UI/DragDrop.h"

#include <QApplication>
#include <QListView>
#include <QMessageBox>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Stelvane;
using Jorv::Controls::ProposalFilterText;

namespace {

// A host that knows two tables with their columns; its table list can be made to fail.
class PopupNameSource : public QObject
{
public:
    void Tables(QObject *, QStringList &values)
    {
        // Throws before adding a name, so a failing host delivers nothing at all.
        if (failing)
            throw std::runtime_error("the schema is not readable");
        values << QStringLiteral("Orders") << QStringLiteral("Customers");
    }
    // The table comes quoted, as a statement takes it.
    void Fields(QObject *, const QString &table, QStringList &values)
    {
        // Quotes are removed first, so [Orders] compares equal to Orders. Any other table,
        // Customers included, gets no columns.
        if (Jorv::Data::DequoteIdentifier(table) == QStringLiteral("Orders"))
            values << QStringLiteral("id") << QStringLiteral("total");
    }
    void Databases(QObject *, QStringList &values) { values << QStringLiteral("main"); }
    void Functions(QObject *, QStringList &values) { values << QStringLiteral("abs") << QStringLiteral("lower"); }
    void Collations(QObject *, QStringList &values) { values << QStringLiteral("NOCASE"); }

    bool failing = false;
};

class CompletionPopup : public testing::Test
{
protected:
    // Shows a real window and waits for it before giving the editor the focus, then connects the
    // host's events and adds the editor, so every test starts ready for keys.
    void SetUp() override
    {
        // The layout and the editor are children of the window, which deletes them; the fixture
        // keeps only a plain pointer to the editor.
        auto *rows = new QVBoxLayout(&window);
        editor = new Jorv::Controls::TJorvSynMemo(&window);
        rows->addWidget(editor);
        window.resize(600, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        editor->setFocus();
        proposal.SetOnGetTableNames(TStringsEvent(&names, &PopupNameSource::Tables));
        proposal.SetOnGetFieldNames(TGetFieldNamesEvent(&names, &PopupNameSource::Fields));
        proposal.SetOnGetDatabases(TStringsEvent(&names, &PopupNameSource::Databases));
        proposal.SetOnGetFunctions(TStringsEvent(&names, &PopupNameSource::Functions));
        proposal.SetOnGetCollations(TStringsEvent(&names, &PopupNameSource::Collations));
        // Keeps the popup from opening by itself while a test types; the test that needs the timer
        // switches this on again.
        proposal.SetAutoInvoke(false);
        proposal.AddEditor(editor);
    }
    void TearDown() override { proposal.Close(); }

    // Keys go to the editor even while the popup is open, so the tests can type on and watch the
    // list narrow.
    void Type(const QString &text) { QTest::keyClicks(editor, text); }
    void PressCtrlSpace() { QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier); }
    // Gives the rows that are visible after filtering, whereas ItemList() holds all proposals.
    // There may be no form yet, and then the result is empty.
    QStringList ShownNames() const
    {
        QStringList shown;
        if (proposal.Form())
            for (const QString &item : proposal.Form()->ShownItems())
                shown.append(ProposalFilterText(item));
        return shown;
    }

    // The popup is declared last and so destroyed first, while the window, the editor and the name
    // source it is bound to still exist.
    PopupNameSource names;
    QWidget window;
    Jorv::Controls::TJorvSynMemo *editor = nullptr;
    TCompletionProposal proposal;
};

TEST_F(CompletionPopup, CtrlSpaceOpensTypingFiltersEnterInserts)
{
    Type(QStringLiteral("select * from "));
    PressCtrlSpace();
    ASSERT_TRUE(proposal.IsActive());
    EXPECT_TRUE(ShownNames().contains(QStringLiteral("Orders")));
    EXPECT_TRUE(ShownNames().contains(QStringLiteral("main")));

    // The filter ignores case: "cu" leaves Customers as the only row.
    Type(QStringLiteral("cu"));
    EXPECT_EQ(ShownNames(), QStringList{QStringLiteral("Customers")});
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(proposal.IsActive());
    // The chosen name replaces the typed "cu" and is not added behind it.
    EXPECT_EQ(editor->Text(), QStringLiteral("select * from Customers"));
}

TEST_F(CompletionPopup, InsertsTheInsertTextNotTheShownName)
{
    // The typed part is matched against the shown name lower, but what goes into the text is the
    // insert text with its parenthesis.
    Type(QStringLiteral("select * from Orders where "));
    PressCtrlSpace();
    ASSERT_TRUE(proposal.IsActive());
    Type(QStringLiteral("low"));
    EXPECT_EQ(ShownNames(), QStringList{QStringLiteral("lower")});
    // Tab accepts the selected row just as Enter does in the test above.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(editor->Text(), QStringLiteral("select * from Orders where lower("));
}

TEST_F(CompletionPopup, EscapeClosesAndAWordBreakCompletes)
{
    Type(QStringLiteral("select * from Ord"));
    PressCtrlSpace();
    ASSERT_TRUE(proposal.IsActive());
    EXPECT_EQ(ShownNames(), QStringList{QStringLiteral("Orders")});
    // Escape closes the list and leaves the half-typed word as it was.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(proposal.IsActive());
    EXPECT_EQ(editor->Text(), QStringLiteral("select * from Ord"));

    PressCtrlSpace();
    ASSERT_TRUE(proposal.IsActive());
    // The space does two things: it completes Ord to Orders and is then typed itself, which is why
    // the expected text ends with a blank.
    Type(QStringLiteral(" "));
    EXPECT_FALSE(proposal.IsActive());
    EXPECT_EQ(editor->Text(), QStringLiteral("select * from Orders "));
}

TEST_F(CompletionPopup, ListIsByPriorityKindAndNameWithEachItemOnce)
{
    // Inside an expression every kind may follow: the whole list.
    Type(QStringLiteral("select * from Orders where total = 1 + "));
    PressCtrlSpace();
    ASSERT_TRUE(proposal.IsActive());
    const QStringList &items = proposal.ItemList();
    EXPECT_EQ(items.count(QStringLiteral("keyword\\column{}\\style{+B}CASCADE\\style{-B}")), 1);
    // The rank each kind word must have in the list, the lowest first. A kind missing here fails
    // the test in the loop below, so a new kind must be added.
    const QHash<QString, int> priorities = {
        {QStringLiteral("database"), 0}, {QStringLiteral("table"), 1},     {QStringLiteral("field"), 3},
        {QStringLiteral("function"), 4}, {QStringLiteral("collation"), 5}, {QStringLiteral("command"), 5},
        {QStringLiteral("keyword"), 5},  {QStringLiteral("type"), 5},      {QStringLiteral("entry point"), 5}};
    struct Key
    {
        int priority;
        QString kind;
        QString name;
    };
    QList<Key> keys;
    for (const QString &item : items) {
        const QString kind = item.left(item.indexOf(QStringLiteral("\\column{}")));
        const QString name = ProposalFilterText(item);
        ASSERT_TRUE(priorities.contains(kind)) << kind.toStdString();
        // The asterisk is a field by its kind word but ranks with the keywords at 5, not with the
        // columns at 3.
        keys.append({kind == QStringLiteral("field") && name == QStringLiteral("*") ? 5 : priorities.value(kind), kind, name});
    }
    for (qsizetype i = 1; i < keys.size(); ++i) {
        const Key &a = keys.at(i - 1);
        const Key &b = keys.at(i);
        const int kindOrder = a.kind.compare(b.kind, Qt::CaseInsensitive);
        // Compares priority, then kind, then name, the last two without regard to case. The order
        // is strict, so two equal neighbours fail: table Customers before table Orders passes,
        // Orders twice does not. In a list ordered like this, that also proves that no item is
        // repeated.
        const bool ordered = a.priority < b.priority || (a.priority == b.priority && kindOrder < 0)
                             || (a.priority == b.priority && kindOrder == 0
                                 && a.name.compare(b.name, Qt::CaseInsensitive) < 0);
        EXPECT_TRUE(ordered) << items.at(i - 1).toStdString() << " before " << items.at(i).toStdString();
    }
    EXPECT_EQ(ProposalFilterText(items.first()), QStringLiteral("main"));
    EXPECT_TRUE(items.contains(QStringLiteral("type\\column{}\\style{+B}DOUBLE PRECISION\\style{-B}")));
    EXPECT_TRUE(items.contains(QStringLiteral("keyword\\column{}\\style{+B}ABORT\\style{-B}")));
    // An item and its insert text are found by the same index, so the two lists must have the same
    // length.
    EXPECT_EQ(items.size(), proposal.InsertList().size());
}

// REPLACE and ROLLBACK are statements too: they come as commands, before the keywords.
TEST_F(CompletionPopup, AbortIsOfferedAmongTheConflictResolutions)
{
    for (const QString &start : {QStringLiteral("insert or "), QStringLiteral("update or ")}) {
        // Clears what the previous round typed; the Escape at the end of each round makes sure no
        // popup is open when the next one starts.
        editor->SetText(QString());
        Type(start);
        PressCtrlSpace();
        ASSERT_TRUE(proposal.IsActive());
        EXPECT_EQ(ShownNames(), (QStringList{QStringLiteral("REPLACE"), QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"),
                                             QStringLiteral("FAIL"), QStringLiteral("IGNORE")}))
            << start.toStdString();
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

// With Enabled off Ctrl+Space still opens the popup, but its items are not worked out again: the
// list made for DROP stays although the editor is now empty.
TEST_F(CompletionPopup, SwitchedOffItKeepsTheLastItems)
{
    Type(QStringLiteral("drop "));
    PressCtrlSpace();
    ASSERT_TRUE(proposal.IsActive());
    const QStringList before = proposal.ItemList();
    QTest::keyClick(editor, Qt::Key_Escape);

    proposal.SetEnabled(false);
    editor->SetText(QString());
    PressCtrlSpace();
    EXPECT_EQ(proposal.ItemList(), before);
    EXPECT_TRUE(proposal.IsActive());
}

// An exception thrown by a host handler must not reach the user or leave a partial list: both
// lists end up empty and the text is untouched.
TEST_F(CompletionPopup, FailingHostGivesNoPopupAndNoMessage)
{
    names.failing = true;
    Type(QStringLiteral("select * from "));
    PressCtrlSpace();
    EXPECT_FALSE(proposal.IsActive());
    EXPECT_TRUE(proposal.ItemList().isEmpty());
    EXPECT_TRUE(proposal.InsertList().isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The check above sees only a modal dialog; this loop also catches a message box that does not
    // block the others.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox *>(widget) && widget->isVisible());
    EXPECT_EQ(editor->Text(), QStringLiteral("select * from "));
}

TEST_F(CompletionPopup, AutoInvokeOpensAfterADot)
{
    proposal.SetAutoInvoke(true);
    proposal.SetTimerInterval(300);
    EXPECT_TRUE(proposal.AutoInvoke());
    Type(QStringLiteral("select Orders."));
    EXPECT_FALSE(proposal.IsActive());  // the timer has not run yet
    // Looks again and again for up to five seconds and goes on as soon as the popup is open, so a
    // slow machine does not fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(proposal.IsActive(), 5000);
    // Only the first two rows are compared, because other proposals may follow the columns.
    EXPECT_EQ(ShownNames().mid(0, 2), (QStringList{QStringLiteral("id"), QStringLiteral("total")}));
}

TEST_F(CompletionPopup, WithoutAutoInvokeNothingOpensByItself)
{
    proposal.SetTimerInterval(50);
    Type(QStringLiteral("select Orders."));
    // Waits six times the interval of 50 ms, long enough for a running timer to have opened the
    // popup.
    QTest::qWait(300);
    EXPECT_FALSE(proposal.IsActive());
}

// Reads and writes the settings by name through Qt's property system, so renaming a property
// breaks this test even if the C++ accessors still compile.
TEST_F(CompletionPopup, PublishesTheSettingsTheHostBinds)
{
    const QMetaObject &meta = *proposal.metaObject();
    // indexOfProperty gives -1 for a name that is not declared.
    for (const char *name : {"Enabled", "AutoInvoke", "TimerInterval", "Font", "OnGetDatabases", "OnGetSavepoints",
                             "OnGetCollations", "OnGetFunctions", "OnGetPragmas", "OnGetTableNames",
                             "OnGetViewNames", "OnGetFieldNames", "OnGetIndexNames", "OnGetTriggerNames"})
        EXPECT_GE(meta.indexOfProperty(name), 0) << name;
    // For an undeclared name setProperty would return false and only store a dynamic property, so
    // a true result shows that the declared one was written.
    EXPECT_TRUE(proposal.setProperty("TimerInterval", 750));
    EXPECT_EQ(proposal.TimerInterval(), 750);
    QFont font(QStringLiteral("Monospace"), 13);
    EXPECT_TRUE(proposal.setProperty("Font", font));
    EXPECT_EQ(proposal.Font().pointSize(), 13);
    EXPECT_TRUE(proposal.setProperty("Enabled", false));
    EXPECT_FALSE(proposal.Enabled());
}

// The SQL page's editor also takes dropped script files, through a hook installed after
// the popup's; the popup still gets its keys, before the window's short cuts.
TEST_F(CompletionPopup, KeysReachThePopupOnAnEditorThatTakesDroppedFiles)
{
    Jorv::UI::TDragDrop drop;
    drop.SetDropTarget(editor);
    drop.SetAcceptDrag(true);
    // Counts how often the window's own Escape short cut runs; it has to stay at 0 while the popup
    // takes the key.
    int escapes = 0;
    QShortcut escape(QKeySequence(Qt::Key_Escape), &window, [&escapes] { ++escapes; });

    Type(QStringLiteral("select * from "));
    PressCtrlSpace();
    ASSERT_TRUE(proposal.IsActive());
    ASSERT_EQ(ShownNames(),
              (QStringList{QStringLiteral("main"), QStringLiteral("Customers"), QStringLiteral("Orders")}));
    // The first row, main, is selected when the list opens, so two steps down pass Customers and
    // reach Orders.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(proposal.IsActive());
    EXPECT_EQ(editor->Text(), QStringLiteral("select * from Orders"));

    // Completes a second table in the same statement: only "cu" is replaced, and the text before
    // the comma stays.
    Type(QStringLiteral(", cu"));
    PressCtrlSpace();
    ASSERT_TRUE(proposal.IsActive());
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_FALSE(proposal.IsActive());
    EXPECT_EQ(editor->Text(), QStringLiteral("select * from Orders, Customers"));

    Type(QStringLiteral(" where "));
    PressCtrlSpace();
    ASSERT_TRUE(proposal.IsActive());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(proposal.IsActive());
    // The popup used up the Escape that closed it, so the short cut did not run as well.
    EXPECT_EQ(escapes, 0);
    EXPECT_EQ(editor->Text(), QStringLiteral("select * from Orders, Customers where "));
    // Closed, the keys are the editor's again.
    QTest::keyClick(editor, Qt::Key_Return);
    // With no popup to accept a row, Enter puts a line break into the text.
    EXPECT_EQ(editor->Text(), QStringLiteral("select * from Orders, Customers where \n"));
}

} // namespace
