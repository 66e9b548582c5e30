#pragma once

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

    // Same file and entry point (letter case aside) and the same Auto flag.
    bool SameAs(const TSQLiteExtension &Other) const;

private:
    QString FFileName;
    QString FEntryPoint;
    bool FAuto = false;
};

// The extensions the driver knows of. The list owns what it holds.
class TExtensionList
{
public:
    TExtensionList();
    ~TExtensionList();
    TExtensionList(const TExtensionList &) = delete;
    TExtensionList &operator=(const TExtensionList &) = delete;

    // Takes Item over and gives its index; when an equal extension is listed already,
    // gives -1 and leaves Item with the caller.
    qsizetype Add(std::unique_ptr<TSQLiteExtension> &Item);
    qsizetype Count() const { return qsizetype(FItems.size()); }
    TSQLiteExtension *Items(qsizetype Index) const;
    // The first extension with that file and entry point (letter case aside), or null.
    TSQLiteExtension *Find(const QString &FileName, const QString &EntryPoint) const;

private:
    std::vector<std::unique_ptr<TSQLiteExtension>> FItems;
};

} // namespace Jorv::SQLite3
