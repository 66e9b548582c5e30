/*
 * A QRadioButton that leaves its background unfilled, so what its parent paints shows through
 * behind it.
 */
#pragma once

#include <QRadioButton>

namespace Jorv::Controls {

// A transparent radio button.
class TJorvRadioButton : public QRadioButton
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TJorvRadioButton(QWidget *parent = nullptr)
        : QRadioButton(parent)
    {
        setAutoFillBackground(false);
    }
};

} // namespace Jorv::Controls
