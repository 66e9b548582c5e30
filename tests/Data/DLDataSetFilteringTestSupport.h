#pragma once

// A list-store TDLDataSet over the rows of a query on an SQLite file, read through the
// SQLite library the program links (Debian's): the filter and search tests and the
// filter benchmark judge the dataset against SQLite's own answers on the same file.
// Bookmarks are the row's 4-byte position in the store. Texts are held as UTF-16, as the
// program's record buffers hold them; the program's field classes read them so, which
// is why the dataset makes sure they are registered.

#include "Data/DataSet.h"
#include "Data/FieldClasses.h"
#include "Data/ListData.h"
#include "RowPositionStore.h"
#include "System/DataConversion.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace DLDataSetFilteringTest {

using namespace Jorv::Data;
using namespace Jorv::System;

struct TFilteringColumn
{
    QString Name;
    TFieldType Type = ftWideString;
    int Size = 0;
};

using TFilteringListStore = RowPositionStore::TRowPositionStore;

// Columns are taken by position from the query's result.
class TFilteringDataSet : public TDLDataSet
{
public:
    TFilteringDataSet(QString FileName, QString Select, QList<TFilteringColumn> Columns)
        : FFileName(std::move(FileName)), FSelect(std::move(Select)), FColumns(std::move(Columns))
    {
        RegisterDataSetFieldClasses();
    }

    using TDLDataSet::RecountFiltered;
    bool ServerFilterOn = false;

protected:
    void InternalInitFieldDefs() override
    {
        FieldDefs().Clear();
        for (const TFilteringColumn &column : std::as_const(FColumns))
            FieldDefs().Add(column.Name, column.Type, column.Size);
    }
    bool GetServerFilter() override { return ServerFilterOn; }

    std::unique_ptr<TDLDataSetData> CreateDataSetData() override
    {
        auto store = std::make_unique<TFilteringListStore>(this);
        sqlite3 *db = nullptr;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_open_v2(FFileName.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
                != SQLITE_OK
            || sqlite3_prepare_v2(db, FSelect.toUtf8().constData(), -1, &stmt, nullptr)
                   != SQLITE_OK) {
            const std::string error = sqlite3_errmsg(db);
            sqlite3_close(db);
            throw std::runtime_error("cannot read " + FFileName.toStdString() + ": " + error);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            TDLRecData *record = store->CreateRecData(Jorv::Data::NewRecData<TDLRecData>);
            for (int i = 0; i < FColumns.size(); ++i)
                readColumn(stmt, i, FieldByName(FColumns[i].Name), *record);
            store->Append(record);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return store;
    }

private:
    static void readColumn(sqlite3_stmt *Stmt, int Column, TField *Field, TDLRecData &Record)
    {
        if (sqlite3_column_type(Stmt, Column) == SQLITE_NULL)
            return;
        QByteArray bytes;
        switch (Field->DataType()) {
        case ftLargeint:
            bytes = Int64ToBytes(sqlite3_column_int64(Stmt, Column));
            break;
        case ftString:
        case ftWideString:
            bytes = UTF16StringToBytes(columnText(Stmt, Column));
            break;
        case ftBlob: {
            const void *data = sqlite3_column_blob(Stmt, Column);
            bytes = QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(Stmt, Column));
            break;
        }
        default:
            throw std::logic_error("the filtering dataset reads no columns of this field type");
        }
        Record.SetRawData(Field, bytes);
        Record.SetHasData(Field, true);
        Record.SetFullData(Field, true);
    }

    static QString columnText(sqlite3_stmt *Stmt, int Column)
    {
        const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(Stmt, Column));
        return QString::fromUtf16(text, sqlite3_column_bytes16(Stmt, Column) / 2);
    }

    QString FFileName;
    QString FSelect;
    QList<TFilteringColumn> FColumns;
};

// The shell's statement that fills t with Rows rows of ASCII data: kinds 0 to 4 with a
// Null now and then, names of a letter (lower or upper case), a letter, "x" and the id,
// a Null name now and then.
inline QString FilteringTableSQL(int Rows)
{
    return QStringLiteral(
               "create table t(id integer primary key, kind integer, name text);"
               "with recursive c(i) as (select 1 union all select i + 1 from c where i < %1)"
               " insert into t select i,"
               " case when i % 97 = 0 then null else i % 5 end,"
               " case when i % 89 = 0 then null"
               " else char(case when i % 3 = 0 then 65 else 97 end + (i * 7) % 26)"
               " || char(97 + i % 26) || 'x' || i end"
               " from c;")
        .arg(Rows);
}

inline QList<TFilteringColumn> FilteringTableColumns()
{
    return {{QStringLiteral("Id"), ftLargeint, 0},
            {QStringLiteral("Kind"), ftLargeint, 0},
            {QStringLiteral("Name"), ftWideString, 40}};
}

} // namespace DLDataSetFilteringTest
