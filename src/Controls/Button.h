#pragma once

#include "Controls/ControlTypes.h"
#include "System/Platform/Method.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace Jorv::Controls {

// A push button that can size itself to its caption. In a window, Enter clicks the
// Default button unless a button has the focus (that one takes Enter), Escape clicks the
// Cancel button; a click of a button with a ModalResult closes its dialog with it.
// A button of kind cxbkDropDownButton is split: its arrow part at the right opens the
// DropDownMenu below the button, the rest clicks as usual.
class TJorvButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool AutoWidth READ AutoWidth WRITE SetAutoWidth)
    Q_PROPERTY(bool CommandButton READ CommandButton WRITE SetCommandButton)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(Jorv::Controls::TcxButtonKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnClick READ OnClick WRITE SetOnClick)
    Q_PROPERTY(QMenu *DropDownMenu READ DropDownMenu WRITE SetDropDownMenu)

public:
    Q_INVOKABLE explicit TJorvButton(QWidget *parent = nullptr);

    bool AutoWidth() const { return FAutoWidth; }
    void SetAutoWidth(bool value);
    bool CommandButton() const { return FCommandButton; }
    void SetCommandButton(bool value);
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);
    TcxButtonKind Kind() const { return FKind; }
    void SetKind(TcxButtonKind kind);
    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    System::TNotifyEvent OnClick() const { return FOnClick; }
    void SetOnClick(const System::TNotifyEvent &event) { FOnClick = event; }

    // Not owned.
    QMenu *DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(QMenu *menu);
    // The width of the arrow part of a split button; 0 for other kinds.
    int ArrowWidth() const;
    // Opens the drop-down menu below the button, as a press on the arrow does.
    void DropDown();

    int GetOptimalWidth() const;
    // Keeps left, top and height.
    void AdjustWidth();

    // The caption as it shows: "&x" is x, "&&" one "&", a trailing "&" an underscore.
    static QString CaptionWithoutHotKeys(const QString &caption);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void Clicked();
    void AdjustWidthWhenAuto();
    void WatchWindowKeys();

    bool IsSplit() const;

    QWidget *FWatchedWindow = nullptr; // Not owned.
    QPointer<QMenu> FDropDownMenu;     // Not owned.
    System::TNotifyEvent FOnClick;
    TcxButtonKind FKind = cxbkStandard;
    int FModalResult = 0;
    bool FAutoWidth = false;
    bool FCommandButton = true;
    bool FDefault = false;
    bool FCancel = false;
};

} // namespace Jorv::Controls
