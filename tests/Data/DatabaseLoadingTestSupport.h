#pragma once

// An SQL dataset whose rows the connection loads straight into a list store: it opens
// on the field definitions a test gives it and runs no SQL of its own, so a test drives
// the connection's row loading and row statements with SQLite on the other side.

#include "DLDataSetTestSupport.h"
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/DataSetData.h"
#include "Data/SQLite3/SQLDataSet.h"

#include <QTemporaryDir>

#include <memory>

namespace DatabaseLoadingTest {

using namespace Jorv::Data;
using namespace Jorv::SQLite3;
using namespace Jorv::System;

class TLoadingDataSet : public TDLSQLDataSet
{
public:
    TLoadingDataSet() = default;
    ~TLoadingDataSet() override { Close(); }

    bool EofReached() const { return FEofReached; }
    void SetInfoRecs(const TFieldInfoRecs &Fields, const TTableInfoRecs &Tables)
    {
        FFieldInfoRecs = Fields;
        FTableInfoRecs = Tables;
    }
    // The key lists the SQL dataset sets from its analysis.
    void SetKeys(const QString &KeyFields, const QString &OriginKeyFields)
    {
        SetKeyFieldNames(KeyFields);
        SetOriginKeyFieldNames(OriginKeyFields);
    }
    int StoreCount() { return Recs() ? Recs()->Count() : 0; }
    TDLRecData *StoreRow(int Index) { return Recs()->GetItems(Index); }

    bool ValidRecordCount() override { return true; }
    bool RequestFullData(TField *Field) override { return TDLDataSet::RequestFullData(Field); }
    int GetUnfilteredCount() override { return TDLDataSet::GetUnfilteredCount(); }
    void SetRecNo(int Value) override { TDLDataSet::SetRecNo(Value); }

protected:
    std::unique_ptr<TDLDataSetData> CreateDataSetData() override
    {
        return std::make_unique<DLDataSetTest::TDLTestStore>(this);
    }
    TDLRecDataClass GetRecDataClass() override { return Jorv::Data::NewRecData<TDLSQLiteRecData>; }
    bool PrepareForRecNo(int RecNo) override { return TDLDataSet::PrepareForRecNo(RecNo); }
    void AfterCreateFields() override { TDLDataSet::AfterCreateFields(); }
    bool RelocateAfterPost() override { return TDLDataSet::RelocateAfterPost(); }
    void CalcRecordCount() override { TDLDataSet::CalcRecordCount(); }
    void CreateFields() override { TDLDataSet::CreateFields(); }
    void InternalRefresh() override { TDLDataSet::InternalRefresh(); }
    void SetFiltered(bool Value) override { TDLDataSet::SetFiltered(Value); }
    void InternalDelete() override { TDLDataSet::InternalDelete(); }
    void InternalPost() override { TDLDataSet::InternalPost(); }
    void InternalLast() override { TDLDataSet::InternalLast(); }
    void InternalClose() override { TDLDataSet::InternalClose(); }
    void InternalInitFieldDefs() override {}
    void InternalOpen() override
    {
        TDLDataSet::InternalOpen();
        // Editable whatever the SQL dataset would decide, since it analyses no SQL here.
        SetCanModifyFlag(true);
    }
};

// A database file made by the sqlite3 shell, with a connection of the bundled library
// open on it.
struct TLoadingDatabase
{
    QTemporaryDir Folder;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;

    explicit TLoadingDatabase(const QString &SQL)
    {
        File = Folder.filePath(QStringLiteral("t.db"));
        const auto made = DatabaseTestSupport::Cli(File, SQL);
        EXPECT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
        Db = DatabaseTestSupport::NewConnection(File);
        Db->Open();
    }
    // The shell's answer, without the last line break.
    QString Cli(const QString &SQL) const
    {
        const auto run = DatabaseTestSupport::Cli(File, SQL);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return run.Output.trimmed();
    }
};

// Restores the process-wide large-value threshold a test changes.
struct TLoadingMaxBlobSizeGuard
{
    int Saved = MaxBlobSize();
    ~TLoadingMaxBlobSizeGuard() { SetMaxBlobSize(Saved); }
};

} // namespace DatabaseLoadingTest
