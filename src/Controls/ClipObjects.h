#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace Jorv::Controls {

// The schema objects the schema tree copies: the names of tables, views and virtual
// tables of one database, and that database's alias. It travels through the clipboard
// as a component, so it is registered by its class name.
class TClipObjects : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(QString DatabaseAlias READ DatabaseAlias WRITE SetDatabaseAlias)

public:
    Q_INVOKABLE explicit TClipObjects(QObject *owner = nullptr);

    const QStringList &Items() const { return FItems; }
    QStringList &Items() { return FItems; }
    void SetItems(const QStringList &items) { FItems = items; }
    const QString &DatabaseAlias() const { return FDatabaseAlias; }
    void SetDatabaseAlias(const QString &alias) { FDatabaseAlias = alias; }

private:
    QStringList FItems;
    QString FDatabaseAlias;
};

} // namespace Jorv::Controls
