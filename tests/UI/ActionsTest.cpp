/*
 * Checks which property names an action announces when it is written to, how its tooltip is put
 * together, and how an action list stores and finds its entries. An observer object is hooked to
 * an action and collects the announced names, and the tests compare the whole collected list, so a
 * missing, extra or misplaced announcement fails alike. The ExplainCommands switch outlives a
 * test, so tests that change it take a restoring guard before they do.
 */
#include "UI/Actions.h"

#include <QScopeGuard>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace Jorv::UI {
namespace {

// Records what an action announces, and lets a handler be bound to it.
class ActionsObserver : public QObject
{
public:
    // Both lists gain one entry per announcement. Tests clear Names between steps and leave
    // Senders alone, so the two match by index only until the first clear.
    QStringList Names;
    QList<QObject *> Senders;
    void Changed(QObject *sender, const QString &name)
    {
        Senders.append(sender);
        Names.append(name);
    }
    // Builds a new value on each call. RemoveObserver is therefore given an equal object and
    // method pair, not the very value that was passed to AddObserver.
    System::TPropertyChangedEvent Event() { return {this, &ActionsObserver::Changed}; }
    // Run and Other are both empty; they exist as two different methods so that a test can bind
    // one object with different code.
    void Run(QObject *) {}
    void Other(QObject *) {}
};

// ExplainCommands is process-wide: each test that switches it puts it back.
auto ActionsRestoreExplainCommands()
{
    // The capture reads the switch when the guard is made, so the guard has to come before the
    // first ApplyExplainCommands. The result must be kept in a named variable, or it would restore
    // at once.
    return qScopeGuard([was = ExplainCommands()] { ApplyExplainCommands(was); });
}

TEST(ActionsTest, WritesAnnounceOnlyChangesWithTheTooltipTheyAffect)
{
    TJorvAction action;
    ActionsObserver heard;
    action.AddObserver(heard.Event());

    action.SetDefaultCaption(QStringLiteral("&Open"));
    // One write gives three names because the caption follows the default caption, and the tooltip
    // falls back to the caption while no hint is set.
    EXPECT_EQ(heard.Names, QStringList({"DefaultCaption", "Caption", "ToolTip"}));
    EXPECT_EQ(action.Caption(), QStringLiteral("&Open"));

    heard.Names.clear();
    action.SetCaption(QStringLiteral("Ö&ffnen")); // a translation
    action.SetCaption(QStringLiteral("Ö&ffnen"));
    action.SetHint(QStringLiteral("Open a file"));
    // A description shows in the tooltip only while ExplainCommands is on, as the tooltip cases
    // below show. This test does not set the switch but takes it as it finds it.
    action.SetDescription(QStringLiteral("Opens a database file."));
    action.SetName(QStringLiteral("acFileOpen"));
    action.SetName(QStringLiteral("acFileOpen"));
    action.SetEnabled(true); // the initial value
    action.SetEnabled(false);
    action.SetVisible(false);
    action.SetImageName(QStringLiteral("pngFileOpen"));
    action.SetShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    action.SetShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(heard.Names,
              QStringList({"Caption", "ToolTip", "Hint", "ToolTip", "Description", "ToolTip",
                           "Name", "Enabled", "Visible", "ImageName", "Shortcut"}));
    EXPECT_EQ(action.DefaultCaption(), QStringLiteral("&Open"));

    // A new default caption overrides the translation.
    heard.Names.clear();
    action.SetDefaultCaption(QStringLiteral("Open"));
    // The hint set earlier already stands in place of the caption in the tooltip, yet ToolTip is
    // still expected: it is announced along with the caption, whether or not its text differs.
    EXPECT_EQ(heard.Names, QStringList({"DefaultCaption", "Caption", "ToolTip"}));
    action.RemoveObserver(heard.Event());
}

TEST(ActionsTest, AHandlerWithTheStoredCodeCountsAsUnchanged)
{
    TJorvAction action;
    ActionsObserver heard, one, another;
    action.AddObserver(heard.Event());
    action.SetOnExecute(System::TNotifyEvent(&one, &ActionsObserver::Run));
    // The same method on another object counts as no change, so the first object stays bound. Of
    // the five writes, the first, the one with Other and the first empty one announce, which makes
    // three names.
    action.SetOnExecute(System::TNotifyEvent(&another, &ActionsObserver::Run));
    EXPECT_EQ(action.OnExecute().Object(), &one);
    action.SetOnExecute(System::TNotifyEvent(&one, &ActionsObserver::Other));
    action.SetOnExecute(System::TNotifyEvent());
    action.SetOnExecute(System::TNotifyEvent());
    EXPECT_EQ(heard.Names, QStringList({"OnExecute", "OnExecute", "OnExecute"}));
    action.RemoveObserver(heard.Event());
}

TEST(ActionsTest, ToolTipOfHintCaptionAndDescription)
{
    const auto restore = ActionsRestoreExplainCommands();
    struct Case
    {
        const char *Hint, *Caption, *Description;
        bool Explain;
        const char *ToolTip;
    };
    // The first line is the hint, or the caption if the hint is empty. The description follows
    // after "\r\n" only with Explain on, and stands alone without a line break when both others
    // are empty.
    const Case cases[] = {
        {"Open a file", "Open", "Opens a database.", true, "Open a file\r\nOpens a database."},
        {"Open a file", "Open", "Opens a database.", false, "Open a file"},
        {"", "Open", "Opens a database.", true, "Open\r\nOpens a database."},
        {"", "Open", "Opens a database.", false, "Open"},
        {"", "", "Opens a database.", true, "Opens a database."},
        {"", "", "Opens a database.", false, ""},
        {"Open a file", "Open", "", true, "Open a file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ToolTip);
        ApplyExplainCommands(c.Explain);
        TJorvAction action;
        action.SetCaption(QString::fromUtf8(c.Caption));
        action.SetHint(QString::fromUtf8(c.Hint));
        action.SetDescription(QString::fromUtf8(c.Description));
        EXPECT_EQ(action.ToolTip(), QString::fromUtf8(c.ToolTip));
        EXPECT_EQ(action.property("ToolTip").toString(), QString::fromUtf8(c.ToolTip));
    }
}

TEST(ActionsTest, SwitchingExplainCommandsAnnouncesTheTooltipOfEveryLiveAction)
{
    // Declared first and so destroyed last: the switch goes back after this test's actions and
    // observer are gone.
    const auto restore = ActionsRestoreExplainCommands();
    ApplyExplainCommands(true);
    TJorvActionList list;
    TJorvAction *first = list.Add(QStringLiteral("acOne"), QStringLiteral("One"), {});
    TJorvAction *second = list.Add(QStringLiteral("acTwo"), QStringLiteral("Two"), {});
    auto loose = std::make_unique<TJorvAction>(); // in no list, live all the same
    auto destroyed = std::make_unique<TJorvAction>();
    ActionsObserver heard;
    for (TJorvAction *action : {first, second, loose.get(), destroyed.get()})
        action->AddObserver(heard.Event());
    // Destroyed with its observer still attached. The switch must no longer reach it, which leaves
    // three announcements for four observed actions.
    destroyed.reset();

    ApplyExplainCommands(false);
    EXPECT_FALSE(ExplainCommands());
    EXPECT_EQ(heard.Names, QStringList({"ToolTip", "ToolTip", "ToolTip"}));
    EXPECT_EQ(heard.Senders, QList<QObject *>({first, second, loose.get()}));

    heard.Names.clear();
    ApplyExplainCommands(false);
    EXPECT_TRUE(heard.Names.isEmpty());
}

// Switches the flag back while it is being announced: the second call is ignored.
class ActionsReentrant : public QObject
{
public:
    int Calls = 0;
    void Changed(QObject *, const QString &)
    {
        // Counted before the nested switch, so a nested announcement would push Calls above one.
        // Without the guard each announcement would flip the switch again and recurse without end.
        ++Calls;
        ApplyExplainCommands(!ExplainCommands());
    }
};

TEST(ActionsTest, ASwitchWhileAnnouncingIsIgnoredAndTheGuardIsReleased)
{
    const auto restore = ActionsRestoreExplainCommands();
    ApplyExplainCommands(true);
    TJorvAction action;
    ActionsReentrant observer;
    action.AddObserver({&observer, &ActionsReentrant::Changed});
    ApplyExplainCommands(false);
    EXPECT_EQ(observer.Calls, 1);
    EXPECT_FALSE(ExplainCommands());
    // The switch is off here, so this is a real change: Calls goes to 2, the observer's attempt to
    // turn it off again is ignored, and it stays on.
    ApplyExplainCommands(true); // the guard is down again
    EXPECT_EQ(observer.Calls, 2);
    EXPECT_TRUE(ExplainCommands());
    action.RemoveObserver({&observer, &ActionsReentrant::Changed});
}

TEST(ActionsTest, ListAddsInOrderAndFindsNamesExactly)
{
    TJorvActionList list;
    ActionsObserver handler;
    TJorvAction *open = list.Add(QStringLiteral("acFileOpen"), QStringLiteral("Open"),
                                 QStringLiteral("pngFileOpen"),
                                 System::TNotifyEvent(&handler, &ActionsObserver::Run),
                                 QKeySequence(QStringLiteral("Ctrl+O")));
    TJorvAction *save = list.Add(QStringLiteral("acFileSave"), QStringLiteral("Save"), {});
    // A repeated name is accepted as a third entry, and the lookup below still answers the first
    // one added.
    list.Add(QStringLiteral("acFileOpen"), QStringLiteral("Second"), {});
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], open);
    EXPECT_EQ(open->Caption(), QStringLiteral("Open"));
    EXPECT_EQ(open->ImageName(), QStringLiteral("pngFileOpen"));
    EXPECT_EQ(open->OnExecute(), System::TNotifyEvent(&handler, &ActionsObserver::Run));
    EXPECT_EQ(open->Shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_TRUE(open->Enabled() && open->Visible());
    EXPECT_FALSE(save->OnExecute().IsAssigned());

    EXPECT_EQ(list.GetItemByName(QStringLiteral("acFileOpen")), open);
    EXPECT_EQ(list.GetItemByName(QStringLiteral("acFileSave")), save);
    EXPECT_EQ(list.GetItemByName(QStringLiteral("ACFILEOPEN")), nullptr);
    EXPECT_EQ(list.GetItemByName(QStringLiteral("acfilesave")), nullptr);
    EXPECT_EQ(list.GetItemByName(QString()), nullptr);
}

} // namespace
} // namespace Jorv::UI
