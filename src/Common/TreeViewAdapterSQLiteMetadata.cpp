#include "Common/TreeViewAdapterSQLiteMetadata.h"

#include "Common/MetadataList.h"

namespace Stelvane {

TTreeViewAdapterSQLiteMetadata::TTreeViewAdapterSQLiteMetadata() = default;
TTreeViewAdapterSQLiteMetadata::~TTreeViewAdapterSQLiteMetadata() = default;

void TTreeViewAdapterSQLiteMetadata::SetMetadataList(TMetadataList *value)
{
    FMetadataList = value;
}

QObject *TTreeViewAdapterSQLiteMetadata::GetRoot()
{
    return FMetadataList;
}

void TTreeViewAdapterSQLiteMetadata::SetRoot(QObject *value)
{
    SetMetadataList(qobject_cast<TMetadataList *>(value));
}

QString TTreeViewAdapterSQLiteMetadata::GetText(QObject *item)
{
    return GetName(item);
}

QString TTreeViewAdapterSQLiteMetadata::GetName(QObject *item)
{
    if (auto *metadata = qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(item))
        return metadata->AliasName();
    return {};
}

QString TTreeViewAdapterSQLiteMetadata::GetIconName(QObject *item)
{
    return qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(item) ? QStringLiteral("pngDatabase")
                                                                 : QString();
}

QObject *TTreeViewAdapterSQLiteMetadata::GetItem(QObject *parent, int index)
{
    if (!FMetadataList || parent != FMetadataList || index < 0 || index >= FMetadataList->Count())
        return nullptr;
    return FMetadataList->Items(index);
}

int TTreeViewAdapterSQLiteMetadata::GetItemCount(QObject *parent)
{
    if (!FMetadataList || parent != FMetadataList)
        return 0;
    return int(FMetadataList->Count());
}

} // namespace Stelvane
