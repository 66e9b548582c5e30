// The DDL page's model over a file the sqlite3 shell made: the text of a table and of
// the whole database as the shell lists the schema, the formatted text and its way
// back, and the announcements it makes.
#include "SchemaTreeFixture.h"

#include "Common/DDLViewModel.h"
#include "Data/DbCommon/BaseMetadata.h"
#include "System/NotifyPropertyIntf.h"

#include <QStringList>

using namespace Stelvane;

namespace {

// Records the name of each property announced, in order, so a test can also prove that nothing was
// announced.
class TAnnouncements : public QObject
{
public:
    void PropertyChanged(QObject *, const QString &name) { Names << name; }
    // Makes the same pair of object and method on each call, so one call can serve to add the
    // observer and another to remove it.
    Jorv::System::TPropertyChangedEvent Event() { return {this, &TAnnouncements::PropertyChanged}; }
    QStringList Names;
};

class DDLViewModelTest : public testing::Test
{
protected:
    // The shell has to write the file before it is opened, so that the model reads a finished
    // schema.
    void SetUp() override
    {
        file = folder.filePath(QStringLiteral("ddl.db"));
        SchemaTreeFixture::Shell(file, QStringLiteral("create table t(id integer primary key, v text not null);"
                                                      "create table u(a, b);"
                                                      "create view w as select a from u;"));
        metadata = SchemaTreeFixture::OpenInto(list, file, QStringLiteral("ddl"));
        model.SetCurrentMetadata(metadata);
    }
    // Searches the metadata's list anew on every call, so a test can fetch the table again after a
    // refresh. An unknown name records a failure and gives null.
    QObject *Table(const char *name)
    {
        Jorv::DbCommon::TBaseTableInfoList *tables = metadata->GetTables();
        for (qsizetype i = 0; i < tables->Count(); ++i)
            if (tables->Items(i)->Name() == QLatin1String(name))
                return tables->Items(i);
        ADD_FAILURE() << "no table " << name;
        return nullptr;
    }

    // Declared first and so destroyed last: the model and the open database go before the folder
    // is deleted.
    QTemporaryDir folder;
    QString file;
    TMetadataList list;
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = nullptr;
    TStelvaneDDLViewModel model;
};

TEST_F(DDLViewModelTest, ATableShowsItsStoredStatementAndTheDatabaseEveryOne)
{
    model.SetCurrentObject(Table("t"));
    const QString stored = SchemaTreeFixture::Shell(file, QStringLiteral("select sql from sqlite_master where name='t'"));
    // The schema table stores the statement without its end, so the model's text is longer by a
    // semicolon and a line break.
    EXPECT_EQ(model.DDL(), stored + QStringLiteral(";\r\n"));
    // No object means the whole database. Splitting the shell's answer at line breaks works
    // because the fixture's statements each take one line.
    model.SetCurrentObject(nullptr);
    const QStringList all =
        SchemaTreeFixture::Shell(file, QStringLiteral("select sql from sqlite_master")).split(u'\n');
    for (const QString &statement : all)
        EXPECT_TRUE(model.DDL().contains(statement)) << statement.toStdString();
    model.SetCurrentObject(metadata);
    EXPECT_EQ(model.DDL(), metadata->DDL());
}

TEST_F(DDLViewModelTest, FormattingOnAndOffGivesTheStoredTextBack)
{
    model.SetCurrentObject(Table("t"));
    const QString raw = model.DDL();
    model.SetShowFormatted(true);
    EXPECT_NE(model.DDL(), raw);
    EXPECT_TRUE(model.DDL().contains(QStringLiteral("NOT NULL"), Qt::CaseInsensitive));
    model.SetShowFormatted(false);
    EXPECT_EQ(model.DDL(), raw);
}

TEST_F(DDLViewModelTest, TheTextFollowsARefreshAndTheSameObjectAnnouncesNothing)
{
    model.SetCurrentObject(Table("u"));
    TAnnouncements seen;
    // Added after the first selection, whose announcements don't count here.
    model.AddObserver(seen.Event());
    model.SetCurrentObject(Table("u"));
    model.SetCurrentMetadata(metadata);
    EXPECT_TRUE(seen.Names.isEmpty());
    metadata->Database()->Execute(QStringLiteral("create index ui on u(b)"));
    metadata->Refresh();
    // The table is fetched again after the refresh, and the model is then told of the refresh by a
    // direct call.
    model.SetCurrentObject(Table("u"));
    model.MetadataAfterRefresh(nullptr);
    EXPECT_TRUE(model.DDL().contains(QStringLiteral("ui"))) << model.DDL().toStdString();
    // The observer is local while the model belongs to the fixture and lives longer, so it must be
    // removed before the test ends.
    model.RemoveObserver(seen.Event());
}

TEST_F(DDLViewModelTest, WithoutADatabaseTheTextIsEmpty)
{
    model.SetCurrentObject(Table("t"));
    // The table is still selected when the metadata goes; its text must not linger.
    model.SetCurrentMetadata(nullptr);
    EXPECT_EQ(model.DDL(), QString());
}

} // namespace
