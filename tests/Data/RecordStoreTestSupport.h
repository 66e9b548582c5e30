#pragma once

// An open dataset whose fields the record tests address, which also answers what a
// windowed store asks of its owner, and a window loader that counts its loads.

#include "Data/BufferedData.h"
#include "Data/DataSetData.h"
#include "System/DataConversion.h"
#include "System/PlatformTestDataSet.h"

#include <QList>
#include <QObject>

namespace RecordStoreTest {

using namespace Jorv::Data;
using namespace Jorv::System;
using PlatformTest::TTestColumn;

class TRecordsDataSet : public PlatformTest::TTestRowsDataSet, public IBufferedDataOwner
{
public:
    explicit TRecordsDataSet(QList<TTestColumn> columns) : TTestRowsDataSet(std::move(columns), {})
    {
        Open();
    }

    // The rows of the whole result, which no row list holds.
    int RowCount = 0;
    QString Keys;

    int GetUnfilteredCount() override { return RowCount; }
    QString KeyFieldNames() const override { return Keys; }
    TField *Field(int index) const { return Fields()[index]; }

protected:
    int GetRecordCount() override { return RowCount; }
};

// Fills a window with rows whose first field (ftLargeint) is the row's 0-based
// position in the result, and counts the loads.
class TWindowLoader : public QObject
{
public:
    explicit TWindowLoader(TRecordsDataSet &dataSet) : m_dataSet(dataSet) {}

    QList<qint64> Offsets;
    // Set to write the key of one row differently (a row that moved after an edit).
    qint64 KeyShift = 0;

    void Load(TDLBufferedData *store, qint64 offset, qint64 limit)
    {
        Offsets.append(offset);
        store->Clear();
        const qint64 end = std::min<qint64>(offset + limit, m_dataSet.RowCount);
        for (qint64 row = offset; row < end; ++row) {
            TDLRecData *record = store->CreateRecData(NewRecData<TDLRecData>);
            record->SetRawData(m_dataSet.Field(0), Int64ToBytes(row + KeyShift));
            record->SetHasData(m_dataSet.Field(0), true);
            store->Append(record);
        }
    }

    TLoadRecordsEvent Event() { return TLoadRecordsEvent(this, &TWindowLoader::Load); }

private:
    TRecordsDataSet &m_dataSet;
};

} // namespace RecordStoreTest
