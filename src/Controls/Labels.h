#pragma once

#include "Controls/ControlTypes.h"
#include "System/Platform/Method.h"
#include "UI/Graphics.h"

#include <QLabel>

namespace Jorv::Controls {

// A transparent text label.
class TJorvLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(Jorv::Controls::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(Jorv::Controls::TTextLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResize READ OnResize WRITE SetOnResize)

public:
    Q_INVOKABLE explicit TJorvLabel(QWidget *parent = nullptr);

    TAlignment Alignment() const;
    void SetAlignment(TAlignment alignment);
    TTextLayout Layout() const;
    // Values other than top, centre and bottom are ignored.
    void SetLayout(TTextLayout layout);
    QFont Font() const { return font(); }
    void SetFont(const QFont &font) { setFont(font); }
    System::TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(const System::TNotifyEvent &event) { FOnResize = event; }
    // A plain one-line text that does not fit is drawn shortened with "..." where the
    // mode says; its least width then is that of its first characters and the dots, so
    // that a crowded bar can narrow it. ElideNone (the default) keeps QLabel's drawing.
    Qt::TextElideMode ElideMode() const { return FElideMode; }
    void SetElideMode(Qt::TextElideMode mode);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    System::TNotifyEvent FOnResize;
    Qt::TextElideMode FElideMode = Qt::ElideNone;
};

} // namespace Jorv::Controls
