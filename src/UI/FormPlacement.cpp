/*
 * Saves where a window lies as a hex text and puts it back, adjusted to the monitors present now.
 * GetWindowPlacementText packs the state and normal frame rectangle into bytes; ApplyPlacementText
 * decodes them, picks a monitor and moves the window. TJorvForm does this by itself for dialogs
 * and the main window, loading before it shows and saving as it closes, while TFormPlacement
 * offers the same for a plain widget through explicit Restore and Save calls. Both read their
 * stored text only once. Geometry needs a native window, so saving, fitting and the resize bands
 * do nothing before one exists.
 */
#include "UI/FormPlacement.h"

#include "Binding/PropertyReaders.h"

#include "System/NotifyPropertyIntf.h"
#include "System/Platform/Exception.h"
#include "System/Services.h"
#include "UI/CompositedOpening.h"
#include "UI/FormPlacementIntf.h"
#include "UI/ModalBegin.h"
#include "UI/Scaling.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <limits>
#include <QCoreApplication>

namespace Jorv::UI {

// --- Placement text

namespace {

// Writes the lowest byte first on any machine, so the text does not depend on byte order. Shifting
// the unsigned copy keeps negative coordinates exact: -8 is stored as F8 FF FF FF.
void putPlacementInt(unsigned char *at, qint32 value)
{
    const auto bits = static_cast<quint32>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

qint32 placementIntAt(const unsigned char *at)
{
    // Gathered unsigned, since shifting a byte into the sign bit of a signed int is best avoided;
    // the cast then brings negatives back.
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= quint32(at[i]) << (8 * i);
    return static_cast<qint32>(bits);
}

int placementHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

std::array<unsigned char, TWindowPlacement::Size> TWindowPlacement::ToBytes() const
{
    // The order fixes the layout of the stored text: eleven fields of four bytes, 44 in all or 88
    // hex digits. The last two are the right and bottom edges, exclusive, so they are x + width
    // and not QRect::right(), which is one less. A frame at x 100 with width 800 stores 100 and
    // 900.
    const qint32 fields[11] = {Length,
                               Flags,
                               ShowCmd,
                               MinPosition.x(),
                               MinPosition.y(),
                               MaxPosition.x(),
                               MaxPosition.y(),
                               NormalPosition.x(),
                               NormalPosition.y(),
                               NormalPosition.x() + NormalPosition.width(),
                               NormalPosition.y() + NormalPosition.height()};
    std::array<unsigned char, Size> bytes{};
    for (int i = 0; i < 11; ++i)
        putPlacementInt(bytes.data() + 4 * i, fields[i]);
    return bytes;
}

TWindowPlacement TWindowPlacement::FromBytes(const std::array<unsigned char, Size> &bytes)
{
    qint32 f[11];
    for (int i = 0; i < 11; ++i)
        f[i] = placementIntAt(bytes.data() + 4 * i);
    TWindowPlacement placement;
    placement.Length = f[0];
    placement.Flags = f[1];
    placement.ShowCmd = f[2];
    placement.MinPosition = QPoint(f[3], f[4]);
    placement.MaxPosition = QPoint(f[5], f[6]);
    // The size comes back as the difference of the edges: 900 - 100 is 800 again.
    placement.NormalPosition = QRect(QPoint(f[7], f[8]), QSize(f[9] - f[7], f[10] - f[8]));
    return placement;
}

QString BufferToHex(const void *buffer, qsizetype size)
{
    if (size <= 0 || !buffer)
        return {};
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    // Left uninitialized because the loop writes both characters of each byte: 0xF8 becomes F,
    // then 8.
    QString text(2 * size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        text[2 * i] = QChar(digits[bytes[i] >> 4]);
        text[2 * i + 1] = QChar(digits[bytes[i] & 0x0F]);
    }
    return text;
}

void HexToBuffer(const QString &text, void *buffer, qsizetype size)
{
    const auto invalid = [] { return System::Exception(QCoreApplication::translate("Stelvane", "Invalid buffer size")); };
    // The length must match exactly; longer text is refused as well as shorter, so a damaged or
    // foreign text never fills the buffer partly.
    if (size < 0 || text.size() != 2 * size)
        throw invalid();
    // Decoded aside first, so that a bad digit leaves the caller's buffer untouched.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        const int high = placementHexDigit(text.at(2 * i));
        const int low = placementHexDigit(text.at(2 * i + 1));
        if (high < 0 || low < 0)
            throw invalid();
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    if (size > 0)
        std::memcpy(buffer, bytes.constData(), size);
}

namespace {

// What the window frame adds to the client size; nothing while the window system has
// not framed the window yet.
QSize placementFrameExtra(const QWidget *form)
{
    return form->frameGeometry().size() - form->geometry().size();
}

// Gives the form a frame rectangle: Qt moves windows by their frame but sizes them by
// their client area.
void placementSetFrameRect(QWidget *form, const QRect &frame, bool move)
{
    if (move)
        form->move(frame.topLeft());
    // Taking the frame off keeps the outer size equal to the saved one. Before the window is
    // framed the extra is zero, so the frame then comes on top of this size.
    form->resize(frame.size() - placementFrameExtra(form));
}

// Qt creates the native window late, so a form that has never been shown may have no handle.
bool placementWindowExists(const QWidget *form)
{
    return form->testAttribute(Qt::WA_WState_Created) && form->windowHandle();
}

} // namespace

TWindowPlacement GetWindowPlacement(const QWidget *form)
{
    TWindowPlacement placement;
    // Minimized is tested first, so a window that is both minimized and maximized is saved as
    // minimized, which restores as normal. Full screen is saved as maximized.
    const Qt::WindowStates state = form->windowState();
    if (state & Qt::WindowMinimized)
        placement.ShowCmd = TWindowPlacement::ShowMinimized;
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        placement.ShowCmd = TWindowPlacement::ShowMaximized;
    // A maximized or minimized window keeps its normal geometry aside; the frame
    // around it is the one the window has now.
    const QSize extra = placementFrameExtra(form);
    const QRect normal = (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
                             ? form->normalGeometry()
                             : form->geometry();
    // Turns the client corner into the frame corner. With the client at (108, 131) and the frame
    // at (100, 100) the offset is (8, 31), and the normal corner is moved back by that much.
    // Restoring moves the window by its frame, so without this it would creep down and right at
    // each save and restore.
    const QPoint frameOffset = form->geometry().topLeft() - form->frameGeometry().topLeft();
    placement.NormalPosition = QRect(normal.topLeft() - frameOffset, normal.size() + extra);
    return placement;
}

QString GetWindowPlacementText(const QWidget *form)
{
    const auto bytes = GetWindowPlacement(form).ToBytes();
    return BufferToHex(bytes.data(), qsizetype(bytes.size()));
}

// --- Monitors

QWidget *ApplicationMainForm()
{
    // Without a guide there is no main form, and placements then stay on their own monitor.
    const auto guide = System::FindService<IUxGuide>();
    return guide ? guide->GetMainForm() : nullptr;
}

// Takes a snapshot, so that one restore works throughout with the same monitors. MainFormBounds
// stays unset while there is no main form.
TScreenLayout TScreenLayout::Current()
{
    TScreenLayout layout;
    for (const QScreen *screen : QGuiApplication::screens())
        layout.Monitors.append({screen->geometry(), screen->availableGeometry()});
    if (const QWidget *main = ApplicationMainForm())
        layout.MainFormBounds = main->frameGeometry();
    // Wayland does not let a client position its own top-level windows.
    layout.ClientPlacesWindows =
        !QGuiApplication::platformName().startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
    return layout;
}

// The monitor with the largest overlap wins; if none overlaps, the one at the smallest distance.
// On a tie the earlier monitor stays. A window at x 1800, 400 wide, over two monitors of width
// 1920 side by side has 120 columns on the first and 280 on the second, so the second is chosen.
// The result is null only for an empty list, and it points into Monitors, so it must not outlive
// this layout.
const TMonitor *TScreenLayout::NearestTo(const QRect &rect) const
{
    const TMonitor *best = nullptr;
    qint64 bestOverlap = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const TMonitor &monitor : Monitors) {
        const QRect overlap = monitor.Bounds.intersected(rect);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestOverlap) {
            best = &monitor;
            bestOverlap = area;
            continue;
        }
        // Once some monitor overlaps, distance no longer counts; a later one can win only by a
        // larger overlap.
        if (bestOverlap > 0)
            continue;
        // Distance between the rectangles along each axis (0 where they overlap).
        const QRect &b = monitor.Bounds;
        const qint64 dx = qMax<qint64>(0, qMax(b.left() - rect.right(), rect.left() - b.right()));
        const qint64 dy = qMax<qint64>(0, qMax(b.top() - rect.bottom(), rect.top() - b.bottom()));
        // Squared distance orders the same as the true one and needs no root. The 64-bit type
        // keeps the squares from overflowing with far-off coordinates.
        const qint64 distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            best = &monitor;
            bestDistance = distance;
        }
    }
    return best;
}

void ApplyPlacementText(QWidget *form, const QString &text, bool keepSize)
{
    ApplyPlacementText(form, text, keepSize, TScreenLayout::Current());
}

// Restores the size, state and position held in the text. The window goes to the main form's
// monitor if there is a main form, otherwise to the one nearest the saved rectangle. With keepSize
// only the position is taken from the text.
void ApplyPlacementText(QWidget *form, const QString &text, bool keepSize,
                        const TScreenLayout &screens)
{
    if (!form)
        return;
    std::array<unsigned char, TWindowPlacement::Size> bytes{};
    try {
        HexToBuffer(text, bytes.data(), qsizetype(bytes.size()));
    } catch (const System::Exception &) {
        return; // A damaged text: the form opens where it would without one.
    }
    TWindowPlacement placement = TWindowPlacement::FromBytes(bytes);
    // A window closed while minimized opens at its normal size, not hidden in the task bar.
    if (placement.ShowCmd == TWindowPlacement::ShowMinimized)
        placement.ShowCmd = TWindowPlacement::ShowNormal;
    QRect normal = placement.NormalPosition;
    if (keepSize)
        normal.setSize(form->frameGeometry().size());

    const TMonitor *placementMonitor = screens.NearestTo(normal);
    const TMonitor *target = screens.MainFormBounds ? screens.NearestTo(*screens.MainFormBounds)
                                                    : placementMonitor;
    // Clears just the three size states and leaves other flags, such as active, alone.
    const Qt::WindowStates kept =
        form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);

    if (!screens.ClientPlacesWindows) {
        // The compositor places the window; only its size and state are ours.
        form->setWindowState(kept);
        placementSetFrameRect(form, normal, false);
        if (placement.ShowCmd == TWindowPlacement::ShowMaximized)
            form->setWindowState(kept | Qt::WindowMaximized);
        return;
    }

    if (placement.ShowCmd == TWindowPlacement::ShowMaximized) {
        // The window system maximizes a window on the monitor it lies on, so a monitor
        // away from the origin gets the window first; the normal rectangle is what the
        // window returns to otherwise.
        form->setWindowState(kept);
        if (target && target->Bounds.topLeft() != QPoint(0, 0))
            placementSetFrameRect(form, target->Bounds, true);
        else
            placementSetFrameRect(form, normal, true);
        // Set after the move, because the monitor is chosen by where the window lies at this
        // moment.
        form->setWindowState(kept | Qt::WindowMaximized);
        return;
    }

    form->setWindowState(kept);
    if (target) {
        // Keeps the window's offset within its monitor. Saved at (2020, 100) on a monitor starting
        // at (1920, 0), with the main form on one at (0, 0), it moves by (-1920, 0) to (100, 100).
        if (placementMonitor && target != placementMonitor)
            normal.translate(target->Bounds.topLeft() - placementMonitor->Bounds.topLeft());
        // Even a partly hidden window is centred, not just nudged in. One larger than the monitor
        // sticks out equally on both sides: 2000 wide on 1920 starts 40 to the left.
        // FitIntoWorkArea can shrink it afterwards.
        if (!target->Bounds.contains(normal)) {
            const QRect &m = target->Bounds;
            normal.moveTopLeft(QPoint(m.left() + (m.width() - normal.width()) / 2,
                                      m.top() + (m.height() - normal.height()) / 2));
        }
    }
    placementSetFrameRect(form, normal, true);
}

// --- Minimum size and work area

QRect FormWorkArea(const QWidget *form, const TScreenLayout &screens)
{
    if (const TMonitor *monitor = screens.NearestTo(form->frameGeometry()))
        return monitor->WorkArea;
    // With no monitors in the layout the primary screen's available size stands in, placed at the
    // origin.
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QSize size = primary ? primary->availableGeometry().size() : QSize();
    return QRect(QPoint(0, 0), size);
}

void ApplyMinimumClientSize(QWidget *form, QSize clientSize, const TScreenLayout &screens)
{
    // A zero or negative axis sets no minimum and leaves an earlier one in force.
    if (!form || (clientSize.width() <= 0 && clientSize.height() <= 0))
        return;
    const QRect workArea = FormWorkArea(form, screens);
    const QSize extra = placementFrameExtra(form);
    // The minimum is a client size, so the frame is taken off the work area first. With 1040
    // available, a frame adding 39 and 1100 wanted, the minimum height is 1001 and the whole
    // window can still fit.
    if (clientSize.width() > 0)
        form->setMinimumWidth(qMin(clientSize.width(), workArea.width() - extra.width()));
    if (clientSize.height() > 0)
        form->setMinimumHeight(qMin(clientSize.height(), workArea.height() - extra.height()));
}

// Shrinks the frame to the work area, then shifts it inside. In a work area from 0 to 1920, a
// frame at 1500 with width 600 would end at 2100, so it moves to 1320. Windows in a special state
// are left alone, as their current frame is not the normal one.
void FitIntoWorkArea(QWidget *form, const TScreenLayout &screens)
{
    if (!form || !placementWindowExists(form))
        return;
    if (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect workArea = FormWorkArea(form, screens);
    const QRect frame = form->frameGeometry();
    const int width = qMin(frame.width(), workArea.width());
    const int height = qMin(frame.height(), workArea.height());
    int left = frame.left();
    if (left + width > workArea.left() + workArea.width())
        left = workArea.left() + workArea.width() - width;
    if (left < workArea.left())
        left = workArea.left();
    int top = frame.top();
    if (top + height > workArea.top() + workArea.height())
        top = workArea.top() + workArea.height() - height;
    if (top < workArea.top())
        top = workArea.top();
    const QRect fitted(left, top, width, height);
    // The move is skipped when only the size changes, so a window whose corner is fine is not
    // repositioned.
    if (fitted != frame)
        placementSetFrameRect(form, fitted, fitted.topLeft() != frame.topLeft());
}

bool IsSizeable(const QWidget *form)
{
    // A form whose minimum equals its maximum in both directions is fixed; one free axis is enough
    // to count as sizeable.
    return form && form->minimumSize() != form->maximumSize()
           && !form->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

// --- Layout helpers

int CheckControlWidth(const QWidget *control, const QFontMetrics &metrics,
                      const QString &caption, int glyphWidth, int extra)
{
    // The width of one letter R pads the caption, so the padding grows with the font.
    const QMargins margins = AlignedMargins(control);
    return margins.left() + glyphWidth + metrics.horizontalAdvance(caption)
           + metrics.horizontalAdvance(QStringLiteral("R")) + extra + margins.right();
}

int HeightDifference(const QWidget *a, const QWidget *b)
{
    return a->height() - b->height();
}

int OuterWidth(const QWidget *control)
{
    const QMargins margins = AlignedMargins(control);
    return margins.left() + control->width() + margins.right();
}

int OuterHeight(const QWidget *control)
{
    const QMargins margins = AlignedMargins(control);
    return margins.top() + control->height() + margins.bottom();
}

// --- TJorvForm

namespace {

// A binding that asks whether a control is visible means its own flag: a tool bar meant
// to show is visible before its form first shows, not only once it is on screen. Every
// window of the program is a form, so forms register this for every control.
const bool widgetVisibleReaderRegistered = [] {
    // isVisible would also ask for every ancestor to be shown; isHidden reads the control's own
    // state.
    Binding::RegisterPropertyReader(QWidget::staticMetaObject, "visible", [](const QObject *object) {
        return QVariant(!static_cast<const QWidget *>(object)->isHidden());
    });
    return true;
}();

// Holds the band width on the form: InstallResizeBands writes it, ResizeEdgesAt reads it, and when
// it is unset there is no band.
const char *const formResizeBandProperty = "JorvResizeBandWidth";

std::shared_ptr<System::INotifyPropertyChanged> formUxGuideNotifier()
{
    // Null when there is no guide or it does not announce changes; callers must test for that.
    return std::dynamic_pointer_cast<System::INotifyPropertyChanged>(
        System::FindService(IUxGuide::IID()));
}

std::shared_ptr<IPlacementSettings> formPlacementSettings()
{
    return System::FindService<IPlacementSettings>();
}

} // namespace

int TJorvForm::exec()
{
    DoModalBegin(this);
    const int result = QDialog::exec();
    DoModalEnd(this);
    return result;
}

TJorvForm::TJorvForm(QWidget *owner) : QDialog(owner)
{
    if (const auto notifier = formUxGuideNotifier())
        notifier->AddObserver(System::TPropertyChangedEvent(this, &TJorvForm::UxGuideChanged));
    // The name may be the key.
    connect(this, &QObject::objectNameChanged, this, [this] { LoadPlacement(); });
}

TJorvForm::~TJorvForm()
{
    // A normal close has already saved and hidden the form, so this covers one destroyed while
    // still on screen. It has to run here, while the native window still exists.
    if (FPersistPlacement && isVisible() && placementWindowExists(this))
        SavePlacement();
    if (const auto notifier = formUxGuideNotifier())
        notifier->RemoveObserver(System::TPropertyChangedEvent(this, &TJorvForm::UxGuideChanged));
    RemoveResizeBands();
}

void TJorvForm::SetPersistPlacement(bool value)
{
    if (value == FPersistPlacement)
        return;
    // Turning it off loads nothing, since LoadPlacement tests the flag.
    FPersistPlacement = value;
    LoadPlacement();
}

QString TJorvForm::PlacementKey() const
{
    if (!FPlacementKey.isEmpty())
        return FPlacementKey;
    const QString name = objectName();
    // A form with this name, in any letter case, is not persisted under it; it needs an explicit
    // key.
    if (name.compare(QLatin1String("ViewForm"), Qt::CaseInsensitive) == 0)
        return {};
    return name;
}

void TJorvForm::SetPlacementKey(const QString &value)
{
    if (value == FPlacementKey)
        return;
    FPlacementKey = value;
    LoadPlacement();
}

void TJorvForm::PersistPlacementAs(const QString &key)
{
    // Both fields are set before the single load. The text is read only once, so loading with the
    // flag on but the old key would fix the wrong text for good.
    FPlacementKey = key;
    FPersistPlacement = true;
    LoadPlacement();
}

void TJorvForm::SetMinimumClientSize(QSize value)
{
    FMinimumClientSize = value;
    // A hidden form only remembers the value; showEvent applies it.
    if (isVisible())
        ApplyMinimumSizeAndFit();
}

QSize TJorvForm::GetMinimumClientSize() const
{
    return FMinimumClientSize;
}

int TJorvForm::ResizeBandWidth() const
{
    return ResizeBandWidthForDpi(ScreenDpi());
}

void TJorvForm::LoadPlacement()
{
    if (FPersistPlacement && !PlacementKey().isEmpty())
        RestorePlacement();
}

void TJorvForm::RestorePlacement()
{
    if (!FRestored) {
        // Read once: later loads apply the text read the first time.
        FRestored = true;
        // The flag is already set, so a missing settings service is not asked for again by later
        // loads.
        const auto settings = formPlacementSettings();
        if (!settings)
            return;
        FPlacementValue = PlacementValue(settings->Placements(), PlacementKey());
    }
    if (FPlacementValue.isEmpty())
        return; // The dialog opens centred on its owner.
    ApplyPlacementText(this, FPlacementValue, false, ScreenLayout());
    FPlacementApplied = true;
}

void TJorvForm::SavePlacement()
{
    const QString key = PlacementKey();
    if (key.isEmpty() || !placementWindowExists(this))
        return;
    // Replaces the text read earlier and marks it as read, so showing the same form again brings
    // back this placement and not the one from the first load.
    FPlacementValue = GetWindowPlacementText(this);
    FRestored = true;
    if (const auto settings = formPlacementSettings())
        SetPlacementValue(settings->Placements(), key, FPlacementValue);
}

void TJorvForm::ApplyMinimumSizeAndFit()
{
    const TScreenLayout screens = ScreenLayout();
    // The minimum goes first because it can enlarge the window, which the fit then pulls back into
    // the work area.
    ApplyMinimumClientSize(this, GetMinimumClientSize(), screens);
    FitIntoWorkArea(this, screens);
}

void TJorvForm::UxGuideChanged(QObject *, const QString &)
{
    if (isVisible())
        ApplyMinimumSizeAndFit();
}

void TJorvForm::showEvent(QShowEvent *event)
{
    // Qt sends this before it maps the window, so the placement is in place when the
    // window appears.
    LoadPlacement();
    // The load above must come first: its move marks the window as placed, and QDialog centres
    // only a dialog that has not been moved.
    QDialog::showEvent(event);
    FOnShow(this);
    // Runs after the show handler, so any size the handler sets is still held to the minimum and
    // the work area.
    ApplyMinimumSizeAndFit();
    ScheduleCompositingStop(this, {});
    InstallResizeBands();
}

void TJorvForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Tried again here because installing is refused while the window is maximized; coming back to
    // normal size resizes it and gets the band in place.
    InstallResizeBands();
    FOnResize(this);
}

bool TJorvForm::CloseQuery()
{
    // The form may close unless a handler clears the flag, which it receives by reference.
    bool canClose = true;
    FOnCloseQuery(this, canClose);
    return canClose;
}

// The questions common to both ways of closing. A refused query stops before anything is saved.
// The placement is then saved while the window is still up, and only after that may the close
// handler change the action from hiding to something else, so it is saved even if that handler
// keeps the form open.
System::TCloseAction TJorvForm::CloseAction()
{
    if (!CloseQuery())
        return System::caNone;
    if (FPersistPlacement)
        SavePlacement();
    System::TCloseAction action = System::caHide;
    FOnClose(this, action);
    if (action == System::caMinimize)
        showMinimized();
    return action;
}

void TJorvForm::done(int result)
{
    const System::TCloseAction action = CloseAction();
    // The dialog stays open, with no result set and no finished signal sent.
    if (action == System::caNone || action == System::caMinimize)
        return;
    QDialog::done(result);
    // Deferred, because callers up the stack may still be using the form.
    if (action == System::caFree)
        deleteLater();
}

void TJorvForm::reject()
{
    // Escape reaches a dialog as a rejection, so without this test it would dismiss the main
    // window.
    if (!FMainWindow)
        QDialog::reject();
}

// A dialog's close box rejects it, which ends in done(). The main window has no
// rejection: its close box closes it through the same questions.
void TJorvForm::closeEvent(QCloseEvent *event)
{
    if (!FMainWindow) {
        // Goes through reject() to done(), which calls CloseAction; calling it here as well would
        // ask the user twice.
        QDialog::closeEvent(event);
        return;
    }
    const System::TCloseAction action = CloseAction();
    if (action == System::caNone || action == System::caMinimize) {
        event->ignore();
        return;
    }
    event->accept();
    if (action == System::caFree)
        deleteLater();
}

void TJorvForm::MakeMainWindow()
{
    FMainWindow = true;
    // Must be read before the flags change, as that hides the window.
    const bool shown = isVisible();
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Changing the flags hides a window; one that was showing shows again.
    if (shown)
        show();
}

// --- Resize bands
//
// A child that reaches the window's edge takes the mouse from the window frame there,
// so a thin band along the left, right and bottom edges hands presses over to the window
// system's resizing instead. The band watches the window's presses before any child
// sees them; the top edge keeps its caption.

void TJorvForm::InstallResizeBands()
{
    if (!placementWindowExists(this) || !IsSizeable(this))
        return;
    const int band = ResizeBandWidth();
    if (band < 1 || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // Stored before the check for the same window, so that a new width takes effect even when the
    // filter is already in place.
    setProperty(formResizeBandProperty, band);
    QWindow *window = windowHandle();
    if (FBandWindow == window)
        return;
    // The native window can be replaced during the form's life; the filter leaves the old one
    // before it moves to the new.
    if (FBandWindow)
        FBandWindow->removeEventFilter(this);
    FBandWindow = window;
    FBandWindow->installEventFilter(this);
}

void TJorvForm::RemoveResizeBands()
{
    if (FBandWindow)
        FBandWindow->removeEventFilter(this);
    FBandWindow = nullptr;
    setProperty(formResizeBandProperty, QVariant());
}

bool TJorvForm::InResizeBand(const QPoint &globalPos) const
{
    return ResizeEdgesAt(globalPos) != Qt::Edges();
}

// Gives the edges whose band holds the global point, two of them in a bottom corner. With a frame
// at x 100, width 800 and a band of 4, the left band covers 100 to 103 and the right one 896 to
// 899. Right and bottom are computed exclusive for this, unlike QRect's own.
Qt::Edges TJorvForm::ResizeEdgesAt(const QPoint &p) const
{
    const int band = property(formResizeBandProperty).toInt();
    if (band <= 0 || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return {};
    const QRect frame = frameGeometry();
    if (!frame.contains(p))
        return {};
    const int right = frame.x() + frame.width();
    const int bottom = frame.y() + frame.height();
    Qt::Edges edges;
    if (p.x() < frame.x() + band)
        edges |= Qt::LeftEdge;
    if (p.x() >= right - band)
        edges |= Qt::RightEdge;
    if (p.y() >= bottom - band)
        edges |= Qt::BottomEdge;
    return edges;
}

bool TJorvForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FBandWindow && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const QPoint global = press->globalPosition().toPoint();
        // The filter sees presses in the whole window; those outside the band give no edges and
        // pass on.
        const Qt::Edges edges = ResizeEdgesAt(global);
        // Only where a child covers the band: the form's own area keeps its clicks.
        if (press->button() == Qt::LeftButton && edges && childAt(mapFromGlobal(global))
            && FBandWindow->startSystemResize(edges))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- TFormPlacement

TFormPlacement::TFormPlacement(QWidget *form, const QString &key) : FForm(form), FKey(key) {}

void TFormPlacement::Restore()
{
    Restore(TScreenLayout::Current());
}

// The text is read at the first call and kept, so a repeated Restore does not go back to the
// settings. A fixed-size form takes only its position from the text, because its design may have
// changed size since it was saved.
void TFormPlacement::Restore(const TScreenLayout &screens)
{
    if (FKey.isEmpty() || !FForm)
        return;
    if (!FRead) {
        FRead = true;
        if (const auto settings = formPlacementSettings())
            FValue = PlacementValue(settings->Placements(), FKey);
    }
    if (FValue.isEmpty())
        return;
    ApplyPlacementText(FForm, FValue, !IsSizeable(FForm), screens);
    FApplied = true;
    // Needed since applying checks against the monitor's full bounds, which include task bars. It
    // does nothing until the native window exists.
    FitIntoWorkArea(FForm, screens);
}

void TFormPlacement::Save()
{
    if (FKey.isEmpty() || !FForm || !placementWindowExists(FForm))
        return;
    if (const auto settings = formPlacementSettings())
        SetPlacementValue(settings->Placements(), FKey, GetWindowPlacementText(FForm));
}

} // namespace Jorv::UI
