/*
 * Registers the cache classes by their meta objects and gives each cached database its two owned
 * lists, which are filled by copying and never by taking over the caller's list.
 */
#include "Common/DbCache.h"

#include "System/Platform/ClassRegistry.h"

namespace Stelvane {

namespace {

// Runs as a static initializer, so the classes are registered without a call from elsewhere.
const bool dbCacheClassesRegistered = [] {
    Jorv::System::RegisterClass(&TDbItem::staticMetaObject);
    Jorv::System::RegisterClass(&TDbCacheItem::staticMetaObject);
    Jorv::System::RegisterClass(&TDbItemList::staticMetaObject);
    Jorv::System::RegisterClass(&TDbCache::staticMetaObject);
    Jorv::System::RegisterClass(&Jorv::SQLite3::TSQLiteExtension::staticMetaObject);
    Jorv::System::RegisterClass(&Jorv::SQLite3::TExtensionList::staticMetaObject);
    return true;
}();

} // namespace

TDbItem::TDbItem(QObject *owner)
    : QObject(owner)
{}

TDbItemList::TDbItemList() = default;

TDbCacheItem::TDbCacheItem(QObject *owner)
    : TDbItem(owner)
    , FDbItems(new TDbItemList)
    , FExtensions(new Jorv::SQLite3::TExtensionList)
{}

TDbCacheItem::~TDbCacheItem()
{
    delete FExtensions;
    delete FDbItems;
}

void TDbCacheItem::SetDbItems(const TDbItemList &value)
{
    FDbItems->CopyFrom(value);
}

void TDbCacheItem::SetExtensions(const Jorv::SQLite3::TExtensionList &value)
{
    FExtensions->Assign(value);
}

void TDbCacheItem::CopyProperties(const QObject *source)
{
    // A null source, one of another type or the item itself leaves both lists as they are.
    if (const auto *item = qobject_cast<const TDbCacheItem *>(source); item && item != this) {
        SetDbItems(*item->DbItems());
        SetExtensions(*item->Extensions());
    }
}

TDbCache::TDbCache() = default;

} // namespace Stelvane
