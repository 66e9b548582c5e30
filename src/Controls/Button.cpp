/*
 * Sizes a push button to its caption, splits off an arrow part for a menu, and answers Enter and
 * Escape for the whole window. Setters that affect the width go through AdjustWidthWhenAuto, which
 * waits until the widget has been created; event() catches up then. For the keys the button
 * installs itself as an event filter on its window, and WatchWindowKeys moves that filter when the
 * flags or the window change. Mouse, keyboard and filter clicks all end in Clicked.
 */
#include "Controls/Button.h"

#include "UI/UxGuideIntf.h"

#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace Jorv::Controls {

TJorvButton::TJorvButton(QWidget *parent)
    : QPushButton(parent)
{
    setAutoDefault(false); // Enter is the window's business, see eventFilter
    connect(this, &QAbstractButton::clicked, this, &TJorvButton::Clicked);
}

void TJorvButton::SetAutoWidth(bool value)
{
    if (value == FAutoWidth)
        return;
    FAutoWidth = value;
    AdjustWidthWhenAuto();
}

void TJorvButton::SetCommandButton(bool value)
{
    if (value == FCommandButton)
        return;
    FCommandButton = value;
    AdjustWidthWhenAuto();
}

// Use this rather than setText, which changes the caption without measuring the button again.
void TJorvButton::SetCaption(const QString &caption)
{
    if (caption == text())
        return;
    setText(caption);
    AdjustWidthWhenAuto();
}

void TJorvButton::SetKind(TcxButtonKind kind)
{
    if (kind == FKind)
        return;
    FKind = kind;
    AdjustWidthWhenAuto();
}

void TJorvButton::SetDefault(bool value)
{
    FDefault = value;
    WatchWindowKeys();
}

void TJorvButton::SetCancel(bool value)
{
    FCancel = value;
    WatchWindowKeys();
}

QString TJorvButton::CaptionWithoutHotKeys(const QString &caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'&') {
            shown += caption[i];
        } else if (i + 1 < caption.size()) {
            // Taking the next character here keeps the second "&" of "&&" from starting a pair of
            // its own: "A && B" gives "A & B".
            shown += caption[++i];
        } else {
            shown += u'_';
        }
    }
    return shown.isEmpty() ? QStringLiteral(" ") : shown;
}

// With an "R" 8 wide and a caption of 40, a standard button gets 40 + 24 + 14 = 78 and other kinds
// 94. For a command button the guide's width is a lower bound, so long captions still widen it.
int TJorvButton::GetOptimalWidth() const
{
    const QFontMetrics metrics(font());
    const int r = metrics.horizontalAdvance(QStringLiteral("R"));
    int width = metrics.horizontalAdvance(CaptionWithoutHotKeys(text())) + 3 * r + 14;
    if (FKind != cxbkStandard)
        width += 2 * r;
    if (FCommandButton)
        width = std::max(width, UI::UxGuide()->GetCommandButtonWidth());
    return width;
}

void TJorvButton::SetDropDownMenu(QMenu *menu)
{
    FDropDownMenu = menu;
    update();
}

bool TJorvButton::IsSplit() const
{
    return FKind == cxbkDropDownButton;
}

// The part GetOptimalWidth adds for the arrow.
int TJorvButton::ArrowWidth() const
{
    return IsSplit() ? 2 * QFontMetrics(font()).horizontalAdvance(QStringLiteral("R")) : 0;
}

void TJorvButton::DropDown()
{
    if (!FDropDownMenu || !isEnabled())
        return;
    FDropDownMenu->popup(mapToGlobal(QPoint(0, height())));
}

void TJorvButton::mousePressEvent(QMouseEvent *event)
{
    // A press on the arrow never reaches QPushButton, so the button does not go down and no click
    // follows. At a width of 100 with an arrow of 16, that is x from 84 on. Without a menu the
    // arrow part clicks like the rest.
    if (IsSplit() && FDropDownMenu && event->button() == Qt::LeftButton
        && event->position().x() >= width() - ArrowWidth()) {
        DropDown();
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

// Alt+Down opens the menu of a split button, as the keyboard does for combo boxes.
void TJorvButton::keyPressEvent(QKeyEvent *event)
{
    if (IsSplit() && FDropDownMenu && event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
        DropDown();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TJorvButton::paintEvent(QPaintEvent *event)
{
    if (!IsSplit()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const int arrow = ArrowWidth();
    QStyleOptionButton label = option;
    label.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The caption is laid out in what the arrow leaves, so the two do not overlap.
    label.rect.setRight(label.rect.right() - arrow);
    painter.drawControl(QStyle::CE_PushButtonLabel, label);
    // The arrow part, set off by a line.
    const QRect arrowRect(width() - arrow, 0, arrow, height());
    painter.setPen(option.palette.color(QPalette::Mid));
    painter.drawLine(arrowRect.left(), arrowRect.top() + 4, arrowRect.left(), arrowRect.bottom() - 4);
    // Copying to the base QStyleOption keeps the state and palette, so the arrow is drawn enabled
    // or disabled like the button.
    QStyleOption arrowOption = option;
    const int size = std::min(arrow, height()) / 2;
    arrowOption.rect = QRect(arrowRect.center().x() - size / 2 + 1, arrowRect.center().y() - size / 2, size, size);
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrowOption);
}

void TJorvButton::AdjustWidth()
{
    setGeometry(x(), y(), GetOptimalWidth(), height());
}

void TJorvButton::AdjustWidthWhenAuto()
{
    if (FAutoWidth && testAttribute(Qt::WA_WState_Created))
        AdjustWidth();
}

bool TJorvButton::event(QEvent *event)
{
    // Read before WatchWindowKeys runs, which may set FWatchedWindow and so hide that this is the
    // first show. A button that watches no window is measured at each show.
    const bool created = event->type() == QEvent::WinIdChange
                         || (event->type() == QEvent::Show && !FWatchedWindow);
    // Show is needed besides ParentChange: when an ancestor moves to another window, the button
    // itself gets no ParentChange.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        WatchWindowKeys();
    const bool handled = QPushButton::event(event);
    if (created)
        AdjustWidthWhenAuto();
    return handled;
}

void TJorvButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustWidthWhenAuto();
}

void TJorvButton::WatchWindowKeys()
{
    // With neither flag set the target is null, which takes the filter off. A button without a
    // parent is its own window and does not filter itself.
    QWidget *const target = (FDefault || FCancel) ? window() : nullptr;
    if (target == FWatchedWindow || target == this)
        return;
    if (FWatchedWindow)
        FWatchedWindow->removeEventFilter(this);
    FWatchedWindow = target;
    if (FWatchedWindow)
        FWatchedWindow->installEventFilter(this);
}

// Key presses that no control inside the window took travel up to it; a button that
// has the focus takes Enter before the default button does.
bool TJorvButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FWatchedWindow || event->type() != QEvent::KeyPress)
        return QPushButton::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the number pad carries KeypadModifier and passes; Ctrl+Enter or Shift+Escape is
    // left to the window.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape;
    if (!isVisible() || !isEnabled())
        return false;
    if (enter && FDefault) {
        // Any focused QAbstractButton takes Enter, check boxes included.
        auto *focused = qobject_cast<QAbstractButton *>(window()->focusWidget());
        (focused ? focused : this)->click();
        // Returning true keeps the key from the window; a QDialog would otherwise act on Enter or
        // Escape itself.
        return true;
    }
    if (escape && FCancel) {
        click();
        return true;
    }
    return false;
}

void TJorvButton::Clicked()
{
    // The handler runs first, so a ModalResult it sets or clears decides whether the dialog
    // closes. 0 leaves it open, and a window that is no QDialog stays as it is.
    FOnClick(this);
    if (FModalResult != 0)
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(FModalResult);
}

} // namespace Jorv::Controls
