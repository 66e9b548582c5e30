#pragma once

// What the main window's schema tree keeps beside its control: the node of every item
// (the tree's lookups by item run for each count and busy mark, thousands of times in
// a large schema) and the image cache, whose key list gives each image its index.

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTreeWidgetItem;

namespace Jorv::UI {
class TImageList;
}

namespace Stelvane {

class TSchemaTreeNodes
{
public:
    explicit TSchemaTreeNodes(int imageSize);
    ~TSchemaTreeNodes();

    void Remember(QObject *item, QTreeWidgetItem *node) { FNodes.insert(item, node); }
    QTreeWidgetItem *NodeOf(QObject *item) const { return FNodes.value(item); }
    // Forgets the node and every node below it.
    void ForgetSubtree(QTreeWidgetItem *node);
    void ForgetAll() { FNodes.clear(); }

    // The image index of an icon name at the list's size: its key ("pngTable_16") is
    // added the first time, and its image loaded; -1 for no name, or for an image that
    // cannot be loaded (tried again next time).
    int ImageIndex(const QString &iconName);
    QIcon Icon(int imageIndex) const;
    const QStringList &ImageKeys() const { return FImageKeys; }
    const Jorv::UI::TImageList &Images() const { return *FImages; }

private:
    QHash<QObject *, QTreeWidgetItem *> FNodes;
    std::unique_ptr<Jorv::UI::TImageList> FImages;
    QStringList FImageKeys;
    QHash<QString, int> FKeyIndex;
    QHash<int, QIcon> FIcons;
};

} // namespace Stelvane
