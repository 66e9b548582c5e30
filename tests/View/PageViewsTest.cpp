/*
 * Checks two tab pages by binding their view models to real views inside a bare tab sheet, with
 * nullptr passed to the factory as its second argument. In both cases the view model gets its
 * container first, then a factory binds the two, and the view is looked up among the container's
 * children. The extensions tests share a fixture that can tear the page down and build it again,
 * which shows what outlives the objects. The log test keeps its page in local variables and drives
 * it through the view model, the button and the shared settings.
 */
#include "Common/ExtensionsViewModel.h"
#include "Common/LogViewModel.h"
#include "Common/Settings.h"
#include "Controls/Button.h"
#include "Controls/DBGrid.h"
#include "Controls/GroupBox.h"
#include "Controls/PageControl.h"
#include "ObjectEditor/VclObjectEditor.h"
#include "UI/ViewModel.h"
#include "View/DBGrid.h"
#include "View/ExtensionsView.h"
#include "View/ExtensionsViewFactory.h"
#include "View/LogView.h"
#include "View/LogViewFactory.h"
#include "View/PageViewTools.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace Stelvane;

namespace {

// Hidden fields are skipped and the rest keep their field order, so a comparison with a list
// checks the order of the columns as well as their titles.
QStringList FieldTitles(Jorv::System::TDataSet *dataSet)
{
    QStringList titles;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (dataSet->Fields()[i]->Visible())
            titles.append(dataSet->Fields()[i]->DisplayLabel());
    return titles;
}

// The extensions page bound without a main window: its grids, its columns, and the
// box height it keeps.
class ExtensionsPageTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { Jorv::ObjectEditor::RegisterVclObjectEditor(); }
    // Building lives in a method of its own so that a test can repeat it through Rebuild().
    void SetUp() override { Build(); }
    void Build()
    {
        container = std::make_unique<Jorv::Controls::TJorvTabSheet>();
        vm = std::make_unique<TStelvaneExtensionsViewModel>();
        vm->SetViewContainer(container.get());
        TStelvaneExtensionsViewFactory().BindViewModelToView(vm.get(), nullptr, container.get());
        view = container->findChild<TStelvaneExtensionsView *>();
        container->resize(800, 500);
        container->show();
        QApplication::processEvents();
    }
    void Rebuild()
    {
        // The container goes first and takes its child view with it while the view model still
        // exists. Until Build() looks the view up again, the view pointer is stale.
        container.reset();
        vm.reset();
        Build();
    }

    std::unique_ptr<Jorv::Controls::TJorvTabSheet> container;
    std::unique_ptr<TStelvaneExtensionsViewModel> vm;
    // Owned by the container, not by the fixture; findChild gives null when the binding made no
    // such view.
    TStelvaneExtensionsView *view = nullptr;
};

TEST_F(ExtensionsPageTest, GridsShowTheColumnsOfTheirObjectViewModels)
{
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(container->Caption(), QStringLiteral("Extensions"));
    EXPECT_EQ(view->ExtensionsDataSource()->DataSet(), vm->ExtensionsDataSet());
    EXPECT_EQ(FieldTitles(vm->ExtensionsDataSet()),
              (QStringList{"File Name", "Entry Point", "Auto", "Loaded", "With database"}));
    EXPECT_EQ(FieldTitles(vm->FunctionsDataSet()), (QStringList{"Name", "Installer Function", "Encoding", "Args"}));
    EXPECT_EQ(FieldTitles(vm->CollationsDataSet()), (QStringList{"Name", "Installer Function", "Encoding"}));
    for (Jorv::Controls::TJorvDBGrid *grid : {view->ExtensionsGrid(), view->FunctionsGrid(), view->CollationsGrid()})
        EXPECT_TRUE(grid->ReadOnly()) << grid->objectName().toStdString();
    EXPECT_EQ(view->ExtensionPopupMenu()->objectName(), QStringLiteral("ExtensionGridPopupMenu"));
}

// One row of the table below: a client width, a spacing, and the width expected for the functions
// box.
struct WidthCase
{
    int ClientWidth;
    int H;
    int Functions;
};

class ExtensionsWidthTest : public testing::TestWithParam<WidthCase>
{
};

TEST_P(ExtensionsWidthTest, FunctionsAndCollationsShareTheWidth)
{
    EXPECT_EQ(TStelvaneExtensionsView::FunctionsBoxWidth(GetParam().ClientWidth, GetParam().H), GetParam().Functions);
}

// The expected numbers agree with (ClientWidth - 3 * H) / 2 rounded down: (1000 - 12) / 2 = 494,
// 1001 gives 494.5 and so 494 too, (999 - 15) / 2 = 492, and a width of 12 is used up by the
// spacing, leaving 0.
INSTANTIATE_TEST_SUITE_P(Widths, ExtensionsWidthTest,
                         testing::Values(WidthCase{1000, 4, 494}, WidthCase{1001, 4, 494}, WidthCase{999, 5, 492},
                                         WidthCase{12, 4, 0}));

TEST_F(ExtensionsPageTest, TheLiveViewGivesTheFunctionsBoxItsShare)
{
    container->resize(1000, 600);
    QApplication::processEvents();
    // The expected share is worked out from the view's own width and the spacing in use, not from
    // the 1000 given to the container.
    const int h = PageViewTools::SmallestHorzSpacing();
    EXPECT_EQ(view->FunctionsGroupBox()->width(), TStelvaneExtensionsView::FunctionsBoxWidth(view->width(), h));
}

TEST_F(ExtensionsPageTest, TheExtensionsBoxHeightComesBack)
{
    view->ExtensionsGroupBox()->SetHeight(321);
    QApplication::processEvents();
    // Both objects are destroyed here, so a height of 321 on the new box can come only from
    // something stored outside them.
    Rebuild();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ExtensionsGroupBox()->height(), 321);
    // Moves the box off 321 again before the test ends.
    view->ExtensionsGroupBox()->SetHeight(200);
}

// The log page: the "Clear" button empties the log through its view model; the grid
// takes no edits and has no filter row, and follows the settings' cell hints.
TEST(LogPageTest, ClearEmptiesTheLogAndTheGridTakesNoEdits)
{
    Jorv::Controls::TJorvTabSheet container;
    TStelvaneLogViewModel vm;
    vm.SetViewContainer(&container);
    TStelvaneLogViewFactory().BindViewModelToView(&vm, nullptr, &container);
    auto *view = container.findChild<TStelvaneLogView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(container.Caption(), QStringLiteral("Log"));
    vm.Add(nullptr, QStringLiteral("select 1"), QString(), 0, -1, 1);
    vm.Add(nullptr, QStringLiteral("select 2"), QString(), 0, -1, 1);
    EXPECT_EQ(view->DataSource()->DataSet(), vm.DataSet());
    EXPECT_EQ(vm.DataSet()->RecordCount(), 2);
    view->ClearButton()->click();
    EXPECT_EQ(vm.DataSet()->RecordCount(), 0);
    EXPECT_TRUE(view->Grid()->ReadOnly());
    EXPECT_FALSE(view->Grid()->ShowFilter());
    EXPECT_TRUE(view->Grid()->Sorting());

    // The settings object is shared, so the test starts from whatever value it finds, flips it and
    // puts it back. Checking the view after both changes shows that it follows without being bound
    // again.
    TStelvaneSettings &settings = StelvaneSettings();
    const bool hints = settings.ShowCellHints();
    settings.SetShowCellHints(!hints);
    EXPECT_EQ(view->ShowCellHints(), !hints);
    settings.SetShowCellHints(hints);
    EXPECT_EQ(view->ShowCellHints(), hints);
}

} // namespace
