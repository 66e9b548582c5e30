/*
 * Checks the form that the widget factory makes for three kinds of view model: main, splash and
 * ordinary. The factory reads the kind from the view model and sets name, window buttons and
 * main-window state accordingly. The test asks for the containers directly, without registry or
 * bindings, and then tries to close the forms by keyboard.
 */
#include "UI/ViewFactoryVcl.h"

#include "UI/ViewFormVcl.h"
#include "UI/ViewModel.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Jorv::UI;

namespace {

class TVclFactoryMainViewModel : public TViewModel
{
    Q_OBJECT

public:
    bool IsMainViewModel() const override { return true; }
};

class TVclFactorySplashViewModel : public TViewModel
{
    Q_OBJECT

public:
    bool IsSplashScreen() const override { return true; }
};

class TVclFactoryTest : public TViewFactoryVcl
{
public:
    const QMetaObject *ViewModelClass() const override { return &TViewModel::staticMetaObject; }
    // Required by the base class but not needed, since the test only creates containers.
    void BindViewModelToView(TViewModel *, TViewModel *, QObject *) const override {}
};

// The main view model's form is the program's main window: minimise and maximise, and
// Escape leaves it open. Other forms have no minimise button; every form is named after
// its view model's class, the key of its stored placement.
TEST(ViewFactoryVclTest, TheMainFormIsAWindowOthersAreDialogsNamedByTheirClass)
{
    TVclFactoryTest factory;
    TVclFactoryMainViewModel mainViewModel;
    TVclFactorySplashViewModel splashViewModel;
    TViewModel pageViewModel;
    // The cast gives null if the factory made something other than a TViewForm, which the
    // assertion below catches. The forms are declared after the view models and so are destroyed
    // before them.
    std::unique_ptr<TViewForm> mainForm(qobject_cast<TViewForm *>(factory.CreateViewContainer(&mainViewModel)));
    std::unique_ptr<TViewForm> splash(qobject_cast<TViewForm *>(factory.CreateViewContainer(&splashViewModel)));
    std::unique_ptr<TViewForm> page(qobject_cast<TViewForm *>(factory.CreateViewContainer(&pageViewModel)));
    ASSERT_TRUE(mainForm && splash && page);

    EXPECT_EQ(mainForm->objectName(), QStringLiteral("TVclFactoryMainViewModel"));
    EXPECT_EQ(page->objectName(), QStringLiteral("TViewModel"));
    EXPECT_TRUE(mainForm->IsMainWindow());
    // A splash screen is shown early, but that does not make it the main window.
    EXPECT_FALSE(splash->IsMainWindow());
    EXPECT_TRUE(mainForm->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(mainForm->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(page->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(page->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(page->PersistPlacement());

    mainForm->show();
    QTest::keyClick(mainForm.get(), Qt::Key_Escape);
    // Escape reaches a dialog as a call of reject(); the direct call shows that the main form
    // refuses that too, and not just the key.
    mainForm->reject();
    EXPECT_TRUE(mainForm->isVisible());
    page->show();
    QTest::keyClick(page.get(), Qt::Key_Escape);
    EXPECT_FALSE(page->isVisible());
}

} // namespace

#include "ViewFactoryVclTest.moc"
