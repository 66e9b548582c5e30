#include "Data/SQLite3/SQLDataSet.h"

namespace Jorv::SQLite3 {

// Counting arrives with the row counts; until then the count is known at the end only.

void TDLSQLDataSet::StartRecordCount(const QString &) {}
void TDLSQLDataSet::CountRecordsNow(const QString &) {}
void TDLSQLDataSet::DeliverRecordCount(const QString &, int) {}
void TDLSQLDataSet::StopRecordCount() { FCountingSQL.clear(); }
void TDLSQLDataSet::CalcRecordCount() {}

} // namespace Jorv::SQLite3
