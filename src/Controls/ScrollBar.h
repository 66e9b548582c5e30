/*
 * A plain QScrollBar under the wrappers' naming, constructible through Qt's meta-object system.
 */
#pragma once

#include <QScrollBar>

namespace Jorv::Controls {

class TJorvScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TJorvScrollBar(QWidget *parent = nullptr) : QScrollBar(parent) {}
};

} // namespace Jorv::Controls
