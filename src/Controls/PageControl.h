#pragma once

#include <QTabWidget>

namespace Jorv::Controls {

class TJorvTabSheet : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TJorvTabSheet(QWidget *parent = nullptr) : QWidget(parent) {}
};

// Pages on tabs. Every page control is known to the process while it exists, so the
// skins can repaint them all.
class TJorvPageControl : public QTabWidget
{
    Q_OBJECT
    Q_PROPERTY(int TabIndex READ currentIndex WRITE setCurrentIndex)

public:
    Q_INVOKABLE explicit TJorvPageControl(QWidget *parent = nullptr);
    ~TJorvPageControl() override;

    // A new last page, owned by the page control.
    TJorvTabSheet *AddTab(const QString &caption);

    static const QList<TJorvPageControl *> &PageControls();
};

} // namespace Jorv::Controls
