/*
 * A list widget that passes height changes to the dock layout and reports its resizes through one
 * assignable handler.
 */
#pragma once

#include "Controls/DockLayout.h"
#include "System/Platform/Method.h"

#include <QListWidget>

namespace Jorv::Controls {

class TJorvListBox : public QListWidget
{
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ currentRow WRITE setCurrentRow)
    Q_PROPERTY(int Height READ height WRITE SetHeight)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResize READ OnResize WRITE SetOnResize)

public:
    Q_INVOKABLE explicit TJorvListBox(QWidget *parent = nullptr) : QListWidget(parent) {}

    void SetHeight(int value) { TDockLayout::SetControlHeight(this, value); }
    System::TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(const System::TNotifyEvent &event) { FOnResize = event; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class goes first, so the handler finds the list's own resize handling done.
        QListWidget::resizeEvent(event);
        FOnResize(this);
    }

private:
    // Holds one handler; setting another replaces it.
    System::TNotifyEvent FOnResize;
};

} // namespace Jorv::Controls
