// Loading column values and rows of statements into the record objects of datasets.

#include "Data/SQLite3/Database.h"

#include "Data/SQLite3/DataSetData.h"
#include "System/Platform/Fields.h"

#include <atomic>

namespace Jorv::SQLite3 {

namespace {
std::atomic<int> GMaxBlobSize{100000};
} // namespace

int MaxBlobSize()
{
    return GMaxBlobSize.load(std::memory_order_relaxed);
}

void SetMaxBlobSize(int Value)
{
    GMaxBlobSize.store(Value, std::memory_order_relaxed);
}

Data::TDLRecDataClass TDLSQLiteDatabase::RecDataClass() const
{
    return Data::NewRecData<TDLSQLiteRecData>;
}

System::TFieldClass TDLSQLiteDatabase::GetFieldClass(System::TFieldType FieldType) const
{
    return System::DefaultFieldClass(FieldType);
}

} // namespace Jorv::SQLite3
