#pragma once

#include "System/ObjectList.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace Jorv::SQLite3 {

// One loadable SQLite extension: the library file as written in the SQL that loads
// it, its entry point (empty for SQLite's default) and whether it loads by itself.
class TSQLiteExtension : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString EntryPoint READ EntryPoint WRITE SetEntryPoint)
    Q_PROPERTY(bool Auto READ Auto WRITE SetAuto)

public:
    Q_INVOKABLE explicit TSQLiteExtension(QObject *AOwner = nullptr);

    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }
    const QString &EntryPoint() const { return FEntryPoint; }
    void SetEntryPoint(const QString &Value) { FEntryPoint = Value; }
    bool Auto() const { return FAuto; }
    void SetAuto(bool Value) { FAuto = Value; }

    // Same file (the exact path), the same entry point (ASCII letter case aside) and
    // the same Auto flag.
    bool SameAs(const TSQLiteExtension &Other) const;

    // Set only by the driver that loaded the library; never stored nor copied.
    void *ExtensionHandle = nullptr; // Not owned: the driver frees the library.
    void *EntryPointAddr = nullptr;  // Not owned: inside ExtensionHandle's library.

private:
    QString FFileName;
    QString FEntryPoint;
    bool FAuto = false;
};

// A list of extensions without duplicates. It owns what it holds, and stored files
// read and write its items through IObjectList.
class TExtensionList : public QObject, public System::IObjectList
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TExtensionList(QObject *AOwner = nullptr);
    ~TExtensionList() override;
    TExtensionList(const TExtensionList &) = delete;
    TExtensionList &operator=(const TExtensionList &) = delete;

    // Takes Item over and gives its index; when an equal extension is listed already,
    // gives -1 and leaves Item with the caller.
    qsizetype Add(std::unique_ptr<TSQLiteExtension> &Item);
    // Copies of Source's items (file, entry point, Auto; no handle, no address), each
    // equal one once.
    void Assign(const TExtensionList &Source);
    qsizetype Count() const { return qsizetype(FItems.size()); }
    // EListError for an index outside the list.
    TSQLiteExtension *Items(qsizetype Index) const;
    // The first extension of that file (the exact path) and entry point (ASCII letter
    // case aside), or null.
    TSQLiteExtension *Find(const QString &FileName, const QString &EntryPoint) const;
    // The first extension whose EntryPointAddr is Address, or null.
    TSQLiteExtension *FindByEntryPointAddr(const void *Address) const;

    // IObjectList. Add and SetItem take the item over in every case: an item that is
    // no TSQLiteExtension is freed and raises EInvalidCast, one equal to a listed item
    // is freed and Add gives -1.
    void SetItem(qsizetype Index, QObject *Item) override;
    QObject *GetItem(qsizetype Index) const override { return Items(Index); }
    qsizetype GetCount() const override { return Count(); }
    qsizetype Add(QObject *Item) override;
    // Removes and frees the item.
    void Delete(qsizetype Index) override;
    void Clear() override;

private:
    std::vector<std::unique_ptr<TSQLiteExtension>> FItems;
};

} // namespace Jorv::SQLite3
