/*
 * Builds a frameless card once, in the constructor, and afterwards changes only its label texts,
 * its position and its click count. The form's screen gives a density, the density a scale class,
 * and the class a table row with picture names and sizes, from which Build lays out the widgets.
 * Left clicks in the card reach the event filter, which either draws another line of text or
 * closes the form. The form's show and close events come back to the view, which centres the form
 * and passes the close on to its own handler. The labels hold the title and version, so Build must
 * run before the accessors.
 */
#include "View/HelpAboutView.h"

#include "UI/ImageToolsIntf.h"
#include "UI/Scaling.h"
#include "UI/ViewFormVcl.h"
#include "UI/FormPlacement.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace Stelvane {

// The card's design is in device pixels of a screen of a given density (the pictures
// come in five sizes for it), so it is computed that way and every geometry is then
// divided by the pixel ratio: on a screen scaled by 1.5 the 630 by 150 header covers
// 630 by 150 device pixels, sharp. The card is not skinned: it keeps its white and
// black whatever the program's theme, since the pictures are drawn for white.

namespace {

struct TScaleRow
{
    int Percent;
    const char *Header;
    const char *Logo;
    // Factor from the logo picture's own pixels to the device pixels it covers; 1.0 where a
    // picture of the exact size exists.
    double LogoStretch;
};

// The index is the scale class, so the rows must stay in class order, 0 to 8, to match the bounds
// in ForScaleClass. The logo pictures stop at the 200 percent size; above it the 256-pixel one is
// stretched, to 256 * 1.125 = 288 pixels at 225 percent.
constexpr TScaleRow aboutScaleRows[] = {
    {100, "pngHeader_420x100", "pngLogo_128x128", 1.0},
    {125, "pngHeader_525x125", "pngLogo_160x160", 1.0},
    {150, "pngHeader_630x150", "pngLogo_192x192", 1.0},
    {175, "pngHeader_735x175", "pngLogo_224x224", 1.0},
    {200, "pngHeader_840x200", "pngLogo_256x256", 1.0},
    {225, "pngHeader_840x200", "pngLogo_256x256", 1.125},
    {250, "pngHeader_840x200", "pngLogo_256x256", 1.25},
    {275, "pngHeader_840x200", "pngLogo_256x256", 1.375},
    {300, "pngHeader_840x200", "pngLogo_256x256", 1.5},
};

// The ratio only tags the pixmap: its width() and height() still count device pixels, so Build can
// add them to other device-pixel sizes before converting.
QPixmap aboutPicture(const QString &resource, double pixelRatio)
{
    QImage image;
    Jorv::UI::ImageTools()->LoadBitmapFromRCData(image, resource);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

QWidget *aboutPanel(QWidget *parent, const QColor &color)
{
    auto *panel = new QWidget(parent);
    // A plain child widget leaves its background unpainted by default; without this the colour set
    // below would not show.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, color);
    panel->setPalette(palette);
    return panel;
}

QLabel *aboutLabel(QWidget *parent, int pointSize, bool bold)
{
    auto *label = new QLabel(parent);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The size is in points, so Qt scales the text with the screen's density and it needs no row
    // in the scale table.
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = label->palette();
    // QLabel draws its text in the WindowText role; set here, it stays readable on the white
    // panels under a dark theme.
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

int TAboutCardLayout::ScaleClassOf(double dotsPerInch)
{
    // Rounding comes first, so a density of 96.4 counts as 96 and stays in class 0.
    const int dpi = int(std::lround(dotsPerInch));
    if (dpi <= 96)
        return 0;
    if (dpi > 264)
        return 8;
    // Integer division puts 24 densities in a class: 144 gives 1 + 47 / 24 = 2 and 264 gives 1 +
    // 167 / 24 = 7. The tests above keep the result between 1 and 7.
    return 1 + (dpi - 97) / 24;
}

TAboutCardLayout TAboutCardLayout::ForScaleClass(int scaleClass)
{
    // A class outside the table is clamped to its nearest end, here and in the stored ScaleClass,
    // so the two agree.
    const TScaleRow &row = aboutScaleRows[qBound(0, scaleClass, 8)];
    TAboutCardLayout layout;
    layout.ScaleClass = qBound(0, scaleClass, 8);
    layout.ScalePercent = row.Percent;
    layout.HeaderResource = QString::fromLatin1(row.Header);
    layout.LogoResource = QString::fromLatin1(row.Logo);
    layout.LogoStretch = row.LogoStretch;
    // The 2 added pixels are the frame, one on each side, and are not scaled: at 150 percent the
    // card is 690 + 2 by 510 + 2.
    layout.CardSize = QSize(Jorv::UI::MulDiv(460, row.Percent, 100) + 2,
                            Jorv::UI::MulDiv(340, row.Percent, 100) + 2);
    return layout;
}

const QStringList &TStelvaneHelpAboutView::DescriptionTexts()
{
    static const QStringList texts = {
        QStringLiteral("Make the world a better place with SQLite."),
        QStringLiteral("Discover the Power of SQLite."),
        QStringLiteral("SQLite - as good as it gets!"),
        QStringLiteral("Behold the Power of SQLite."),
        QStringLiteral("SQLite Born and Bred."),
        QStringLiteral("Easy, Breezy, Beautiful SQLite."),
        QStringLiteral("Free SQLite with your purchase."),
        QStringLiteral("The Better Way to Start with SQLite."),
        QStringLiteral("The Passionate Pursuit of SQLite."),
        QStringLiteral("The Spirit of SQLite."),
        QStringLiteral("Feel the Magic of SQLite."),
        QStringLiteral("Make the Most of SQLite."),
        QStringLiteral("Designed for SQLite."),
        QStringLiteral("SQLite, Love It or Leave It."),
        QStringLiteral("Life's Beautiful With SQLite."),
        QStringLiteral("Driven by SQLite."),
        QStringLiteral("SQLite. It's Everywhere You Wanna Be."),
        QStringLiteral("SQLite loaded for bear."),
        QStringLiteral("This Is The Age Of SQLite."),
        QStringLiteral("Once SQLite, Always SQLite."),
        QStringLiteral("Get your daily dose of SQLite."),
        QStringLiteral("SQLite - Enjoy The Difference."),
        QStringLiteral("I want SQLite and I want it now."),
        QStringLiteral("SQLite the only way to fly."),
        QStringLiteral("Stay cool with SQLite."),
        QStringLiteral("SQLite is forever."),
        QStringLiteral("Easy SQLite."),
        QStringLiteral("SQLite. It's a Kind of Magic."),
        QStringLiteral("Have You Had Your SQLite Today?"),
        QStringLiteral("Turn Loose The SQLite."),
        QStringLiteral("The SQLite Way of Life."),
        QStringLiteral("The SQLite Effect."),
        QStringLiteral("The Joy of SQLite."),
        QStringLiteral("Step into the light with SQLite."),
        QStringLiteral("Everything is simple with SQLite."),
        QStringLiteral("Discover the world of SQLite."),
        QStringLiteral("There is no life without SQLite."),
        QStringLiteral("I see SQLite in your future."),
        QStringLiteral("Inspired by SQLite."),
        QStringLiteral("The one and only SQLite."),
    };
    return texts;
}

// The owner serves twice: as the Qt parent that frees this view, and as the form that Build sizes
// and hooks up.
TStelvaneHelpAboutView::TStelvaneHelpAboutView(QWidget *owner) : TViewPanel(owner)
{
    setObjectName(QStringLiteral("HelpAboutView"));
    Build(owner);
}

// Runs once, from the constructor. A null form is accepted: the primary screen then gives the
// density and the form's own settings are skipped.
void TStelvaneHelpAboutView::Build(QWidget *form)
{
    auto *viewForm = qobject_cast<Jorv::UI::TJorvForm *>(form);
    if (viewForm) {
        viewForm->SetPersistPlacement(false);
        viewForm->SetOnClose(Jorv::System::TCloseEvent(this, &TStelvaneHelpAboutView::ViewClose));
        viewForm->SetOnShow(Jorv::System::TNotifyEvent(this, &TStelvaneHelpAboutView::ViewShow));
    }
    const QScreen *screen = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    FPixelRatio = screen ? screen->devicePixelRatio() : 1.0;
    // Logical density times pixel ratio gives device density: 96 at a ratio of 1.5 is 144, which
    // is class 2 and the 150 percent row. With no screen at all the card falls back to 96 and the
    // 100 percent row.
    const double dpi = screen ? screen->logicalDotsPerInchX() * FPixelRatio : 96.0;
    FLayout = TAboutCardLayout::ForScaleClass(TAboutCardLayout::ScaleClassOf(dpi));
    const int scale = FLayout.ScalePercent;
    const auto logical = [this](int devicePixels) { return int(std::lround(devicePixels / FPixelRatio)); };
    // Rounds the edges, not the width and height. Neighbours that share a device edge therefore
    // share the logical one too, with no gap or overlap; rounding the sizes by themselves could
    // leave them a pixel apart.
    const auto logicalRect = [&](int x, int y, int w, int h) {
        return QRect(logical(x), logical(y), logical(x + w) - logical(x), logical(y + h) - logical(y));
    };

    const QSize card = FLayout.CardSize;
    FOuterPanel = aboutPanel(this, Qt::black);
    FOuterPanel->setGeometry(logicalRect(0, 0, card.width(), card.height()));
    FInnerPanel = aboutPanel(FOuterPanel, Qt::white);
    FInnerPanel->setGeometry(logicalRect(1, 1, card.width() - 2, card.height() - 2));
    const int innerWidth = card.width() - 2;

    const QPixmap header = aboutPicture(FLayout.HeaderResource, FPixelRatio);
    FAboutHeader = new QLabel(FInnerPanel);
    // The label's logical size is rounded, so the picture is fitted to the label instead of being
    // clipped or leaving a strip.
    FAboutHeader->setScaledContents(true);
    FAboutHeader->setPixmap(header);
    FAboutHeader->setGeometry(logicalRect(0, 0, innerWidth, header.height()));

    const QPixmap logo = aboutPicture(FLayout.LogoResource, FPixelRatio);
    const int logoMarginX = Jorv::UI::MulDiv(20, scale, 100);
    const int logoMarginY = Jorv::UI::MulDiv(56, scale, 100);
    const int logoWidth = int(std::nearbyint(logo.width() * FLayout.LogoStretch));
    const int logoHeight = int(std::nearbyint(logo.height() * FLayout.LogoStretch));
    // Taken from the unstretched logo. At 150 percent it is 192 + 2 * 84 = 360, which with the
    // 150-pixel header fills the 510 pixels inside the frame.
    const int centerHeight = logo.height() + 2 * logoMarginY;
    FCenterPanel = aboutPanel(FInnerPanel, Qt::white);
    FCenterPanel->setGeometry(logicalRect(0, header.height(), innerWidth, centerHeight));
    FAboutLogo = new QLabel(FCenterPanel);
    FAboutLogo->setScaledContents(true);
    FAboutLogo->setPixmap(logo);
    FAboutLogo->setGeometry(logicalRect(logoMarginX, (centerHeight - logoHeight) / 2, logoWidth, logoHeight));

    // The same margin stands on both sides of the logo, so at 150 percent the text starts at 30 +
    // 192 + 30 = 252.
    const int rightX = logoMarginX + logoWidth + logoMarginX;
    FRightPanel = aboutPanel(FCenterPanel, Qt::white);
    FRightPanel->setGeometry(logicalRect(rightX, 0, innerWidth - rightX, centerHeight));
    auto *labels = new QVBoxLayout(FRightPanel);
    labels->setContentsMargins(0, 0, logical(logoMarginX), 0);
    labels->setSpacing(0);
    FTitleLabel = aboutLabel(FRightPanel, 15, true);
    FVersionLabel = aboutLabel(FRightPanel, 13, true);
    FDescriptionLabel = aboutLabel(FRightPanel, 10, false);
    FDescriptionLabel->setWordWrap(true);
    FDescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    // Layout spacing is in logical pixels, so the margin is converted first; the plain 10 here and
    // the 10 + 4 below are logical already.
    labels->addSpacing(logical(logoMarginY) + 10);
    labels->addWidget(FTitleLabel);
    labels->addWidget(FVersionLabel);
    labels->addSpacing(10 + 4);
    labels->addWidget(FDescriptionLabel);
    labels->addStretch(1);
    PickDescription();

    const QSize logicalCard(logical(card.width()), logical(card.height()));
    setFixedSize(logicalCard);
    if (form) {
        form->setWindowTitle(QString());
        // Replaces the form's flags instead of adding to them, so a caller that needs another flag
        // has to add it after Build.
        form->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        form->setFixedSize(logicalCard);
        QPalette palette = form->palette();
        palette.setColor(QPalette::Window, Qt::white);
        form->setPalette(palette);
        form->setAutoFillBackground(true);
    }
    // Must follow the creation of all the widgets: findChildren sees only those that exist now,
    // and a later one would not respond to clicks. The view itself is not in that list and gets
    // the filter separately.
    for (QWidget *widget : findChildren<QWidget *>())
        widget->installEventFilter(this);
    installEventFilter(this);
}

QString TStelvaneHelpAboutView::Title() const
{
    return FTitleLabel->text();
}

void TStelvaneHelpAboutView::SetTitle(const QString &value)
{
    FTitleLabel->setText(value);
}

QString TStelvaneHelpAboutView::Version() const
{
    return FVersionLabel->text();
}

void TStelvaneHelpAboutView::SetVersion(const QString &value)
{
    FVersionLabel->setText(value);
}

QString TStelvaneHelpAboutView::Description() const
{
    return FDescriptionLabel->text();
}

void TStelvaneHelpAboutView::ViewShow(QObject *)
{
    QWidget *form = window();
    // Without an owner the view is its own window, and there is no form to place.
    if (form == this)
        return;
    // Centred on the main window when there is one besides this card, else on the screen.
    const QWidget *mainForm = Jorv::UI::ApplicationMainForm();
    QRect area;
    if (mainForm && mainForm != form && mainForm->isVisible())
        area = mainForm->frameGeometry();
    else if (const QScreen *screen = form->screen())
        area = screen->availableGeometry();
    // The area stays invalid when neither a main window nor a screen was found, and the form then
    // keeps its position. Half the size is subtracted because move() sets the top left corner: a
    // 460-wide form centred on 960 goes to 730.
    if (area.isValid())
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
}

// Passes the form's close to the handler set on this view, with the view as the sender. The action
// goes by reference, so the handler's choice gets back to the form.
void TStelvaneHelpAboutView::ViewClose(QObject *, Jorv::System::TCloseAction &action)
{
    FOnClose(this, action);
}

bool TStelvaneHelpAboutView::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release, not the press. Returning true ends the event here; passed on, it could
    // climb to a parent that has the same filter and count as a second click.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (watched == FDescriptionLabel)
                DescriptionClicked();
            else
                CloseCard();
            return true;
        }
    }
    return TViewPanel::eventFilter(watched, event);
}

void TStelvaneHelpAboutView::DescriptionClicked()
{
    // The count goes 0, 1, 2 while three clicks each draw a line, and the fourth click finds 3 and
    // closes. Nothing sets it back, so it lasts as long as the view.
    if (FClickCount > 2) {
        CloseCard();
        return;
    }
    PickDescription();
    ++FClickCount;
}

void TStelvaneHelpAboutView::CloseCard()
{
    // With no form around it the view is its own window and stays open.
    if (QWidget *form = window(); form != this)
        form->close();
}

void TStelvaneHelpAboutView::PickDescription()
{
    const QStringList &texts = DescriptionTexts();
    // bounded() excludes its upper end, so the index is always inside the list, which must not be
    // empty. Draws are independent, so the same line can come twice running.
    FDescriptionLabel->setText(texts.at(QRandomGenerator::global()->bounded(int(texts.size()))));
}

} // namespace Stelvane
