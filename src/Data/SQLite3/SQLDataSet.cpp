#include "Data/SQLite3/SQLDataSet.h"

#include "Data/SQLite3/CursorPager.h"
#include "Data/SQLite3/KeysetPager.h"
#include "System/Platform/TickCount.h"

namespace Jorv::SQLite3 {

// The body of this class arrives with the SQL dataset's window loads; until then it
// opens nothing.

TDLSQLDataSet::TDLSQLDataSet(QObject *AOwner)
    : TDLDataSet(AOwner, std::make_unique<TSQLiteFieldDefs>())
    , FTickClock(System::GetTickCount64)
{
}

TDLSQLDataSet::~TDLSQLDataSet() = default;

void TDLSQLDataSet::SetDatabase(TDLSQLiteDatabase *Value) { FDatabase = Value; }
void TDLSQLDataSet::SetOrderClause(const QString &Value) { FOrderClause = Value; }
void TDLSQLDataSet::SetSmartBuffering(bool Value) { FSmartBuffering = Value; }
void TDLSQLDataSet::SetKeysetPaging(bool Value) { FKeysetPaging = Value; }
int TDLSQLDataSet::LastRecNo() const { return 0; }
void TDLSQLDataSet::SetLastRecNo(int) {}
void TDLSQLDataSet::SetTickClock(TLoadTickClock Clock) { FTickClock = std::move(Clock); }
void TDLSQLDataSet::BindStatementParams(TSQLHandle &) {}
System::TParams *TDLSQLDataSet::GetPagerParams() { return nullptr; }
void TDLSQLDataSet::SetSQLStr(const QString &Value) { FSQLStr = Value; }
QString TDLSQLDataSet::GetBaseSQL() { return QString(); }
void TDLSQLDataSet::LoadRecords(int, int) {}
void TDLSQLDataSet::SetRecNo(int Value) { TDLDataSet::SetRecNo(Value); }
bool TDLSQLDataSet::CanSeekToRow() { return false; }
bool TDLSQLDataSet::PrepareForRecNo(int RecNo) { return TDLDataSet::PrepareForRecNo(RecNo); }
bool TDLSQLDataSet::EnsureRandomAccess() { return false; }
TDLScrollStrategy TDLSQLDataSet::ScrollStrategy() const { return ssUnknown; }
QString TDLSQLDataSet::ScrollStrategyDescription() const { return QString(); }
int TDLSQLDataSet::GetUnfilteredCount() { return TDLDataSet::GetUnfilteredCount(); }
bool TDLSQLDataSet::Sortable() { return TDLDataSet::Sortable(); }
System::TFieldType TDLSQLDataSet::DataTypeToSupportedDataType(System::TFieldType DataType)
{
    return TDLDataSet::DataTypeToSupportedDataType(DataType);
}
bool TDLSQLDataSet::RequestFullData(System::TField *Field)
{
    return TDLDataSet::RequestFullData(Field);
}
void TDLSQLDataSet::ReleaseCursor() {}
bool TDLSQLDataSet::IsReading() const { return false; }
sqlite3_stmt *TDLSQLDataSet::CursorStatement() const { return nullptr; }
void TDLSQLDataSet::DoCustomLike(const System::Variant &, const System::Variant &, bool &Result)
{
    Result = false;
}
std::unique_ptr<Data::TDLDataSetData> TDLSQLDataSet::CreateDataSetData()
{
    return TDLDataSet::CreateDataSetData();
}
Data::TDLRecDataClass TDLSQLDataSet::GetRecDataClass() { return TDLDataSet::GetRecDataClass(); }
void TDLSQLDataSet::AfterCreateFields() {}
void TDLSQLDataSet::BeginBulkCopy() {}
void TDLSQLDataSet::EndBulkCopy() {}
void TDLSQLDataSet::CreateFields() { TDLDataSet::CreateFields(); }
void TDLSQLDataSet::InternalRefresh() { TDLDataSet::InternalRefresh(); }
void TDLSQLDataSet::SetFiltered(bool Value) { TDLDataSet::SetFiltered(Value); }
void TDLSQLDataSet::InternalLast() { TDLDataSet::InternalLast(); }
void TDLSQLDataSet::InternalClose() { TDLDataSet::InternalClose(); }
void TDLSQLDataSet::InternalInitFieldDefs() {}
void TDLSQLDataSet::InternalOpen() { TDLDataSet::InternalOpen(); }
QString TDLSQLDataSet::GetServerFilterExpression() { return QString(); }
void TDLSQLDataSet::DatabaseDestroying() { FDatabase = nullptr; }

bool FieldHasRowKey(const System::TField *) { return false; }
QString StripTrailingSemicolons(const QString &SQL) { return SQL.trimmed(); }
bool IsOrderByKeyColumn(const QString &, const QString &, bool &Descending)
{
    Descending = false;
    return false;
}

} // namespace Jorv::SQLite3
