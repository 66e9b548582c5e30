/*
 * Checks the theme list and preview that the object editor generates for a settings object. The
 * suite registers the editors, view models and skins once; each test then stores a skin name in
 * FSettings, calls Build and finds the generated controls by name. Choices made in the combo box
 * are read back from the same FSettings and from the preview, so control, preview and stored value
 * are compared directly.
 */
#include "View/SettingsThemeProp.h"

#include "Common/Settings.h"
#include "Common/SettingsViewModel.h"
#include "Common/Skins.h"
#include "Controls/ComboBox.h"
#include "ObjectEditor/VclObjectEditor.h"
#include "ObjectEditor/VclPropertyEditors.h"
#include "View/ThemePreview.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Stelvane;
using namespace Jorv::ObjectEditor;

// The Options form built into a plain container by the windowed object editor, on a
// settings object of its own.
class ThemeEditorOnTheOptionsForm : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterThemePropertyEditor();
        RegisterVclPropertyEditors();
        RegisterSettingsViewModels();
        Jorv::Common::InitializeSkins();
    }
    static void TearDownTestSuite() { Jorv::Common::FinalizeSkins(); }

    // SetObjectEditor replaces a global choice, so the value it returns is kept for TearDown to
    // put back.
    void SetUp() override { FPrevious = SetObjectEditor(&VclObjectEditor()); }
    void TearDown() override
    {
        // The controls go first, while the editor that built them is still the current one.
        FContainer.reset();
        SetObjectEditor(FPrevious);
    }

    void Build(bool readOnly = false)
    {
        FContainer = std::make_unique<QWidget>();
        FContainer->resize(800, 600);
        TObjectEditorContextRef context;
        if (readOnly) {
            context = std::make_shared<TObjectEditorContext>();
            context->SetReadOnly(true);
        }
        TObjectEditorHelper *helper =
            ObjectEditor().MakeObjectView(&TStelvaneSettings::staticMetaObject, FContainer.get(), context);
        // A fatal assertion leaves Build only; the calling test still runs on to its own lookups.
        ASSERT_NE(helper, nullptr);
        // Unbuffered, so a choice reaches FSettings with no separate apply step, which the first
        // test relies on.
        helper->SetBuffered(false);
        helper->SetSource(&FSettings);
    }
    Jorv::Controls::TJorvComboBox *Combo(const char *name) const
    {
        // The object name is a prefix plus the property name: "LightTheme" is looked up as
        // "cmbLightTheme". The result is null when no such child exists.
        return FContainer->findChild<Jorv::Controls::TJorvComboBox *>(QStringLiteral("cmb") + QLatin1String(name));
    }
    TThemePreview *Preview(const char *name) const
    {
        return FContainer->findChild<TThemePreview *>(QStringLiteral("preview") + QLatin1String(name));
    }

    TStelvaneSettings FSettings;
    std::unique_ptr<QWidget> FContainer;
    TObjectEditor *FPrevious = nullptr;
};

TEST_F(ThemeEditorOnTheOptionsForm, UnknownStoredNameJoinsTheListAndAChoiceIsStoredAtOnce)
{
    FSettings.SetLightTheme(QStringLiteral("RetiredSkin"));
    Build();
    Jorv::Controls::TJorvComboBox *combo = Combo("LightTheme");
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(Preview("LightTheme"), nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("RetiredSkin"));
    EXPECT_EQ(Preview("LightTheme")->ThemeName(), QStringLiteral("RetiredSkin"));
    const int offered = combo->findText(QStringLiteral("DeepWhite"));
    ASSERT_GE(offered, 0) << "the light skins are offered";
    combo->setCurrentIndex(offered);
    EXPECT_EQ(FSettings.LightTheme(), QStringLiteral("DeepWhite"));
    EXPECT_EQ(Preview("LightTheme")->ThemeName(), QStringLiteral("DeepWhite"));
    EXPECT_TRUE(combo->isEnabled());
}

TEST_F(ThemeEditorOnTheOptionsForm, ReadOnlyDisablesTheListButThePreviewShowsTheSkin)
{
    FSettings.SetDarkTheme(QStringLiteral("DeepBlack"));
    Build(true);
    ASSERT_NE(Combo("DarkTheme"), nullptr);
    EXPECT_FALSE(Combo("DarkTheme")->isEnabled());
    EXPECT_EQ(Preview("DarkTheme")->ThemeName(), QStringLiteral("DeepBlack"));
}

} // namespace
