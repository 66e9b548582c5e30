#include "View/MainView.h"

#include "Controls/TreeList.h"
#include "UI/ImageToolsIntf.h"
#include "UI/Scaling.h"
#include "UI/TreeViewAdapterIntf.h"

#include <QTreeWidgetItemIterator>

namespace Stelvane {

// The schema tree's nodes, built from the tree model: one node per item, its text,
// name and icon as the model answers them. A node remembers its item and its name;
// the node path, by which the window state stores expanded and selected nodes, is the
// names from the root down, joined by "\". The tree is rebuilt whole on every
// structural change of the model.

namespace {

constexpr int nodeItemRole = Qt::UserRole + 1;
constexpr int nodeNameRole = Qt::UserRole + 2;
// Guards against a model whose items contain themselves.
constexpr int deepestTreeLevel = 32;

Jorv::UI::ITreeViewAdapter *treeModelOf(QObject *adapter)
{
    return dynamic_cast<Jorv::UI::ITreeViewAdapter *>(adapter);
}

QIcon treeIcon(const QString &iconName)
{
    if (iconName.isEmpty())
        return {};
    try {
        QImage image;
        Jorv::UI::ImageTools()->LoadBitmapFromRCData(image, iconName + u'_' + QString::number(Jorv::UI::SmallIconSize()));
        return QIcon(QPixmap::fromImage(image));
    } catch (...) {
        return {}; // A node whose icon cannot be loaded shows none.
    }
}

void addTreeNodes(Jorv::UI::ITreeViewAdapter &model, QObject *parentItem, QTreeWidgetItem *parentNode,
                  QTreeWidget *tree, int level)
{
    if (level > deepestTreeLevel)
        return;
    const int count = model.GetItemCount(parentItem);
    for (int i = 0; i < count; ++i) {
        QObject *item = model.GetItem(parentItem, i);
        if (!item)
            continue;
        auto *node = parentNode ? new QTreeWidgetItem(parentNode) : new QTreeWidgetItem(tree);
        node->setText(0, model.GetText(item));
        node->setData(0, nodeItemRole, QVariant::fromValue(QPointer<QObject>(item)));
        node->setData(0, nodeNameRole, model.GetName(item));
        node->setIcon(0, treeIcon(model.GetIconName(item)));
        addTreeNodes(model, item, node, tree, level + 1);
    }
}

} // namespace

void TStelvaneMainViewPanel::RefreshTree()
{
    FTree->clear();
    Jorv::UI::ITreeViewAdapter *model = treeModelOf(FTreeViewAdapter);
    if (!model)
        return;
    addTreeNodes(*model, model->GetRoot(), nullptr, FTree, 0);
    if (QTreeWidgetItem *node = FindNodeOfItem(FCurrentItem))
        FTree->setCurrentItem(node);
}

void TStelvaneMainViewPanel::TreeViewAdapterNotify(QObject *, QObject *, Jorv::System::TJorvCollectionNotification)
{
    RefreshTree();
}

QString TStelvaneMainViewPanel::NodePath(QTreeWidgetItem *node) const
{
    QStringList names;
    for (QTreeWidgetItem *n = node; n; n = n->parent())
        names.prepend(n->data(0, nodeNameRole).toString());
    return names.join(u'\\');
}

QTreeWidgetItem *TStelvaneMainViewPanel::FindNodeByPath(const QString &path) const
{
    if (path.isEmpty())
        return nullptr;
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if (NodePath(*it) == path)
            return *it;
    return nullptr;
}

QTreeWidgetItem *TStelvaneMainViewPanel::FindNodeOfItem(QObject *item) const
{
    if (!item)
        return nullptr;
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if (ItemOfNode(*it) == item)
            return *it;
    return nullptr;
}

QObject *TStelvaneMainViewPanel::ItemOfNode(QTreeWidgetItem *node) const
{
    return node ? node->data(0, nodeItemRole).value<QPointer<QObject>>().data() : nullptr;
}

} // namespace Stelvane
