#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DriverCodes.h"

namespace Jorv::SQLite3 {

namespace {

QString RecordSetText(const void *Text, int Bytes)
{
    if (!Text)
        return {};
    return QString::fromUtf16(static_cast<const char16_t *>(Text), Bytes / 2);
}
} // namespace

// Only the first statement of SQL runs. A statement without result columns (an UPDATE,
// a pragma assignment) still runs once and answers an empty set.
std::shared_ptr<Data::IRecordSet> TDLSQLiteDatabase::GetRecordSet(const QString &SQL)
{
    std::shared_ptr<Data::IRecordSet> result = Data::NewRecordSet();
    const std::unique_ptr<TSQLHandle> handle = CreateSQLHandle(SQL);
    Prepare(*handle);
    auto &statement = static_cast<TSQLiteSQLHandle &>(*handle);
    sqlite3_stmt *stmt = statement.Handle();
    if (!stmt)
        return result;

    const TSQLite3Driver &driver = *FSQLite3Driver;
    const int columns = driver.sqlite3_column_count(stmt);
    for (int i = 0; i < columns; ++i) {
        const void *name = driver.sqlite3_column_name16(stmt, i);
        result->AddField(name ? QString::fromUtf16(static_cast<const char16_t *>(name)) : QString());
    }
    for (;;) {
        const int code = driver.sqlite3_step(stmt);
        CheckResult(code, statement.CurrentStatement());
        if (code != SQLiteRow)
            return result;
        result->Append();
        const int row = result->RecordCount() - 1;
        for (int i = 0; i < columns; ++i) {
            // The length is asked after the text: asking for the text may convert it.
            const void *text = driver.sqlite3_column_text16(stmt, i);
            result->SetValue(row, i, RecordSetText(text, driver.sqlite3_column_bytes16(stmt, i)));
        }
    }
}

} // namespace Jorv::SQLite3
