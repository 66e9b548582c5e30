// The export options: defaults, what each stored text reads back as, what a save
// writes, and the edit forms the object editor finds for them.

#include "Common/GridExportOptions.h"
#include "Common/GridExportOptionsViewModel.h"
#include "Common/JsonExportOptions.h"
#include "Common/JsonExportOptionsViewModel.h"
#include "Common/Settings.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Stelvane;
using namespace Jorv::ObjectEditor;

namespace {

// Records the names that an options object announces for as long as the spy lives. It must be
// destroyed before the options it watches, which declaring it after them in the same block
// ensures.
class TExportOptionsSpy : public QObject
{
public:
    explicit TExportOptionsSpy(TExportOptions &Options)
        : FOptions(Options)
    {
        // The braces build the event from receiver and method; the destructor passes an equal pair
        // to take the same observer off.
        Options.AddObserver({this, &TExportOptionsSpy::Changed});
    }
    ~TExportOptionsSpy() override { FOptions.RemoveObserver({this, &TExportOptionsSpy::Changed}); }

    QStringList Names;

private:
    void Changed(QObject *, const QString &Name) { Names.append(Name); }

    // A reference, not a copy: the spy does not own the options, and its destructor still uses
    // them.
    TExportOptions &FOptions;
};

TEST(ExportOptions, FreshOptionsHaveTheirDefaults)
{
    // Nothing is written to these settings, so each Load below has to fall back on the default of
    // its own class.
    TStelvaneSettings settings;
    TJsonExportOptions json;
    json.Load(settings);
    EXPECT_EQ(json.JsonValues(), TJsonExportOptions::jevEmbedded);
    EXPECT_TRUE(json.IncludeBlobs());
    EXPECT_TRUE(json.Indented());
    // The value format follows the choice of JSON values: jevEmbedded gives jvfEmbedded here, and
    // jevText gives jvfText in the test of stored choices.
    EXPECT_EQ(json.ValueFormat(), Jorv::Data::jvfEmbedded);
    TExcelExportOptions excel;
    excel.Load(settings);
    // The same option has different defaults: blobs are included for JSON but left out for Excel.
    EXPECT_FALSE(excel.IncludeBlobs());
    TXmlExportOptions xml;
    xml.Load(settings);
    EXPECT_EQ(xml.Content(), TXmlExportOptions::xecData);
    THtmlExportOptions html;
    html.Load(settings);
    EXPECT_EQ(html.Content(), THtmlExportOptions::hecStyled);
}

struct TStoredBooleanCase
{
    const char *Name;
    const char *Stored;
    // Equal values in the two columns mean the text itself was understood; true beside false means
    // it was not, and each option kept its own default.
    bool DefaultTrue;  // read back where the default is true
    bool DefaultFalse; // and where it is false
};

class ExportOptionsBooleans : public testing::TestWithParam<TStoredBooleanCase>
{
};

// One text is stored under two keys, an option that defaults to true and one that defaults to
// false. A single option could not tell "read as true" from "fell back to true": "yes" gives true
// for the first and false for the second, so it was not read at all.
TEST_P(ExportOptionsBooleans, ReadBackAsStored)
{
    const TStoredBooleanCase &c = GetParam();
    TStelvaneSettings settings;
    settings.SetValues(QStringLiteral("JSONExportIndented"), QString::fromLatin1(c.Stored));
    settings.SetValues(QStringLiteral("ODSExportIncludeBlobs"), QString::fromLatin1(c.Stored));
    TJsonExportOptions json;
    json.Load(settings);
    EXPECT_EQ(json.Indented(), c.DefaultTrue);
    TOdsExportOptions ods;
    ods.Load(settings);
    EXPECT_EQ(ods.IncludeBlobs(), c.DefaultFalse);
}

// Both -1 and 1 read as true, and the words are matched without regard to case. The function at
// the end supplies the test names, which must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Stored, ExportOptionsBooleans,
    testing::Values(TStoredBooleanCase{"MinusOne", "-1", true, true},
                    TStoredBooleanCase{"One", "1", true, true},
                    TStoredBooleanCase{"Zero", "0", false, false},
                    TStoredBooleanCase{"TrueWord", "True", true, true},
                    TStoredBooleanCase{"FalseAnyCase", "fALSE", false, false},
                    TStoredBooleanCase{"Missing", "", true, false},
                    TStoredBooleanCase{"Unreadable", "yes", true, false}),
    [](const testing::TestParamInfo<TStoredBooleanCase> &info) { return std::string(info.param.Name); });

TEST(ExportOptions, ChoicesReadBackOnlyWhenSpelledExactly)
{
    TStelvaneSettings settings;
    TXmlExportOptions xml;
    // The capital F makes this an unknown choice, so Load gives the default xecData. The second
    // Load, on the same object, shows that the exact spelling is taken.
    settings.SetValues(QStringLiteral("XMLExportContent"), QStringLiteral("Formatted"));
    xml.Load(settings);
    EXPECT_EQ(xml.Content(), TXmlExportOptions::xecData);
    settings.SetValues(QStringLiteral("XMLExportContent"), QStringLiteral("formatted"));
    xml.Load(settings);
    EXPECT_EQ(xml.Content(), TXmlExportOptions::xecFormatted);

    TJsonExportOptions json;
    settings.SetValues(QStringLiteral("JSONExportValues"), QStringLiteral("text"));
    json.Load(settings);
    EXPECT_EQ(json.JsonValues(), TJsonExportOptions::jevText);
    EXPECT_EQ(json.ValueFormat(), Jorv::Data::jvfText);
}

TEST(ExportOptions, SaveWritesTheStoredForms)
{
    TStelvaneSettings settings;
    TJsonExportOptions json;
    // Only this option is changed before the save, yet the two left at their defaults are written
    // as well.
    json.SetIncludeBlobs(false);
    json.Save(settings);
    EXPECT_EQ(settings.GetValues(QStringLiteral("JSONExportValues")), QStringLiteral("embedded"));
    EXPECT_EQ(settings.GetValues(QStringLiteral("JSONExportIncludeBlobs")), QStringLiteral("0"));
    // True is written as -1 and false as 0, although reading also accepts 1 and the words.
    EXPECT_EQ(settings.GetValues(QStringLiteral("JSONExportIndented")), QStringLiteral("-1"));
    THtmlExportOptions html;
    html.SetContent(THtmlExportOptions::hecData);
    html.Save(settings);
    EXPECT_EQ(settings.GetValues(QStringLiteral("HTMLExportContent")), QStringLiteral("data"));
}

TEST(ExportOptions, TheCurrentValueAnnouncesNothing)
{
    TJsonExportOptions json;
    TExportOptionsSpy spy(json);
    // Both setters get the value the option already has, so the list must stay empty; the real
    // change after them announces its property's name once.
    json.SetIndented(true);
    json.SetJsonValues(TJsonExportOptions::jevEmbedded);
    EXPECT_TRUE(spy.Names.isEmpty());
    json.SetIndented(false);
    EXPECT_EQ(spy.Names, QStringList{QStringLiteral("Indented")});
}

TEST(ExportOptionsForms, TheEditorFindsTheJsonFormWithItsRows)
{
    // The lookup goes from the class of the options to the class of their form, so no object of
    // either is needed.
    EXPECT_EQ(FindObjectViewModelClass(&TJsonExportOptions::staticMetaObject),
              &TJsonExportOptionsViewModel::staticMetaObject);
    EXPECT_EQ(FindObjectViewModelClass(&TOdsExportOptions::staticMetaObject),
              &TOdsExportOptionsViewModel::staticMetaObject);
    TJsonExportOptionsViewModel form;
    EXPECT_EQ(form.Title(), QStringLiteral("JSON export options"));
    EXPECT_FALSE(form.ShowApplyButton);
    QStringList names;
    // The names are compared as a list, so a row that is added, removed or moved fails the check
    // below.
    for (int i = 0; i < form.Properties().Count(); ++i)
        names << form.Properties()[i]->Name();
    EXPECT_EQ(names, QStringList({QStringLiteral("FileName"), QStringLiteral("Source"),
                                  QStringLiteral("JsonValues"), QStringLiteral("IncludeBlobs"),
                                  QStringLiteral("Indented")}));
    // The cast gives null for a row of another type as well as for a missing one, so the assertion
    // after it covers both.
    auto *file = qobject_cast<TFileNameProperty *>(form.GetPropertyByName(QStringLiteral("FileName")));
    ASSERT_NE(file, nullptr);
    // The bars separate labels from patterns in turn: a label, its pattern, the next label, its
    // pattern.
    EXPECT_EQ(file->Filter, QStringLiteral("JSON files (*.json)|*.json|All files (*.*)|*.*"));
    EXPECT_TRUE(file->IsSaveDialog);
    auto *values = qobject_cast<TPickListProperty *>(form.GetPropertyByName(QStringLiteral("JsonValues")));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->GetValue(QStringLiteral("Label")), QStringLiteral("JSON values"));
    // These are the texts shown to the user; the settings store other words for the same choices,
    // "embedded" and "text".
    EXPECT_EQ(values->DisplayValues().Texts(),
              QStringList({QStringLiteral("Embedded in the file"), QStringLiteral("As JSON-escaped strings")}));
}

} // namespace
