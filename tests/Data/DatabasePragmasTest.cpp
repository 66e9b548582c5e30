// The connection's pragma catalogue, judged by SQLite itself: Debian's sqlite3 shell on
// the same file, or, where the shell's older library answers differently by build or
// version, the program's own library opened beside the connection.
#include "DatabaseTestSupport.h"

#include "Data/QuoteTools.h"
#include "SQLiteOracle.h"

#include <set>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;

namespace {

class DatabasePragmas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = folder.filePath(QStringLiteral("p.db"));
        const auto run = Cli(file, QStringLiteral("create table t(a, b); insert into t values (1, 'x');"
                                                  " create index t_a on t(a);"));
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    }

    std::unique_ptr<TDLSQLiteDatabase> Open()
    {
        auto db = NewConnection(file);
        db->Open();
        return db;
    }

    QTemporaryDir folder;
    QString file;
};

// The shell's answer lines to SQL, run on a connection set up as the program's own
// (busy time-out and foreign keys as the connection sets them when it opens).
QStringList DatabasePragmasShell(const QString &File, const QString &SQL)
{
    const auto run = DriverTestSupport::RunShell(
        {File, QStringLiteral(".timeout 3000"), QStringLiteral("pragma foreign_keys = on; ") + SQL});
    EXPECT_EQ(run.ExitCode, 0) << SQL.toStdString() << ": " << run.Errors.toStdString();
    return run.Output.split(u'\n', Qt::SkipEmptyParts);
}

// The bundled library's answer to SQL on File: the column x of every row.
QStringList DatabasePragmasBundled(const QString &File, const QString &SQL)
{
    SQLiteOracle oracle(SQLiteOracle::Source::Bundled, File);
    const auto answer = oracle.Query(QStringLiteral("select group_concat(x, char(10)) from (%1)").arg(SQL));
    return answer ? answer->Text.split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

// The bundled library's answer to one pragma on File, as text.
QString DatabasePragmasBundledScalar(const QString &File, const QString &Name)
{
    SQLiteOracle oracle(SQLiteOracle::Source::Bundled, File);
    const auto answer = oracle.Query(QStringLiteral("pragma ") + Name);
    if (!answer)
        return {};
    return answer->Type == SQLITE_INTEGER ? QString::number(answer->Integer) : answer->Text;
}

// A code as the name the catalogue gives it; anything else as SQLite gave it.
QString DatabasePragmasNamed(const TSQLitePragmaOption &Entry, const QString &Answer)
{
    if (Entry.Values().contains(Answer, Qt::CaseInsensitive))
        return Answer;
    bool ok = false;
    const int code = Answer.toInt(&ok);
    return ok && code >= 0 && code < Entry.Values().size() ? Entry.Values().at(code) : Answer;
}

QStringList DatabasePragmasDequoted(const QString &List)
{
    QStringList items = List.split(QStringLiteral(", "), Qt::SkipEmptyParts);
    for (QString &item : items)
        item = Jorv::Data::DequoteIdentifier(item);
    return items;
}

} // namespace

// Every name of the catalogue is one the library knows as a pragma, so no entry reads
// silently as empty through a misspelling.
TEST_F(DatabasePragmas, EveryEntryIsAPragmaOfTheLibrary)
{
    auto db = Open();
    const QStringList known = DatabasePragmasBundled(file, QStringLiteral("select name as x from pragma_pragma_list"));
    ASSERT_FALSE(known.isEmpty());
    std::set<QString> names;
    for (int i = 0; i < db->PragmaCount(); ++i) {
        EXPECT_TRUE(known.contains(db->Pragma(i)->Name())) << db->Pragma(i)->Name().toStdString();
        EXPECT_TRUE(names.insert(db->Pragma(i)->Name()).second) << db->Pragma(i)->Name().toStdString();
    }
    EXPECT_EQ(db->PragmaByName(QStringLiteral("Foreign_KEYS")), db->Pragma(15));
    EXPECT_EQ(db->PragmaByName(QStringLiteral("no_such_pragma")), nullptr);
    EXPECT_THROW(db->Pragma(db->PragmaCount()), Jorv::System::EListError);
    EXPECT_THROW(db->Pragma(-1), Jorv::System::EListError);
}

// The names of an entry are SQLite's codes in code order: assigning name n reads back
// code n (or, for pragmas that answer in words, one of the names).
TEST_F(DatabasePragmas, ValueNamesAreSQLiteCodesInOrder)
{
    auto db = Open();
    for (int i = 0; i < db->PragmaCount(); ++i) {
        const TSQLitePragmaOption &entry = *db->Pragma(i);
        if (entry.PragmaType() != ptBoolean && entry.PragmaType() != ptEnum)
            continue;
        // A new file, so that auto_vacuum and encoding may still change.
        const QString scratch = folder.filePath(QStringLiteral("codes_%1.db").arg(entry.Name()));
        const bool readsBack = entry.Name() != QStringLiteral("case_sensitive_like");
        for (int code = 0; code < entry.Values().size(); ++code) {
            const QString name = entry.Values().at(code);
            const QString read = readsBack ? QStringLiteral("pragma %1").arg(entry.Name())
                                           : QStringLiteral("select 'a' not like 'A'");
            const QStringList answer = DatabasePragmasShell(
                scratch, QStringLiteral("pragma %1 = \"%2\"; %3;").arg(entry.Name(), name, read));
            ASSERT_FALSE(answer.isEmpty()) << entry.Name().toStdString();
            const QString last = answer.last();
            if (last == QString::number(code))
                continue;
            EXPECT_TRUE(entry.Values().contains(last, Qt::CaseInsensitive))
                << entry.Name().toStdString() << " = " << name.toStdString() << " reads "
                << last.toStdString();
        }
    }
}

// GetValue of every entry equals what SQLite answers to "pragma x", codes named. A few
// answers depend on the library's build (compile options, collations the shell adds,
// the default page limit, secure_delete compiled on in Debian's): those are judged by
// the program's own library on the same file.
TEST_F(DatabasePragmas, ReadsEveryPragmaAsSQLiteAnswersIt)
{
    auto db = Open();
    const std::set<QString> byBuild{QStringLiteral("compile_options"), QStringLiteral("collation_list"),
                                    QStringLiteral("max_page_count"), QStringLiteral("secure_delete")};
    for (int i = 0; i < db->PragmaCount(); ++i) {
        const TSQLitePragmaOption &entry = *db->Pragma(i);
        SCOPED_TRACE(entry.Name().toStdString());
        const QString value = entry.GetValue(QString());
        if (entry.Name() == QStringLiteral("collation_list")) {
            EXPECT_EQ(DatabasePragmasDequoted(value),
                      DatabasePragmasBundled(file, QStringLiteral("select name as x from pragma_collation_list"
                                                                  " order by name collate nocase")));
            continue;
        }
        if (entry.PragmaType() == ptList) {
            EXPECT_EQ(DatabasePragmasDequoted(value),
                      DatabasePragmasBundled(file, QStringLiteral("select %1 as x from pragma_%1").arg(entry.Name())));
            continue;
        }
        QString answer;
        if (byBuild.count(entry.Name())) {
            answer = DatabasePragmasBundledScalar(file, entry.Name());
        } else {
            const QString read = entry.Name() == QStringLiteral("case_sensitive_like")
                                     ? QStringLiteral("select 'a' not like 'A';")
                                     : QStringLiteral("pragma %1;").arg(entry.Name());
            answer = DatabasePragmasShell(file, read).value(0);
        }
        EXPECT_FALSE(answer.isEmpty());
        EXPECT_EQ(value, DatabasePragmasNamed(entry, answer));
    }
    EXPECT_EQ(db->PragmaByName(QStringLiteral("auto_vacuum"))->GetValue(QString()), QStringLiteral("none"));
    EXPECT_EQ(db->PragmaByName(QStringLiteral("page_size"))->GetValue(QString()), QStringLiteral("4096"));
}

// A schema is written into the pragma as SQLite stores its name: one that needs quotes,
// and one whose name itself carries quotes, each read what its own file holds.
TEST_F(DatabasePragmas, ReadsTheSchemaNamed)
{
    const QString other = folder.filePath(QStringLiteral("other.db"));
    const auto made = Cli(other, QStringLiteral("pragma user_version = 7; create table u(x); create table v(y);"));
    ASSERT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
    auto db = Open();
    const QString odd = QStringLiteral("odd \"name");
    const QString quoted = QStringLiteral("\"q\"");
    db->Execute(QStringLiteral("attach '%1' as %2").arg(other, Jorv::Data::QuoteIdentifierAlways(odd)));
    db->Execute(QStringLiteral("attach '%1' as %2").arg(other, Jorv::Data::QuoteIdentifierAlways(quoted)));

    const TSQLitePragmaOption &userVersion = *db->PragmaByName(QStringLiteral("user_version"));
    const QString expected = DatabasePragmasShell(other, QStringLiteral("pragma user_version;")).value(0);
    EXPECT_EQ(userVersion.GetValue(odd), expected);
    EXPECT_EQ(userVersion.GetValue(quoted), expected);
    EXPECT_EQ(userVersion.GetValue(QStringLiteral("main")),
              DatabasePragmasShell(file, QStringLiteral("pragma user_version;")).value(0));

    // The change check after every statement reads every schema of the list.
    const QString mainVersion = DatabasePragmasShell(file, QStringLiteral("pragma schema_version;")).value(0);
    const QString otherVersion = DatabasePragmasShell(other, QStringLiteral("pragma schema_version;")).value(0);
    db->Execute(QStringLiteral("insert into t values (2, 'y')"));
    EXPECT_EQ(db->ReadSchemaVersions(), QStringList({mainVersion, otherVersion, otherVersion}).join(u','));
    EXPECT_EQ(db->GetDataVersion().split(u',').size(), 3);
}

// What SetValue writes is what the shell then reads: from the file for the settings a
// file keeps, and, for the settings of a connection, what the shell reads after the
// same assignment on its own connection.
TEST_F(DatabasePragmas, WritesWhatSQLiteThenReads)
{
    const struct
    {
        const char *Name;
        const char *Value;
        bool KeptInFile;
    } cases[] = {
        {"application_id", "42", true},
        {"user_version", "7", true},
        {"user_version", "5\"", true}, // a quote inside the value
        {"journal_mode", "wal", true},
        {"automatic_index", "off", false},
        {"busy_timeout", "1234", false},
        {"cache_size", "-500", false},
        {"cache_spill", "100", false},
        {"case_sensitive_like", "on", false},
        {"cell_size_check", "on", false},
        {"defer_foreign_keys", "on", false},
        {"foreign_keys", "off", false},
        {"ignore_check_constraints", "1", false},
        {"legacy_alter_table", "on", false},
        {"mmap_size", "65536", false},
        {"query_only", "on", false},
        {"recursive_triggers", "on", false},
        {"reverse_unordered_selects", "on", false},
        {"secure_delete", "fast", false},
        {"synchronous", "normal", false},
        {"temp_store", "memory", false},
        {"trusted_schema", "off", false},
        {"wal_autocheckpoint", "500", false},
        {"journal_size_limit", "4096", false},
        {"max_page_count", "5000", false},
        {"analysis_limit", "100", false},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.Name);
        const QString value = QString::fromLatin1(c.Value);
        SCOPED_TRACE(name.toStdString() + " = " + value.toStdString());
        QString written;
        {
            auto db = Open();
            const TSQLitePragmaOption &entry = *db->PragmaByName(name);
            EXPECT_TRUE(entry.Flags().testFlag(pfWrite));
            entry.SetValue(QString(), value);
            written = entry.GetValue(QString());
            db->Close();
        }
        const QString read = name == QStringLiteral("case_sensitive_like")
                                 ? QStringLiteral("select 'a' not like 'A';")
                                 : QStringLiteral("pragma %1;").arg(name);
        const QString assign = c.KeptInFile
                                   ? QString()
                                   : QStringLiteral("pragma %1 = \"%2\"; ")
                                         .arg(name, QString(value).replace(u'"', QStringLiteral("\"\"")));
        const QStringList answer = DatabasePragmasShell(file, assign + read);
        ASSERT_FALSE(answer.isEmpty());
        const auto names = NewConnection(file);
        EXPECT_EQ(written, DatabasePragmasNamed(*names->PragmaByName(name), answer.last()));
    }
}

TEST_F(DatabasePragmas, PageNumbersAreSQLiteAnswers)
{
    auto db = NewConnection(file);
    EXPECT_EQ(db->PageCount(), 0);
    EXPECT_EQ(db->PageSize(), 0);
    EXPECT_EQ(db->PragmaByName(QStringLiteral("user_version"))->GetValue(QString()), QString());
    db->Open();
    EXPECT_EQ(QString::number(db->PageCount()), DatabasePragmasShell(file, QStringLiteral("pragma page_count;")).value(0));
    EXPECT_EQ(QString::number(db->PageSize()), DatabasePragmasShell(file, QStringLiteral("pragma page_size;")).value(0));
}
