#pragma once

// A dataset of one key column (ftLargeint) or one BLOB column for the record-store
// benchmarks: the platform's in-memory test dataset, answering a windowed store's
// questions about row count and keys.

#include "Data/BufferedData.h"
#include "Data/ListData.h"

#include "../tests/System/PlatformTestDataSet.h"

namespace RecordStoreBench {

using namespace Jorv::Data;
using namespace Jorv::System;

class TBenchDataSet : public PlatformTest::TTestRowsDataSet, public IBufferedDataOwner
{
public:
    TBenchDataSet(const QString &name, TFieldType type, int rows)
        : TTestRowsDataSet({{name, type, 0}}, {}), RowCount(rows), Keys(name)
    {
        Open();
    }
    int RowCount;
    QString Keys;
    int GetUnfilteredCount() override { return RowCount; }
    QString KeyFieldNames() const override { return Keys; }

protected:
    int GetRecordCount() override { return RowCount; }
};

// A list store of plain records whose bookmarks nobody asks for.
class TBenchListStore : public TDLListData
{
public:
    using TDLListData::TDLListData;
    TDLRecData *CreateRecData(TDLRecDataClass RecDataClass) override
    {
        return RecDataClass(this, NewBookmarkData<TBookmarkData>);
    }
};

} // namespace RecordStoreBench
