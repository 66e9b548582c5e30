#pragma once

// What the planner's tests share: the shell that judges a file, a table loaded from a
// file as the schema model loads it, and a bench of file, connection, source, the
// designer's copy and the editor between them.

#include "DatabaseTestSupport.h"
#include "SQLGenCorpusLoader.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace EditorTableTestSupport {

using namespace Jorv::SQLite3;
using DatabaseTestSupport::Cli;
using DatabaseTestSupport::NewConnection;

// What the shell prints, values in SQL form so that 1 and '1' differ.
inline QStringList EditorTableShell(const QString &File, const QString &SQL)
{
    const auto run = DriverTestSupport::RunShell({QStringLiteral("-quote"), File, SQL});
    EXPECT_TRUE(run.Errors.isEmpty()) << run.Errors.toStdString() << " in " << SQL.toStdString();
    return run.Output.split(u'\n', Qt::SkipEmptyParts);
}

inline QString EditorTableLiteral(const QString &Text)
{
    return u'\'' + QString(Text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Where an object lives, and its stored text.
inline const QString EditorTableStoredTextSQL = QStringLiteral(
    "SELECT group_concat(schema || ': ' || sql, ' | ') FROM (SELECT 'main' AS schema, name, sql FROM main.sqlite_master "
    "UNION ALL SELECT 'temp', name, sql FROM temp.sqlite_master) WHERE name = ");

// One table as the schema model loads it, through the connection (so temporary
// triggers of that connection come along).
inline std::unique_ptr<TSQLiteTableInfo> EditorTableLoad(TDLSQLiteDatabase &Db, const QString &Name)
{
    SQLGenCorpus::TObjectItem item;
    item.Type = QStringLiteral("table");
    item.Schema = QStringLiteral("main");
    item.Name = Name;
    item.ShortName = Jorv::Data::QuoteIdentifierIfNeeded(Name);
    const QString literal = EditorTableLiteral(Name);
    item.SQL = Db.GetStringValue(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ") + literal);
    auto read = [&](const QString &Schema, const QString &Type, std::vector<SQLGenCorpus::TDDLItem> &List) {
        const QString tail = QStringLiteral(" FROM %1.sqlite_master WHERE type = '%2' AND tbl_name = %3 AND sql IS NOT NULL ORDER BY rowid")
                                 .arg(Schema, Type, literal);
        QStringList names;
        QStringList texts;
        Db.GetValues(QStringLiteral("SELECT name") + tail, names);
        Db.GetValues(QStringLiteral("SELECT sql") + tail, texts);
        for (qsizetype i = 0; i < names.size(); ++i) {
            SQLGenCorpus::TDDLItem entry;
            entry.Type = Type;
            entry.Schema = Schema;
            entry.Name = names.at(i);
            entry.ShortName = names.at(i);
            entry.SQL = texts.at(i);
            List.push_back(entry);
        }
    };
    read(QStringLiteral("main"), QStringLiteral("index"), item.Indexes);
    read(QStringLiteral("main"), QStringLiteral("trigger"), item.Triggers);
    read(QStringLiteral("temp"), QStringLiteral("trigger"), item.Triggers);
    auto table = std::make_unique<TSQLiteTableInfo>();
    SQLGenCorpus::LoadTableInfo(*table, item);
    return table;
}

inline TSQLiteFieldInfo *EditorTableField(TSQLiteTableInfo &Table, const char *Name)
{
    return qobject_cast<TSQLiteFieldInfo *>(Table.FieldByName(QString::fromLatin1(Name)));
}

inline TSQLiteFieldInfo *EditorTableNewField(const char *Name, const char *Type)
{
    auto *field = new TSQLiteFieldInfo;
    field->SetFieldName(QString::fromLatin1(Name));
    field->SetSQLType(QString::fromLatin1(Type));
    return field;
}

inline void EditorTableDropField(TSQLiteTableInfo &Table, const char *Name)
{
    Table.Fields()->Delete(Table.Fields()->IndexOf(Table.FieldByName(QString::fromLatin1(Name))));
}

// A fixture file made by the shell, a connection on it, the source table as loaded
// and the designer's copy of it, with the editor between them.
class TEditorTableBench
{
public:
    explicit TEditorTableBench(const char *SetupSQL, const char *ConnectionSQL = "")
    {
        File = Folder.filePath(QStringLiteral("design.db"));
        const auto made = Cli(File, QString::fromUtf8(SetupSQL));
        EXPECT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
        Db = NewConnection(File);
        Db->Open();
        if (*ConnectionSQL)
            Db->Execute(QString::fromUtf8(ConnectionSQL));
    }

    void Load(const QString &TableName)
    {
        Source = EditorTableLoad(*Db, TableName);
        Dest.reset(Jorv::System::CloneObject(Source.get()));
        Editor.SetDatabase(Db.get());
        Editor.SetSourceTableInfo(Source.get());
        Editor.SetDestTableInfo(Dest.get());
    }

    QString Script()
    {
        QStringList items;
        Editor.GetSQL(items);
        return ScriptText(items);
    }

    // Runs the script as the design page does, through the one routine that puts the
    // connection back on every path. Answers the error, empty on success.
    QString Apply(const QString &Script)
    {
        try {
            RunDesignScript(*Db, Script, DesignSavepointName());
            return {};
        } catch (const std::exception &error) {
            const auto *own = dynamic_cast<const Jorv::System::Exception *>(&error);
            return own ? own->Message() : QString::fromUtf8(error.what());
        }
    }

    QStringList Shell(const QString &SQL) const { return EditorTableShell(File, SQL); }

    QTemporaryDir Folder;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;
    std::unique_ptr<TSQLiteTableInfo> Source;
    std::unique_ptr<TSQLiteTableInfo> Dest;
    TSQLiteTableEditor Editor;
};

} // namespace EditorTableTestSupport
