#pragma once

#include "Data/SQLite3/Extensions.h"
#include "System/Cloneable.h"
#include "System/Collections.h"

#include <QObject>
#include <QString>

namespace Stelvane {

// A database as it is reopened: its file (":memory:" for an in-memory one), its alias
// (for an attached one, its schema name) and its key text (empty when keys are not
// remembered).
class TDbItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString AliasName READ AliasName WRITE SetAliasName)
    Q_PROPERTY(QString EncryptionKey READ EncryptionKey WRITE SetEncryptionKey)

public:
    Q_INVOKABLE explicit TDbItem(QObject *owner = nullptr);

    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &value) { FFileName = value; }
    const QString &AliasName() const { return FAliasName; }
    void SetAliasName(const QString &value) { FAliasName = value; }
    const QString &EncryptionKey() const { return FEncryptionKey; }
    void SetEncryptionKey(const QString &value) { FEncryptionKey = value; }

private:
    QString FFileName;
    QString FAliasName;
    QString FEncryptionKey;
};

class TDbItemList : public Jorv::System::TJorvObjectList<TDbItem>
{
    Q_OBJECT

public:
    Q_INVOKABLE TDbItemList();
};

// A database that was open when the program last closed, with what it had attached,
// the extensions loaded into it and the layouts kept for its alias.
class TDbCacheItem : public TDbItem, public Jorv::System::ICopyProperties
{
    Q_OBJECT
    Q_PROPERTY(bool OpenReadOnly READ OpenReadOnly WRITE SetOpenReadOnly)
    Q_PROPERTY(Stelvane::TDbItemList *DbItems READ DbItems)
    Q_PROPERTY(Jorv::SQLite3::TExtensionList *Extensions READ Extensions)
    Q_PROPERTY(QString Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(QString DiagramLayout READ DiagramLayout WRITE SetDiagramLayout)

public:
    Q_INVOKABLE explicit TDbCacheItem(QObject *owner = nullptr);
    ~TDbCacheItem() override;

    bool OpenReadOnly() const { return FOpenReadOnly; }
    void SetOpenReadOnly(bool value) { FOpenReadOnly = value; }
    TDbItemList *DbItems() const { return FDbItems; }
    // Copies of the given list's items.
    void SetDbItems(const TDbItemList &value);
    Jorv::SQLite3::TExtensionList *Extensions() const { return FExtensions; }
    void SetExtensions(const Jorv::SQLite3::TExtensionList &value);
    const QString &Layout() const { return FLayout; }
    void SetLayout(const QString &value) { FLayout = value; }
    const QString &DiagramLayout() const { return FDiagramLayout; }
    void SetDiagramLayout(const QString &value) { FDiagramLayout = value; }

    // The two lists, which are no writable properties, follow the scalar ones in copies.
    void CopyProperties(const QObject *source) override;

private:
    bool FOpenReadOnly = false;
    TDbItemList *FDbItems;                    // Owned.
    Jorv::SQLite3::TExtensionList *FExtensions; // Owned.
    QString FLayout;
    QString FDiagramLayout;
};

class TDbCache : public Jorv::System::TJorvObjectList<TDbCacheItem>
{
    Q_OBJECT

public:
    Q_INVOKABLE TDbCache();
};

} // namespace Stelvane
