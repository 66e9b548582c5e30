/*
 * Checks how TLocalizer reads language files, picks the text to show and announces its languages,
 * and how TLocalization connects it to Qt's translation calls. The file cases run through one
 * table-driven test: Python writes the files into a temporary folder, the localizer loads that
 * folder, then a language is selected and texts are looked up. The later tests register texts
 * directly where no file is needed. The last one depends on scope, since the global localizer is
 * expected to exist just as long as its TLocalization.
 */
#include "UI/Localization.h"

#include "System/Platform/Exception.h"
#include "System/Platform/Format.h"

#include "ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Jorv::UI;

namespace {

// One language file as Python writes it: "utf-8", "utf-8-sig" (with a byte-order
// mark), "utf-16-le-bom" or "cp1252".
struct TLngFile
{
    const char *name;
    const char *encoding;
    const char *text;
};

// Writes the files into a folder of their own through Python's own encoders, so the
// bytes read are not the ones this program would write.
void WriteLngFiles(const QString &folder, const std::vector<TLngFile> &files)
{
    QJsonArray list;
    for (const TLngFile &f : files)
        list.append(QJsonObject{{"path", QDir(folder).filePath(QString::fromUtf8(f.name))},
                                {"encoding", f.encoding},
                                {"text", QString::fromUtf8(f.text)}});
    // Python's utf-16-le codec writes no byte-order mark, so FF FE is put in front by hand. Binary
    // mode keeps the \r\n of a text as it stands.
    const QString script = QStringLiteral(
        "import json, sys\n"
        "for f in json.load(sys.stdin):\n"
        "    e = f['encoding']\n"
        "    data = (b'\\xff\\xfe' + f['text'].encode('utf-16-le')) if e == 'utf-16-le-bom' "
        "else f['text'].encode(e)\n"
        "    open(f['path'], 'wb').write(data)\n");
    const TProgramRun run = RunProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script},
                                       QJsonDocument(list).toJson());
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
}

struct TLngCase
{
    const char *name;
    std::vector<TLngFile> files;
    // Selected after loading and matched without regard to case: "DEUTSCH" finds Deutsch,
    // "français" finds Français.
    const char *currentLanguage;
    // English text and what Localize shows for it.
    std::vector<std::pair<const char *, const char *>> shown;
    QStringList languages;
    // Compared in each case, so the empty default demands that loading raises no error.
    const char *error = ""; // the loading's error, when it fails
};

// GoogleTest finds this by its name and the argument's type, and prints the case's name in place
// of its raw bytes.
void PrintTo(const TLngCase &c, std::ostream *os)
{
    *os << c.name;
}

// Quotes protect edge blanks, unquoted values are trimmed, and a lone quote stays. Keys match by
// their beginning and exact case, so TextIdentifier works but textid does not. The first Language
// line holds for the whole file. A text missing in the current language falls back to the English
// file in capitals, ASCII letters only (GRößE), and then to the ID between hashes; with English
// selected it appears plain. An empty text registers nothing, yet it still counts as a duplicate
// if its ID is already known. A duplicate ends the loading but keeps the pairs read before it.
const TLngCase LngCases[] = {
    {"quotes_keep_edge_blanks_utf8",
     {{"de.lng", "utf-8",
       "Language = Deutsch  \r\n"
       "TextID=\"  Open  \"\r\n"
       "Text=\"  Öffnen \"\r\n"
       "TextID = Close \r\n"
       "Text =\t Schließen  \r\n"
       "TextID=Quote\r\n"
       "Text=\"\r\n"}},
     "Deutsch",
     {{"  Open  ", "  Öffnen "}, {"Close", "Schließen"}, {"Quote", "\""}},
     {"Deutsch", "English"}},
    {"key_prefix_counts_leading_blank_does_not_utf8_bom",
     {{"de.lng", "utf-8-sig",
       "Language=Deutsch\n"
       "TextIDentifier=Save\n"
       "Textual=Speichern\n"
       " TextID=Quit\n"
       "Text=Beenden\n"
       "textid=Help\n"
       "text=Hilfe\n"}},
     "Deutsch",
     {{"Save", "Speichern"}, {"Quit", "###QUIT###"}, {"Help", "###HELP###"}},
     {"Deutsch", "English"}},
    {"pairs_before_language_lost_utf16",
     {{"de.lng", "utf-16-le-bom",
       "TextID=Early\n"
       "Text=Früh\n"
       "Language=Deutsch\n"
       "Language=Français\n"
       "TextID=Late\n"
       "Text=Spät\n"}},
     "Deutsch",
     {{"Early", "###EARLY###"}, {"Late", "Spät"}},
     {"Deutsch", "English"}},
    {"windows_1252_without_bom",
     {{"fr.lng", "cp1252", "Language=Français\nTextID=Price\nText=Prix en €\n"}},
     "français",
     {{"Price", "Prix en €"}, {"price", "Prix en €"}},
     {"English", "Français"}},
    {"capitals_and_hashes",
     {{"de.lng", "utf-8", "Language=Deutsch\nTextID=Open\nText=Öffnen\n"},
      {"en.lng", "utf-8",
       "Language=English\nTextID=Open\nText=Open file\nTextID=Size\nText=Größe, naïve\n"}},
     "DEUTSCH",
     {{"OPEN", "Öffnen"}, {"Size", "GRößE, NAïVE"}, {"Nowhere é", "###NOWHERE é###"}},
     {"Deutsch", "English"}},
    {"english_shows_its_file_else_built_in",
     {{"en.lng", "utf-8", "Language=English\nTextID=Open\nText=Open file\n"}},
     "English",
     {{"Open", "Open file"}, {"Nowhere", "Nowhere"}},
     {"English"}},
    {"empty_text_registers_nothing",
     {{"de.lng", "utf-8", "Language=Deutsch\nTextID=Blank\nText=\"\"\nTextID=Blank\nText=Leer\n"}},
     "Deutsch",
     {{"Blank", "Leer"}},
     {"Deutsch", "English"}},
    {"duplicate_stops_loading",
     {{"de.lng", "utf-8",
       "Language=Deutsch\nTextID=Open\nText=Öffnen\nTextID=open\nText=Auf\n"
       "TextID=After\nText=Danach\n"}},
     "Deutsch",
     {{"Open", "Öffnen"}, {"After", "###AFTER###"}},
     {"Deutsch", "English"},
     "Text already exists in dictionary: open Deutsch"},
    {"duplicate_of_empty_text_pair",
     {{"de.lng", "utf-8", "Language=Deutsch\nTextID=Open\nText=Öffnen\nTextID=Open\nText=\"\"\n"}},
     "Deutsch",
     {{"Open", "Öffnen"}},
     {"Deutsch", "English"},
     "Text already exists in dictionary: Open Deutsch"},
    {"duplicate_across_files",
     {{"a.lng", "utf-8", "Language=Deutsch\nTextID=Open\nText=Öffnen\n"},
      {"b.lng", "utf-8", "Language=deutsch\nTextID=OPEN\nText=Auf\n"}},
     "Deutsch",
     {{"Open", "Öffnen"}},
     {"Deutsch", "English"},
     "Text already exists in dictionary: OPEN deutsch"},
};

class LocalizationLngTest : public testing::TestWithParam<TLngCase>
{
};

TEST_P(LocalizationLngTest, LoadsAndShows)
{
    const TLngCase &c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WriteLngFiles(folder.path(), c.files);

    TLocalizer localizer;
    QString error;
    // The error is kept instead of ending the test, because the checks below also cover what a
    // failed loading leaves behind: the pairs before the duplicate and the language list.
    try {
        localizer.LoadLanguages({folder.path()});
    } catch (const Jorv::System::Exception &e) {
        error = e.Message();
    }
    EXPECT_EQ(error, QString::fromUtf8(c.error));
    localizer.SetCurrentLanguage(QString::fromUtf8(c.currentLanguage));
    for (const auto &[textID, shown] : c.shown)
        EXPECT_EQ(localizer.Localize(QString::fromUtf8(textID)), QString::fromUtf8(shown))
            << textID;
    EXPECT_EQ(localizer.Languages(), c.languages);
}

INSTANTIATE_TEST_SUITE_P(Files, LocalizationLngTest, testing::ValuesIn(LngCases),
                         [](const auto &info) { return std::string(info.param.name); });

// What Languages held at each announcement of it.
class LocalizationLanguagesRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QStringList> announced;

    // The cast relies on this recorder being attached to TLocalizer objects alone. The list is
    // copied at the moment of the call, so later changes do not alter what was recorded.
    void OnChanged(QObject *sender, const QString &property)
    {
        if (property == QStringLiteral("Languages"))
            announced.append(static_cast<TLocalizer *>(sender)->Languages());
    }
};

TEST(LocalizationTest, LanguagesSortedWithEnglishOnceAndAnnounced)
{
    QTemporaryDir folder;
    WriteLngFiles(folder.path(), {{"1.lng", "utf-8", "Language=Zulu\n"},
                                  {"2.lng", "utf-8", "Language=english\n"},
                                  {"3.lng", "utf-8", "Language=afrikaans\n"}});
    TLocalizer localizer;
    LocalizationLanguagesRecorder recorder;
    // Attached before loading, since languages added earlier would go unrecorded.
    localizer.AddObserver(Jorv::System::TPropertyChangedEvent(
        &recorder, &LocalizationLanguagesRecorder::OnChanged));
    localizer.LoadLanguages({folder.path()});
    const QList<QStringList> &announced = recorder.announced;
    // Sorting disregards case, or "afrikaans" would come after "Zulu". The file's "english" adds
    // no second entry and leaves the built-in spelling.
    EXPECT_EQ(localizer.Languages(), (QStringList{"afrikaans", "English", "Zulu"}));
    // English was there from the start: its file changes nothing.
    EXPECT_EQ(announced, (QList<QStringList>{{"English", "Zulu"}, {"afrikaans", "English", "Zulu"}}));
}

// A translation whose forms do not fit the arguments must not read what is not there:
// the English text is shown instead, formatted.
TEST(LocalizationTest, TranslationWithOtherFormsShowsEnglish)
{
    TLocalizer localizer;
    // The first translation would use %s for the number 3 and %d for the text "t"; the second asks
    // for a third argument that is not passed. The third fits, because its indexes name the
    // arguments: %1:d takes 3 and %0:s takes "t".
    localizer.RegisterText("Deutsch", "%d rows in %s", "%s Zeilen in %d");
    localizer.RegisterText("Deutsch", "%s of %s", "%s von %s %s");
    localizer.RegisterText("Deutsch", "Table %s: %d rows", "%1:d Zeilen in Tabelle %0:s");
    localizer.SetCurrentLanguage("Deutsch");
    EXPECT_EQ(localizer.Localize("%d rows in %s", {3, "t"}), QStringLiteral("3 rows in t"));
    EXPECT_EQ(localizer.Localize("%s of %s", {"a", "b"}), QStringLiteral("a of b"));
    EXPECT_EQ(localizer.Localize("Table %s: %d rows", {"t", 3}),
              QStringLiteral("3 Zeilen in Tabelle t"));
    // Here the English text itself lacks its argument, so there is nothing to fall back on and the
    // error reaches the caller.
    EXPECT_THROW(localizer.Localize("Missing %s", {}), Jorv::System::EConvertError);
}

// Every tr() and QCoreApplication::translate text reaches the localizer once it is
// installed, in any context, and formatting follows the translation.
TEST(LocalizationTest, InstalledTranslatorAnswersApplicationTexts)
{
    {
        // The inner block ends this object's life before the last two checks, which expect the
        // global pointer to be null and Qt to return the source text again.
        TLocalization localization;
        // An ASSERT, because the lines below dereference the pointer.
        ASSERT_EQ(Localizer(), &localization.Localizer());
        Localizer()->RegisterText("Deutsch", "Open", "Öffnen");
        Localizer()->RegisterText("Deutsch", "%d rows in %s", "%s Zeilen in %d");
        Localizer()->RegisterText("Deutsch", "%s rows", "%s Zeilen");
        Localizer()->SetCurrentLanguage("Deutsch");
        EXPECT_EQ(QCoreApplication::translate("Stelvane", "Open"), QStringLiteral("Öffnen"));
        EXPECT_EQ(QCoreApplication::translate("TJorvButton", "Open"), QStringLiteral("Öffnen"));
        EXPECT_EQ(QCoreApplication::translate("Stelvane", "Close"), QStringLiteral("###CLOSE###"));
        EXPECT_EQ(Jorv::System::FormatTranslated("%s rows", {"7"}), QStringLiteral("7 Zeilen"));
        // The registered translation has its forms swapped, so the fallback to English has to work
        // through FormatTranslated too.
        EXPECT_EQ(Jorv::System::FormatTranslated("%d rows in %s", {3, "t"}),
                  QStringLiteral("3 rows in t"));
    }
    EXPECT_EQ(Localizer(), nullptr);
    EXPECT_EQ(QCoreApplication::translate("Stelvane", "Open"), QStringLiteral("Open"));
}

} // namespace

#include "LocalizationTest.moc"
