/*
 * Checks where TDockLayout places docked children, and how it sizes the container itself when auto
 * size is on. The main test is a table: for a case it builds a container, docks the children in
 * order, lays out once and compares geometries. The containers are never shown and Qt holds back
 * the resize event of a hidden widget, so the tests call Relayout themselves after a change.
 */
#include "Controls/DockLayout.h"

#include "UI/ToolsVcl.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace Jorv::Controls;

namespace {

// One child of a case. The expected rectangle is in the container's coordinates and excludes the
// child's margins.
struct DockLayoutChild
{
    TAlign align;
    QSize size;                  // as resized before docking
    QMargins margins = {};       // stored as the aligned margins
    bool withMargins = false;    // "AlignWithMargins"
    QRect expected;
};

struct DockLayoutCase
{
    const char *name;
    QSize container;
    QMargins padding;
    std::vector<DockLayoutChild> children; // in creation order
};

} // namespace

TEST(DockLayoutTest, ChildrenTakeStripsTopsBottomsLeftsRightsThenClientInCreationOrder)
{
    // First case worked through: padding leaves x 2 to 196 and y 3 to 95. The top child, 10 high
    // with margins 2 and 4, sits at y 5 and uses 16, so the rest starts at 19. The bottom takes 15
    // from 95, giving y 80 and 61 between them. Left takes 20, right 30, and 194 - 50 leaves the
    // client 144. In the last case 50 - 30 - 30 is negative, so the client's width is 0.
    const DockLayoutCase cases[] = {
        {"one of each, added out of order, with padding and one child's margins",
         {200, 100}, {2, 3, 4, 5},
         {{alLeft, {20, 7}, {}, false, {2, 19, 20, 61}},
          {alTop, {9, 10}, {1, 2, 3, 4}, true, {3, 5, 190, 10}},
          {alClient, {1, 1}, {}, false, {22, 19, 144, 61}},
          {alBottom, {9, 15}, {}, false, {2, 80, 194, 15}},
          {alRight, {30, 7}, {}, false, {166, 19, 30, 61}}}},
        {"two tops stack in creation order; margins without AlignWithMargins are ignored",
         {100, 100}, {},
         {{alTop, {5, 10}, {}, false, {0, 0, 100, 10}},
          {alTop, {5, 20}, {7, 7, 7, 7}, false, {0, 10, 100, 20}},
          {alClient, {1, 1}, {1, 1, 1, 1}, true, {1, 31, 98, 68}}}},
        {"two rights stack inwards from the right edge; an undocked child stays put",
         {100, 50}, {1, 1, 1, 1},
         {{alRight, {10, 5}, {}, false, {89, 1, 10, 48}},
          {alNone, {6, 6}, {}, false, {0, 0, 6, 6}},
          {alRight, {20, 5}, {}, false, {69, 1, 20, 48}}}},
        {"strips wider than the container leave an empty client",
         {50, 40}, {},
         {{alLeft, {30, 5}, {}, false, {0, 0, 30, 40}},
          {alRight, {30, 5}, {}, false, {20, 0, 30, 40}},
          {alClient, {9, 9}, {}, false, {30, 0, 0, 40}}}},
    };
    for (const DockLayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget container;
        auto *layout = new TDockLayout(&container);
        layout->SetPadding(c.padding);
        std::vector<QWidget *> children;
        for (const DockLayoutChild &child : c.children) {
            auto *widget = new QWidget(&container);
            // An undocked child must keep this geometry; for a docked one only part of the size
            // matters, such as the height of a top child.
            widget->setGeometry(QRect(QPoint(0, 0), child.size));
            // SetAlignedMargins stores the margins and turns them on. The other branch writes just
            // the property, to show that stored margins alone do not move a child.
            if (child.withMargins)
                Jorv::UI::SetAlignedMargins(widget, child.margins.left(), child.margins.top(),
                                            child.margins.right(), child.margins.bottom());
            else if (!child.margins.isNull())
                widget->setProperty("Margins", QVariant::fromValue(child.margins));
            if (child.align == alNone)
                widget->setParent(&container);
            else
                layout->AddControl(widget, child.align);
            children.push_back(widget);
        }
        container.resize(c.container);
        layout->Relayout();
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(children[i]->geometry(), c.children[i].expected) << "child " << i;
    }
}

TEST(DockLayoutTest, AKeptSizeSurvivesTheContainerResizingAndAHiddenChildGivesUpItsStrip)
{
    QWidget container;
    auto *layout = new TDockLayout(&container);
    // Declared after the container, so they are destroyed before it; a QWidget deletes the
    // children it still has, which must not happen to locals.
    QWidget top, client;
    top.resize(10, 25);
    layout->AddControl(&top, alTop);
    layout->AddControl(&client, alClient);
    container.resize(80, 60);
    layout->Relayout();
    // The second layout must start from the height of 25 again while the width follows the
    // container from 80 to 120; the client gets 90 - 25 = 65.
    container.resize(120, 90);
    layout->Relayout();
    EXPECT_EQ(top.geometry(), QRect(0, 0, 120, 25));
    EXPECT_EQ(client.geometry(), QRect(0, 25, 120, 65));
    // Nothing here was ever shown, so isVisible() is false for both children all along; the
    // explicit hide is what has to make the difference.
    top.hide();
    layout->Relayout();
    EXPECT_EQ(client.geometry(), QRect(0, 0, 120, 90));
}

TEST(DockLayoutTest, AutoSizeShrinksTheContainerToItsChildren)
{
    QWidget container;
    container.resize(300, 200);
    auto *layout = new TDockLayout(&container);
    layout->SetPadding({2, 2, 2, 2});
    QWidget top, left, right;
    top.resize(5, 10);
    // The top's width of 5 is stretched by docking, so its minimum width is what counts for the
    // container.
    top.setMinimumWidth(40);
    left.resize(25, 5);
    left.setMinimumHeight(12);
    Jorv::UI::SetAlignedMargins(&left, 1, 1, 1, 1);
    right.resize(8, 3);
    layout->AddControl(&top, alTop);
    layout->AddControl(&left, alLeft);
    layout->AddControl(&right, alRight);
    layout->SetAutoSize(true);
    layout->Relayout();
    // Width: the top's least 40 against left 25 + 2 margins + right 8; height: top 10 +
    // the left's least 12 + 2 margins, each inside 2 of padding all round.
    EXPECT_EQ(container.size(), QSize(44, 28));
    // Left starts at 2 padding + 1 margin = 3 and at 2 + 10 + 1 = 13. Right ends at 44 - 2, so it
    // starts at 34, and without margins it fills the 14 below the top.
    EXPECT_EQ(left.geometry(), QRect(3, 13, 25, 12));
    EXPECT_EQ(right.geometry(), QRect(34, 12, 8, 14));
}
