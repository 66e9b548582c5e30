#pragma once

#include "System/Platform/Method.h"

#include <QGroupBox>

namespace Jorv::Controls {

// A framed group; AutoSize (on unless cleared) keeps it at the size its layout asks for.
// OnClick follows a left click on the group's own caption or frame (a click on a
// control inside goes to that control).
class TJorvGroupBox : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(int Height READ height WRITE SetHeight)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResize READ OnResize WRITE SetOnResize)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnClick READ OnClick WRITE SetOnClick)

public:
    Q_INVOKABLE explicit TJorvGroupBox(QWidget *parent = nullptr);

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    // A height of its own; with AutoSize on the layout's wish still wins.
    void SetHeight(int value);
    System::TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(const System::TNotifyEvent &event) { FOnResize = event; }
    System::TNotifyEvent OnClick() const { return FOnClick; }
    void SetOnClick(const System::TNotifyEvent &event) { FOnClick = event; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    System::TNotifyEvent FOnResize;
    System::TNotifyEvent FOnClick;
    bool FPressed = false;
    bool FAutoSize = true;
};

} // namespace Jorv::Controls
