#include "Data/SQLite3/Extensions.h"

#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/UnicodeTools.h"
#include <QCoreApplication>

// The extension object that stored settings name by class, and a list that keeps one
// of each file, entry point and Auto flag. Linux file names are case-sensitive, so two
// spellings of a file are two files; entry points are C symbols, which SQLite's own
// default-name rule and the program's stored lists treat without ASCII letter case.
//
// Example:
//     TExtensionList list;
//     auto ext = std::make_unique<TSQLiteExtension>();
//     ext->SetFileName(u"/usr/lib/ext.so"_s);
//     list.Add(ext);   // 0; ext is now empty, the list holds the extension

namespace Jorv::SQLite3 {

namespace {

const bool ExtensionClassRegistered =
    (System::RegisterClass(&TSQLiteExtension::staticMetaObject), true);

bool SameExtensionFile(const QString &A, const QString &B)
{
    return A == B;
}

bool SameEntryPoint(const QString &A, const QString &B)
{
    return System::SameTextFast(A, B);
}

// The item as an extension, taken over; anything else is freed and refused.
std::unique_ptr<TSQLiteExtension> TakeExtension(QObject *Item)
{
    std::unique_ptr<QObject> owned(Item);
    auto *extension = qobject_cast<TSQLiteExtension *>(Item);
    if (!extension)
        throw System::EInvalidCast(
            QCoreApplication::translate("Stelvane", "An extension list holds TSQLiteExtension items only, not %1")
                .arg(Item ? QString::fromLatin1(Item->metaObject()->className())
                          : QCoreApplication::translate("Stelvane", "null")));
    owned.release();
    return std::unique_ptr<TSQLiteExtension>(extension);
}

} // namespace

TSQLiteExtension::TSQLiteExtension(QObject *AOwner)
    : QObject(AOwner)
{
    (void)ExtensionClassRegistered;
}

bool TSQLiteExtension::SameAs(const TSQLiteExtension &Other) const
{
    return SameExtensionFile(FFileName, Other.FFileName)
           && SameEntryPoint(FEntryPoint, Other.FEntryPoint) && FAuto == Other.FAuto;
}

TExtensionList::TExtensionList(QObject *AOwner)
    : QObject(AOwner)
{}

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

void TExtensionList::Assign(const TExtensionList &Source)
{
    if (&Source == this)
        return;
    Clear();
    for (const auto &item : Source.FItems) {
        auto copy = std::make_unique<TSQLiteExtension>();
        copy->SetFileName(item->FileName());
        copy->SetEntryPoint(item->EntryPoint());
        copy->SetAuto(item->Auto());
        Add(copy);
    }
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
        if (SameExtensionFile(listed->FileName(), FileName)
            && SameEntryPoint(listed->EntryPoint(), EntryPoint))
            return listed.get();
    }
    return nullptr;
}

TSQLiteExtension *TExtensionList::FindByEntryPointAddr(const void *Address) const
{
    for (const auto &listed : FItems) {
        if (listed->EntryPointAddr == Address)
            return listed.get();
    }
    return nullptr;
}

void TExtensionList::SetItem(qsizetype Index, QObject *Item)
{
    std::unique_ptr<TSQLiteExtension> extension = TakeExtension(Item);
    Items(Index); // raises for an index outside the list; the item goes with the scope
    FItems[size_t(Index)] = std::move(extension);
}

qsizetype TExtensionList::Add(QObject *Item)
{
    std::unique_ptr<TSQLiteExtension> extension = TakeExtension(Item);
    return Add(extension);
}

void TExtensionList::Delete(qsizetype Index)
{
    Items(Index);
    FItems.erase(FItems.begin() + Index);
}

void TExtensionList::Clear()
{
    FItems.clear();
}

} // namespace Jorv::SQLite3
