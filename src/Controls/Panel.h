#pragma once

#include <QWidget>

namespace Jorv::Controls {

// A container that shows its parent's background through itself.
class TJorvPanel : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TJorvPanel(QWidget *parent = nullptr);
};

} // namespace Jorv::Controls
