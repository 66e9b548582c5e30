// The application's grid over schemas the sqlite3 shell made: which cells get a
// foreign-key button, the table value selector listing the parent in the child's own
// schema, what picking writes, and the alignment of cells.
#include "SchemaTreeFixture.h"

#include "Data/FieldClasses.h"
#include "Data/FloatField.h"
#include "Data/SQLite3/Query.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/DataLink.h"
#include "View/DBGrid.h"
#include "View/TableValueSelector.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>


using namespace Stelvane;
using Jorv::System::TField;

namespace {

// Two files get the same tables but different parent ids, 1 and 2 in main and 100 to 300 in aux,
// so a lookup in the wrong schema shows up at once in the values.
class SQLiteDBGridTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Done before any dataset opens, because the fields are made from the registered classes;
        // the currency test casts a field to one of them.
        Jorv::Data::RegisterDataSetFieldClasses();
        mainFile = folder.filePath(QStringLiteral("main.db"));
        auxFile = folder.filePath(QStringLiteral("aux.db"));
        // The child has one key over a single column, pid, and one over the pair x and y, so both
        // kinds can be asked about in one result.
        const QString schema = QStringLiteral(
            "create table parent(id integer primary key, name text);"
            "create table pair(a, b, primary key(a, b));"
            "create table child(id integer primary key, pid integer references parent(id),"
            " x, y, note text, foreign key(x, y) references pair(a, b));");
        SchemaTreeFixture::Shell(mainFile, schema + QStringLiteral("insert into parent values (1, 'main one'), (2, 'main two');"
                                                "insert into child values (1, 1, null, null, 'n');"));
        // In twice the column pid carries two foreign keys to the same parent; the second names no
        // column and so means the parent's primary key. Its value 999 has no parent row, which
        // SQLite accepts as long as foreign key enforcement is not switched on.
        SchemaTreeFixture::Shell(auxFile, schema + QStringLiteral("insert into parent values (100, 'aux a'), (200, 'aux b'), (300, 'aux c');"
                                               "insert into child values (1, 100, null, null, 'n');"
                                               "create table twice(id integer primary key, pid integer,"
                                               " foreign key(pid) references parent(id),"
                                               " foreign key(pid) references parent);"
                                               "insert into twice values (1, 999);"));
        metadata = SchemaTreeFixture::OpenInto(list, mainFile, QStringLiteral("main db"));
        connection = metadata->Database();
        connection->Execute(QStringLiteral("attach '%1' as aux").arg(auxFile));
        // The metadata was opened before the attach, so it has to be read again to include aux.
        metadata->Refresh();
    }
    void TearDown() override
    {
        // The runner goes first, as it may refer to the test's variables. The grid goes before the
        // dataset it displays.
        TfrmTableValueSelector::SetModalRunner({});
        grid.reset();
        dataSet.reset();
    }

    // Builds a new dataset and a new grid around the same data source. It can be called again
    // within a test, and whatever the earlier grid had worked out or been set to is gone then.
    void Show(const QString &SQL)
    {
        // The old grid still shows the old dataset, so it must go before the next line replaces
        // that dataset.
        grid.reset();
        dataSet = std::make_unique<Jorv::SQLite3::TDLSQLDataSet>();
        dataSet->SetDatabase(connection);
        dataSet->SetSQLStr(SQL);
        source.SetDataSet(dataSet.get());
        grid = std::make_unique<TSQLiteDBGrid>();
        grid->SetMetadataList(&list);
        grid->resize(600, 300);
        grid->SetDataSource(&source);
        dataSet->Open();
        grid->show();
        // Handling one event may post others, so several passes are made before the grid does its
        // own pending work and the tests look at columns and cells.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        grid->ProcessMessageLoop();
    }
    TField *Field(const char *Name) { return dataSet->FieldByName(QString::fromLatin1(Name)); }
    // The view's column of the field.
    int Column(const char *Name)
    {
        for (size_t i = 0; i < grid->Columns().size(); ++i)
            if (grid->Columns()[i].Field == Field(Name))
                return int(i);
        ADD_FAILURE() << Name;
        return 0;
    }
    // Sets the view's current cell in the first row and the grid's selected field together, so
    // that both name the same cell when the edit button is clicked.
    void Focus(const char *Name)
    {
        grid->View()->setCurrentIndex(grid->DataController()->index(0, Column(Name)));
        grid->SetSelectedField(Field(Name));
    }

    // Members are destroyed from the last to the first, so the grid, the dataset and the source go
    // before the metadata list, and the folder with the database files goes last. Keep this order
    // when adding members.
    QTemporaryDir folder;
    QString mainFile;
    QString auxFile;
    TMetadataList list;
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = nullptr;
    Jorv::SQLite3::TDLSQLiteDatabase *connection = nullptr;
    Jorv::System::TDataSource source;
    std::unique_ptr<Jorv::SQLite3::TDLSQLDataSet> dataSet;
    std::unique_ptr<TSQLiteDBGrid> grid;
};

TEST_F(SQLiteDBGridTest, OnlyTheOneColumnKeyOfATableResultGetsAButton)
{
    Show(QStringLiteral("select * from child"));
    EXPECT_TRUE(grid->IsSingleColumnForeignKey(Field("pid")));
    // x and y are each part of the two-column key, and a single picked value could not fill both.
    EXPECT_FALSE(grid->IsSingleColumnForeignKey(Field("x")));
    EXPECT_FALSE(grid->IsSingleColumnForeignKey(Field("y")));
    EXPECT_FALSE(grid->IsSingleColumnForeignKey(Field("note")));
    grid->SetShowEditButtons(true);
    // The keys were worked out for the questions above, but switching the buttons on discards
    // that. Asking for the cell's properties next must find the key again without any further
    // call.
    EXPECT_FALSE(grid->ForeignKeysInitialized());
    EXPECT_TRUE(grid->CellProperties(Column("pid"))->HasButton);

    Show(QStringLiteral("select c.*, p.name from child c join parent p on p.id = c.pid"));
    // pid is still the child's column, but the rows come from a join and not from one table, so it
    // gets no button. The flag is true all the same: having found no keys also counts as done.
    EXPECT_FALSE(grid->IsSingleColumnForeignKey(Field("pid")));
    EXPECT_TRUE(grid->ForeignKeysInitialized());
}

TEST_F(SQLiteDBGridTest, TheSelectorListsTheParentOfTheChildsSchemaAndPickingWritesIt)
{
    Show(QStringLiteral("select * from aux.child"));
    ASSERT_TRUE(grid->IsSingleColumnForeignKey(Field("pid")));
    QStringList listed;
    TfrmTableValueSelector::SetModalRunner([&](TfrmTableValueSelector &form) {
        Jorv::SQLite3::TDLQuery *query = form.Query();
        // It starts on the cell's value.
        EXPECT_EQ(query->FieldByName(QStringLiteral("id"))->AsLargeInt(), 100);
        // Keeps the form's controls from following while the rows are walked. They are switched on
        // again before Locate, so they see the final row.
        query->DisableControls();
        query->First();
        // The upper limit ends the loop even if the end of the query were never reported; three
        // rows are expected.
        for (int i = 0; i < 10 && !query->Eof(); ++i) {
            listed << query->FieldByName(QStringLiteral("name"))->AsString();
            query->Next();
        }
        query->EnableControls();
        // OK takes the id of the row the query stands on, so moving to 200 is the pick.
        query->Locate(QStringLiteral("id"), Jorv::System::Variant(qint64(200)), {});
        return int(Jorv::UI::mrOk);
    });
    Focus("pid");
    grid->EditButtonClick();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("aux a"), QStringLiteral("aux b"), QStringLiteral("aux c")}));
    // Picking changes the field but does not post; that is left to the caller.
    EXPECT_EQ(dataSet->State(), Jorv::System::dsEdit);
    dataSet->Post();
    // Both files have a child table with a pid. The new value must arrive in the aux file, and the
    // 1 in the main file must stay.
    EXPECT_EQ(SchemaTreeFixture::Shell(auxFile, QStringLiteral("select pid from child")), QStringLiteral("200"));
    EXPECT_EQ(SchemaTreeFixture::Shell(mainFile, QStringLiteral("select pid from child")), QStringLiteral("1"));
}

TEST_F(SQLiteDBGridTest, PickingTheCurrentValueOrEscapeChangesNothing)
{
    Show(QStringLiteral("select * from aux.child"));
    // Confirms on the row the selector starts on, so the picked 100 equals the cell and no edit
    // may begin.
    TfrmTableValueSelector::SetModalRunner([](TfrmTableValueSelector &) { return int(Jorv::UI::mrOk); });
    Focus("pid");
    grid->EditButtonClick();
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);

    TfrmTableValueSelector::SetModalRunner([](TfrmTableValueSelector &form) {
        form.show();
        // Moves to id 300 first, so a selector that ignored Escape would change the cell. The
        // form's own result is returned, which ties the outcome to how it handles the key.
        form.Query()->Last();
        QTest::keyClick(&form, Qt::Key_Escape);
        return form.result();
    });
    grid->EditButtonClick();
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);
    EXPECT_EQ(Field("pid")->AsLargeInt(), 100);
}

TEST_F(SQLiteDBGridTest, AValueTheParentLacksStartsOnTheFirstRowAndEachKeyAsksOnce)
{
    Show(QStringLiteral("select * from aux.twice"));
    int asked = 0;
    TfrmTableValueSelector::SetModalRunner([&](TfrmTableValueSelector &form) {
        ++asked;
        // On the first call the cell holds 999, which no parent row has, so the query stands on
        // its first row. Confirming writes 100, and the second call finds that value.
        EXPECT_EQ(form.Query()->FieldByName(QStringLiteral("id"))->AsLargeInt(), 100);
        EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Select foreign key ")));
        return int(Jorv::UI::mrOk);
    });
    Focus("pid");
    grid->EditButtonClick();
    // One click opens the selector once for each of the two foreign keys on pid.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Field("pid")->AsLargeInt(), 100);
}

TEST_F(SQLiteDBGridTest, SortingTheSelectorKeepsTheRowOfTheValue)
{
    Show(QStringLiteral("select * from aux.child"));
    TfrmTableValueSelector::SetModalRunner([](TfrmTableValueSelector &form) {
        Jorv::Controls::TJorvDBGrid *selectorGrid = form.DataGrid();
        form.show();
        // Sorting by column 1 needs at least two columns, and they appear only once the grid's
        // pending work has run.
        for (QApplication::processEvents(); selectorGrid->Columns().size() < 2;)
            selectorGrid->ProcessMessageLoop();
        // Twice on "name": descending, so the current row 100 ("aux a") comes last.
        selectorGrid->SortByColumn(1, false);
        // Descending by name the order is aux c, aux b, aux a. Row 100 moves from first to third
        // but stays current: RecNo counts from 1 and gives 3, while the view's row counts from 0
        // and gives 2.
        selectorGrid->SortByColumn(1, false);
        EXPECT_TRUE(form.Query()->OrderClause().contains(QStringLiteral("desc"), Qt::CaseInsensitive))
            << form.Query()->OrderClause().toStdString();
        EXPECT_EQ(form.Query()->FieldByName(QStringLiteral("id"))->AsLargeInt(), 100);
        EXPECT_EQ(form.Query()->RecNo(), 3);
        QApplication::processEvents();
        EXPECT_EQ(selectorGrid->View()->currentIndex().row(), 2);
        return int(Jorv::UI::mrCancel);
    });
    Focus("pid");
    grid->EditButtonClick();
}

TEST_F(SQLiteDBGridTest, DefaultAlignmentFollowsTheFieldAndCentresVertically)
{
    Show(QStringLiteral("select * from child"));
    const Qt::Alignment number = grid->CellProperties(Column("pid"))->Alignment;
    const Qt::Alignment text = grid->CellProperties(Column("note"))->Alignment;
    EXPECT_EQ(number, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(text, Qt::AlignLeft | Qt::AlignVCenter);
    // An alignment set on the grid wins over the one derived from the field, in both directions.
    grid->SetHorzAlignment(Jorv::UI::taCenter);
    grid->SetVertAlignment(Jorv::UI::taBottomJustify);
    EXPECT_EQ(grid->CellProperties(Column("note"))->Alignment, Qt::AlignHCenter | Qt::AlignBottom);
}

TEST_F(SQLiteDBGridTest, CurrencyCellsShowTheDecimalsTheirColumnDeclares)
{
    // The column type carries the scale: currency(10, 2) declares two decimals and plain currency
    // none. The text 'n/a' cannot be turned into a number, so SQLite keeps it as text in a
    // currency column.
    connection->Execute(QStringLiteral("create table money(id integer primary key, price currency(10, 2),"
                                       " loose currency, word currency);"
                                       "insert into money values (1, 12.5, 3.25, 'n/a')"));
    Show(QStringLiteral("select * from money"));
    ASSERT_EQ(Field("price")->DataType(), Jorv::System::ftCurrency);
    const auto *declared = qobject_cast<Jorv::Data::TDLCurrencyField *>(Field("price"));
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->Scale(), 2);
    const auto *price = grid->CellProperties(Column("price"));
    EXPECT_EQ(price->Kind, Jorv::Controls::ekCurrency);
    EXPECT_EQ(price->DecimalPlaces, 2);
    // -1 stands for a column that declares no scale; its text is then the dataset's own display
    // value.
    EXPECT_EQ(grid->CellProperties(Column("loose"))->DecimalPlaces, -1);
    // The field's own text at its scale is the currency text the cell must show.
    EXPECT_EQ(grid->CellDisplayText(Column("price")), Field("price")->DisplayText());
    // 12.5 must be filled up to two decimals. Looking for "50" alone keeps the check independent
    // of the decimal separator and the currency sign.
    EXPECT_TRUE(grid->CellDisplayText(Column("price")).contains(QStringLiteral("50")));
    EXPECT_EQ(grid->CellDisplayText(Column("loose")), dataSet->GetActualDisplayValue(Field("loose")));
    EXPECT_EQ(grid->CellDisplayText(Column("word")), QStringLiteral("n/a"));
}

TEST_F(SQLiteDBGridTest, TheEditButtonSitsInTheCellEditor)
{
    Show(QStringLiteral("select * from aux.child"));
    grid->SetShowEditButtons(true);
    grid->ProcessMessageLoop();
    int clicked = 0;
    TfrmTableValueSelector::SetModalRunner([&](TfrmTableValueSelector &) {
        ++clicked;
        return int(Jorv::UI::mrCancel);
    });
    const QModelIndex cell = grid->DataController()->index(0, Column("pid"));
    grid->View()->setCurrentIndex(cell);
    // The button is part of the cell's editor, so the cell has to be in editing before the button
    // can be found below the viewport by its object name.
    grid->View()->edit(cell);
    QApplication::processEvents();
    auto *button = grid->View()->viewport()->findChild<QToolButton *>(QStringLiteral("EditButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("\u2026"));
    QString error;
    // An error raised by the click is caught as text and compared afterwards. The handler refers
    // to the local variable, so it is removed right after the click.
    Jorv::Controls::TJorvDBGridDX::SetDataErrorHandler([&](const QString &Message) { error = Message; });
    button->click();
    Jorv::Controls::TJorvDBGridDX::SetDataErrorHandler({});
    EXPECT_EQ(error.toStdString(), "");
    EXPECT_EQ(clicked, 1);
}

} // namespace
