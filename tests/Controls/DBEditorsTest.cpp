// The record editor's data-aware editors over a file the sqlite3 shell made: each shows
// its field of the current row and, edited, puts the dataset into edit state and writes
// the field, which a post stores.
#include "DBGridTestSupport.h"

#include "Controls/DBCheckBox.h"
#include "Controls/DBCurrencyEdit.h"
#include "Controls/DBDateEdit.h"
#include "Controls/DBRichEdit.h"
#include "Controls/DBTextEdit.h"
#include "Data/FieldClasses.h"

#include <QTest>

using namespace DBGridTestSupport;

namespace {

// Follows one row through the editors both ways: opening and moving the dataset fills them, and
// editing them ends in the database file after a post.
TEST(DBEditors, TheyShowTheRowAndWriteTheirFieldBack)
{
    // The field classes are registered before the dataset is opened and makes its fields.
    Jorv::Data::RegisterDataSetFieldClasses();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("editors.db"));
    Shell(file, QStringLiteral("create table t(id integer primary key, name text, note text, done boolean, price real);"
                               "insert into t values (1, 'first', 'a\nb', 1, 2.5), (2, 'second', null, 0, 7);"));
    Jorv::SQLite3::TDLSQLiteDatabase database;
    database.SetSQLite3Driver(&GridDriver());
    database.SetFileName(file);
    database.Open();
    Jorv::SQLite3::TDLSQLDataSet dataSet;
    dataSet.SetDatabase(&database);
    dataSet.SetSQLStr(QStringLiteral("select * from t order by id"));
    Jorv::System::TDataSource source;
    source.SetDataSet(&dataSet);
    Jorv::Controls::TJorvDBTextEdit name;
    Jorv::Controls::TJorvDBRichEdit note;
    Jorv::Controls::TJorvDBCheckBox done;
    Jorv::Controls::TJorvDBCurrencyEdit price;
    name.SetDataField(QStringLiteral("name"));
    note.SetDataField(QStringLiteral("note"));
    done.SetDataField(QStringLiteral("done"));
    price.SetDataField(QStringLiteral("price"));
    // The source is set by property name, as the list holds the four editors merely as QObject
    // pointers.
    for (auto *editor : std::initializer_list<QObject *>{&name, &note, &done, &price})
        editor->setProperty("DataSource", QVariant::fromValue(&source));
    // The editors are attached while the dataset is closed; opening it is what fills them.
    dataSet.Open();

    EXPECT_EQ(name.text(), QStringLiteral("first"));
    EXPECT_EQ(note.toPlainText(), QStringLiteral("a\nb"));
    EXPECT_TRUE(done.isChecked());
    EXPECT_DOUBLE_EQ(price.value(), 2.5);
    dataSet.Next();
    EXPECT_EQ(name.text(), QStringLiteral("second"));
    // The second row's note is null and shows as empty text, with nothing left over from the first
    // row.
    EXPECT_EQ(note.toPlainText(), QString());
    EXPECT_FALSE(done.isChecked());

    name.show();
    // With the whole text selected, the typed keys replace "second" instead of adding to it.
    name.selectAll();
    QTest::keyClicks(&name, QStringLiteral("renamed"));
    // Typing alone has put the dataset into edit state; nothing here calls for it explicitly.
    EXPECT_EQ(dataSet.State(), Jorv::System::dsEdit);
    done.click();
    price.setValue(9.25);
    dataSet.Post();
    // The result is read by the shell from the file, not from the dataset, so it shows what the
    // post really stored: the click turned 0 into 1 and the price went from 7 to 9.25.
    EXPECT_EQ(Shell(file, QStringLiteral("select name, done, price from t where id = 2")),
              QStringLiteral("renamed|1|9.25"));
    dataSet.Close();
}

} // namespace
