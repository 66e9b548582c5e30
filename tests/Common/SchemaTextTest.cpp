// The schema text report of databases made by Debian's sqlite3 shell, held to a golden
// file that was read line by line against the shell's schema.

#include "Common/SchemaText.h"

#include "BuildTree.h"
#include "OpenDatabasesTestSupport.h"
#include "QtPrinters.h"
#include "Binding/UI/Progress.h"
#include "Common/MetadataList.h"
#include "Common/Settings.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TDLSQLiteMetadata;
using Stelvane::GetSchemaText;

namespace {

// Every report of the progress service, in order.
class TProgressRecord : public Jorv::UI::IProgress
{
public:
    // Joins the three arguments into one string, so that a test can compare a whole call at once:
    // the message "Refreshing schema" with 0 and 0 is kept as "Refreshing schema 0/0".
    void DoProgress(const QString &message, int value, int total) override
    {
        Reports << u"%1 %2/%3"_s.arg(message).arg(value).arg(total);
    }
    QStringList Reports;
};

// The table child mixes column and table constraints, named and unnamed, with conflict clauses,
// actions and collations. The virtual table needs a shell built with FTS5, and SQLite adds shadow
// tables such as docs_data for it. Any change here has to go together with the golden file.
const QString Fixture = uR"(
create table parent(id integer primary key, code text not null unique);
create table child(
  id integer constraint child_pk primary key on conflict rollback,
  pid integer not null constraint pid_fk references parent(id) on delete cascade on update set null deferrable initially deferred,
  qty integer default 0 collate nocase,
  note text constraint note_unique unique on conflict ignore,
  constraint qty_check check (qty >= 0),
  unique (pid, note),
  check (length(note) < 100),
  foreign key (pid) references parent(id) match full
);
create index child_qty on child(qty);
create index child_note on child(note collate nocase desc);
create table plain(a, b);
create view v as select id, qty from child;
create trigger v_ins instead of insert on v begin insert into child(pid, qty) values (1, new.qty); end;
create trigger child_upd after update on child begin select 1; end;
create virtual table docs using fts5(title, body);
)"_s;

// Puts two pieces of global state under the test's control, the identifier quotes and the progress
// service, and owns a hand-built database and model for the tests that call Open.
class SchemaTextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OpenDatabasesTestSupport::ProcessDriver();
        // The quote characters apply beyond this fixture, so the former value is kept for
        // TearDown. Double quotes are what the expected texts contain, as in Table "t".
        savedQuotes = Jorv::Data::GetIdentifierQuoteChars();
        Jorv::Data::SetIdentifierQuoteChars(Jorv::Data::qcDoubleQuotes);
        record = std::make_shared<TProgressRecord>();
        Jorv::UI::SetProgressService(record);
    }
    void TearDown() override
    {
        // The service is cleared rather than put back, because SetUp saves no earlier one.
        Jorv::UI::SetProgressService(nullptr);
        Jorv::Data::SetIdentifierQuoteChars(savedQuotes);
        // The model holds a plain pointer to the database, so it has to go first.
        metadata.reset();
        db.reset();
    }
    // Binds the model to the database before the connection opens. The fixture keeps both objects,
    // so the reference lasts until TearDown. Call it once per test, as a second call replaces db
    // while the former model still points to it.
    TDLSQLiteMetadata &Open(const QString &fileName)
    {
        db = std::make_unique<TDLSQLiteDatabase>();
        db->SetSQLite3Driver(&OpenDatabasesTestSupport::ProcessDriver());
        db->SetFileName(fileName);
        metadata = std::make_unique<TDLSQLiteMetadata>();
        metadata->SetDatabase(db.get());
        db->Open();
        return *metadata;
    }

    Jorv::Data::TQuoteChars savedQuotes = Jorv::Data::qcBrackets;
    QTemporaryDir folder;
    std::shared_ptr<TProgressRecord> record;
    std::unique_ptr<TDLSQLiteDatabase> db;
    std::unique_ptr<TDLSQLiteMetadata> metadata;
};

TEST_F(SchemaTextTest, TheReportOfAShellMadeDatabaseIsTheGoldenOne)
{
    const QString main = folder.filePath(u"schema.db"_s);
    const QString other = folder.filePath(u"other.db"_s);
    OpenDatabasesTestSupport::SqliteShell(main, Fixture);
    OpenDatabasesTestSupport::SqliteShell(other, u"create table other_t(x integer primary key, y text default 'it''s');"_s);
    // Opened as the program opens a file, which gives the model its alias.
    Stelvane::StelvaneSettings().SetSortDatabases(false);
    Stelvane::TMetadataList list;
    QStringList failures;
    list.OpenDatabase(main, u"schema"_s, false, {}, failures);
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    TDLSQLiteMetadata &model = *list.CurrentMetadata();
    model.Database()->Attach(other, u"other"_s, {});
    // The model was first read before the attach, so it is read again with other_t in reach.
    model.Refresh();
    // Drops the messages of opening and refreshing, so that first() and last() below belong to
    // GetSchemaText alone.
    record->Reports.clear();
    QString text = GetSchemaText(&model);
    // The temporary folder has another name in every run, so a fixed marker takes its place before
    // the comparison.
    text.replace(folder.path(), u"<folder>"_s);
    QFile golden(BuildTreePath("tests/Common/golden/SchemaText.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    const QString expected = QString::fromUtf8(golden.readAll());
    // Leaves the differing text beside the golden file for a diff. A failure to write it is passed
    // over, since the comparison below reports the mismatch anyway.
    if (text != expected) {
        QFile out(BuildTreePath("tests/Common/golden/SchemaText.actual.txt"));
        if (out.open(QIODevice::WriteOnly))
            out.write(text.toUtf8());
    }
    EXPECT_EQ(text.split(u'\n'), expected.split(u'\n'));
    EXPECT_EQ(record->Reports.first(), u"Refreshing schema 0/0"_s);
    EXPECT_EQ(record->Reports.last(), u"Finished refreshing schema 0/0"_s);
    // The fixture has the single view v, hence step 1 of 1.
    EXPECT_TRUE(record->Reports.contains(u"Refreshing view schema 1/1"_s)) << record->Reports.join(u'\n').toStdString();
}

// The table is made on the open connection, after which the model needs a refresh to know it.
TEST_F(SchemaTextTest, AnInMemoryDatabaseHasNoFileSize)
{
    TDLSQLiteMetadata &model = Open(u":memory:"_s);
    db->Execute(u"create table t(a)"_s);
    model.Refresh();
    const QString text = GetSchemaText(&model);
    EXPECT_TRUE(text.contains(u"\n    File size: 0 bytes\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\nTable \"t\"\n"_s)) << text.toStdString();
}

// A null model and a model without a database both give empty text, yet the start and end messages
// still come in pairs: two calls make four entries.
TEST_F(SchemaTextTest, NoModelOrNoConnectionGivesNothingButBothMessages)
{
    EXPECT_EQ(GetSchemaText(nullptr), QString());
    TDLSQLiteMetadata unbound;
    EXPECT_EQ(GetSchemaText(&unbound), QString());
    EXPECT_EQ(record->Reports, QStringList({u"Refreshing schema 0/0"_s, u"Finished refreshing schema 0/0"_s,
                                            u"Refreshing schema 0/0"_s, u"Finished refreshing schema 0/0"_s}));
}

} // namespace
