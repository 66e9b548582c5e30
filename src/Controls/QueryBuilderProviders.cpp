/*
 * Supplies the query builder with the objects of a schema and the columns of each. The object
 * lists come from the metadata model, the columns from a query on the connection; the two are set
 * separately, so one can work while the other is absent. Listing without a model and reading
 * columns without an open connection both answer with an empty list, whereas connecting and
 * disconnecting raise an exception when no connection is set.
 */
#include "Controls/QueryBuilderProviders.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Exception.h"

#include <algorithm>
#include <numeric>

namespace Jorv::Controls {

namespace {

// The names of one list sorted as the schema tree sorts them: letter case and quotes
// ignored.
QStringList queryBuilderSortedNames(const SQLite3::TDDLNameList &list)
{
    QStringList names;
    for (const SQLite3::TDDLName &entry : list)
        names << entry.Name;
    // The comparison takes the list and two positions in it, so positions are sorted while names
    // stays unchanged. For b, A, c the order becomes 1, 0, 2 and the result A, b, c. The stable
    // sort leaves names that compare equal in the order the list had them.
    std::vector<qsizetype> order(static_cast<size_t>(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return Data::CompareDequotedText(names, a, b) < 0; });
    QStringList sorted;
    for (qsizetype index : order)
        sorted << names[index];
    return sorted;
}

// A name inside an SQL string literal: the pragma's arguments are values, not names.
QString queryBuilderStringLiteral(const QString &text)
{
    QString inner = text;
    // A quote inside the name is doubled so that it does not end the literal: it's becomes
    // 'it''s'.
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

} // namespace

TJorvSQLiteMetadataProvider::TJorvSQLiteMetadataProvider(QObject *owner) : QObject(owner) {}

TJorvSQLiteMetadataProvider::~TJorvSQLiteMetadataProvider() = default;

void TJorvSQLiteMetadataProvider::SetConnection(SQLite3::TDLSQLiteDatabase *connection)
{
    FConnection = connection;
}

void TJorvSQLiteMetadataProvider::SetMetadata(SQLite3::TDLSQLiteMetadata *metadata)
{
    FMetadata = metadata;
}

bool TJorvSQLiteMetadataProvider::Connected() const
{
    return FConnection && FConnection->GetConnected();
}

void TJorvSQLiteMetadataProvider::Connect()
{
    CheckConnection();
    FConnection->Open();
}

void TJorvSQLiteMetadataProvider::Disconnect()
{
    CheckConnection();
    FConnection->Close();
}

void TJorvSQLiteMetadataProvider::CheckConnection() const
{
    // A QPointer turns null when its object is destroyed, so this also catches a connection
    // deleted after it was set.
    if (!FConnection)
        throw System::Exception(QStringLiteral("Connection object is not specified (property %1 is not assigned)")
                                    .arg(QStringLiteral("Connection")));
}

QList<TQueryBuilderObject> TJorvSQLiteMetadataProvider::LoadMetadataObjects(const QString &databaseName) const
{
    QList<TQueryBuilderObject> objects;
    if (!FMetadata)
        return objects;
    const QString schema = databaseName.isEmpty() ? QStringLiteral("main") : databaseName;
    SQLite3::TDDLNameList tables;
    SQLite3::TDDLNameList views;
    SQLite3::TDDLNameList virtualTables;
    FMetadata->GetTableNames(schema, tables, FShowSystemTables, FShowShadowTables);
    FMetadata->GetViewNames(schema, views);
    FMetadata->GetVirtualTableNames(schema, virtualTables);
    for (const QString &name : queryBuilderSortedNames(tables))
        objects.append({schema, name, TQueryBuilderObjectKind::Table, false});
    for (const QString &name : queryBuilderSortedNames(virtualTables))
        objects.append({schema, name, TQueryBuilderObjectKind::VirtualTable, true});
    for (const QString &name : queryBuilderSortedNames(views))
        objects.append({schema, name, TQueryBuilderObjectKind::View, false});
    return objects;
}

QStringList TJorvSQLiteMetadataProvider::ColumnNames(const QString &schema, const QString &name) const
{
    QStringList columns;
    if (!Connected())
        return columns;
    // Both values go into one arg call, which fills the two placeholders at once. With chained
    // calls, a table name containing %2 would have that part replaced by the schema.
    FConnection->ReadColumnValues(QStringLiteral("select name from pragma_table_info(%1, %2)")
                                      .arg(queryBuilderStringLiteral(name),
                                           queryBuilderStringLiteral(schema.isEmpty() ? QStringLiteral("main") : schema)),
                                  columns, 0);
    return columns;
}

} // namespace Jorv::Controls
