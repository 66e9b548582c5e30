/*
 * A plain QCheckBox whose constructor can be called through Qt's meta-object.
 */
#pragma once

#include <QCheckBox>

namespace Jorv::Controls {

class TJorvCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TJorvCheckBox(QWidget *parent = nullptr) : QCheckBox(parent) {}
};

} // namespace Jorv::Controls
