/*
 * Checks that file drops sent to a widget end up with the TDragDrop set on it. DropFilesOn sends
 * an enter and a drop straight to a widget; TDropTargetWidget counts what its own handlers get,
 * while TDropReceiver keeps the arguments of the last drop event. The steps of the test build on
 * each other, since neither the counters nor the receiver are reset between drops.
 */
#include "UI/DragDrop.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Jorv::UI;

namespace {

// A target that takes drags of its own and notes those its handlers see.
class TDropTargetWidget : public QWidget
{
public:
    TDropTargetWidget() { setAcceptDrops(true); }

    int dragsSeen = 0;
    int dropsSeen = 0;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        ++dragsSeen;
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        ++dropsSeen;
        event->acceptProposedAction();
    }
};

class TDropReceiver : public QObject
{
public:
    void Dropped(QObject *sender, QPoint pos, const QStringList &names)
    {
        ++drops;
        this->sender = sender;
        this->pos = pos;
        this->names = names;
    }

    int drops = 0;
    QObject *sender = nullptr;
    QPoint pos;
    QStringList names;
};

// Drags the names onto the target and drops them at Pos, as the desktop would.
void DropFilesOn(QWidget *target, const QStringList &names, QPoint pos)
{
    // The events only point at this data, which is enough because sendEvent returns after they are
    // handled.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &name : names)
        urls.append(QUrl::fromLocalFile(name));
    data.setUrls(urls);
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

TEST(DragDrop, DroppedFilesReachTheOwnerNotTheTargetAndFollowTheTarget)
{
    QTemporaryDir folder;
    QStringList names;
    // The names are out of alphabetical order, so a sorted result would fail the comparisons
    // below.
    for (const char *name : {"b.sql", "a.db", "c folder"}) {
        names.append(folder.filePath(QString::fromUtf8(name)));
        // Opening creates the empty file, and the temporary QFile closes it again at the end of
        // the statement.
        QFile(names.constLast()).open(QIODevice::WriteOnly);
    }
    // Locals are destroyed in reverse order, so drop goes before the widgets, receiver and list
    // whose addresses it is given.
    TDropTargetWidget target, later;
    TDropReceiver receiver;
    QStringList copy;
    TDragDrop drop;
    drop.SetDropTarget(&target);
    drop.SetTargetStrings(&copy);
    drop.SetOnDrop(TDropEvent(&receiver, &TDropReceiver::Dropped));
    DropFilesOn(&target, names, {7, 9});
    EXPECT_EQ(receiver.drops, 0) << "a component made in code accepts nothing at first";
    EXPECT_EQ(target.dropsSeen, 1);

    drop.SetAcceptDrag(true);
    EXPECT_TRUE(target.acceptDrops());
    DropFilesOn(&target, names, {12, 34});
    EXPECT_EQ(drop.Files(), names);
    EXPECT_EQ(copy, names);
    EXPECT_EQ(receiver.drops, 1);
    EXPECT_EQ(receiver.sender, &drop);
    EXPECT_EQ(receiver.pos, QPoint(12, 34));
    EXPECT_EQ(receiver.names, names);
    EXPECT_EQ(target.dropsSeen, 1) << "the target saw the drop";
    EXPECT_EQ(target.dragsSeen, 1) << "the target saw the drag";

    drop.SetDropTarget(&later);
    EXPECT_TRUE(target.acceptDrops()) << "its own setting is lost";
    // Once released, the old target handles drops itself again, so its count goes from 1 to 2.
    DropFilesOn(&target, names.mid(0, 1), {1, 1});
    EXPECT_EQ(target.dropsSeen, 2);
    DropFilesOn(&later, names.mid(1), {1, 1});
    EXPECT_EQ(later.dropsSeen, 0);
    // Just the last two names are left: a new drop replaces the list instead of adding to it.
    EXPECT_EQ(copy, names.mid(1));
    EXPECT_EQ(receiver.drops, 2);
}
