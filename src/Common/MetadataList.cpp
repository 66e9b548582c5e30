#include "Common/MetadataList.h"

#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "System/Platform/TextRoutines.h"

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
    // The application's connection: its query queues count the schema tree's rows.
    auto database = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabaseExt>();
    database->SetSQLite3Driver(&Jorv::SQLite3::SQLite3Driver());
    database->SetFileName(fileName);
    database->SetOpenReadOnly(openReadOnly);
    database->SetAliasName(alias.isEmpty() ? QFileInfo(fileName).completeBaseName() : alias);
    if (!encryptionKey.isEmpty())
        database->SetEncryptionKeys(QStringLiteral("main"), encryptionKey);
    database->Open();
    auto metadata = std::make_unique<TDLSQLiteMetadata>();
    metadata->SetDatabase(database.release());
    TDLSQLiteMetadata *added = metadata.release();
    AddDatabase(added);
    SetCurrentItem(added);
    return added;
}

void TMetadataList::CloseAllDatabases()
{
    SetCurrent(nullptr, nullptr, nullptr);
    while (!IsEmpty())
        DeleteDatabase(Count() - 1);
}

void TMetadataList::AddDatabase(TDLSQLiteMetadata *metadata)
{
    if (!metadata)
        return;
    if (TDLSQLiteDatabase *database = metadata->Database())
        database->setParent(metadata);
    metadata->SetAfterRefresh(Jorv::System::TNotifyEvent(this, &TMetadataList::MetadataAfterRefresh));
    Add(metadata);
}

void TMetadataList::DeleteDatabase(qsizetype index)
{
    TDLSQLiteMetadata *metadata = Items(index);
    // The removal is reported while the model still has its connection, so that
    // observers can tell which database goes.
    Delete(index);
    (void)metadata;
}

TDLSQLiteMetadata *TMetadataList::FindAlias(const QString &alias) const
{
    for (qsizetype i = 0; i < Count(); ++i)
        if (Jorv::System::CompareText(Items(i)->AliasName(), alias) == 0)
            return Items(i);
    return nullptr;
}

void TMetadataList::DatabaseAfterExecute(QObject *sender, const QString &sql)
{
    FAfterExecute(sender, sql);
}

void TMetadataList::DatabaseChange(QObject *sender)
{
    FOnChange(sender);
}

void TMetadataList::MetadataAfterRefresh(QObject *sender)
{
    if (auto *metadata = qobject_cast<TDLSQLiteMetadata *>(sender); metadata && metadata->Modified())
        Notify(metadata, Jorv::System::vnModified);
    FAfterRefresh(sender);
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
    auto *metadata = qobject_cast<TDLSQLiteMetadata *>(item);
    const bool leaving = action == Jorv::System::vnRemoved || action == Jorv::System::vnExtracted;
    if (leaving && item == FCurrentMetadata)
        SetCurrent(nullptr, nullptr, nullptr);
    if (!metadata)
        return;
    TDLSQLiteDatabase *database = metadata->Database();
    if (action == Jorv::System::vnAdded) {
        if (database)
            database->SetAfterExecute(Jorv::SQLite3::TSQLEvent(this, &TMetadataList::DatabaseAfterExecute));
        metadata->SetOnChange(Jorv::System::TNotifyEvent(this, &TMetadataList::DatabaseChange));
    } else if (leaving) {
        if (database)
            database->SetAfterExecute({});
        metadata->SetOnChange({});
    }
}

} // namespace Stelvane
