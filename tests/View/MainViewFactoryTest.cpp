/*
 * Checks how tabs follow a list of view models, and how one setting and one view model property
 * keep each other in step. The fixture's list notifies the process-wide TViewModelEvents, which
 * passes each change on to the panel, so the tests only add or remove pages and then look at the
 * page controls. The panel has to be handed over before the first page is added. The binding test
 * stands apart from the fixture and counts change announcements to see that two opposite bindings
 * come to rest.
 */
#include "View/MainViewFactory.h"

#include "Binding/Properties.h"
#include "Common/DataViewModel.h"
#include "Common/MainViewModelWindowMembers.h"
#include "Common/SQLViewModel.h"
#include "Common/Settings.h"
#include "Controls/PageControl.h"
#include "UI/ViewFormVcl.h"
#include "UI/ViewModel.h"
#include "View/MainView.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace Stelvane;
using Jorv::Controls::TJorvPageControl;
using Jorv::Controls::TJorvTabSheet;

namespace {

// The pages' tabs follow the main view model's page list: SQL pages share the main tab
// "SQL", every other page has a tab of its own, and a page that leaves takes its tab.
class MainViewFactoryPagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        form = new Jorv::UI::TViewForm;
        form->MakeMainWindow();
        panel = new TStelvaneMainViewPanel(form);
        TViewModelEvents::Instance().SetMainPanel(panel);
        pages.AddObserver(Jorv::System::TJorvCollectionNotifyEvent(&TViewModelEvents::Instance(),
                                                                   &TViewModelEvents::ViewModelsNotify));
    }
    void TearDown() override
    {
        // The observer leaves before Clear, so emptying the list no longer works on the panel's
        // tabs. A test that fails halfway can leave pages here.
        pages.RemoveObserver(Jorv::System::TJorvCollectionNotifyEvent(&TViewModelEvents::Instance(),
                                                                      &TViewModelEvents::ViewModelsNotify));
        pages.Clear();
        // Deleting the form deletes the panel too; the QPointer turns null by itself, while the
        // raw panel pointer is left stale until the next fixture.
        delete form.data();
    }
    TJorvTabSheet *MainTab(const QString &caption) const
    {
        // The caption has to match exactly, case included, and the first match wins.
        for (int i = 0; i < panel->PageControl()->count(); ++i)
            if (auto *tab = qobject_cast<TJorvTabSheet *>(panel->PageControl()->widget(i)); tab->Caption() == caption)
                return tab;
        return nullptr;
    }

    QPointer<Jorv::UI::TViewForm> form;
    TStelvaneMainViewPanel *panel = nullptr; // Owned by the form.
    Jorv::UI::TViewModelList pages;
};

TEST_F(MainViewFactoryPagesTest, SQLPagesShareTheSQLTabAndLeaveWithTheirSubTabs)
{
    auto *data = new TStelvaneDataViewModel;
    auto *firstSQL = new TStelvaneSQLViewModel;
    auto *secondSQL = new TStelvaneSQLViewModel;
    pages.Add(data);
    pages.Add(firstSQL);
    pages.Add(secondSQL);

    // Three pages make two main tabs: one for the data page and one shared by both SQL pages.
    ASSERT_EQ(panel->PageControl()->count(), 2);
    EXPECT_EQ(data->ViewContainer()->parent()->parent(), panel->PageControl()); // a page of the main control
    TJorvTabSheet *sqlTab = MainTab(QStringLiteral("SQL"));
    ASSERT_NE(sqlTab, nullptr);
    // An SQL page's container is itself a tab sheet, so its PageControl is the nested control
    // inside the main SQL tab.
    TJorvPageControl *nested = qobject_cast<TJorvTabSheet *>(firstSQL->ViewContainer())->PageControl();
    EXPECT_EQ(nested->parentWidget(), sqlTab);
    EXPECT_EQ(nested->count(), 2);
    EXPECT_EQ(qobject_cast<TJorvTabSheet *>(secondSQL->ViewContainer())->PageControl(), nested);

    pages.Remove(firstSQL);
    EXPECT_EQ(nested->count(), 1);
    pages.Remove(secondSQL);
    EXPECT_EQ(nested->count(), 0);
    EXPECT_EQ(MainTab(QStringLiteral("SQL")), sqlTab); // the empty main tab stays
    pages.Remove(data);
    EXPECT_EQ(panel->PageControl()->count(), 1);
}

// The CellSelect pair between the settings and the view model ends after one echo each
// way, as every two-way row of the table must.
TEST(MainViewFactoryTest, TheCellSelectPairSettlesEitherWay)
{
    TStelvaneSettings settings;
    TMainViewModelWindowMembers viewModel;
    int announced = 0;
    struct TCounter : QObject
    {
        int *count;
        // The comparison adds 1 for CellSelect and 0 for other names, so unrelated announcements
        // don't disturb the count.
        void Changed(QObject *, const QString &name) { *count += name == QLatin1String("CellSelect"); }
    } counter;
    counter.count = &announced;
    viewModel.AddObserver(Jorv::System::TPropertyChangedEvent(&counter, &TCounter::Changed));
    Jorv::Binding::PropertyBinding().Add(&settings, QStringLiteral("CellSelect"), &viewModel, QStringLiteral("CellSelect"));
    Jorv::Binding::PropertyBinding().Add(&viewModel, QStringLiteral("CellSelect"), &settings, QStringLiteral("CellSelect"));
    const bool start = settings.CellSelect();
    // Adding the pairs already brings the two values into line, before either side has changed.
    EXPECT_EQ(viewModel.CellSelect(), start);

    // Setting up the bindings may have announced a change already, so counting starts afresh here.
    announced = 0;
    settings.SetCellSelect(!start);
    EXPECT_EQ(viewModel.CellSelect(), !start);
    // One announcement means the echo to the settings found an equal value and went no further.
    EXPECT_EQ(announced, 1);

    announced = 0;
    viewModel.SetCellSelect(start);
    EXPECT_EQ(settings.CellSelect(), start);
    EXPECT_EQ(announced, 1);
    // The view model is an end of both pairs, so this one call covers them; the service outlives
    // these local objects.
    Jorv::Binding::PropertyBinding().RemoveBindingsForObject(&viewModel);
}

} // namespace
