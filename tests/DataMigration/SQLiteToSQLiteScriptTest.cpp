// A database written as an SQL script, judged by what the sqlite3 shell makes of the
// script: the same rows with the same row ids in every table.

#include "MigrationTestSupport.h"

#include "DataMigration/SQLiteToSQLiteScript.h"
#include "System/Platform/TextEncoding.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Jorv::DataMigration;
using namespace MigrationTestSupport;

namespace {

// One way of writing the script, and the bytes the file must begin with.
struct TScriptCase
{
    const char *Name;
    // Windows code page number: 65001 is UTF-8, 1200 is UTF-16 little endian.
    int CodePage;
    bool Comments;
    QByteArray Preamble;
};

class SQLiteToSQLiteScript : public testing::TestWithParam<TScriptCase>
{
protected:
    // Must stay declared before SourceFile, whose initializer asks it for a path.
    QTemporaryDir Folder;
    QString SourceFile = Folder.filePath(QStringLiteral("src.db"));

    void SetUp() override
    {
        // Row 4 comes from the schema, so t ends up with the ids 4, 8, 12 and 13. The emoji needs
        // a surrogate pair in UTF-16, and the other new rows add a real number and a null.
        Cli(SourceFile, QString::fromUtf8(SourceSchema)
                            + QStringLiteral("insert into t(rowid, v) values (8, 'ünï ☃ 😀'), (12, 1.5), (13, null);"));
    }

    // The script of the whole database, the way the transfer wizard writes one.
    QByteArray Script(const TScriptCase &Case, QStringList &Log)
    {
        const QString fileName = Folder.filePath(QStringLiteral("s.sql"));
        {
            // The inner block ends before the file is read again: the engine goes first, then the
            // file is flushed and closed, then the connection.
            TOpenDatabase source(SourceFile);
            QFile file(fileName);
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function has
            // to return one.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            TSQLiteToSQLiteScript engine;
            // Defaults come first, so that they cannot overwrite the case's own settings below.
            engine.InitGlobalOptions();
            engine.Options().SetEncoding(Jorv::System::TEncoding::GetEncoding(Case.CodePage));
            engine.Options().SetIncludeComments(Case.Comments);
            engine.SetSourceMetadata(source.Model.get());
            engine.SetDestStream(&file);
            engine.InitDetailOptions();
            // Attached just before Execute, so Log holds only what the run itself reports.
            engine.OnLog = [&Log](TDataMigrationService *, const QString &Msg) { Log << Msg; };
            engine.Execute();
        }
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
};

} // namespace

TEST_P(SQLiteToSQLiteScript, TheShellMakesTheSameTablesFromTheScript)
{
    const TScriptCase &param = GetParam();
    QStringList log;
    const QByteArray script = Script(param, log);
    // Compared on the raw bytes, before any decoding could drop the byte order mark.
    ASSERT_TRUE(script.startsWith(param.Preamble));
    QByteArray utf8 = script;
    // The shell reads UTF-8, so other encodings pass through iconv first. Told just UTF-16, iconv
    // takes the byte order from the mark at the start.
    if (param.CodePage != 65001) {
        const QString written = Folder.filePath(QStringLiteral("s.sql"));
        const TProgramRun run = RunProgram(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-16"),
                                                                     QStringLiteral("-t"), QStringLiteral("UTF-8"), written});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        utf8 = run.Output;
    }
    const QString text = QString::fromUtf8(utf8);
    const QString made = Folder.filePath(QStringLiteral("new.db"));
    Cli(made, QString(), utf8);
    const QStringList tables = CopiedTables + QStringList{QStringLiteral("big")};
    // The hashes cover row ids, so gaps such as 1, 2, 10 in table a must survive. They also cover
    // log: if a_log fired while the script fills a, its three rows would not come out the same.
    EXPECT_EQ(TableHashes(made, tables), TableHashes(SourceFile, tables));
    EXPECT_EQ(Cli(made, QStringLiteral("pragma integrity_check; pragma foreign_key_check")), QStringLiteral("ok"));
    // The index a_name, the view va and the triggers a_log and va_ins.
    EXPECT_EQ(Cli(made, QStringLiteral("select count(*) from sqlite_master where type in ('trigger', 'index', 'view')")),
              QStringLiteral("4"));

    // The shape: foreign keys off first and on last, the run in one transaction, each
    // section after an empty line whether or not its comment is written.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n\r\nCREATE TABLE [main].[odd]"))
                || text.contains(QStringLiteral(" */\r\nCREATE TABLE [main].[odd]")))
        << text.left(2000).toStdString();
    // Comparing with the flag checks both ways: the comment is there when asked for and absent
    // when not.
    EXPECT_EQ(text.contains(QStringLiteral("/* Table structure [odd] */")), param.Comments);
    EXPECT_EQ(text.contains(QStringLiteral("/* Table data [big] Record count: 250 */")), param.Comments);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\n") + (param.Comments ? QStringLiteral("/* Enable foreign keys */\r\n")
                                                                               : QString())
                              + QStringLiteral("PRAGMA foreign_keys = on;\r\n")))
        << text.right(200).toStdString();
    // A name that contains a closing bracket cannot be quoted in brackets, so the column [x] gets
    // double quotes while x keeps brackets. The row id 3 is written out, since the shell would
    // otherwise number the row 1.
    EXPECT_TRUE(text.contains(QStringLiteral("INSERT INTO [odd]([rowid], [x], \"[x]\") VALUES(3, 'plain', 'bracketed');")))
        << text.toStdString().substr(0, 4000);
    // Creating the FTS5 table docs makes docs_data by itself, so a statement of its own for it
    // would clash.
    EXPECT_FALSE(log.contains(QStringLiteral("Create table: docs_data")));
}

// The first two cases differ only in the comments; the third takes the iconv path.
INSTANTIATE_TEST_SUITE_P(
    Encodings, SQLiteToSQLiteScript,
    testing::Values(TScriptCase{"Utf8WithBom", 65001, false, QByteArray("\xEF\xBB\xBF")},
                    TScriptCase{"Utf8WithComments", 65001, true, QByteArray("\xEF\xBB\xBF")},
                    TScriptCase{"Utf16LittleEndian", 1200, false, QByteArray("\xFF\xFE")}),
    [](const testing::TestParamInfo<TScriptCase> &info) { return info.param.Name; });
