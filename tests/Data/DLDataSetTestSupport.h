#pragma once

// The in-house dataset over a list store, with rows made by the sqlite3 shell: a table
// of rows kept outside the dataset (as a database file would be), loaded into a fresh
// list store at every open and written back at every close, so reopening shows what
// was posted.

#include "Data/DataSet.h"
#include "Data/ListData.h"
#include "DatabaseTestSupport.h"
#include "System/Platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace DLDataSetTest {

using namespace Jorv::Data;
using namespace Jorv::System;

// A row's bookmark is a serial number the row gets when the store makes it; it stays
// with the row through inserts and deletes before it.
class TDLTestBookmark : public TBookmarkData
{
public:
    using TBookmarkData::TBookmarkData;

    quint32 Serial = 0;

    void UpdateBookmark(int CurRec) override;
    const void *GetBookmarkPtr() override { return &Serial; }
    void GetBookmarkData(QByteArray &Data) override { Data = GetBookmark(); }
    void SetBookmarkData(QByteArrayView Data) override { SetBookmark(Data.toByteArray()); }
    QByteArray GetBookmark() override
    {
        return QByteArray(reinterpret_cast<const char *>(&Serial), sizeof Serial);
    }
    void SetBookmark(const QByteArray &Value) override
    {
        if (Value.size() == sizeof Serial)
            std::memcpy(&Serial, Value.constData(), sizeof Serial);
    }
    int GetBookmarkSize() override { return sizeof Serial; }
};

class TDLTestStore : public TDLListData
{
public:
    explicit TDLTestStore(TDataSet *DataSet) : TDLListData(DataSet) {}

    // Rows at and after this index are not loaded (null) when not negative.
    int LoadedRows = -1;

    TDLRecData *CreateRecData(TDLRecDataClass RecDataClass) override
    {
        TDLRecData *rec = RecDataClass(this, NewBookmarkData<TDLTestBookmark>);
        static_cast<TDLTestBookmark *>(rec->BookmarkData())->Serial = ++FSerials;
        return rec;
    }
    TDLRecData *GetItems(int Index) override
    {
        if (LoadedRows >= 0 && Index >= LoadedRows)
            return nullptr;
        return Index >= 0 && Index < ListCount() ? TDLListData::GetItems(Index) : nullptr;
    }
    int GetBookmarkIndex(QByteArrayView Bookmark) override
    {
        if (Bookmark.size() != sizeof(quint32))
            return -1;
        quint32 serial = 0;
        std::memcpy(&serial, Bookmark.data(), sizeof serial);
        for (int i = 0; i < ListCount(); ++i)
            if (serialAt(i) == serial)
                return i;
        return -1;
    }
    int GetBookmarkSize() override { return sizeof(quint32); }
    bool BookmarkValid(const QByteArray &Bookmark) override
    {
        return GetBookmarkIndex(Bookmark) >= 0;
    }
    int CompareBookmarks(const QByteArray &Bookmark1, const QByteArray &Bookmark2) override
    {
        const int a = GetBookmarkIndex(Bookmark1);
        const int b = GetBookmarkIndex(Bookmark2);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    quint32 serialAt(int Index)
    {
        return static_cast<TDLTestBookmark *>(TDLListData::GetItems(Index)->BookmarkData())
            ->Serial;
    }

private:
    quint32 FSerials = 0;
};

inline void TDLTestBookmark::UpdateBookmark(int CurRec)
{
    auto *store = static_cast<TDLTestStore *>(RecData()->DataSetData());
    if (CurRec >= 0 && CurRec < store->GetCount() && store->GetItems(CurRec))
        Serial = store->serialAt(CurRec);
}

// One stored row: per field its bytes, or no value.
struct TDLTestRow
{
    QList<QByteArray> Bytes;
    QList<bool> HasData;
};

class TDLTestDataSet : public TDLDataSet
{
public:
    explicit TDLTestDataSet(QList<TDLTestRow> *Table = nullptr) : FTable(Table) {}
    ~TDLTestDataSet() override { Close(); }

    bool FailPost = false;
    int LoadedRows = -1;
    bool CountValid = true;
    TDLTestStore *Store() const { return static_cast<TDLTestStore *>(Recs()); }
    using TDLDataSet::GetActiveRecBuf;
    using TDLDataSet::FCurRec;

protected:
    std::unique_ptr<TDLDataSetData> CreateDataSetData() override
    {
        auto store = std::make_unique<TDLTestStore>(this);
        if (FTable)
            for (const TDLTestRow &row : std::as_const(*FTable)) {
                TDLRecData *rec = store->CreateRecData(GetRecDataClass());
                for (int i = 0; i < FieldCount() && i < row.Bytes.size(); ++i) {
                    rec->SetRawData(Fields()[i], row.Bytes[i]);
                    rec->SetHasData(Fields()[i], row.HasData[i]);
                }
                store->Append(rec);
            }
        store->LoadedRows = LoadedRows;
        return store;
    }
    void InternalClose() override
    {
        if (FTable && Store()) {
            FTable->clear();
            for (int r = 0; r < Store()->GetCount(); ++r) {
                TDLRecData *rec = Store()->TDLListData::GetItems(r);
                TDLTestRow row;
                for (int i = 0; i < FieldCount(); ++i) {
                    row.Bytes.append(rec->GetRawData(Fields()[i]));
                    row.HasData.append(rec->GetHasData(Fields()[i]));
                }
                FTable->append(row);
            }
        }
        TDLDataSet::InternalClose();
    }
    void InternalPost() override
    {
        if (FailPost)
            throw EDatabaseError(QStringLiteral("disk I/O error while saving the row"));
        TDLDataSet::InternalPost();
    }
    bool ValidRecordCount() override { return CountValid; }
    int GetRecordCount() override { return CountValid ? TDLDataSet::GetRecordCount() : -1; }

private:
    QList<TDLTestRow> *FTable;
};

// A table t(id, kind, name) of Count rows made by the sqlite3 shell, and its rows as
// the shell lists them.
struct TDLTestCliTable
{
    QTemporaryDir Folder;
    QString File;
    QList<QStringList> Rows; // id, kind, name

    explicit TDLTestCliTable(int Count)
    {
        File = Folder.filePath(QStringLiteral("t.db"));
        const auto made = DatabaseTestSupport::Cli(
            File, QStringLiteral("create table t(id integer primary key, kind integer, name text);"
                                 "with recursive n(i) as (select 1 union all select i+1 from n "
                                 "where i<%1) insert into t select i, i%3, "
                                 "char(97+(i*7)%26, 97+(i*3)%26) || i from n;")
                      .arg(Count));
        EXPECT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
        const auto listed = Scalar(QStringLiteral("select id, kind, name from t order by id"));
        for (const QString &line : listed.split(u'\n', Qt::SkipEmptyParts))
            Rows.append(line.split(u'|'));
    }

    // The shell's answer, without the last line break.
    QString Scalar(const QString &SQL) const
    {
        const auto run = DatabaseTestSupport::Cli(File, SQL);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return run.Output.trimmed();
    }
};

// Gives the dataset the fields id (ftLargeint), kind (ftInteger), name (ftWideString 20).
inline void DefineTableFields(TDLDataSet &DataSet)
{
    DataSet.FieldDefs().Add(QStringLiteral("id"), ftLargeint);
    DataSet.FieldDefs().Add(QStringLiteral("kind"), ftInteger);
    DataSet.FieldDefs().Add(QStringLiteral("name"), ftWideString, 20);
}

// Loads the shell's rows into the open dataset the way the connection's row loader
// does: finished record objects handed to the store.
inline void LoadRows(TDLTestDataSet &DataSet, const QList<QStringList> &Rows)
{
    TField *id = DataSet.FieldByName(QStringLiteral("id"));
    TField *kind = DataSet.FieldByName(QStringLiteral("kind"));
    TField *name = DataSet.FieldByName(QStringLiteral("name"));
    for (const QStringList &row : Rows) {
        TDLRecData *rec = DataSet.NewRecData();
        const qint64 idValue = row[0].toLongLong();
        const qint32 kindValue = row[1].toInt();
        rec->SetField(id, &idValue);
        rec->SetField(kind, &kindValue);
        rec->SetField(name, row[2].utf16());
        DataSet.AddRecordToStore(rec, true);
    }
    DataSet.First();
}

// The rows of the open dataset from its first row on, as the shell lists them.
inline QList<QStringList> ReadRows(TDataSet &DataSet)
{
    QList<QStringList> rows;
    DataSet.First();
    while (!DataSet.Eof()) {
        QStringList row;
        for (int i = 0; i < DataSet.FieldCount(); ++i)
            row.append(DataSet.Fields()[i]->AsString());
        rows.append(row);
        DataSet.Next();
    }
    return rows;
}

} // namespace DLDataSetTest
