/*
 * Drives the list property editor of an embedded object view through its grid, buttons, keys and
 * the clipboard, then compares the edited buffer with the expected list. Tests on the
 * ListEditorGrid fixture start from the sample columns id, name and note; the others build a
 * TListView with the options they need. Edits land in view.Buffer(), so a test reads the list
 * there and, where it matters, the data set that shows it in the grid. The two modal helpers only
 * queue their action, so they have to be called before the step that opens the window.
 */
#include "VclObjectListSample.h"

#include "System/Platform/Fields.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace ObjectListSample {
namespace {

using namespace Jorv::ObjectEditor;
using namespace ObjectDataSetTest;

// Flattens the list to its names in list order, so that one comparison checks count, order and
// identity of the items.
QStringList columnNames(const TColumnList &columns)
{
    QStringList names;
    for (qsizetype i = 0; i < columns.Count(); ++i)
        names << columns[i]->Name();
    return names;
}

// The next modal window is closed as Escape would: its item is not taken.
void CancelNextModalForm(bool &shown)
{
    // The zero timer fires only once an event loop runs. The modal form's own loop does that while
    // the opening call is still blocked, so this must be queued first, and the captured flag must
    // live until then.
    QTimer::singleShot(0, [&shown] {
        QWidget *form = QApplication::activeModalWidget();
        shown = form != nullptr;
        // A dialog is rejected so that its caller gets the cancel result; another kind of modal
        // window has no such result and is just closed.
        if (auto *dialog = qobject_cast<QDialog *>(form))
            dialog->reject();
        else if (form)
            form->close();
    });
}

// The next modal window is accepted as its OK button would.
void AcceptNextModalForm(bool &shown)
{
    // Queued like the cancelling helper: the opening call blocks until this runs inside its event
    // loop.
    QTimer::singleShot(0, [&shown] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Only a QDialog counts as shown here, because a plain widget has no accept().
        shown = dialog != nullptr;
        if (dialog)
            dialog->accept();
    });
}

class ListEditorGrid : public testing::Test
{
protected:
    void SetUp() override
    {
        list = view.List(QStringLiteral("Columns"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // pointer without checking it again.
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->DataSet()->Active());
    }

    // GoogleTest builds a new fixture for each test, so edits made to this view's buffer do not
    // carry over to the next one.
    TListView view{TListOptions{.WithColumns = true}};
    TListPropertyHelper *list = nullptr;
};

TEST_F(ListEditorGrid, MovingRowsUpKeepsThemSelectedAndTheLastCurrent)
{
    // Rows 1 and 2 (name, note) step over row 0 (id), which gives name, note, id. The selection
    // follows the items to rows 0 and 1.
    list->Grid()->SelectIndexes({1, 2});
    list->MoveUpClick();
    EXPECT_EQ(columnNames(*view.Buffer().Columns()), (QStringList{"name", "note", "id"}));
    EXPECT_EQ(list->Grid()->GetSelectedIndexes(), (QList<int>{0, 1}));
    // RecNo counts from 1 and Items from 0, so record 2 is item 1, the last of the moved rows.
    EXPECT_EQ(list->DataSet()->RecNo(), 2);
    EXPECT_EQ(list->DataSet()->Current(), view.Buffer().Columns()->Items(1));
}

TEST_F(ListEditorGrid, MovesThatWouldLeaveTheListDoNothing)
{
    list->Grid()->SelectIndexes({0, 1});
    list->UpdateButtons();
    EXPECT_FALSE(list->MoveUpButton()->isEnabled());
    // The handler is called directly, past the disabled button, so it has to refuse the move
    // itself. Row 2 below is the last one and is refused downwards in the same way.
    list->MoveUpClick();
    list->Grid()->SelectIndexes({2});
    list->MoveDownClick();
    EXPECT_EQ(columnNames(*view.Buffer().Columns()), (QStringList{"id", "name", "note"}));
}

TEST_F(ListEditorGrid, DownOnTheLastRowOpensAnItemFormAndCancelKeepsTheList)
{
    // On the last record the Down key has no next row to go to, which is what makes the grid start
    // a new item.
    list->DataSet()->Last();
    bool shown = false;
    // Queued before the key press, since the key click does not return while the item form is
    // open.
    CancelNextModalForm(shown);
    QTest::keyClick(list->Grid()->View(), Qt::Key_Down);
    EXPECT_TRUE(shown);
    EXPECT_EQ(columnNames(*view.Buffer().Columns()), (QStringList{"id", "name", "note"}));
    // The data set is checked besides the list, so that a record begun for the cancelled item
    // would be noticed.
    EXPECT_EQ(list->DataSet()->RecordCount(), 3);
}

TEST_F(ListEditorGrid, InsertPutsTheAcceptedItemAtTheCurrentRow)
{
    // Record 2 is item 1, name. The new item takes index 1 and pushes name to index 2, while id
    // stays at 0.
    list->DataSet()->SetRecNoValue(2);
    bool shown = false;
    AcceptNextModalForm(shown);
    list->InsertClick();
    EXPECT_TRUE(shown);
    const TColumnList &columns = *view.Buffer().Columns();
    ASSERT_EQ(columns.Count(), 4);
    EXPECT_EQ(columns[0]->Name(), QStringLiteral("id"));
    // The form was accepted without typing, so the inserted item still has no name.
    EXPECT_EQ(columns[1]->Name(), QString());
    EXPECT_EQ(columns[2]->Name(), QStringLiteral("name"));
    EXPECT_EQ(list->DataSet()->RecordCount(), 4);
}

TEST_F(ListEditorGrid, TogglingABooleanCellChangesTheObjectAtOnce)
{
    auto *grid = list->Grid();
    // The column is looked up by field name because its position depends on the item description;
    // -1 stands for not found. A grid column may have no field, hence the null test before the
    // name is read.
    int column = -1;
    for (size_t i = 0; i < grid->Columns().size(); ++i)
        if (grid->Columns()[i].Field && grid->Columns()[i].Field->FieldName() == QStringLiteral("NotNull"))
            column = int(i);
    ASSERT_GE(column, 0);
    QAbstractItemModel *model = grid->View()->model();
    // The write goes through the grid's own check state role, as a click on the box would. Row 1
    // is name, whose NotNull starts out false, so checking it is a real change.
    ASSERT_TRUE(model->setData(model->index(1, column), int(Qt::Checked),
                               Jorv::Controls::TJorvGridDBDataController::CheckStateRole));
    EXPECT_TRUE(view.Buffer().Columns()->Items(1)->NotNull());
    // The value is in the object already and the data set is back in browse state, so no separate
    // post is needed.
    EXPECT_EQ(list->DataSet()->State(), Jorv::System::dsBrowse);
}

TEST_F(ListEditorGrid, ColumnsFollowTheItemDescription)
{
    Jorv::System::TField *recNo = list->DataSet()->FindField(QStringLiteral("RecNo"));
    ASSERT_NE(recNo, nullptr);
    // The record number exists as a field but is invisible, which is why the first grid column
    // below is Name.
    EXPECT_FALSE(recNo->Visible());
    // This label comes from the ColumnTitle value that TListContext sets on the Name property.
    EXPECT_EQ(list->DataSet()->FindField(QStringLiteral("Name"))->DisplayLabel(), QStringLiteral("Column name"));
    // The cell text is read from the current record, so the cursor is put on id first.
    list->DataSet()->First();
    const auto &columns = list->Grid()->Columns();
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns[0].Field->FieldName(), QStringLiteral("Name"));
    EXPECT_EQ(list->Grid()->CellDisplayText(0), QStringLiteral("id"));
}

// Gives the index of the first grid column bound to the named field, or -1; columns without a
// field are passed over.
int ColumnOfField(const Jorv::Controls::TJorvDBGridDX &grid, const QString &name)
{
    for (size_t i = 0; i < grid.Columns().size(); ++i)
        if (grid.Columns()[i].Field && grid.Columns()[i].Field->FieldName() == name)
            return int(i);
    return -1;
}

TEST(ListEditorPickList, ACellOffersTheChoicesOfItsRecordAndWritesThePickedOne)
{
    TListView view{TListOptions{.WithColumns = true, .PickDataType = true}};
    TListPropertyHelper *list = view.List(QStringLiteral("Columns"));
    ASSERT_NE(list, nullptr);
    auto *grid = list->Grid();
    const int column = ColumnOfField(*grid, QStringLiteral("DataType"));
    ASSERT_GE(column, 0);
    QAbstractItemModel *model = grid->View()->model();
    // Row 1 is the column called name, with the type TEXT. Its name reappears in the choice that
    // the handler adds.
    const QModelIndex cell = model->index(1, column);
    EXPECT_EQ(cell.data(Jorv::Controls::TJorvGridDBDataController::EditorKindRole).toInt(),
              int(Jorv::Controls::ekComboBox));

    view.container->show();
    grid->View()->setCurrentIndex(cell);
    grid->View()->edit(cell);
    // indexWidget() also returns the editor that edit() has opened for a cell.
    auto *combo = qobject_cast<QComboBox *>(grid->View()->indexWidget(cell));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable()); // only the list's entries
    EXPECT_EQ(combo->maxVisibleItems(), 20);
    EXPECT_EQ(combo->currentText(), QStringLiteral("TEXT"));
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    // Until the list is dropped down, the entries are the fixed ones that
    // TListContext::CreateViewModel put into the property.
    EXPECT_EQ(entries, (QStringList{"INTEGER", "TEXT", "REAL"}));

    // Dropping the list down asks the handler, with the row's object as the source.
    combo->showPopup();
    entries.clear();
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    combo->hidePopup();
    // The handler clears the list and refills it, so REAL is gone and row 1 adds TYPE_OF_name. The
    // current text has to survive the refill.
    EXPECT_EQ(entries, (QStringList{"INTEGER", "TEXT", "TYPE_OF_name"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("TEXT"));

    // In a combo box that is not editable, setCurrentText() only selects an existing entry, so
    // this relies on the refilled list.
    combo->setCurrentText(QStringLiteral("TYPE_OF_name"));
    // Commits through the delegate, as closing the editor would; pending events are then handled
    // before the buffer is read.
    grid->View()->itemDelegateForIndex(cell)->setModelData(combo, model, cell);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.Buffer().Columns()->Items(1)->DataType(), QStringLiteral("TYPE_OF_name"));
    EXPECT_EQ(view.Buffer().Columns()->Items(0)->DataType(), QStringLiteral("INTEGER"));
}

TEST(ListEditorButtons, WithoutSortableTheMoveButtonsAreHidden)
{
    TListView view(TListOptions{.Sortable = false});
    TListPropertyHelper *list = view.List(QStringLiteral("Columns"));
    ASSERT_NE(list, nullptr);
    // The container is not shown in this test, so isVisible() would be false for each button.
    // isHidden() reports the explicit hide alone.
    EXPECT_TRUE(list->MoveUpButton()->isHidden());
    EXPECT_TRUE(list->MoveDownButton()->isHidden());
    EXPECT_FALSE(list->AddButton()->isHidden());
    EXPECT_FALSE(list->CopyButton()->isHidden());
}

TEST(ListEditorButtons, ReadOnlyListHasNoButtonsNoMenuAndAReadOnlyGrid)
{
    TListView view(TListOptions{.ReadOnly = true});
    TListPropertyHelper *list = view.List(QStringLiteral("Columns"));
    ASSERT_NE(list, nullptr);
    // The widget that holds the buttons is hidden, not the single buttons.
    EXPECT_TRUE(list->AddButton()->parentWidget()->isHidden());
    EXPECT_EQ(list->PopupMenu(), nullptr);
    EXPECT_TRUE(list->Grid()->ReadOnly());
    // ReadOnly is put into the description of Columns only, so the Indexes list of the same view
    // keeps its menu.
    EXPECT_NE(view.List(QStringLiteral("Indexes"))->PopupMenu(), nullptr);
}

TEST(ListEditorClipboard, FormatNamesTheDeclaredTypeWithoutNamespaces)
{
    // The name shows the list template and its item type rather than the alias used in the
    // property declaration. The item type in it keeps the formats of the two lists apart.
    EXPECT_EQ(ListClipboardFormatName(&TListHolder::staticMetaObject, QStringLiteral("Columns")),
              QStringLiteral("JORV_LIST_TJorvObjectList<TColumnItem>"));
    EXPECT_EQ(RegisterListClipboardFormat(&TListHolder::staticMetaObject, QStringLiteral("Indexes")),
              QStringLiteral("application/x-stelvane-jorv_list_tjorvobjectlist<tindexitem>"));
}

// Python's csv module reads the clipboard's plain text as the rows of a tab-separated
// table.
QList<QStringList> readWithPythonCsv(const QString &text)
{
    // The directory is deleted on return, so the process has to finish before that.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.tsv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text.toUtf8());
    file.close();
    QProcess python;
    // With newline='' the csv module itself handles line breaks inside quoted cells. JSON brings
    // the cells back with tabs and breaks intact, and its ASCII escapes make the output
    // independent of the console encoding.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, delimiter='\\t'))))\n"),
                  path});
    // A missing interpreter, a timeout after 60 seconds or a failing script gives an empty result,
    // which the caller's row count check reports.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

TEST_F(ListEditorGrid, CopiedItemsPasteOnlyIntoAListOfTheirTypeAndTravelAsText)
{
    TListPropertyHelper *indexes = view.List(QStringLiteral("Indexes"));
    ASSERT_NE(indexes, nullptr);
    list->Grid()->SelectIndexes({0, 2});
    list->CopyClick();

    // Both editors look at the same clipboard content, id and note as column items, and only the
    // list of that item type may offer to paste it.
    indexes->UpdateButtons();
    list->UpdateButtons();
    EXPECT_FALSE(indexes->PasteButton()->isEnabled());
    EXPECT_TRUE(list->PasteButton()->isEnabled());

    const QList<QStringList> rows = readWithPythonCsv(QGuiApplication::clipboard()->text());
    // One header row and the two copied items.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"Name", "DataType", "NotNull"}));
    // Only name and type are compared; the text form of the boolean cell is left open.
    EXPECT_EQ(rows[1].mid(0, 2), (QStringList{"id", "INTEGER"}));
    EXPECT_EQ(rows[2].mid(0, 2), (QStringList{"note", "TEXT"}));

    // Called past the disabled button, so the handler itself must turn away items of another type.
    indexes->PasteClick();
    EXPECT_EQ(view.Buffer().Indexes()->Count(), 0);
    list->PasteClick();
    EXPECT_EQ(columnNames(*view.Buffer().Columns()), (QStringList{"id", "name", "note", "id", "note"}));
    // Item 3 is the pasted id. Its NotNull shows that properties other than the name travel too.
    EXPECT_TRUE(view.Buffer().Columns()->Items(3)->NotNull());
    EXPECT_EQ(view.Buffer().Columns()->Items(4)->DataType(), QStringLiteral("TEXT"));
}

} // namespace
} // namespace ObjectListSample
