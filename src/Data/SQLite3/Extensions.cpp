#include "Data/SQLite3/Extensions.h"

#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"

// What the parser needs of the driver's extension list: the extension object that
// stored settings name by class, and a list that keeps one of each file and entry
// point. File names compare without letter case, as the file system treats them.
//
// Example:
//     TExtensionList list;
//     auto ext = std::make_unique<TSQLiteExtension>();
//     ext->SetFileName(u"ext.dll"_s);
//     list.Add(ext);   // 0; ext is now empty, the list holds the extension

namespace Jorv::SQLite3 {

namespace {

const bool ExtensionClassRegistered =
    (System::RegisterClass(&TSQLiteExtension::staticMetaObject), true);

bool SameNameWithoutCase(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

} // namespace

TSQLiteExtension::TSQLiteExtension(QObject *AOwner)
    : QObject(AOwner)
{
    (void)ExtensionClassRegistered;
}

bool TSQLiteExtension::SameAs(const TSQLiteExtension &Other) const
{
    return SameNameWithoutCase(FFileName, Other.FFileName)
           && SameNameWithoutCase(FEntryPoint, Other.FEntryPoint) && FAuto == Other.FAuto;
}

TExtensionList::TExtensionList() = default;
TExtensionList::~TExtensionList() = default;

qsizetype TExtensionList::Add(std::unique_ptr<TSQLiteExtension> &Item)
{
    for (const auto &listed : FItems) {
        if (listed->SameAs(*Item))
            return -1;
    }
    FItems.push_back(std::move(Item));
    return Count() - 1;
}

TSQLiteExtension *TExtensionList::Items(qsizetype Index) const
{
    if (Index < 0 || Index >= Count())
        throw System::EListError::IndexOutOfBounds(Index);
    return FItems[size_t(Index)].get();
}

TSQLiteExtension *TExtensionList::Find(const QString &FileName, const QString &EntryPoint) const
{
    for (const auto &listed : FItems) {
        if (SameNameWithoutCase(listed->FileName(), FileName)
            && SameNameWithoutCase(listed->EntryPoint(), EntryPoint))
            return listed.get();
    }
    return nullptr;
}

} // namespace Jorv::SQLite3
