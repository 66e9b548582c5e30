#pragma once

// Fills the SQLite schema items from the stored CREATE texts of a database, the way
// the schema model loads them: each text parsed by the statement parser, names
// dequoted to the raw names the file stores. Tables, views and virtual tables of main
// and temp are read; shadow tables are left to the virtual table that makes them.
// Each text is read by the schema model's own loaders (MetadataModel.h); this file only
// finds the rows, the way the model's DDL cache does, and keeps the raw names the
// scripts are compared by.

#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"

#include <memory>
#include <vector>

namespace SQLGenCorpus {

// One row of a schema table, as the schema model's cache keeps it.
struct TDDLItem
{
    QString Type;
    QString Schema;
    QString Name;
    QString ShortName; // quoted where needed, with its schema outside main
    QString SQL;
    bool IsShadow = false;
};

struct TObjectItem : TDDLItem
{
    std::vector<TDDLItem> Indexes;
    std::vector<TDDLItem> Triggers;
};

void LoadTableInfo(Jorv::SQLite3::TSQLiteTableInfo &Table, const TObjectItem &Item);
void LoadViewInfo(const SQLClassesTest::TTestDatabase &Db, Jorv::SQLite3::TSQLiteViewInfo &View,
                  const TObjectItem &Item);
void LoadVirtualTableInfo(const SQLClassesTest::TTestDatabase &Db, Jorv::SQLite3::TSQLiteVirtualTableInfo &Table,
                          const TDDLItem &Item);

struct TSchema
{
    std::vector<std::unique_ptr<Jorv::SQLite3::TSQLiteTableInfo>> Tables;
    std::vector<std::unique_ptr<Jorv::SQLite3::TSQLiteViewInfo>> Views;
    std::vector<std::unique_ptr<Jorv::SQLite3::TSQLiteVirtualTableInfo>> VirtualTables;
};

TSchema LoadSchema(const SQLClassesTest::TTestDatabase &Db);

} // namespace SQLGenCorpus
