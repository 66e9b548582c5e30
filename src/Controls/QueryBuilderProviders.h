#pragma once

// What the visual query builder is fed with: the metadata provider lists a database's
// tables, views and virtual tables from the program's schema model and reads their
// columns on its connection; the syntax provider holds the identifier quotes.

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>


namespace Jorv::Controls {

enum class TQueryBuilderObjectKind { Table, View, VirtualTable };

struct TQueryBuilderObject
{
    QString Schema; // raw
    QString Name;   // raw
    TQueryBuilderObjectKind Kind = TQueryBuilderObjectKind::Table;
    bool System = false; // the builder's system objects: the virtual tables

    bool operator==(const TQueryBuilderObject &) const = default;
};

class TJorvSQLiteMetadataProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ShowSystemTables READ ShowSystemTables WRITE SetShowSystemTables)
    Q_PROPERTY(bool ShowShadowTables READ ShowShadowTables WRITE SetShowShadowTables)

public:
    explicit TJorvSQLiteMetadataProvider(QObject *owner = nullptr);
    ~TJorvSQLiteMetadataProvider() override;

    SQLite3::TDLSQLiteDatabase *Connection() const { return FConnection; }
    void SetConnection(SQLite3::TDLSQLiteDatabase *connection);
    SQLite3::TDLSQLiteMetadata *Metadata() const { return FMetadata; }
    void SetMetadata(SQLite3::TDLSQLiteMetadata *metadata);
    bool ShowSystemTables() const { return FShowSystemTables; }
    void SetShowSystemTables(bool value) { FShowSystemTables = value; }
    bool ShowShadowTables() const { return FShowShadowTables; }
    void SetShowShadowTables(bool value) { FShowShadowTables = value; }

    bool Connected() const;
    // Both require a connection; an open connection stays open.
    void Connect();
    void Disconnect();
    // Raises "Connection object is not specified (property Connection is not assigned)".
    void CheckConnection() const;
    static QString ConnectionDescription() { return QStringLiteral("SQLite Connection"); }

    // The objects of one schema ("main" when empty): tables, then virtual tables, then
    // views, each group sorted without regard to letter case or quotes. Empty without a
    // schema model.
    QList<TQueryBuilderObject> LoadMetadataObjects(const QString &databaseName) const;
    // The columns of a table or view as the connection reports them, in table order.
    QStringList ColumnNames(const QString &schema, const QString &name) const;

private:
    QPointer<SQLite3::TDLSQLiteDatabase> FConnection; // Not owned.
    QPointer<SQLite3::TDLSQLiteMetadata> FMetadata;   // Not owned.
    bool FShowSystemTables = false;
    bool FShowShadowTables = false;
};

class TJorvSQLiteSyntaxProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString QuoteBegin READ QuoteBegin WRITE SetQuoteBegin)
    Q_PROPERTY(QString QuoteEnd READ QuoteEnd WRITE SetQuoteEnd)

public:
    explicit TJorvSQLiteSyntaxProvider(QObject *owner = nullptr) : QObject(owner) {}

    QString QuoteBegin() const { return FQuoteBegin; }
    void SetQuoteBegin(const QString &value) { FQuoteBegin = value; }
    QString QuoteEnd() const { return FQuoteEnd; }
    void SetQuoteEnd(const QString &value) { FQuoteEnd = value; }

private:
    QString FQuoteBegin = QStringLiteral("[");
    QString FQuoteEnd = QStringLiteral("]");
};

} // namespace Jorv::Controls
