#pragma once

// What the ODBC driver manager knows of the ways to a database: its drivers, its
// data sources, the folder of its file data sources ("*.dsn"), and connection strings
// taken apart into key=value pairs and put together again.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Jorv::ADO {

using TConnectionStringPair = QPair<QString, QString>;
using TConnectionStringPairs = QList<TConnectionStringPair>;

// The drivers of odbcinst.ini, in its order.
QStringList ListODBCDrivers();
// The names of the user and system data sources, in the driver manager's order.
QStringList ListODBCDataSources();
// The folder of the file data sources, as "odbcinst -j" names it; empty when the
// driver manager does not tell.
QString ODBCFileDataSourceFolder();

// Pairs split at ";" outside braces; a braced value loses its braces, "}}" inside
// them reads as "}". A part without "=" is a key with an empty value.
TConnectionStringPairs ParseConnectionString(const QString &Text);
// "key=value" joined by ";"; a value with ";", braces, "=" or blanks at either end is
// braced, with "}" doubled inside.
QString JoinConnectionString(const TConnectionStringPairs &Pairs);

} // namespace Jorv::ADO
