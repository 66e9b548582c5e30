/*
 * Drags a splitter with simulated mouse events and reads how the docked neighbour and the client
 * share the room afterwards. SplitterForm sets up the window, Drag presses and moves, and Release
 * lets go, separately when a test has to look at the sizes in between. The handle itself counts
 * for 5 pixels in the sums.
 */
#include "Controls/DockLayout.h"
#include "Controls/Splitter.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Jorv::Controls;

namespace {

// A 300 × 200 form: Neighbour docked at Align with a kept size of 100, the splitter
// after it, a client filling the rest.
struct SplitterForm
{
    explicit SplitterForm(TAlign align, TResizeStyle style = rsUpdate, int neighbourMinimum = 0)
    {
        layout = new TDockLayout(&form);
        neighbour = new QWidget(&form);
        neighbour->resize(100, 100);
        if (align == alTop || align == alBottom)
            neighbour->setMinimumHeight(neighbourMinimum);
        else
            neighbour->setMinimumWidth(neighbourMinimum);
        splitter = new TJorvSplitter(&form);
        splitter->SetAlign(align);
        splitter->SetResizeStyle(style);
        client = new QWidget(&form);
        layout->AddControl(neighbour, align);
        layout->AddControl(splitter, align);
        layout->AddControl(client, alClient);
        form.resize(300, 200);
        form.show();
        // Drag and Extent read the geometry straight after construction, so the layout is run at
        // once.
        layout->Relayout();
    }

    int Extent() const
    {
        return splitter->Align() == alTop || splitter->Align() == alBottom ? neighbour->height()
                                                                          : neighbour->width();
    }

    // Presses on the handle's centre, moves by Delta and, when asked, lets go there. The
    // points are fixed on the screen: a live handle moves under the mouse.
    void Drag(QPoint delta, bool release = true)
    {
        // Kept in screen coordinates and mapped again for each event. After a live move of 40 the
        // handle itself is 40 further on; a local point of centre + 40 would then ask for 80 in
        // all.
        const QPoint start = splitter->mapToGlobal(splitter->rect().center());
        QTest::mousePress(splitter, Qt::LeftButton, {}, splitter->mapFromGlobal(start));
        QTest::mouseMove(splitter, splitter->mapFromGlobal(start + delta));
        if (release)
            Release(start + delta);
    }

    void Release(QPoint global) { QTest::mouseRelease(splitter, Qt::LeftButton, {}, splitter->mapFromGlobal(global)); }

    QWidget form;
    TDockLayout *layout;
    // neighbour, splitter and client are children of form, which deletes them.
    QWidget *neighbour;
    TJorvSplitter *splitter;
    QWidget *client;
};

} // namespace

TEST(SplitterTest, DraggingResizesTheNeighbourWithinItsMinimumAndTheClientsRoom)
{
    struct Case { TAlign align; QPoint delta; int minimum; int extent; };
    // At the right and bottom the neighbour grows towards the middle: alBottom with -25 gives 100
    // + 25 = 125, and 500 downwards stops at the least size of 30.
    const Case cases[] = {
        {alLeft, {40, 0}, 0, 140},
        {alLeft, {-90, 0}, 0, 30},     // MinSize
        {alLeft, {-50, 0}, 70, 70},    // the neighbour's own minimum
        {alLeft, {500, 0}, 0, 265},    // leaves MinSize of the client: 300 - 5 - 30
        {alRight, {-40, 0}, 0, 140},   // dragged away from the right edge
        {alTop, {0, 25}, 0, 125},
        {alBottom, {0, -25}, 0, 125},
        {alBottom, {0, 500}, 0, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.align << ", delta " << c.delta.x() << ","
                                        << c.delta.y());
        SplitterForm f(c.align, rsUpdate, c.minimum);
        f.Drag(c.delta);
        EXPECT_EQ(f.Extent(), c.extent);
        const bool vertical = c.align == alTop || c.align == alBottom;
        const QSize client = f.client->size();
        // For the first case the client is left 300 - 5 - 140 = 155 pixels.
        EXPECT_EQ(vertical ? client.height() : client.width(), (vertical ? 200 : 300) - 5 - c.extent)
            << "the client fills what the neighbour and the handle leave";
    }
}

TEST(SplitterTest, OnlyLiveResizingFollowsTheMouseBeforeTheHandleIsLetGo)
{
    for (const TResizeStyle style : {rsUpdate, rsNone, rsLine, rsPattern}) {
        SplitterForm f(alLeft, style);
        EXPECT_EQ(f.splitter->ResizeStyle(), style == rsUpdate ? rsUpdate : rsNone);
        // Taken before the drag, because a live handle has moved by the time of the release.
        const QPoint target = f.splitter->mapToGlobal(f.splitter->rect().center()) + QPoint(30, 0);
        f.Drag({30, 0}, false);
        EXPECT_EQ(f.Extent(), style == rsUpdate ? 130 : 100) << int(style);
        f.Release(target);
        EXPECT_EQ(f.Extent(), 130) << int(style);
    }
}

TEST(SplitterTest, AlignTakesOnlyTheFourSidesAndIsReadByName)
{
    TJorvSplitter splitter;
    EXPECT_EQ(splitter.Align(), alLeft);
    // alNone, alClient and alCustom are ignored rather than refused with an error, so alTop stays.
    for (const TAlign align : {alTop, alNone, alClient, alCustom})
        splitter.setProperty("Align", QVariant::fromValue(align));
    EXPECT_EQ(splitter.property("Align").value<TAlign>(), alTop);
    EXPECT_EQ(TDockLayout::ControlAlign(&splitter), alTop);
}
