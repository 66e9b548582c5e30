#pragma once

#include "Controls/UI/ViewPanelVcl.h"
#include "System/Platform/Method.h"

#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace Stelvane {

// The sizes of the about card for one screen density, in device pixels.
struct TAboutCardLayout
{
    int ScaleClass = 0;
    int ScalePercent{100};
    QString HeaderResource;
    QString LogoResource;
    double LogoStretch = 1.0;
    QSize CardSize;  // The outer panel with its 1-pixel frame.

    // Class 0 up to 96 dots per inch, one class per further 24 (97 to 120 is 1), 8 above 264.
    static int ScaleClassOf(double dotsPerInch);
    static TAboutCardLayout ForScaleClass(int scaleClass);
};

// The about card: a frameless white card with a header picture, the logo, the edition,
// the version and a line drawn at random. Any click closes it except on that line,
// which changes on its first three clicks and closes the card on the fourth. The card
// is laid out in device pixels for the screen's density (its logical dots per inch
// times its pixel ratio) and placed in logical pixels.
class TStelvaneHelpAboutView : public Jorv::UI::TViewPanel
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
    Q_PROPERTY(QString Description READ Description)
    Q_PROPERTY(Jorv::System::TCloseEvent OnClose READ OnClose WRITE SetOnClose)

public:
    // Owner is the container form.
    explicit TStelvaneHelpAboutView(QWidget *owner);

    static const QStringList &DescriptionTexts();

    QString Title() const;
    void SetTitle(const QString &value);
    QString Version() const;
    void SetVersion(const QString &value);
    QString Description() const;
    const TAboutCardLayout &Layout() const { return FLayout; }

    Jorv::System::TCloseEvent OnClose() const { return FOnClose; }
    void SetOnClose(const Jorv::System::TCloseEvent &event) { FOnClose = event; }

    Q_INVOKABLE void ViewShow(QObject *sender);
    Q_INVOKABLE void ViewClose(QObject *sender, Jorv::System::TCloseAction &action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Build(QWidget *form);
    void DescriptionClicked();
    void CloseCard();
    void PickDescription();

    TAboutCardLayout FLayout;
    double FPixelRatio = 1.0;
    QWidget *FOuterPanel = nullptr;   // Owned by the view, as children from here on.
    QWidget *FInnerPanel = nullptr;
    QWidget *FCenterPanel = nullptr;
    QWidget *FRightPanel = nullptr;
    QLabel *FAboutLogo = nullptr;
    QLabel *FAboutHeader = nullptr;
    QLabel *FTitleLabel = nullptr;
    QLabel *FVersionLabel = nullptr;
    QLabel *FDescriptionLabel = nullptr;
    Jorv::System::TCloseEvent FOnClose;
    int FClickCount = 0;
};

} // namespace Stelvane
