#pragma once

#include "System/Platform/Method.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

class QFontMetrics;

namespace Jorv::UI {

// --- Placement text

// A window's placement as it is stored: the 44 bytes of the Windows placement record,
// so that texts written by earlier versions of the program stay readable. Every field
// is 32-bit little-endian; rectangles are left, top, right, bottom with right and
// bottom just outside.
struct TWindowPlacement
{
    static constexpr int Size = 44;
    static constexpr qint32 ShowNormal = 1;
    static constexpr qint32 ShowMinimized = 2;
    static constexpr qint32 ShowMaximized = 3;

    qint32 Length = Size;
    qint32 Flags = 0;
    qint32 ShowCmd = ShowNormal;
    QPoint MinPosition{-1, -1};
    QPoint MaxPosition{-1, -1};
    QRect NormalPosition; // The outer (frame) rectangle of the normal window.

    std::array<unsigned char, Size> ToBytes() const;
    static TWindowPlacement FromBytes(const std::array<unsigned char, Size> &bytes);
};

// Two upper-case hex digits per byte; empty for a size of 0 or less.
QString BufferToHex(const void *buffer, qsizetype size);
// Raises "Invalid buffer size" unless the text is exactly 2 x size hex digits.
void HexToBuffer(const QString &text, void *buffer, qsizetype size);

// The form's state and its normal frame rectangle.
TWindowPlacement GetWindowPlacement(const QWidget *form);
QString GetWindowPlacementText(const QWidget *form);

// --- Monitors

struct TMonitor
{
    QRect Bounds;
    QRect WorkArea;
};

// What placing a window depends on: the monitors, the main form and whether the
// window system lets a client place its own windows (Wayland does not).
struct TScreenLayout
{
    QList<TMonitor> Monitors;
    std::optional<QRect> MainFormBounds;
    bool ClientPlacesWindows = true;

    // The screens as they are now, and the main form of the layout-metrics service.
    static TScreenLayout Current();

    // The monitor that overlaps the rectangle most, or the closest one when none
    // overlaps; null without monitors.
    const TMonitor *NearestTo(const QRect &rect) const;
};

// Applies a stored placement text; a text that does not decode leaves the form as it
// is. With KeepSize the form keeps its current size and takes only the position.
void ApplyPlacementText(QWidget *form, const QString &text, bool keepSize);
void ApplyPlacementText(QWidget *form, const QString &text, bool keepSize,
                        const TScreenLayout &screens);

// --- Minimum size and work area

// The work area of the monitor nearest to the form.
QRect FormWorkArea(const QWidget *form, const TScreenLayout &screens);
// Makes a minimum client size the form's minimum size, capped so that the whole window
// still fits the work area. Nothing for a dimension of 0 or less.
void ApplyMinimumClientSize(QWidget *form, QSize clientSize, const TScreenLayout &screens);
// Shrinks and moves a normal window until it lies inside its work area.
void FitIntoWorkArea(QWidget *form, const TScreenLayout &screens);

// Whether the user can resize the window (its size is not fixed).
bool IsSizeable(const QWidget *form);

// --- Layout helpers for minimum client sizes; margins are the aligned margins.

int CheckControlWidth(const QWidget *control, const QFontMetrics &metrics,
                      const QString &caption, int glyphWidth, int extra);
int HeightDifference(const QWidget *a, const QWidget *b);
int OuterWidth(const QWidget *control);
int OuterHeight(const QWidget *control);

// The application's main form: the one the layout metrics measure; null before the
// main window has set itself.
QWidget *ApplicationMainForm();

// --- Forms

// The base of every window of the program. It remembers the window's placement under a
// key in the settings (IPlacementSettings) and restores it when the window opens again,
// turns a minimum client size into the window's minimum size (again whenever the
// layout metrics change), keeps the window inside its work area, and lets the user
// resize a sizeable window by its left, right and bottom edges even where a child
// covers them. It is a dialog so that every form, modal or not, has one base.
//
// Every way of closing it (accept, reject, Escape, the close box) first asks
// OnCloseQuery, then saves the placement and lets OnClose choose what becomes of the
// form (hidden unless a handler says otherwise).
class TJorvForm : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(bool PersistPlacement READ PersistPlacement WRITE SetPersistPlacement)
    Q_PROPERTY(QString PlacementKey READ PlacementKey WRITE SetPlacementKey)
    Q_PROPERTY(bool PlacementApplied READ PlacementApplied)
    Q_PROPERTY(QSize MinimumClientSize READ MinimumClientSize WRITE SetMinimumClientSize)
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)
    Q_PROPERTY(Jorv::System::TCloseQueryEvent OnCloseQuery READ OnCloseQuery WRITE SetOnCloseQuery)
    Q_PROPERTY(Jorv::System::TCloseEvent OnClose READ OnClose WRITE SetOnClose)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnShow READ OnShow WRITE SetOnShow)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResize READ OnResize WRITE SetOnResize)

public:
    explicit TJorvForm(QWidget *owner = nullptr);
    ~TJorvForm() override;

    // Announces the modal dialog to the application (UI/ModalBegin.h) first.
    int exec() override;

    bool PersistPlacement() const { return FPersistPlacement; }
    void SetPersistPlacement(bool value);
    // The explicit key, else the form's name; a form named "ViewForm" (the name every
    // view form starts with) has none and stores nothing.
    QString PlacementKey() const;
    void SetPlacementKey(const QString &value);
    // Sets the key and starts keeping the placement: for forms whose name makes a poor key.
    void PersistPlacementAs(const QString &key);
    // Whether a stored placement was restored, so that callers do not size the form again.
    bool PlacementApplied() const { return FPlacementApplied; }

    QSize MinimumClientSize() const { return FMinimumClientSize; }
    void SetMinimumClientSize(QSize value);

    // Dialogs compute their minimum from the layout metrics; 0 in a dimension: none.
    virtual QSize GetMinimumClientSize() const;
    virtual int ResizeBandWidth() const;

    // Whether a screen point lies in the band along the left, right or bottom edge that
    // resizes the form.
    bool InResizeBand(const QPoint &globalPos) const;

    // Every way a dialog closes passes here (accept, reject, the close box).
    void done(int result) override;
    // Nothing for the main window, which only its close box or close() closes.
    void reject() override;

    // Makes the form the program's main window: a normal top-level window with
    // minimise and maximise buttons, not modal, that Escape and reject() leave open.
    void MakeMainWindow();
    bool IsMainWindow() const { return FMainWindow; }

    // Asks OnCloseQuery; true when the form may close.
    virtual bool CloseQuery();

    System::TCloseQueryEvent OnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(const System::TCloseQueryEvent &event) { FOnCloseQuery = event; }
    System::TCloseEvent OnClose() const { return FOnClose; }
    void SetOnClose(const System::TCloseEvent &event) { FOnClose = event; }
    System::TNotifyEvent OnShow() const { return FOnShow; }
    void SetOnShow(const System::TNotifyEvent &event) { FOnShow = event; }
    System::TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(const System::TNotifyEvent &event) { FOnResize = event; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The monitors the form is placed on.
    virtual TScreenLayout ScreenLayout() const { return TScreenLayout::Current(); }

private:
    // Asks whether the form may close and what becomes of it: caNone keeps it open.
    System::TCloseAction CloseAction();
    void LoadPlacement();
    void RestorePlacement();
    void SavePlacement();
    void ApplyMinimumSizeAndFit();
    void UxGuideChanged(QObject *sender, const QString &propertyName);
    void InstallResizeBands();
    void RemoveResizeBands();
    Qt::Edges ResizeEdgesAt(const QPoint &globalPos) const;

    QSize FMinimumClientSize;
    bool FPersistPlacement = true;
    QString FPlacementKey;
    bool FRestored = false;
    QString FPlacementValue;
    bool FPlacementApplied = false;
    QPointer<QWindow> FBandWindow; // Not owned: the window whose presses the bands watch.
    bool FMainWindow = false;
    System::TCloseQueryEvent FOnCloseQuery;
    System::TCloseEvent FOnClose;
    System::TNotifyEvent FOnShow;
    System::TNotifyEvent FOnResize;
};

// Placement persistence for a window that is not a TJorvForm.
class TFormPlacement
{
public:
    TFormPlacement(QWidget *form, const QString &key);

    bool Applied() const { return FApplied; }
    // Reads the stored text once; a window of fixed size keeps its size.
    void Restore();
    void Restore(const TScreenLayout &screens);
    void Save();

private:
    QPointer<QWidget> FForm; // Not owned.
    QString FKey;
    QString FValue;
    bool FApplied = false;
    bool FRead = false;
};

} // namespace Jorv::UI
