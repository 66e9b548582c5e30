// The main view model's actions and menu layouts against the tables they were
// transcribed from (fixtures/MainActions.txt, fixtures/MainMenus.txt): one line per
// action (name, caption, image, shortcut, description, whether it has a handler) and
// per menu entry (layout, kind, name, parent, action, caption, image).

#include "MainViewModelTestSupport.h"

#include "UI/Actions.h"
#include "UI/Menus.h"

#include <QFile>
#include <QKeySequence>

using namespace MainViewModelTest;

namespace {

// Splits a text resource into its lines. Empty parts are dropped, so the newline at the end of the
// file adds no line that the actual list lacks.
QStringList FixtureLines(const QString &resource)
{
    QFile file(resource);
    // A fixture that can't be opened gives one line naming the resource. The comparison then fails
    // with the reason in its output, where an empty list could match an empty result.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<fixture %1 missing>").arg(resource)};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Writes a shortcut the way the fixture spells it, with the modifiers in the fixed order Ctrl,
// Shift, Num: Shift and Ctrl with F5 becomes "Ctrl+Shift+F5".
QString ShortcutText(const QKeySequence &shortcut)
{
    if (shortcut.isEmpty())
        return {};
    // Only the first combination of the sequence is written. The empty check above has to come
    // first, as there is no combination to read otherwise.
    const QKeyCombination key = shortcut[0];
    QString text;
    if (key.keyboardModifiers().testFlag(Qt::ControlModifier))
        text += QStringLiteral("Ctrl+");
    if (key.keyboardModifiers().testFlag(Qt::ShiftModifier))
        text += QStringLiteral("Shift+");
    if (key.keyboardModifiers().testFlag(Qt::KeypadModifier))
        text += QStringLiteral("Num+");
    // key() carries no modifiers, so the ones written above don't appear twice. PortableText keeps
    // the key name the same on each platform and in each language.
    return text + QKeySequence(key.key()).toString(QKeySequence::PortableText);
}

// The order of the fields is the column order of MainActions.txt. The name has to stay first,
// because the test below cuts it out of the line again.
QString ActionLine(const Jorv::UI::TJorvAction &action)
{
    return QStringList{action.Name(), action.Caption(), action.ImageName(), ShortcutText(action.Shortcut()),
                       action.Description(),
                       action.OnExecute().IsAssigned() ? QStringLiteral("handler") : QStringLiteral("none")}
        .join(u'|');
}

QString MenuLine(const QString &layout, const Jorv::UI::TJorvMenuItem &entry)
{
    // The order of the questions matters: separators and submenus are sorted out first, so an
    // empty action name makes a heading only of what is left.
    const QString kind = entry.IsSeparator()            ? QStringLiteral("separator")
                         : entry.IsSubItem()            ? QStringLiteral("submenu")
                         : entry.ActionName().isEmpty() ? QStringLiteral("heading")
                                                        : QStringLiteral("item");
    return QStringList{layout, kind, entry.Name(), entry.ParentName(), entry.ActionName(),
                       entry.DefaultCaption(), entry.ImageName()}
        .join(u'|');
}

} // namespace

class MainViewModelLayout : public MainViewModelFixture
{
};

TEST_F(MainViewModelLayout, ActionsAreTheTranscribedOnesInOrder)
{
    TTestMainViewModel &main = MakeMain();
    QStringList actual;
    for (qsizetype i = 0; i < main.Actions()->Count(); ++i)
        actual.append(ActionLine(*main.Actions()->Items(i)));
    const QStringList expected = FixtureLines(QStringLiteral(":/fixtures/MainActions.txt"));
    // Both lists are joined into one string, so a missing, extra or moved action shows up as a
    // line difference. The check doesn't end the test, and the lookups below still run.
    EXPECT_EQ(actual.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // The lookup by name is tested apart from the order, with the text before the first bar of
    // each expected line.
    for (const QString &line : expected) {
        const QString name = line.section(u'|', 0, 0);
        ASSERT_NE(main.Actions()->GetItemByName(name), nullptr) << name.toStdString();
    }
}

TEST_F(MainViewModelLayout, MenusAreTheTranscribedOnesInOrder)
{
    TTestMainViewModel &main = MakeMain();
    // Each name serves twice: as the first column of the fixture lines and as the property name
    // looked up at the end. The order of the pairs is the order of the layouts in MainMenus.txt.
    const QList<std::pair<QString, Jorv::UI::TJorvMenu *>> layouts = {
        {QStringLiteral("MainMenu"), main.MainMenu()},
        {QStringLiteral("ToolbarMenu"), main.ToolbarMenu()},
        {QStringLiteral("TreePopupMenu"), main.TreePopupMenu()},
        {QStringLiteral("MainDataPopupMenu"), main.MainDataPopupMenu()},
        {QStringLiteral("DataPopupMenu"), main.DataPopupMenu()},
        {QStringLiteral("SQLPopupMenu"), main.SQLPopupMenu()},
        {QStringLiteral("SQLTabPopupMenu"), main.SQLTabPopupMenu()},
        {QStringLiteral("LogTabPopupMenu"), main.LogTabPopupMenu()},
        {QStringLiteral("TextPopupMenu"), main.TextPopupMenu()},
        {QStringLiteral("ExtensionPopupMenu"), main.ExtensionPopupMenu()},
    };
    QStringList actual;
    for (const auto &[name, menu] : layouts) {
        // Ends the test before a null menu is dereferenced in the loop below.
        ASSERT_NE(menu, nullptr) << name.toStdString();
        for (qsizetype i = 0; i < menu->Count(); ++i) {
            actual.append(MenuLine(name, *menu->Items(i)));
            // Every entry names an action of the list, or none.
            const QString action = menu->Items(i)->ActionName();
            EXPECT_TRUE(action.isEmpty() || main.Actions()->GetItemByName(action)) << action.toStdString();
        }
    }
    EXPECT_EQ(actual.join(u'\n').toStdString(),
              FixtureLines(QStringLiteral(":/fixtures/MainMenus.txt")).join(u'\n').toStdString());
    // The menu properties are what the window binds by name.
    for (const auto &[name, menu] : layouts)
        EXPECT_EQ(main.property(name.toLatin1().constData()).value<Jorv::UI::TJorvMenu *>(), menu) << name.toStdString();
}
