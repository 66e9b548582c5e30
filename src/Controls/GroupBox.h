#pragma once

#include "System/Platform/Method.h"

#include <QGroupBox>

namespace Jorv::Controls {

// A framed group; AutoSize (on unless cleared) keeps it at the size its layout asks for.
class TJorvGroupBox : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(int Height READ height WRITE SetHeight)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResize READ OnResize WRITE SetOnResize)

public:
    Q_INVOKABLE explicit TJorvGroupBox(QWidget *parent = nullptr);

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    // A height of its own; with AutoSize on the layout's wish still wins.
    void SetHeight(int value);
    System::TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(const System::TNotifyEvent &event) { FOnResize = event; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    System::TNotifyEvent FOnResize;
    bool FAutoSize = true;
};

} // namespace Jorv::Controls
