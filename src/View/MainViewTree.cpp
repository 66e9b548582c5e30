/*
 * Mirrors a tree model in the schema tree control and keeps the current item, the selection and
 * the cache from items to nodes in step with it. SetTreeViewAdapter subscribes to the model, whose
 * notifications either rebuild the whole tree or add, delete or synchronise a single node. The
 * control's signals are blocked during such work, so the code itself restores the focus and
 * collects the selection afterwards. Nodes are reused for other items, so a node found in the
 * cache counts only if ItemOfNode confirms that it still carries the item.
 */
#include "View/MainView.h"
#include "View/MainViewTree.h"

#include "Binding/Properties.h"
#include "Common/Settings.h"
#include "Controls/TreeList.h"
#include "System/Platform/TextRoutines.h"
#include "UI/ImageToolsIntf.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/TreeViewAdapterIntf.h"

#include <QSet>
#include <QSignalBlocker>

namespace Stelvane {

// The schema tree's nodes, built from the tree model: one node per item, carrying the
// item and its name, showing the model's text and icon. Expanded nodes and the
// selected node are known by their path: the names from the top level down, as comma
// text. Every rebuild and notification runs inside one update of the control.

namespace {

constexpr int treeNodeItemRole = Qt::UserRole + 1;
// Paths are built from this name and not from the shown text, so a changed caption does not lose a
// node's expanded state.
constexpr int treeNodeNameRole = Qt::UserRole + 2;
// Guards against a model whose items contain themselves.
constexpr int deepestSchemaTreeLevel = 32;

// Casts across from QObject to the interface. The result is null for a null adapter and for an
// object that does not implement it, so callers test it.
Jorv::UI::ITreeViewAdapter *schemaTreeModel(QObject *adapter)
{
    return dynamic_cast<Jorv::UI::ITreeViewAdapter *>(adapter);
}

// Each name is used for the model's property and for the panel's alike, so both must have a
// property of that name.
const char *const schemaTreeOptions[] = {"ShowObjectDetails", "GroupObjectsByType",
                                         "GroupObjectsByAttached", "ShowSystemTables",
                                         "ShowShadowTables"};

// The control's update: no repaint, and no focused-node events until it ends, when a
// change of the focused node is reported once.
class TSchemaTreeUpdate
{
public:
    explicit TSchemaTreeUpdate(QTreeWidget *tree) : FTree(tree), FBlocker(tree)
    {
        FTree->setUpdatesEnabled(false);
    }
    // The body runs before the members are destroyed, so repainting is switched on while signals
    // are still blocked. As a destructor it also does this when an exception leaves the scope.
    ~TSchemaTreeUpdate()
    {
        FTree->setUpdatesEnabled(true);
        FTree->viewport()->update();
    }

private:
    QTreeWidget *FTree;
    QSignalBlocker FBlocker;
};

} // namespace

// --- The node and image caches ---------------------------------------------------------

TSchemaTreeNodes::TSchemaTreeNodes(int imageSize)
    : FImages(std::make_unique<Jorv::UI::TImageList>(imageSize, imageSize))
{}

// Defined here, where TImageList is a complete type, as deleting it through its unique_ptr
// requires.
TSchemaTreeNodes::~TSchemaTreeNodes() = default;

// Reads the nodes' data and children, so it must run before they are deleted.
void TSchemaTreeNodes::ForgetSubtree(QTreeWidgetItem *node)
{
    for (int i = 0; i < node->childCount(); ++i)
        ForgetSubtree(node->child(i));
    auto *item = node->data(0, treeNodeItemRole).value<QPointer<QObject>>().data();
    // The entry goes only if it still points to this node. When items A, B, C become B, C, the
    // first two nodes take over B and C; the third still carries C, but C's entry now names the
    // second node and must stay. An item already destroyed reads as null and can't serve as a key,
    // so the entry is then searched by its node.
    const auto it = FNodes.find(item);
    if (it != FNodes.end() && *it == node)
        FNodes.erase(it);
    else
        for (auto all = FNodes.begin(); all != FNodes.end(); ++all)
            if (*all == node) {
                FNodes.erase(all);
                break;
            }
}

// Returns a position in FImageKeys, which is also the key in FIcons, and not the image list's own
// index. The answer is -1 for an empty name or an image that can't be added.
int TSchemaTreeNodes::ImageIndex(const QString &iconName)
{
    if (iconName.isEmpty())
        return -1;
    // The width is part of the key: "table" in a list 16 wide becomes "table_16".
    const QString key = iconName + u'_' + QString::number(FImages->Width());
    if (const auto it = FKeyIndex.constFind(key); it != FKeyIndex.constEnd())
        return *it;
    FImageKeys.append(key);
    int added = -1;
    try {
        added = Jorv::UI::ImageTools()->AddImageToImageList(*FImages, key, Jorv::UI::itNormal);
    } catch (...) {
        added = -1;
    }
    if (added < 0) {
        // Taking the key back keeps the positions right for the next image. As the failure is not
        // recorded in FKeyIndex, a later request tries again.
        FImageKeys.removeLast();
        return -1;
    }
    const int index = int(FImageKeys.size()) - 1;
    FKeyIndex.insert(key, index);
    QIcon icon;
    FImages->AddToIcon(icon, added);
    FIcons.insert(index, icon);
    return index;
}

QIcon TSchemaTreeNodes::Icon(int imageIndex) const
{
    // An unknown index, -1 included, gives an empty icon.
    return FIcons.value(imageIndex);
}

// --- The panel's tree ------------------------------------------------------------------

QStringList TStelvaneMainViewPanel::TreeImageKeys() const
{
    return FTreeNodes->ImageKeys();
}

void TStelvaneMainViewPanel::SetTreeViewAdapter(QObject *value)
{
    if (FTreeViewAdapter == value)
        return;
    const Jorv::UI::TTreeViewAdapterNotifyEvent observer(this, &TStelvaneMainViewPanel::TreeViewAdapterNotify);
    // The old model is unhooked while FTreeViewAdapter still points to it, because the bindings
    // are removed by that pointer.
    if (Jorv::UI::ITreeViewAdapter *old = schemaTreeModel(FTreeViewAdapter)) {
        old->RemoveObserver(observer);
        old->SetOnTextChange({});
        old->SetOnPaintNow({});
        for (const char *option : schemaTreeOptions)
            Jorv::Binding::PropertyBinding().Remove(FTreeViewAdapter, QString::fromLatin1(option), this,
                                     QString::fromLatin1(option));
    }
    // Must be set before the bindings are added: they may rebuild the tree at once, and the
    // rebuild reads this field.
    FTreeViewAdapter = value;
    if (Jorv::UI::ITreeViewAdapter *model = schemaTreeModel(value)) {
        model->AddObserver(observer);
        model->SetOnTextChange(Jorv::UI::TTextChangeEvent(this, &TStelvaneMainViewPanel::NodeTextChange));
        model->SetOnPaintNow(Jorv::UI::TTextChangeEvent(this, &TStelvaneMainViewPanel::NodePaintNow));
        // Each binding copies the value at once: an option that differs rebuilds.
        for (const char *option : schemaTreeOptions)
            Jorv::Binding::PropertyBinding().Add(value, QString::fromLatin1(option), this, QString::fromLatin1(option));
    }
}

void TStelvaneMainViewPanel::ShowItemInNode(QTreeWidgetItem *node, QObject *item)
{
    Jorv::UI::ITreeViewAdapter *model = schemaTreeModel(FTreeViewAdapter);
    if (!model)
        return;
    node->setText(0, model->GetText(item));
    // An item without an image gets index -1 and so an empty icon, which also clears the icon a
    // reused node had before.
    node->setIcon(0, FTreeNodes->Icon(FTreeNodes->ImageIndex(model->GetIconName(item))));
}

// A top-level node is filled before it joins the control, so that its children cost
// the control nothing while they are added.
QTreeWidgetItem *TStelvaneMainViewPanel::AddSubtree(QObject *item, QTreeWidgetItem *parent, int level)
{
    Jorv::UI::ITreeViewAdapter *model = schemaTreeModel(FTreeViewAdapter);
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
    node->setData(0, treeNodeItemRole, QVariant::fromValue(QPointer<QObject>(item)));
    node->setData(0, treeNodeNameRole, model->GetName(item));
    FTreeNodes->Remember(item, node);
    ShowItemInNode(node, item);
    // Top-level nodes are level 0, so nodes down to level 32 are made and those get no children.
    if (level < deepestSchemaTreeLevel) {
        const int count = model->GetItemCount(item);
        for (int i = 0; i < count; ++i)
            if (QObject *child = model->GetItem(item, i))
                AddSubtree(child, node, level + 1);
    }
    if (!parent) {
        FTree->addTopLevelItem(node);
        // Expanding has an effect only on a node that already belongs to a control, so this
        // follows the adding.
        node->setExpanded(true);
    }
    return node;
}

void TStelvaneMainViewPanel::DeleteNode(QTreeWidgetItem *node)
{
    // The cache is cleaned first, because deleting the node also deletes its children and takes it
    // out of the control.
    FTreeNodes->ForgetSubtree(node);
    delete node;
}

// Nodes are matched by position only.
void TStelvaneMainViewPanel::SynchroniseNode(QTreeWidgetItem *node, QObject *item, int level)
{
    Jorv::UI::ITreeViewAdapter *model = schemaTreeModel(FTreeViewAdapter);
    // The node may have carried another item until now. That item's cache entry can still lead
    // here, which is why lookups compare ItemOfNode with the item they asked for.
    node->setData(0, treeNodeItemRole, QVariant::fromValue(QPointer<QObject>(item)));
    node->setData(0, treeNodeNameRole, model->GetName(item));
    FTreeNodes->Remember(item, node);
    ShowItemInNode(node, item);
    const int count = level < deepestSchemaTreeLevel ? model->GetItemCount(item) : 0;
    // With 5 child nodes and 3 items, three nodes are reused and those at 4 and 3 deleted. With 2
    // nodes and 4 items, two are reused and items 2 and 3 appended in order.
    const int kept = std::min(node->childCount(), count);
    for (int i = 0; i < kept; ++i)
        if (QObject *child = model->GetItem(item, i))
            SynchroniseNode(node->child(i), child, level + 1);
    // Runs from the end, so that a deletion does not shift the positions still to be visited.
    for (int i = node->childCount() - 1; i >= count; --i)
        DeleteNode(node->child(i));
    for (int i = kept; i < count; ++i)
        if (QObject *child = model->GetItem(item, i))
            AddSubtree(child, node, level + 1);
    // A top-level node is opened again on every synchronisation, even if it had been collapsed.
    if (!node->parent())
        node->setExpanded(true);
}

void TStelvaneMainViewPanel::RefreshTree()
{
    Jorv::UI::ITreeViewAdapter *model = schemaTreeModel(FTreeViewAdapter);
    if (!model)
        return;
    DoProgress(tr("Rebuilding tree..."), 0, 0);
    QTreeWidgetItem *focusedBefore = FTree->currentItem();
    {
        // The block ends the update before the focus is compared below, so the change is reported
        // with signals working again.
        TSchemaTreeUpdate update(FTree);
        // The paths are gathered in one walk, each from its parent's names.
        QSet<QString> expanded;
        // One list serves the whole walk: a name is appended on entering a node and removed on
        // leaving it. For B below A the paths are "A" and then "A,B".
        std::function<void(QTreeWidgetItem *, QStringList &)> collect = [&](QTreeWidgetItem *node,
                                                                            QStringList &names) {
            names.append(node->data(0, treeNodeNameRole).toString());
            if (node->isExpanded())
                expanded.insert(Jorv::System::CommaText(names));
            for (int i = 0; i < node->childCount(); ++i)
                collect(node->child(i), names);
            names.removeLast();
        };
        QStringList names;
        for (int i = 0; i < FTree->topLevelItemCount(); ++i)
            collect(FTree->topLevelItem(i), names);

        // Shared by the normal end and the failure, so even a partly built tree gets its expanded
        // nodes and focus back.
        const auto restore = [&] {
            const Jorv::UI::IKeyValueSettings &values = StelvaneSettings();
            // The focus follows the path stored in the settings, not the node that was focused
            // before the rebuild. If several nodes have that path, the last one wins.
            const QString selected = values.GetValues(QStringLiteral("SelectedNode"));
            QTreeWidgetItem *focus = nullptr;
            std::function<void(QTreeWidgetItem *, QStringList &)> apply = [&](QTreeWidgetItem *node,
                                                                              QStringList &path) {
                path.append(node->data(0, treeNodeNameRole).toString());
                const QString text = Jorv::System::CommaText(path);
                // Only a change is made: each costs the control a layout pass.
                if (const bool open = expanded.contains(text); node->isExpanded() != open)
                    node->setExpanded(open);
                if (text == selected)
                    focus = node;
                for (int i = 0; i < node->childCount(); ++i)
                    apply(node->child(i), path);
                path.removeLast();
            };
            QStringList path;
            for (int i = 0; i < FTree->topLevelItemCount(); ++i)
                apply(FTree->topLevelItem(i), path);
            if (focus) {
                FTree->setCurrentItem(focus);
                FTree->scrollToItem(focus);
            }
        };
        try {
            FTree->clear();
            // Clearing the control deleted the nodes, so the cache must drop its pointers before
            // new nodes are added.
            FTreeNodes->ForgetAll();
            // The root gets no node of its own; its items form the top level.
            QObject *root = model->GetRoot();
            const int count = model->GetItemCount(root);
            for (int i = 0; i < count; ++i)
                if (QObject *item = model->GetItem(root, i))
                    AddSubtree(item, nullptr, 0);
        } catch (...) {
            restore();
            throw;
        }
        restore();
    }
    // Signals were blocked during the rebuild, so the handler is called directly. The second test
    // catches a focused node whose item differs from FCurrentItem.
    if (FTree->currentItem() != focusedBefore || ItemOfNode(FTree->currentItem()) != FCurrentItem)
        TreeFocusedNodeChanged(FTree, nullptr, FTree->currentItem());
    DoProgress(tr("Finished rebuilding tree."), 0, 0);
}

void TStelvaneMainViewPanel::TreeViewAdapterNotify(QObject *, QObject *item,
                                                   Jorv::System::TJorvCollectionNotification action)
{
    using namespace Jorv::System;
    if (action != vnAdded && action != vnRemoved && action != vnExtracted && action != vnModified
        && action != vnListModified)
        return;
    if (action == vnListModified) {
        // A full rebuild, in the same bracket as every other notification.
        QPointer<QObject> kept = FCurrentItem;
        try {
            RefreshTree();
        } catch (...) {
            SetCurrentItem(nullptr);
            SetCurrentItem(kept);
            throw;
        }
        // SetCurrentItem returns early for an unchanged value. Passing through null makes it look
        // up the item's new node and collect the selection again.
        SetCurrentItem(nullptr);
        SetCurrentItem(kept);
        return;
    }
    DoProgress(tr("Updating tree..."), 0, 0);
    QPointer<QObject> kept = FCurrentItem;
    const auto restore = [&] {
        SetCurrentItem(nullptr);
        SetCurrentItem(kept);
    };
    {
        TSchemaTreeUpdate update(FTree);
        try {
            if (action == vnAdded && item) {
                // An added item becomes the last top-level node.
                AddSubtree(item, nullptr, 0);
            } else if (action == vnRemoved || action == vnExtracted) {
                // A removed item must not be made current again by restore.
                if (item == kept)
                    kept = nullptr;
                QTreeWidgetItem *node = FTreeNodes->NodeOf(item);
                if (node && ItemOfNode(node) == item)
                    DeleteNode(node);
            } else if (action == vnModified) {
                // Only top-level nodes are compared; an item further down finds no match here, and
                // no node is synchronised.
                for (int i = FTree->topLevelItemCount() - 1; i >= 0; --i) {
                    QTreeWidgetItem *node = FTree->topLevelItem(i);
                    if (ItemOfNode(node) == item) {
                        SynchroniseNode(node, item, 0);
                        break;
                    }
                }
                FTree->clearSelection();
            }
        } catch (...) {
            restore();
            throw;
        }
        // Runs inside the update, so the step through null and back is neither painted nor
        // signalled by the control.
        restore();
    }
    DoProgress(tr("Finished updating tree."), 0, 0);
}

void TStelvaneMainViewPanel::SetCurrentItem(QObject *value)
{
    if (FCurrentItem == value)
        return;
    FCurrentItem = value;
    QTreeWidgetItem *node = value ? FTreeNodes->NodeOf(value) : nullptr;
    // A node that has since been given to another item counts as no node.
    if (node && ItemOfNode(node) != value)
        node = nullptr;
    if (FTree->currentItem() != node) {
        // Keeps the control from reporting a focus change that was made here. The blocker restores
        // the previous state, so inside a tree update the signals stay blocked afterwards.
        const QSignalBlocker blocker(FTree);
        FTree->setCurrentItem(node);
    }
    if (FTree->currentItem())
        FTree->scrollToItem(FTree->currentItem());
    else
        FTree->clearSelection();
    // With signals blocked the control reports no selection change, so the selection is gathered
    // by hand.
    CollectTreeSelection();
    FTreeAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneMainViewPanel::AnnounceCurrentItem),
                        Jorv::System::toIfNotQueued, nullptr);
}

void TStelvaneMainViewPanel::CollectTreeSelection()
{
    // Every BeginUpdate needs its EndUpdate, on the failing path as well, so the exception is
    // caught, the update ended and the exception passed on.
    FSelection->BeginUpdate();
    try {
        FSelection->Clear();
        for (QTreeWidgetItem *selected : FTree->selectedItems())
            if (QObject *item = ItemOfNode(selected))
                FSelection->Add(item);
    } catch (...) {
        FSelection->EndUpdate();
        throw;
    }
    FSelection->EndUpdate();
    FTreeAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneMainViewPanel::AnnounceSelection),
                        Jorv::System::toIfNotQueued, nullptr);
}

void TStelvaneMainViewPanel::AnnounceSelection()
{
    NotifyPropertyChanged(QStringLiteral("Selection"));
}

void TStelvaneMainViewPanel::AnnounceCurrentItem()
{
    NotifyPropertyChanged(QStringLiteral("CurrentItem"));
}

void TStelvaneMainViewPanel::NodeTextChange(QObject *, QObject *item)
{
    QTreeWidgetItem *node = FTreeNodes->NodeOf(item);
    if (node && ItemOfNode(node) == item)
        ShowItemInNode(node, item);
}

// While work on the main thread keeps the message loop from running: the node is
// painted now.
void TStelvaneMainViewPanel::NodePaintNow(QObject *, QObject *item)
{
    // Until the widget has been created there is nothing to paint on.
    if (!FTree->testAttribute(Qt::WA_WState_Created))
        return;
    QTreeWidgetItem *node = FTreeNodes->NodeOf(item);
    if (!node || ItemOfNode(node) != item)
        return;
    ShowItemInNode(node, item);
    // repaint draws at once, where update would wait for the event loop; only the node's rectangle
    // is drawn.
    FTree->viewport()->repaint(FTree->visualItemRect(node));
}

QString TStelvaneMainViewPanel::NodePath(QTreeWidgetItem *node) const
{
    if (!node)
        return {};
    QStringList names;
    // Climbs from the node to the top level and puts each name in front, so the outermost name
    // comes first.
    for (QTreeWidgetItem *n = node; n; n = n->parent())
        names.prepend(n->data(0, treeNodeNameRole).toString());
    return Jorv::System::CommaText(names);
}

QTreeWidgetItem *TStelvaneMainViewPanel::FindNodeByPath(const QString &path) const
{
    // An empty path is what NodePath gives for no node, so it finds none.
    if (path.isEmpty())
        return nullptr;
    QTreeWidgetItem *found = nullptr;
    // Goes depth first and stops at the first match, so of several nodes with the same path the
    // uppermost is returned.
    std::function<void(QTreeWidgetItem *, QStringList &)> walk = [&](QTreeWidgetItem *node,
                                                                     QStringList &names) {
        names.append(node->data(0, treeNodeNameRole).toString());
        if (Jorv::System::CommaText(names) == path)
            found = node;
        for (int i = 0; i < node->childCount() && !found; ++i)
            walk(node->child(i), names);
        names.removeLast();
    };
    QStringList names;
    for (int i = 0; i < FTree->topLevelItemCount() && !found; ++i)
        walk(FTree->topLevelItem(i), names);
    return found;
}

QTreeWidgetItem *TStelvaneMainViewPanel::FindNodeOfItem(QObject *item) const
{
    if (!item)
        return nullptr;
    QTreeWidgetItem *node = FTreeNodes->NodeOf(item);
    return node && ItemOfNode(node) == item ? node : nullptr;
}

// Gives null for a null node and also for a node whose item has been destroyed, because the role
// holds a QPointer.
QObject *TStelvaneMainViewPanel::ItemOfNode(QTreeWidgetItem *node) const
{
    return node ? node->data(0, treeNodeItemRole).value<QPointer<QObject>>().data() : nullptr;
}

} // namespace Stelvane
