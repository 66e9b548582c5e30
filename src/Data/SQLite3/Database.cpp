#include "Data/SQLite3/Database.h"

#include "System/Platform/Exception.h"

namespace Jorv::SQLite3 {

QString SQLiteFileName(const QString &FileName)
{
    if (FileName.startsWith(QStringLiteral("file:")))
        return QStringLiteral("./") + FileName;
    return FileName;
}

// --- Database parameters ---------------------------------------------------------------

TSQLiteDatabaseParams::TSQLiteDatabaseParams(TDLSQLiteDatabase *Owner)
    : FOwner(Owner)
{}

int TSQLiteDatabaseParams::AutoVacuum() const
{
    bool ok = false;
    const int value = FOwner->GetStringValue(QStringLiteral("pragma auto_vacuum")).toInt(&ok);
    return ok ? value : 0;
}

void TSQLiteDatabaseParams::SetAutoVacuum(int Value)
{
    FOwner->Execute(QStringLiteral("pragma auto_vacuum = \"%1\"").arg(Value));
}

int TSQLiteDatabaseParams::PageSize() const
{
    bool ok = false;
    const int value = FOwner->GetStringValue(QStringLiteral("pragma page_size")).toInt(&ok);
    return ok ? value : 0;
}

void TSQLiteDatabaseParams::SetPageSize(int Value)
{
    FOwner->Execute(QStringLiteral("pragma page_size = \"%1\"").arg(Value));
}

QString TSQLiteDatabaseParams::Encoding() const
{
    return FOwner->GetStringValue(QStringLiteral("pragma encoding"));
}

void TSQLiteDatabaseParams::SetEncoding(const QString &Value)
{
    FOwner->Execute(QStringLiteral("pragma encoding = \"%1\"").arg(Value));
}

// --- Construction ----------------------------------------------------------------------

TDLSQLiteDatabase::TDLSQLiteDatabase(QObject *AOwner)
    : TBaseDatabase(AOwner)
    , FDatabaseParams(std::make_unique<TSQLiteDatabaseParams>(this))
{
    FTypeMappings.Assign(DbCommon::DefaultTypeMappings());
    FAsync = System::NewAsync();
}

TDLSQLiteDatabase::~TDLSQLiteDatabase()
{
    SetConnected(false);
    FAsync.reset();
    for (TSQLiteSQLHandle *handle : std::as_const(FSQLHandles))
        handle->FDatabase = nullptr;
    FSQLHandles.clear();
}

// --- Setters ---------------------------------------------------------------------------

void TDLSQLiteDatabase::SetSQLite3Driver(TSQLite3Driver *Value)
{
    if (Value != FSQLite3Driver && GetConnected())
        throw System::EAssertionFailed(QStringLiteral("Assertion failure"));
    FSQLite3Driver = Value;
}

void TDLSQLiteDatabase::SetFileName(const QString &Value)
{
    if (GetConnected())
        throw CreateError(QStringLiteral("Cannot change FileName while connected"), false);
    FFileName = Value;
}

void TDLSQLiteDatabase::SetStringOptions(TStringOptions Value)
{
    FStringOptions = Value ? Value : TStringOptions(soUseMemo);
}

void TDLSQLiteDatabase::SetTypeMappings(const DbCommon::TDLTypeMappings &Value)
{
    FTypeMappings.Assign(Value);
}

void TDLSQLiteDatabase::SetOpenReadOnly(bool Value)
{
    if (GetConnected())
        throw System::Exception(QStringLiteral("Cannot set ReadOnly while connected"));
    FOpenReadOnly = Value;
}

} // namespace Jorv::SQLite3
