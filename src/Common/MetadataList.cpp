#include "Common/MetadataList.h"

#include "System/Platform/TextRoutines.h"

using namespace Jorv;

namespace Stelvane {

TMetadataList::TMetadataList() = default;

TMetadataList::~TMetadataList()
{
    FDestroying = true;
    // The models go before their connections, which they refer to.
    Clear();
    FDatabases.Clear();
}

void TMetadataList::AddDatabase(SQLite3::TDLSQLiteMetadata *Metadata)
{
    if (!Metadata)
        return;
    Metadata->SetAfterRefresh(System::TNotifyEvent(this, &TMetadataList::MetadataAfterRefresh));
    if (SQLite3::TDLSQLiteDatabase *database = Metadata->Database();
        database && FDatabases.IndexOf(database) < 0)
        FDatabases.Add(database);
    Add(Metadata);
}

void TMetadataList::DeleteDatabase(qsizetype Index)
{
    SQLite3::TDLSQLiteMetadata *metadata = Items(Index);
    SQLite3::TDLSQLiteDatabase *database = metadata->Database();
    Delete(Index);
    if (database)
        FDatabases.Remove(database);
}

SQLite3::TDLSQLiteMetadata *TMetadataList::FindAlias(const QString &Alias) const
{
    for (qsizetype i = 0; i < Count(); ++i)
        if (System::CompareText(Items(i)->AliasName(), Alias) == 0)
            return Items(i);
    return nullptr;
}

void TMetadataList::DatabaseAfterExecute(QObject *Sender, const QString &SQL)
{
    FAfterExecute(Sender, SQL);
}

void TMetadataList::DatabaseChange(QObject *Sender)
{
    FOnChange(Sender);
}

void TMetadataList::MetadataAfterRefresh(QObject *Sender)
{
    if (auto *metadata = qobject_cast<SQLite3::TDLSQLiteMetadata *>(Sender);
        metadata && metadata->Modified())
        Notify(metadata, System::vnModified);
    FAfterRefresh(Sender);
}

void TMetadataList::Notify(QObject *Item, System::TJorvCollectionNotification Action)
{
    auto *metadata = qobject_cast<SQLite3::TDLSQLiteMetadata *>(Item);
    if (FDestroying && Action != System::vnRemoved && Action != System::vnExtracted)
        return;
    TJorvObjectList::Notify(Item, Action);
    if (!metadata)
        return;
    SQLite3::TDLSQLiteDatabase *database = metadata->Database();
    if (Action == System::vnAdded) {
        if (database)
            database->SetAfterExecute(
                SQLite3::TSQLEvent(this, &TMetadataList::DatabaseAfterExecute));
        metadata->SetOnChange(System::TNotifyEvent(this, &TMetadataList::DatabaseChange));
    } else if (Action == System::vnRemoved || Action == System::vnExtracted) {
        if (database)
            database->SetAfterExecute({});
        metadata->SetOnChange({});
    }
}

} // namespace Stelvane
