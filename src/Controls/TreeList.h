#pragma once

#include "System/Platform/Method.h"

#include <QTreeWidget>

#include <functional>

namespace Jorv::Controls {

// A tree of rows whose selection and window get rounded corners under the program's
// own skins.
class TJorvTreeList : public QTreeWidget
{
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)

public:
    Q_INVOKABLE explicit TJorvTreeList(QWidget *parent = nullptr);

    // The focused node's index among its siblings; −1 with no focused node.
    int ItemIndex() const;
    // Focuses that top-level node, or none when the index is out of range.
    void SetItemIndex(int index);

    // The corner radius of the skin in use; none set means square corners.
    using TCornerRadiusHook = std::function<int()>;
    static void SetCornerRadiusHook(TCornerRadiusHook hook);
    static int CornerRadius();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void UpdateWindowRegion();
};

} // namespace Jorv::Controls
