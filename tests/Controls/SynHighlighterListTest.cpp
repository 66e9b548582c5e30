/*
 * Checks how a list of syntax highlighters is written as JSON, read back, completed with defaults,
 * copied, and used to colour an editor under a dark skin. jq judges the written text independently
 * of the program's own parser. The helpers turn a list into text and text into a value, so a test
 * can alter the stored form with a replace before reading it. The test that touches the
 * process-wide list, editor theme and skin colours runs on the HighlighterListGlobals fixture,
 * which puts the list back and clears the other two.
 */
#include "Controls/SynHighlighter.h"
#include "Controls/SynHighlighterJSON.h"
#include "Controls/SynHighlighterPas.h"
#include "Controls/SynHighlighterSQLite.h"
#include "ProgramRun.h"
#include "System/JSONSerialization.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"
#include "UI/EditorThemesDX.h"
#include "UI/SkinFixerDX.h"

#include <gtest/gtest.h>

using namespace Jorv::Controls;
using Jorv::System::TJSONValue;
using Jorv::UI::TColor;

namespace {

// jq's verdict (-e: true only when the filter's last output is true) on the text.
bool HighlighterListJq(const QString &json, const QString &filter)
{
    // Errors is checked apart from the exit code: a bad filter or unreadable JSON writes there,
    // while a plain false merely gives a non-zero exit code.
    const TProgramRun run = RunProgram(QStringLiteral("jq"), {QStringLiteral("-e"), filter}, json.toUtf8());
    EXPECT_TRUE(run.Errors.isEmpty()) << run.Errors.toStdString();
    return run.ExitCode == 0;
}

QString HighlighterListText(const TJorvSyntaxHighlighterList &list)
{
    // The first ToJSON builds a JSON value, the second writes it as text.
    return list.ToJSON().ToJSON();
}

TJSONValue HighlighterListParse(const QString &text)
{
    std::optional<TJSONValue> value = TJSONValue::Parse(text);
    EXPECT_TRUE(value.has_value());
    // EXPECT does not stop the helper, so an empty object stands in where the text could not be
    // parsed and the optional is not dereferenced.
    return value ? *value : TJSONValue::Object();
}

class HighlighterListChangeCounter : public QObject
{
public:
    void Changed(QObject *) { ++Count; }
    int Count = 0;
};

// Keeps the process-wide list and editor theme as the test found them.
class HighlighterListGlobals : public testing::Test
{
protected:
    void SetUp() override { m_saved.Assign(SyntaxHighlighterList()); }
    void TearDown() override
    {
        // Runs after a failed test as well, so the next one does not start with this one's list,
        // theme or skin.
        SyntaxHighlighterList().Assign(m_saved);
        Jorv::UI::SetEditorTheme(nullptr);
        Jorv::UI::SetSkinPainterColors(nullptr);
    }

private:
    TJorvSyntaxHighlighterList m_saved;
};

} // namespace

TEST(SynHighlighterListTest, TheDefaultsWriteTheStoredFormAndReadBackToTheSameJSON)
{
    TJorvSyntaxHighlighterList list;
    ResetDefaultHighlighters(list);
    const QString json = HighlighterListText(list);

    EXPECT_TRUE(HighlighterListJq(json, QStringLiteral(R"(.Type=="TJorvSyntaxHighlighterList" and (.Items|length==4))")));
    EXPECT_TRUE(HighlighterListJq(json, QStringLiteral(
        R"([.Items[].Type] == ["TJorvSynSQLiteSyn","TJorvSynSQLiteSyn","TSynJSONSyn","TSynJSONSyn"])")));
    // The order of the items is fixed here. Further down keys_unsorted keeps the order of the
    // text, so those checks fix the order of the properties as well as their names.
    EXPECT_TRUE(HighlighterListJq(json, QStringLiteral(
        R"(.Items[0].Value | keys_unsorted == ["Name","Tag","DefaultFilter","Enabled","Options",)"
        R"("CommentAttri","ConditionalCommentAttri","DataTypeAttri","DefaultPackageAttri",)"
        R"("DelimitedIdentifierAttri","ExceptionAttri","FunctionAttri","IdentifierAttri","KeyAttri",)"
        R"("NumberAttri","PLSQLAttri","SpaceAttri","SQLPlusAttri","StringAttri","SymbolAttri",)"
        R"("TableNameAttri","TableNames","FunctionNames","VariableAttri","SQLDialect"])")));
    EXPECT_TRUE(HighlighterListJq(json, QStringLiteral(
        R"(.Items[2].Value | keys_unsorted == ["Name","Tag","DefaultFilter","Enabled","Options",)"
        R"("EscapeAttri","IllegalCharAttri","KeyAttri","NumberAttri","ReservedAttri","SpaceAttri",)"
        R"("StringAttri","SymbolAttri"])")));
    // Colours are stored as decimal numbers: 16777215 is 0xFFFFFF and 8388608 is 0x800000. Styles
    // are stored by name.
    EXPECT_TRUE(HighlighterListJq(json, QStringLiteral(
        R"(.Items[0].Value | .SQLDialect == "sqlSQLite" and .DefaultFilter == "SQL Files (*.sql)|*.sql")"
        R"( and (.Options.Value | keys_unsorted == ["AutoDetectEnabled","AutoDetectLineLimit",)"
        R"("AutoDetectMatchExpression","DefaultExtension","LineCommentarEnd","LineCommentarStart","Title","Visible"]))"
        R"( and .TableNames == {"Type":"TStringList","Value":{"Items":[]}})"
        R"( and .KeyAttri == {"Type":"TSynHighlighterAttributes","Value":{"Background":16777215,"Foreground":8388608,"Style":"fsBold"}})"
        R"( and .CommentAttri.Value.Style == "fsItalic" and .SpaceAttri.Value.Style == "")")));
    EXPECT_TRUE(HighlighterListJq(json, QStringLiteral(
        R"(.Items[1].Value.KeyAttri.Value == {"Background":0,"Foreground":16776960,"Style":"fsBold"})"
        R"( and .Items[3].Value.EscapeAttri.Value.Foreground == 16711935)")));

    TJorvSyntaxHighlighterList read;
    read.FromJSON(HighlighterListParse(json));
    EXPECT_EQ(HighlighterListText(read), json);
    EXPECT_TRUE(Jorv::System::SameObjectProperties(&read, &list));
    // Changing one nested colour shows that the comparison looks inside the attributes and is not
    // simply true for two lists.
    qobject_cast<TJorvSynSQLiteSyn *>(read.Items(1))->StringAttri()->SetForeground(0x00FF01);
    EXPECT_FALSE(Jorv::System::SameObjectProperties(&read, &list));
}

TEST(SynHighlighterListTest, AStoredTypeInAnotherCaseLoadsAndAnotherTypeRaisesWithTheListUnchanged)
{
    TJorvSyntaxHighlighterList defaults;
    ResetDefaultHighlighters(defaults);
    TJSONValue stored = HighlighterListParse(HighlighterListText(defaults));

    QString lower = HighlighterListText(defaults);
    // Just the outer type name changes, and it has to match whatever its case.
    lower.replace(QStringLiteral("\"TJorvSyntaxHighlighterList\""), QStringLiteral("\"tjorvsyntaxhighlighterlist\""));
    TJorvSyntaxHighlighterList list;
    list.FromJSON(HighlighterListParse(lower));
    EXPECT_EQ(list.Count(), 4);

    HighlighterListChangeCounter counter;
    list.SetOnChange({&counter, &HighlighterListChangeCounter::Changed});
    QString other = HighlighterListText(defaults);
    other.replace(QStringLiteral("\"TJorvSyntaxHighlighterList\""), QStringLiteral("\"TDbCache\""));
    // The tag marks the item already in the list. Had the refused text replaced the items before
    // the type check, the lost 7 or a counted change would show it.
    list.Items(0)->SetTag(7);
    EXPECT_THROW(list.FromJSON(HighlighterListParse(other)), Jorv::System::EAssertionFailed);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Items(0)->Tag(), 7);
    EXPECT_EQ(counter.Count, 0);
}

TEST(SynHighlighterListTest, ALightSQLItemAloneGainsTheOtherThreeAndKeepsItsColours)
{
    auto *mine = new TJorvSynSQLiteSyn;
    SetHighlighterColors(*mine, 0xF0F0F0);
    // Set after SetHighlighterColors, which hands out colours itself, so that this one is what
    // gets stored.
    mine->KeyAttri()->SetForeground(0x0000FF);
    TJorvSyntaxHighlighterList stored;
    stored.Add(mine);

    TJorvSyntaxHighlighterList list;
    list.FromJSON(HighlighterListParse(HighlighterListText(stored)));
    // Just the SQL item was stored; the dark SQL one and both JSON ones are added after it, in the
    // order of the defaults.
    AddMissingDefaultHighlighters(list);

    ASSERT_EQ(list.Count(), 4);
    QStringList names;
    for (qsizetype i = 0; i < list.Count(); ++i)
        names << GetHighlighterDisplayName(*list.Items(i));
    EXPECT_EQ(names, (QStringList{"SQL", "SQL Dark", "JSON", "JSON Dark"}));
    // The name is matched without regard to case, and sql has to find the light item, not SQL
    // Dark.
    const auto *sql = qobject_cast<TJorvSynSQLiteSyn *>(list.Find(QStringLiteral("sql"), false));
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql->KeyAttri()->Foreground(), 0x0000FFu);
    EXPECT_EQ(sql->SpaceAttri()->Background(), 0xF0F0F0u);
    EXPECT_EQ(list.Find(QStringLiteral("json dark")), list.Items(3));
    const auto *jsonDark = qobject_cast<TSynJSONSyn *>(list.Items(3));
    ASSERT_NE(jsonDark, nullptr);
    EXPECT_EQ(jsonDark->ReservedAttri()->Foreground(), 0x00FFFFu);
    EXPECT_EQ(jsonDark->SymbolAttri()->Background(), 0x000000u);
}

TEST(SynHighlighterListTest, AStoredPascalItemLoadsAndAnUnknownClassStopsTheReadingAfterTheItemsBefore)
{
    TJorvSyntaxHighlighterList stored;
    auto *pascal = new TSynPasSyn;
    pascal->KeyAttri()->SetForeground(0x123456);
    pascal->KeyAttri()->SetStyle(TSynHighlighterAttributes::fsBold | TSynHighlighterAttributes::fsUnderline);
    stored.Add(pascal);
    stored.Add(new TSynJSONSyn);
    const QString json = HighlighterListText(stored);

    TJorvSyntaxHighlighterList list;
    list.FromJSON(HighlighterListParse(json));
    ASSERT_EQ(list.Count(), 2);
    const auto *read = qobject_cast<TSynPasSyn *>(list.Items(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->KeyAttri()->Foreground(), 0x123456u);
    EXPECT_EQ(read->KeyAttri()->Style(), pascal->KeyAttri()->Style());

    QString unknown = json;
    // The unknown class sits second, so by the time the reading raises it has dropped the old two
    // items and kept the new Pascal one: the count is 1, not 2 or 0. A wrong outer type, by
    // contrast, leaves the list as it was.
    unknown.replace(QStringLiteral("\"TSynJSONSyn\""), QStringLiteral("\"TSynNoSuchSyn\""));
    EXPECT_THROW(list.FromJSON(HighlighterListParse(unknown)), Jorv::System::Exception);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_NE(qobject_cast<TSynPasSyn *>(list.Items(0)), nullptr);
}

TEST(SynHighlighterListTest, CopyingKeepsTheTargetsNameListsAndRefusesAnotherClass)
{
    TJorvSynSQLiteSyn source;
    source.SetTableNames({QStringLiteral("planets")});
    source.KeyAttri()->SetForeground(0x010203);
    source.KeyAttri()->SetStyle(TSynHighlighterAttributes::fsItalic);
    source.SetSQLDialect(TJorvSynSQLSyn::sqlMySQL);
    source.SetTag(5);
    TJorvSynSQLiteSyn target;
    // Attributes, dialect and tag are taken over, while the table names stay the target's own,
    // here empty though the source holds planets.
    CopyHighlighterProperties(source, target);
    EXPECT_EQ(target.KeyAttri()->Foreground(), 0x010203u);
    EXPECT_EQ(target.KeyAttri()->Style(), TSynHighlighterAttributes::TFontStyles(TSynHighlighterAttributes::fsItalic));
    EXPECT_EQ(target.SQLDialect(), TJorvSynSQLSyn::sqlMySQL);
    EXPECT_EQ(target.Tag(), 5);
    EXPECT_TRUE(target.TableNames().isEmpty());

    TSynJSONSyn json;
    // A try block rather than EXPECT_THROW, because the message with both class names is checked
    // too.
    try {
        CopyHighlighterProperties(json, target);
        ADD_FAILURE() << "copied a JSON highlighter into an SQL one";
    } catch (const Jorv::System::Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot copy TSynJSONSyn to TJorvSynSQLiteSyn"));
    }

    // A list copy goes through the same routine, and tells its observers twice.
    TJorvSyntaxHighlighterList from;
    from.Add(new TJorvSynSQLiteSyn);
    CopyHighlighterProperties(source, *from.Items(0));
    TJorvSyntaxHighlighterList to;
    HighlighterListChangeCounter counter;
    to.SetOnChange({&counter, &HighlighterListChangeCounter::Changed});
    to.CopyProperties(&from);
    EXPECT_EQ(counter.Count, 2);
    ASSERT_EQ(to.Count(), 1);
    // The target gets an item of its own with the same settings.
    EXPECT_NE(to.Items(0), from.Items(0));
    EXPECT_EQ(qobject_cast<TJorvSynSQLiteSyn *>(to.Items(0))->SQLDialect(), TJorvSynSQLSyn::sqlMySQL);
}

namespace {

// A dark skin whose content and header colours are told apart.
class HighlighterListDarkSkin : public Jorv::UI::ISkinPainterColors
{
public:
    QString GetSkinName() override { return QStringLiteral("DeepBlack"); }
    std::optional<Jorv::UI::TSkinPainterColors> GetColors() override
    {
        Jorv::UI::TSkinPainterColors colors;
        // Three different channels, so that swapped ones would change the blended result checked
        // below.
        colors.ContentColor = 0x403020;
        colors.ContentTextColor = 0xE0E0E0;
        colors.HeaderColor = 0x302010;
        return colors;
    }
};

} // namespace

TEST_F(HighlighterListGlobals, ADarkSkinGivesEditorsTheSkinsBackgroundWithTheDarkTemplatesLooks)
{
    ResetDefaultHighlighters(SyntaxHighlighterList());
    auto *dark = qobject_cast<TJorvSynSQLiteSyn *>(SyntaxHighlighterList().Find(QStringLiteral("SQL Dark")));
    ASSERT_NE(dark, nullptr);
    // The default dark template has bold keywords; underline proves that the look is read from the
    // list as it now stands.
    dark->KeyAttri()->SetStyle(TSynHighlighterAttributes::fsUnderline);
    Jorv::UI::SetSkinPainterColors(std::make_shared<HighlighterListDarkSkin>());
    Jorv::UI::InstallEditorThemeDX();

    TJorvSynSQLiteSyn editor;
    ApplyEditorTheme(editor);
    // 0x403020 half-way to black: each channel times 128/255, rounded.
    const TColor background = 0x201810u;
    // 0x40 is 64 and becomes 32 (0x20), 0x30 is 48 and becomes 24 (0x18), 0x20 is 32 and becomes
    // 16 (0x10).
    EXPECT_EQ(Jorv::UI::BlendColors(0x403020, Jorv::UI::clBlack, 128), background);
    // The skin's background replaces the template's own in every attribute, while the text colours
    // and styles checked next still come from the template.
    for (int i = 0; i < editor.AttrCount(); ++i)
        EXPECT_EQ(editor.Attribute(i)->Background(), background) << i;
    EXPECT_EQ(editor.KeyAttri()->Foreground(), 0xFFFF00u);
    EXPECT_EQ(editor.KeyAttri()->Style(), TSynHighlighterAttributes::TFontStyles(TSynHighlighterAttributes::fsUnderline));
    EXPECT_EQ(editor.CommentAttri()->Foreground(), 0xC0C0C0u);

    // Without a template of its darkness the plain colours stay.
    SyntaxHighlighterList().Clear();
    // Applying again to the same editor has to wipe the template's colour: the keyword colour goes
    // from 0xFFFF00 to white.
    ApplyEditorTheme(editor);
    EXPECT_EQ(editor.KeyAttri()->Foreground(), 0xFFFFFFu);
}
