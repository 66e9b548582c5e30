// The backup window offscreen on files made by the sqlite3 shell, which is the oracle
// of what the copy holds (integrity_check, .sha3sum of the content). The window's
// messages are answered by the test and kept.

#include "View/Backup.h"

#include "SchemaTreeFixture.h"
#include "Controls/Button.h"
#include "Controls/Edit.h"
#include "Controls/Labels.h"
#include "Data/SQLite3/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using SchemaTreeFixture::Shell;
using Stelvane::TfrmBackupDatabase;

namespace {

// 2,000 rows of 300 bytes: a few hundred pages, several backup steps.
const QString Rows = uR"(create table t(a, b); create index tb on t(b);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)
insert into t select i, randomblob(300) from n;)"_s;

// GoogleTest builds a new fixture object for each test, so the folder, the kept messages and the
// answer start fresh. The form's hooks are reached through static calls and don't start fresh,
// which is why SetUp and TearDown manage them.
class BackupWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda stands in for the message dialog: it keeps the text and returns the preset
        // answer, so a test runs without a user. It captures this and must not outlive the
        // fixture.
        TfrmBackupDatabase::MessageHook() = [this](const QString &text, Jorv::Controls::TMsgDlgType,
                                                   Jorv::Controls::TMsgDlgButtons) {
            messages << text;
            return answer;
        };
    }
    void TearDown() override
    {
        // Both hooks outlive the test, so a message hook left set would point to a destroyed
        // fixture, and a step hook would carry one test's cancel into the next.
        TfrmBackupDatabase::MessageHook() = nullptr;
        TfrmBackupDatabase::StepHook() = nullptr;
    }
    QString File(const QString &name) const { return folder.filePath(name); }
    // Without a key, this opens the file the shell has already made. With one, it creates the
    // database under that key and gives it one row, so the file must not be there beforehand.
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> Connect(const QString &fileName, const QByteArray &key = {})
    {
        auto db = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabase>();
        db->SetSQLite3Driver(&SchemaTreeFixture::BundledDriver());
        db->SetFileName(fileName);
        if (key.isEmpty()) {
            db->Open();
        } else {
            db->CreateDatabase(0, 4096, u"UTF-8"_s, key);
            db->Execute(u"create table t(a); insert into t values (1);"_s);
        }
        return db;
    }
    // Start with the box set to Target.
    void Start(Jorv::SQLite3::TDLSQLiteDatabase &db, const QString &target)
    {
        TfrmBackupDatabase form;
        form.SetDatabase(&db);
        form.FileNameEdit()->setText(target);
        form.btnStartClick(nullptr);
        // The form is local to this call, so its label text is copied out for the tests to check
        // afterwards.
        lastLabel = form.ProgressLabel()->text();
        EXPECT_FALSE(form.Running());
    }
    // Hidden files are included so that a leftover partial copy shows up even under a dot name.
    // Sorting by name lets tests compare with a fixed list.
    QStringList Entries() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir folder;
    QStringList messages;
    // Yes by default, so the question about overwriting an existing file lets the backup go on.
    int answer = Jorv::UI::mrYes;
    QString lastLabel;
};

} // namespace

TEST_F(BackupWindow, TheCopyIsWholeAndHasTheSourcesContent)
{
    Shell(File(u"src.db"_s), Rows);
    auto db = Connect(File(u"src.db"_s));
    Start(*db, File(u"copy.db"_s));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(lastLabel, u"Backup complete!"_s);
    EXPECT_EQ(Shell(File(u"copy.db"_s), u"pragma integrity_check"_s), u"ok"_s);
    // The hash covers the content and not the raw bytes of the file, so the two files may differ
    // in page layout and still match.
    EXPECT_EQ(Shell(File(u"copy.db"_s), u".sha3sum"_s), Shell(File(u"src.db"_s), u".sha3sum"_s));
    EXPECT_EQ(Entries(), (QStringList{u"copy.db"_s, u"src.db"_s}));
}

// SQLite cannot open the target: its message is shown and no file is left.
TEST_F(BackupWindow, ATargetSQLiteCannotOpenShowsItsMessageAndLeavesNoFile)
{
    Shell(File(u"src.db"_s), Rows);
    auto db = Connect(File(u"src.db"_s));
    // The folder "missing" is never created, so the open fails.
    const QString target = File(u"missing/copy.db"_s);
    // Python's sqlite3 module words SQLite's own message for the same open.
    const TProgramRun python = RunProgram(
        u"/usr/bin/python3"_s,
        {u"-c"_s, u"import sqlite3, sys\ntry:\n  sqlite3.connect(sys.argv[1]).backup(sqlite3.connect(sys.argv[2]))\n"
                  "except Exception as e:\n  print(e)"_s,
         File(u"src.db"_s), target});
    const QString expected = QString::fromUtf8(python.Output).trimmed();
    // An empty text would mean that Python reported no error, leaving nothing to compare the
    // window's message with.
    ASSERT_FALSE(expected.isEmpty());
    Start(*db, target);
    EXPECT_EQ(messages, QStringList{expected});
    EXPECT_EQ(Entries(), QStringList{u"src.db"_s});
}

// A cancel at the first step: the older backup of that name is as it was, and the
// partial copy is gone.
TEST_F(BackupWindow, ACancelKeepsTheOlderBackup)
{
    Shell(File(u"src.db"_s), Rows);
    Shell(File(u"old.db"_s), u"create table old(a); insert into old values (42);"_s);
    const QString before = Shell(File(u"old.db"_s), u".sha3sum"_s);
    auto db = Connect(File(u"src.db"_s));
    // The Start button's handler also cancels a running backup, so the hook clicks it from within
    // a step. The Running check keeps a later step call from clicking again once the backup has
    // stopped.
    TfrmBackupDatabase::StepHook() = [](TfrmBackupDatabase &form) {
        if (form.Running())
            form.btnStartClick(nullptr);
    };
    Start(*db, File(u"old.db"_s));
    // The order matters: the overwrite question is answered with yes first, so the cancel comes
    // after the user has agreed to replace the file.
    EXPECT_EQ(messages, (QStringList{u"Overwrite existing file?"_s, u"Backup operation was canceled."_s}));
    EXPECT_EQ(lastLabel, QString());
    EXPECT_EQ(Shell(File(u"old.db"_s), u".sha3sum"_s), before);
    EXPECT_EQ(Entries(), (QStringList{u"old.db"_s, u"src.db"_s}));
}

// One target is new and the other exists. The single expected message also shows that the refusal
// comes without the overwrite question.
TEST_F(BackupWindow, AKeyedDatabaseWritesNothing)
{
    auto db = Connect(File(u"keyed.db"_s), "a key");
    Shell(File(u"old.db"_s), u"create table old(a);"_s);
    const QString before = Shell(File(u"old.db"_s), u".sha3sum"_s);
    for (const QString &target : {File(u"new.db"_s), File(u"old.db"_s)}) {
        SCOPED_TRACE(target.toStdString());
        // Messages pile up over the whole test, so each target needs an empty list for its exact
        // comparison.
        messages.clear();
        Start(*db, target);
        EXPECT_EQ(messages, QStringList{u"Cannot backup encrypted database."_s});
    }
    EXPECT_EQ(Shell(File(u"old.db"_s), u".sha3sum"_s), before);
    EXPECT_EQ(Entries(), (QStringList{u"keyed.db"_s, u"old.db"_s}));
}

// Its own file, and its write-ahead log, would be replaced under the connection.
TEST_F(BackupWindow, TheDatabasesOwnFileAndItsWalAreRefused)
{
    Shell(File(u"src.db"_s), u"pragma journal_mode = wal; "_s + Rows);
    auto db = Connect(File(u"src.db"_s));
    // Writing through the open connection puts this row in the write-ahead log, so the log file
    // exists as a target while the loop runs.
    db->Execute(u"insert into t values (0, 'in the log')"_s);
    ASSERT_TRUE(QFileInfo::exists(File(u"src.db-wal"_s)));
    for (const QString &target : {File(u"src.db"_s), File(u"src.db-wal"_s)}) {
        SCOPED_TRACE(target.toStdString());
        messages.clear();
        Start(*db, target);
        // This has to stop the test on failure, because the next line reads the first message.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(u"The program has this file open as a database."_s))
            << messages[0].toStdString();
    }
    // The 2,000 rows from the shell plus the one inserted above make 2001, so a lost log would
    // show as a smaller count.
    EXPECT_EQ(db->GetStringValue(u"select count(*) from t"_s), u"2001"_s);
    // The connection object goes first, so the shell's checks below read the files on their own.
    db.reset();
    EXPECT_EQ(Shell(File(u"src.db"_s), u"pragma integrity_check"_s), u"ok"_s);
    EXPECT_EQ(Shell(File(u"src.db"_s), u"select count(*) from t"_s), u"2001"_s);
}
