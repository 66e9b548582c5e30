#pragma once

#include "System/Platform/Method.h"

#include <QWidget>

namespace Jorv::Controls {

// A container that shows its parent's background through itself. Its height is
// writable so that a stored pane height can be bound to it.
class TJorvPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Height READ height WRITE SetHeight)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResize READ OnResize WRITE SetOnResize)

public:
    Q_INVOKABLE explicit TJorvPanel(QWidget *parent = nullptr);

    void SetHeight(int value);
    System::TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(const System::TNotifyEvent &event) { FOnResize = event; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    System::TNotifyEvent FOnResize;
};

} // namespace Jorv::Controls
