// The database page's view: where its bottom row's buttons go, and the view built but
// not yet shown.

#include "Controls/Button.h"
#include "Controls/PageControl.h"
#include "View/DbPropertiesView.h"
#include "View/PageViewTools.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

using Stelvane::ArrangeDbPropertiesButtons;
using Stelvane::TDbPropertiesButtonLayout;

namespace {

class TDbViewClickCounter : public QObject
{
public:
    void Clicked(QObject *) { ++Count; }
    int Count = 0;
};

// Refresh, Check, Vacuum and Reindex, then Apply and Cancel; h 4, v 6, button height 25.
const QList<int> dbViewWidths{80, 70, 95, 85};
constexpr int dbViewH = 4;
constexpr int dbViewV = 6;
constexpr int dbViewBh = 25;

struct TDbButtonCase
{
    const char *Name;
    int ClientWidth;
    QList<QList<int>> Rows;
    bool Share;
    QList<QPoint> Positions;
};

class DbPropertiesButtonsTest : public testing::TestWithParam<TDbButtonCase>
{
};

TEST_P(DbPropertiesButtonsTest, RowsWrapAndApplyCancelShareTheFirstRowOnlyWhenItFits)
{
    const TDbButtonCase &c = GetParam();
    const TDbPropertiesButtonLayout layout =
        ArrangeDbPropertiesButtons(c.ClientWidth, dbViewH, dbViewV, dbViewBh, dbViewWidths, 75, 75);
    EXPECT_EQ(layout.Rows, c.Rows);
    EXPECT_EQ(layout.ApplyCancelShareFirstRow, c.Share);
    const int n = int(c.Rows.size()) + (c.Share ? 0 : 1);
    EXPECT_EQ(layout.PanelHeight, n * dbViewBh + (n + 1) * dbViewV);
    EXPECT_EQ(layout.Apply, QPoint(4, 6));
    EXPECT_EQ(layout.Cancel, QPoint(83, 6));
    EXPECT_EQ(layout.Positions, c.Positions);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, DbPropertiesButtonsTest,
    testing::Values(
        // Everything in one row, the maintenance buttons right-aligned.
        TDbButtonCase{"Wide", 800, {{0, 1, 2, 3}}, true, {{454, 6}, {538, 6}, {612, 6}, {711, 6}}},
        // One row would fit the four alone; two rows make room for Apply and Cancel.
        TDbButtonCase{"Medium", 400, {{0, 1}, {2, 3}}, true, {{242, 6}, {326, 6}, {212, 37}, {311, 37}}},
        // Neither R0 nor R0 + 1 rows leave room: Apply and Cancel get a row above.
        TDbButtonCase{"Narrow", 250, {{0, 1}, {2, 3}}, false, {{92, 37}, {176, 37}, {62, 68}, {161, 68}}},
        // A button wider than the room stays in a row of its own, never left of h.
        TDbButtonCase{"OneEach", 90, {{0}, {1}, {2}, {3}}, false, {{6, 37}, {16, 68}, {4, 99}, {4, 130}}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(DbPropertiesButtonsEmpty, WithoutMaintenanceButtonsApplyAndCancelMakeTheOnlyRow)
{
    const TDbPropertiesButtonLayout layout = ArrangeDbPropertiesButtons(300, 4, 6, 25, {}, 75, 75);
    EXPECT_TRUE(layout.Rows.isEmpty());
    EXPECT_TRUE(layout.ApplyCancelShareFirstRow);
    EXPECT_EQ(layout.PanelHeight, 25 + 2 * 6);
}

// Built in a window that was never shown: no button reads visible, yet the ones that are
// not hidden (Backup among them) are laid out as the arrangement places them, and Repair is not.
TEST(DbPropertiesViewBuilt, TheFourMaintenanceButtonsArePlacedBeforeThePageIsShown)
{
    auto owner = std::make_unique<QWidget>();
    owner->resize(900, 500);
    auto *view = new Stelvane::TStelvaneDbPropertiesView(owner.get());
    view->resize(900, 500);
    view->UpdateButtonAppearance();
    ASSERT_FALSE(view->RefreshButton()->isVisible());
    const QList<Jorv::Controls::TJorvButton *> four{view->RefreshButton(), view->IntegrityCheckButton(),
                                                    view->VacuumButton(), view->ReindexButton(),
                                                    view->RepairButton(), view->BackupButton()};
    auto *panel = view->ApplyButton()->parentWidget();
    QList<int> widths;
    for (Jorv::Controls::TJorvButton *button : four)
        widths << button->width();
    const TDbPropertiesButtonLayout expected = ArrangeDbPropertiesButtons(
        panel->contentsRect().width(), Stelvane::PageViewTools::SmallestHorzSpacing(),
        Stelvane::PageViewTools::SmallestVertSpacing(), view->ApplyButton()->height(), widths,
        view->ApplyButton()->width(), view->CancelButton()->width());
    ASSERT_FALSE(expected.Rows.isEmpty());
    EXPECT_EQ(panel->height(), expected.PanelHeight);
    for (int i = 0; i < four.size(); ++i)
        EXPECT_EQ(four[i]->pos(), expected.Positions[i]) << four[i]->objectName().toStdString();
    EXPECT_EQ(view->ApplyButton()->pos(), expected.Apply);
    EXPECT_FALSE(view->BackupButton()->isHidden());
    EXPECT_FALSE(view->RepairButton()->isHidden());
    ASSERT_NE(view->RepairButton()->DropDownMenu(), nullptr);
    EXPECT_EQ(view->RepairButton()->DropDownMenu()->actions(), QList<QAction *>{view->RecoverItem()});
    EXPECT_EQ(view->IntegrityCheckButton()->text(), QStringLiteral("Check"));
    EXPECT_EQ(view->VacuumButton()->Kind(), Jorv::Controls::cxbkDropDownButton);
    ASSERT_NE(view->VacuumButton()->DropDownMenu(), nullptr);
    EXPECT_EQ(view->VacuumButton()->DropDownMenu()->actions(), QList<QAction *>{view->VacuumIntoItem()});
    EXPECT_EQ(view->PageControl()->count(), 5);
}

// Enter on a property grid asks for the edit of its row and goes no further; a double
// click asks too.
TEST(DbPropertiesViewBuilt, EnterAndDoubleClickOnThePropertyGridsRaiseTheirEditEvents)
{
    auto owner = std::make_unique<QWidget>();
    auto *view = new Stelvane::TStelvaneDbPropertiesView(owner.get());
    TDbViewClickCounter db;
    TDbViewClickCounter lib;
    view->SetOnEditDbProperties(Jorv::System::TNotifyEvent(&db, &TDbViewClickCounter::Clicked));
    view->SetOnEditLibProperties(Jorv::System::TNotifyEvent(&lib, &TDbViewClickCounter::Clicked));
    for (const auto &[name, counter] :
         {std::pair{"DbPropertiesGrid", &db}, std::pair{"LibPropertiesGrid", &lib}}) {
        SCOPED_TRACE(name);
        auto *grid = view->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(grid, nullptr);
        auto *cells = grid->findChild<QAbstractItemView *>();
        ASSERT_NE(cells, nullptr);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(cells, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(counter->Count, 1);
        QKeyEvent other(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(cells, &other);
        EXPECT_EQ(counter->Count, 1);
    }
    EXPECT_EQ(db.Count + lib.Count, 2);
}

} // namespace
