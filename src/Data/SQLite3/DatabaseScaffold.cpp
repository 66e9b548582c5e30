// Placeholders so that the library links while the connection is being built; each
// one goes as its real form lands in the file the header names.
#include "Data/SQLite3/Database.h"

#include "System/Platform/Exception.h"

namespace Jorv::SQLite3 {

namespace {
[[noreturn]] void NotYetBuilt()
{
    throw System::EAbstractError(QStringLiteral("not built yet"));
}
} // namespace

bool TDLSQLiteDatabase::GetInTransaction() const { NotYetBuilt(); }
void TDLSQLiteDatabase::BeginTransaction() { NotYetBuilt(); }
void TDLSQLiteDatabase::Commit() { NotYetBuilt(); }
void TDLSQLiteDatabase::Rollback() { NotYetBuilt(); }
bool TDLSQLiteDatabase::TableExists(const QString &) { NotYetBuilt(); }
void TDLSQLiteDatabase::DropTable(const QString &) { NotYetBuilt(); }
void TDLSQLiteDatabase::DropView(const QString &) { NotYetBuilt(); }
void TDLSQLiteDatabase::DoConnect() { NotYetBuilt(); }
void TDLSQLiteDatabase::DoDisconnect() {}
void TDLSQLiteDatabase::OpenDatabase(bool) { NotYetBuilt(); }
void TDLSQLiteDatabase::DoBeforePrepare(const QString &) { NotYetBuilt(); }
void TDLSQLiteDatabase::DoAfterPrepare(const QString &, int) { NotYetBuilt(); }
void TDLSQLiteDatabase::CheckConnected() { NotYetBuilt(); }
void TDLSQLiteDatabase::DoLoadExtension() { NotYetBuilt(); }
void TDLSQLiteDatabase::StatementExecuted(const QString &) { NotYetBuilt(); }
void TDLSQLiteDatabase::BeforeStatement(const QString &) { NotYetBuilt(); }
void TDLSQLiteDatabase::DoChange() { NotYetBuilt(); }
void TDLSQLiteDatabase::DoOnProgress(bool &) { NotYetBuilt(); }
void TDLSQLiteDatabase::SetLoadExtensionEnabled(bool) { NotYetBuilt(); }
QString TDLSQLiteDatabase::GetStringValue(const QString &) { NotYetBuilt(); }
void TDLSQLiteDatabase::Execute(const QString &) { NotYetBuilt(); }
ESQLiteException TDLSQLiteDatabase::CreateError(const QString &, bool) { NotYetBuilt(); }
TSQLiteSQLHandle::~TSQLiteSQLHandle() = default;
bool TSQLiteSQLHandle::Complete() const { NotYetBuilt(); }
QString TSQLiteSQLHandle::CurrentStatement() const { NotYetBuilt(); }

} // namespace Jorv::SQLite3
