#include "Common/MetadataList.h"

#include "Data/SQLite3/Driver.h"

#include <QFileInfo>

#include <memory>

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TDLSQLiteMetadata;

TMetadataList::TMetadataList() = default;

TMetadataList::~TMetadataList()
{
    FDestroying = true;
    CloseAllDatabases();
}

void TMetadataList::SetCurrentItem(QObject *value)
{
    // Until the schema tree offers deeper items, an item is a database's schema model.
    SetCurrent(value, value, qobject_cast<TDLSQLiteMetadata *>(value));
}

void TMetadataList::SetCurrent(QObject *item, QObject *object, TDLSQLiteMetadata *metadata)
{
    const bool itemChanged = FCurrentItem != item;
    const bool objectChanged = FCurrentObject != object;
    const bool metadataChanged = FCurrentMetadata != metadata;
    FCurrentItem = item;
    FCurrentObject = object;
    FCurrentMetadata = metadata;
    if (FDestroying)
        return;
    if (itemChanged)
        NotifyPropertyChanged(this, QStringLiteral("CurrentItem"));
    if (objectChanged)
        NotifyPropertyChanged(this, QStringLiteral("CurrentObject"));
    if (metadataChanged)
        NotifyPropertyChanged(this, QStringLiteral("CurrentMetadata"));
}

TDLSQLiteMetadata *TMetadataList::OpenDatabase(const QString &fileName, const QString &alias,
                                               bool openReadOnly, const QByteArray &encryptionKey,
                                               QStringList &failures)
{
    Q_UNUSED(failures);
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    for (qsizetype i = 0; i < Count(); ++i) {
        TDLSQLiteMetadata *open = Items(i);
        if (open->Database() && !canonical.isEmpty()
            && QFileInfo(open->Database()->FileName()).canonicalFilePath() == canonical) {
            SetCurrentItem(open);
            return open;
        }
    }
    auto database = std::make_unique<TDLSQLiteDatabase>();
    database->SetSQLite3Driver(&Jorv::SQLite3::SQLite3Driver());
    database->SetFileName(fileName);
    database->SetOpenReadOnly(openReadOnly);
    database->SetAliasName(alias.isEmpty() ? QFileInfo(fileName).completeBaseName() : alias);
    if (!encryptionKey.isEmpty())
        database->SetEncryptionKeys(QStringLiteral("main"), encryptionKey);
    database->Open();
    auto metadata = std::make_unique<TDLSQLiteMetadata>();
    metadata->SetDatabase(database.get());
    database->setParent(metadata.get());
    TDLSQLiteMetadata *added = metadata.release();
    database.release();
    Add(added);
    SetCurrentItem(added);
    return added;
}

void TMetadataList::CloseAllDatabases()
{
    SetCurrent(nullptr, nullptr, nullptr);
    while (!IsEmpty()) {
        TDLSQLiteMetadata *metadata = Items(Count() - 1);
        TDLSQLiteDatabase *database = metadata->Database();
        metadata->SetDatabase(nullptr);
        delete database;
        Delete(Count() - 1);
    }
}

void TMetadataList::AddObserver(const Jorv::System::TPropertyChangedEvent &event)
{
    FNotifier.AddObserver(event);
}

void TMetadataList::RemoveObserver(const Jorv::System::TPropertyChangedEvent &event)
{
    FNotifier.RemoveObserver(event);
}

void TMetadataList::NotifyPropertyChanged(QObject *sender, const QString &propertyName)
{
    FNotifier.NotifyPropertyChanged(sender, propertyName);
}

void TMetadataList::Notify(QObject *item, Jorv::System::TJorvCollectionNotification action)
{
    TJorvObjectList::Notify(item, action);
    if ((action == Jorv::System::vnRemoved || action == Jorv::System::vnExtracted)
        && item == FCurrentMetadata)
        SetCurrent(nullptr, nullptr, nullptr);
}

} // namespace Stelvane
