#pragma once

#include "Controls/ControlEvents.h"
#include "System/Platform/Method.h"

#include <QPointer>
#include <QTreeWidget>

#include <functional>

namespace Jorv::Controls {

// A tree of rows whose selection and window get rounded corners under the program's
// own skins. A drop is the handler's to carry out: the tree only reports it
// (OnDragDrop) with the drop point as its hit point, and after a drag of one of its own
// nodes focuses that node again.
class TJorvTreeList : public QTreeWidget
{
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(int Height READ height WRITE SetHeight)
    Q_PROPERTY(Jorv::Controls::TFocusedNodeChangedEvent OnFocusedNodeChanged READ OnFocusedNodeChanged
                   WRITE SetOnFocusedNodeChanged)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnDblClick READ OnDblClick WRITE SetOnDblClick)
    Q_PROPERTY(Jorv::Controls::TDragDropEvent OnDragDrop READ OnDragDrop WRITE SetOnDragDrop)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResize READ OnResize WRITE SetOnResize)

public:
    Q_INVOKABLE explicit TJorvTreeList(QWidget *parent = nullptr);

    // The focused node's index among its siblings; −1 with no focused node.
    int ItemIndex() const;
    // Focuses that top-level node, or none when the index is out of range.
    void SetItemIndex(int index);

    void SetHeight(int value);

    // The point of the last drop, in the viewport's coordinates, and the node there.
    QPoint HitPoint() const { return FHitPoint; }
    QTreeWidgetItem *HitNode() const { return itemAt(FHitPoint); }
    // The node of the tree's own drag in progress; null otherwise.
    QTreeWidgetItem *DraggedNode() const { return FDraggedNode; }

    TFocusedNodeChangedEvent OnFocusedNodeChanged() const { return FOnFocusedNodeChanged; }
    void SetOnFocusedNodeChanged(const TFocusedNodeChangedEvent &event) { FOnFocusedNodeChanged = event; }
    System::TNotifyEvent OnDblClick() const { return FOnDblClick; }
    void SetOnDblClick(const System::TNotifyEvent &event) { FOnDblClick = event; }
    TDragDropEvent OnDragDrop() const { return FOnDragDrop; }
    void SetOnDragDrop(const TDragDropEvent &event) { FOnDragDrop = event; }
    System::TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(const System::TNotifyEvent &event) { FOnResize = event; }

    // The corner radius of the skin in use; none set means square corners.
    using TCornerRadiusHook = std::function<int()>;
    static void SetCornerRadiusHook(TCornerRadiusHook hook);
    static int CornerRadius();

    // A drop at a point of the viewport from Source (the tree itself for its own drag).
    void DragDrop(QObject *source, const QPoint &point);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dropEvent(QDropEvent *event) override;

private:
    void UpdateWindowRegion();

    QPoint FHitPoint;
    QTreeWidgetItem *FDraggedNode = nullptr; // Not owned.
    TFocusedNodeChangedEvent FOnFocusedNodeChanged;
    System::TNotifyEvent FOnDblClick;
    TDragDropEvent FOnDragDrop;
    System::TNotifyEvent FOnResize;
};

} // namespace Jorv::Controls
