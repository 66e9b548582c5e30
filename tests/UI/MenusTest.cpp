/*
 * Checks the menu model in TJorvMenu, where entries sit in one list and form a tree only because
 * each names its parent. Two tests fill a menu through Add, AddSeparator and AddSubItem: one reads
 * the entries back by index, name and child count, the other checks that an unknown parent is
 * refused. The last test writes the properties of a single item and compares what its observer
 * heard with the expected announcements.
 */
#include "UI/Menus.h"

#include "System/Platform/Exception.h"

#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace Jorv::UI {
namespace {

// Keeps the announced property names in order, so one list comparison proves the order, the number
// and the absence of announcements.
class MenusObserver : public QObject
{
public:
    QStringList Names;
    void Changed(QObject *, const QString &name) { Names.append(name); }
    // Built anew on each call, so AddObserver and RemoveObserver get separate values that name the
    // same object and method.
    System::TPropertyChangedEvent Event() { return {this, &MenusObserver::Changed}; }
};

TEST(MenusTest, EntriesFormATreeThroughTheirParentNames)
{
    TJorvMenu menu;
    TJorvMenuItem *file = menu.AddSubItem(QStringLiteral("miFile"), {}, QStringLiteral("&File"));
    TJorvMenuItem *open = menu.Add(QStringLiteral("miFileOpen"), QStringLiteral("miFile"),
                                   QStringLiteral("acFileOpen"), QStringLiteral("&Open..."),
                                   QStringLiteral("pngFileOpen"));
    // The parent is written in another case on purpose; the separator must still be counted among
    // the three children of miFile.
    TJorvMenuItem *separator = menu.AddSeparator(QStringLiteral("MIFILE"));
    TJorvMenuItem *recent = menu.AddSubItem(QStringLiteral("miFileRecent"),
                                            QStringLiteral("miFile"), QStringLiteral("Recent"));
    menu.Add(QStringLiteral("miHelp"), {}, {}, QStringLiteral("&Help"));
    menu.Add(QStringLiteral("miHelpAbout"), QStringLiteral("mihelp"),
             QStringLiteral("acHelpAbout"), QStringLiteral("About"));

    // Entries of every depth count, and the index follows the order of adding, so miFileOpen is at
    // 1.
    ASSERT_EQ(menu.Count(), 6);
    EXPECT_EQ(menu[1], open);
    EXPECT_TRUE(file->IsSubItem());
    EXPECT_FALSE(file->IsSeparator());
    EXPECT_TRUE(file->ActionName().isEmpty());
    EXPECT_EQ(open->ParentName(), QStringLiteral("miFile"));
    EXPECT_EQ(open->ActionName(), QStringLiteral("acFileOpen"));
    EXPECT_EQ(open->Caption(), QStringLiteral("&Open..."));
    EXPECT_EQ(open->DefaultCaption(), QStringLiteral("&Open..."));
    EXPECT_EQ(open->ImageName(), QStringLiteral("pngFileOpen"));
    EXPECT_FALSE(open->IsSubItem() || open->IsSeparator());
    EXPECT_TRUE(separator->IsSeparator());
    EXPECT_TRUE(separator->Name().isEmpty() && separator->Caption().isEmpty());

    // Names compare without regard to case; an empty sub-menu stays a sub-menu.
    EXPECT_EQ(menu.ChildCount(QStringLiteral("miFile")), 3);
    EXPECT_EQ(menu.ChildCount(QStringLiteral("MIHELP")), 1);
    EXPECT_EQ(menu.ChildCount(QStringLiteral("miFileRecent")), 0);
    EXPECT_TRUE(recent->IsSubItem());
    // An empty parent name asks for the top level, here miFile and miHelp.
    EXPECT_EQ(menu.ChildCount(QString()), 2);
    EXPECT_EQ(menu.GetItemByName(QStringLiteral("MIFILEOPEN")), open);
    EXPECT_EQ(menu.GetItemByName(QStringLiteral("miFileOpen")), open);
    EXPECT_EQ(menu.GetItemByName(QStringLiteral("miNone")), nullptr);
}

TEST(MenusTest, AParentThatNamesNoEntryIsAnAssertionFailureAndAddsNothing)
{
    TJorvMenu menu;
    menu.AddSubItem(QStringLiteral("miFile"), {}, QStringLiteral("File"));
    // The last case asks for miFil, a mere prefix of the existing miFile, so a lookup that accepts
    // partial names would be caught.
    const std::function<void()> adds[] = {
        [&] { menu.Add(QStringLiteral("miX"), QStringLiteral("miEdit"), {}, QStringLiteral("X")); },
        [&] { menu.AddSeparator(QStringLiteral("miEdit")); },
        [&] { menu.AddSubItem(QStringLiteral("miX"), QStringLiteral("miFil"), QStringLiteral("X")); },
    };
    for (const auto &add : adds) {
        try {
            add();
            ADD_FAILURE() << "added under a missing parent";
        } catch (const System::EAssertionFailed &e) {
            EXPECT_EQ(e.Failure(), QStringLiteral("Assertion failure"));
        }
    }
    // Only miFile remains: the check for the parent has to come before anything is put in the
    // list.
    EXPECT_EQ(menu.Count(), 1);
}

TEST(MenusTest, WritesAnnounceOnlyChanges)
{
    TJorvMenuItem item;
    MenusObserver heard;
    item.AddObserver(heard.Event());
    item.SetDefaultCaption(QStringLiteral("&File"));
    item.SetCaption(QStringLiteral("&Datei"));
    item.SetCaption(QStringLiteral("&Datei"));
    item.SetName(QStringLiteral("miFile"));
    item.SetParentName(QStringLiteral("miMain"));
    item.SetActionName(QStringLiteral("acFile"));
    item.SetImageName(QStringLiteral("pngFile"));
    item.SetIsSeparator(false); // the initial value
    item.SetIsSeparator(true);
    item.SetIsSubItem(true);
    item.SetIsSubItem(true);
    // The first Caption comes from SetDefaultCaption, which changes the caption of a fresh item
    // along with its default. The second comes from the change to "&Datei"; repeating that value
    // announces nothing.
    EXPECT_EQ(heard.Names, QStringList({"DefaultCaption", "Caption", "Caption", "Name",
                                        "ParentName", "ActionName", "ImageName",
                                        "IsSeparator", "IsSubItem"}));
    // Writing the caption must not write through to the default.
    EXPECT_EQ(item.DefaultCaption(), QStringLiteral("&File"));
    item.RemoveObserver(heard.Event());
}

} // namespace
} // namespace Jorv::UI
