#pragma once

// What the engines' tests share: the program's bundled SQLite loaded once from a
// private copy, connections and schema models on files that Debian's sqlite3 shell
// made, and the shell as the judge of what a file holds.

#include "BuildTree.h"
#include "ProgramRun.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/MetadataModel.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace MigrationTestSupport {

inline Jorv::SQLite3::TSQLite3Driver &Driver()
{
    static QTemporaryDir folder;
    static std::unique_ptr<Jorv::SQLite3::TSQLite3Driver> driver;
    if (!driver) {
        const QString copy = folder.filePath(QStringLiteral("libsqlite3mc.so"));
        QFile::copy(BuildTreePath(BUNDLED_SQLITE_PATH), copy);
        driver = std::make_unique<Jorv::SQLite3::TSQLite3Driver>();
        if (!driver->sqlite3drv_load_library(copy))
            ADD_FAILURE() << "cannot load " << copy.toStdString();
    }
    return *driver;
}

// Debian's sqlite3 shell on a file, with Input on its standard input; its output,
// trimmed. A failing run fails the test unless Fails is set.
inline QString Cli(const QString &FileName, const QString &SQL, const QByteArray &Input = {},
                   bool Fails = false)
{
    QStringList arguments{FileName};
    if (!SQL.isEmpty())
        arguments << SQL;
    const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), arguments, Input);
    if (!Fails)
        EXPECT_EQ(run.ExitCode, 0) << SQL.left(200).toStdString() << ": " << run.Errors.toStdString();
    return QString::fromUtf8(Fails ? run.Errors : run.Output).trimmed();
}

// An open connection and its refreshed schema model.
struct TOpenDatabase
{
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> Db;
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteMetadata> Model;

    explicit TOpenDatabase(const QString &FileName)
        : Db(std::make_unique<Jorv::SQLite3::TDLSQLiteDatabase>()),
          Model(std::make_unique<Jorv::SQLite3::TDLSQLiteMetadata>())
    {
        Db->SetSQLite3Driver(&Driver());
        Db->SetFileName(FileName);
        Db->Open();
        // As the program opens a database.
        Db->Execute(QStringLiteral("pragma foreign_keys = ON"));
        Model->SetDatabase(Db.get());
        Model->Refresh();
    }
    ~TOpenDatabase()
    {
        Model.reset();
        Db->Close();
    }
};

// The shell's hash of each named table's rows with their row ids (in key order for a
// table without them), one "name=hash" line each.
inline QString TableHashes(const QString &FileName, const QStringList &Tables)
{
    QStringList lines;
    for (const QString &table : Tables) {
        const bool withoutRowID
            = Cli(FileName, QStringLiteral("select count(*) from pragma_table_list where name = '%1' and wr = 1")
                                .arg(table))
              == QStringLiteral("1");
        const QString query = withoutRowID ? QStringLiteral("select * from \"%1\" order by 1").arg(table)
                                           : QStringLiteral("select rowid, * from \"%1\" order by rowid").arg(table);
        lines << table + u'='
                     + Cli(FileName, QStringLiteral("select hex(sha3_query('%1'))").arg(QString(query).replace(u'\'', QStringLiteral("''"))));
    }
    return lines.join(u'\n');
}

// A foreign-key cycle a <-> b, an index, an AFTER INSERT trigger that writes log, a view
// with an INSTEAD OF trigger, an FTS5 table, a WITHOUT ROWID table, row id gaps and a
// column called [x] beside x.
inline const char *const SourceSchema = R"(
create table a(id integer primary key, b_id integer references b(id), name text);
create table b(id integer primary key, a_id integer references a(id), note text);
create index a_name on a(name);
create table log(id integer primary key, what text);
create trigger a_log after insert on a begin insert into log(what) values ('a ' || new.id); end;
insert into b values (1, null, 'b1'), (5, null, 'b5');
insert into a values (1, 1, 'one'), (2, 5, 'two'), (10, 1, 'ten');
update b set a_id = 10 where id = 5;
create table odd(x text, "[x]" text);
insert into odd(rowid, x, "[x]") values (3, 'plain', 'bracketed'), (9, 'p2', 'b2');
create table kv(k text primary key, v blob) without rowid;
insert into kv values ('a', x'00ff'), ('b', null), ('c', 'multi
line');
create view va as select id, name from a;
create trigger va_ins instead of insert on va begin insert into a(id, name) values (new.id, new.name); end;
create virtual table docs using fts5(body);
insert into docs(rowid, body) values (1, 'hello world'), (2, 'second');
create table t(v);
insert into t(rowid, v) values (4, 'four');
create table big(n integer, s text);
with recursive c(i) as (select 1 union all select i + 1 from c where i < 250) insert into big select i, 'row ' || i from c;
)";

inline const QStringList CopiedTables{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("log"), QStringLiteral("odd"),
                               QStringLiteral("kv"), QStringLiteral("docs"), QStringLiteral("t")};

} // namespace MigrationTestSupport
