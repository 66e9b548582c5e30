/*
 * Tests the about card from its density arithmetic up to its live window. A table of cases turns a
 * dots-per-inch value into a scale class, and that class into a card size, picture names and a
 * logo stretch. One plain test covers the version line. The last two register the view factory,
 * let CreateViewModelAndView build the form, and close it with real clicks and keys; each then has
 * to send the deferred deletes by hand, because no event loop runs here.
 */
#include "Common/HelpAboutViewModel.h"
#include "View/HelpAboutView.h"
#include "View/HelpAboutViewFactory.h"

#include "UI/ViewFactory.h"
#include "UI/ViewFormVcl.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Stelvane;

namespace {

struct TScaleCase
{
    const char *Name;
    double Dpi;
    // In the rows below this is the number of steps of 24 above 96, rounded up: 97 gives 1, 144
    // gives 2, 264 gives 7.
    int ScaleClass;
    // Each class adds 115 x 85 to the 462 x 342 card of class 0, so class 2 expects 692 x 512.
    QSize Card;
    const char *Header;
    const char *Logo;
    // Stays 1.0 while a picture of the right size exists. Past 192 dpi the 256 pixel logo is
    // scaled instead: 264 / 192 = 1.375.
    double Stretch;
};

class HelpAboutScaleTest : public testing::TestWithParam<TScaleCase>
{};

TEST_P(HelpAboutScaleTest, TheDensityChoosesTheCardSizeAndPictures)
{
    const TScaleCase &c = GetParam();
    const int scaleClass = TAboutCardLayout::ScaleClassOf(c.Dpi);
    const TAboutCardLayout layout = TAboutCardLayout::ForScaleClass(scaleClass);
    EXPECT_EQ(scaleClass, c.ScaleClass);
    EXPECT_EQ(layout.CardSize, c.Card);
    EXPECT_EQ(layout.HeaderResource, QString::fromLatin1(c.Header));
    EXPECT_EQ(layout.LogoResource, QString::fromLatin1(c.Logo));
    EXPECT_DOUBLE_EQ(layout.LogoStretch, c.Stretch);
}

const TScaleCase scaleCases[] = {
    {"Dpi96", 96, 0, {462, 342}, "pngHeader_420x100", "pngLogo_128x128", 1.0},
    {"Dpi97", 97, 1, {577, 427}, "pngHeader_525x125", "pngLogo_160x160", 1.0},
    {"Dpi120", 120, 1, {577, 427}, "pngHeader_525x125", "pngLogo_160x160", 1.0},
    {"Dpi144", 144, 2, {692, 512}, "pngHeader_630x150", "pngLogo_192x192", 1.0},
    {"Dpi192", 192, 4, {922, 682}, "pngHeader_840x200", "pngLogo_256x256", 1.0},
    {"Dpi264", 264, 7, {1267, 937}, "pngHeader_840x200", "pngLogo_256x256", 1.375},
    {"Dpi288", 288, 8, {1382, 1022}, "pngHeader_840x200", "pngLogo_256x256", 1.5},
};

INSTANTIATE_TEST_SUITE_P(Cases, HelpAboutScaleTest, testing::ValuesIn(scaleCases),
                         [](const testing::TestParamInfo<TScaleCase> &info) { return info.param.Name; });

TEST(HelpAboutTest, AnExecutableWithoutVersionShowsTheDebugVersion)
{
    // An empty version falls back to a fixed debug text, while a given one is shown as it is.
    EXPECT_EQ(TStelvaneHelpAboutViewModel::VersionText(QString()), QStringLiteral("Version: 5.3 (debug) (x64)"));
    EXPECT_EQ(TStelvaneHelpAboutViewModel::VersionText(QStringLiteral("6.2.0.1")),
              QStringLiteral("Version: 6.2.0.1 (x64)"));
    TStelvaneHelpAboutViewModel viewModel;
    EXPECT_EQ(viewModel.Title(), QStringLiteral("Orlith Edition"));
    EXPECT_TRUE(viewModel.IsSplashScreen());
}

void clickOn(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

TEST(HelpAboutTest, TheCardShowsTheViewModelsTextsAndTheLineClosesItOnTheFourthClick)
{
    RegisterHelpAboutViewFactory();
    Jorv::UI::TViewModel *made = nullptr;
    QObject *container = nullptr;
    Jorv::UI::CreateViewModelAndView(&TStelvaneHelpAboutViewModel::staticMetaObject, made, container);
    // Guarded pointers, because closing the card frees objects: a raw pointer would dangle where
    // these turn null.
    QPointer<Jorv::UI::TViewModel> viewModel = made;
    QPointer<QWidget> form = qobject_cast<QWidget *>(container);
    ASSERT_TRUE(form);
    auto *view = form->findChild<TStelvaneHelpAboutView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Title(), QStringLiteral("Orlith Edition"));
    EXPECT_TRUE(view->Version().startsWith(QStringLiteral("Version: ")));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->size(), QSize(462, 342)); // offscreen: 96 dots per inch, ratio 1

    form->show();
    auto *line = form->findChild<QLabel *>(QStringLiteral("DescriptionLabel"));
    ASSERT_NE(line, nullptr);
    // Three clicks each leave some text of the known list on the line; the fourth, after the loop,
    // closes the card.
    for (int click = 1; click <= 3; ++click) {
        clickOn(line);
        EXPECT_TRUE(form->isVisible()) << "click " << click;
        EXPECT_TRUE(TStelvaneHelpAboutView::DescriptionTexts().contains(view->Description()));
    }
    clickOn(line);
    EXPECT_FALSE(form->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewModel.isNull()); // closing frees the view model
    // Deleting a null pointer does nothing, so this also holds if closing already freed the form.
    delete form.data();
}

TEST(HelpAboutTest, EscapeAndAClickElsewhereCloseTheCard)
{
    RegisterHelpAboutViewFactory();
    // Closing ends a card's life, so each way of closing gets a newly built one.
    for (const bool escape : {true, false}) {
        Jorv::UI::TViewModel *made = nullptr;
        QObject *container = nullptr;
        Jorv::UI::CreateViewModelAndView(&TStelvaneHelpAboutViewModel::staticMetaObject, made, container);
        QPointer<QWidget> form = qobject_cast<QWidget *>(container);
        form->show();
        if (escape)
            QTest::keyClick(form, Qt::Key_Escape);
        else
            clickOn(form->findChild<TStelvaneHelpAboutView *>());
        EXPECT_FALSE(form->isVisible()) << (escape ? "Escape" : "click");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete form.data();
    }
}

} // namespace
