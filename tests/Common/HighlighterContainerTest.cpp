/*
 * Checks that a property binding carries the highlighters of a settings object into the
 * process-wide list, once when the binding is added and again when the settings change.
 */
#include "Binding/Properties.h"
#include "Common/Settings.h"
#include "Controls/SynHighlighter.h"
#include "Controls/SynHighlighterSQLite.h"
#include "System/Rtti.h"

#include <gtest/gtest.h>

using namespace Jorv::Controls;

TEST(HighlighterContainerTest, ABindingFromTheSettingsKeepsTheProcessWideListEqualToThem)
{
    // The list belongs to the whole process, so its contents are copied here and put back at the
    // end.
    TJorvSyntaxHighlighterList saved;
    saved.Assign(SyntaxHighlighterList());
    SyntaxHighlighterList().Clear();

    Stelvane::TStelvaneSettings settings;
    THighlighterContainer container;
    Jorv::Binding::TPropertyBinding bindings;
    bindings.Add(&settings, QStringLiteral("Highlighters"), &container, QStringLiteral("Highlighters"));
    EXPECT_EQ(SyntaxHighlighterList().Count(), 4);
    EXPECT_TRUE(Jorv::System::SameObjectProperties(&SyntaxHighlighterList(), settings.HighlightersObject()));

    TJorvSyntaxHighlighterList changed;
    changed.Assign(*settings.HighlightersObject());
    // Changes a copy, so that SetHighlighters receives a list that differs from the one the
    // settings hold.
    qobject_cast<TJorvSynSQLiteSyn *>(changed.Items(0))->KeyAttri()->SetForeground(0x0000FF);
    settings.SetHighlighters(changed);
    auto *sql = qobject_cast<TJorvSynSQLiteSyn *>(SyntaxHighlighterList().Find(QStringLiteral("SQL")));
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql->KeyAttri()->Foreground(), 0x0000FFu);

    // Unbound first, so that the restored list is no longer tied to the local settings.
    bindings.RemoveBindingsForObject(&settings);
    SyntaxHighlighterList().Assign(saved);
}
