// The names the SQL completion popup asks the main view model for. They come from the
// current database's connection; without one the lists the popup hands over stay as
// they are.

#include "Common/MainViewModel.h"

#include "Data/SQLite3/DatabaseExt.h"

namespace Stelvane {

namespace {

// The getters below ask this helper for the connection on each call, so nothing is cached between
// two openings of the popup. It gives null both when there is no connection and when one exists
// but is not connected, and the getter then returns with the list untouched. Most getters pass the
// list straight on to the connection; savepoints and table names are copied into it here, one by
// one.
Jorv::SQLite3::TDLSQLiteDatabaseExt *NameSourceConnection(const TStelvaneMainViewModel &model)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(model.CurrentMetadata());
    return connection && connection->GetConnected() ? connection : nullptr;
}

} // namespace

void TStelvaneMainViewModel::GetDatabases(QObject *, QStringList &values)
{
    if (auto *connection = NameSourceConnection(*this))
        connection->GetDatabaseNames(values);
}

void TStelvaneMainViewModel::GetSavepoints(QObject *, QStringList &values)
{
    if (auto *connection = NameSourceConnection(*this)) {
        // Cleared only once a connection is found, so a connection with no open savepoint gives an
        // empty list.
        values.clear();
        for (int i = 0; i < connection->SavepointCount(); ++i)
            values << connection->Savepoints(i);
    }
}

void TStelvaneMainViewModel::GetCollations(QObject *, QStringList &values)
{
    if (auto *connection = NameSourceConnection(*this))
        connection->GetCollationNames(values);
}

void TStelvaneMainViewModel::GetFunctions(QObject *, QStringList &values)
{
    if (auto *connection = NameSourceConnection(*this))
        connection->GetFunctionNames(values);
}

void TStelvaneMainViewModel::GetPragmas(QObject *, QStringList &values)
{
    if (auto *connection = NameSourceConnection(*this))
        connection->GetPragmaNames(values);
}

void TStelvaneMainViewModel::GetTableNames(QObject *, QStringList &values)
{
    auto *connection = NameSourceConnection(*this);
    if (!connection)
        return;
    Jorv::SQLite3::TDLSQLiteDatabase::TMarkedNames names;
    // The connection hands back marked names, of which the list takes just the Name part. They are
    // appended: unlike GetSavepoints, this method does not clear the list first.
    connection->GetTableNames(names, false);
    for (const auto &name : names)
        values << name.Name;
}

void TStelvaneMainViewModel::GetViewNames(QObject *, QStringList &values)
{
    if (auto *connection = NameSourceConnection(*this))
        connection->GetViewNames(values);
}

// tableName goes into the statement as it comes, so a name that needs quotes must arrive quoted:
// "my table" with its quotes gives select * from "my table".
void TStelvaneMainViewModel::GetFieldNames(QObject *, const QString &tableName, QStringList &values)
{
    // Prepared only, never stepped: a view that recurses without end answers at once.
    if (auto *connection = NameSourceConnection(*this))
        connection->GetFieldNamesFromSQL(QStringLiteral("select * from ") + tableName, values);
}

void TStelvaneMainViewModel::GetIndexNames(QObject *, QStringList &values)
{
    if (auto *connection = NameSourceConnection(*this))
        connection->GetIndexNames(values, false);
}

void TStelvaneMainViewModel::GetTriggerNames(QObject *, QStringList &values)
{
    if (auto *connection = NameSourceConnection(*this))
        connection->GetTriggerNames(values);
}

} // namespace Stelvane
