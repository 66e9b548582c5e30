/*
 * Checks the settings file from outside, with jq, Python and shell tools, and from inside, by
 * reading it back. The first test fixes the exact form on disk. A table of altered files then
 * shows what LoadSettings accepts, what falls back to a default and when the user's file is copied
 * aside. The remaining tests cover the choice between the user's and the common file, and a save
 * that fails.
 */
#include "Common/SettingsFile.h"

#include "Common/SecretStore.h"
#include "Common/Settings.h"
#include "System/Platform/Exception.h"
#include "ProgramRun.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Stelvane;

namespace {

// The shell's standard output for a command line, trimmed, and its exit code.
struct TSettingsFileShell
{
    QString Output;
    int ExitCode;
};

// Standard error is not part of the result, so a command that fails shows only its exit code and
// whatever it printed before.
TSettingsFileShell SettingsFileShell(const QString &command)
{
    const TProgramRun run = RunProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    return {QString::fromUtf8(run.Output).trimmed(), run.ExitCode};
}

// Adds the quotes without escaping, so neither a path nor a jq filter passed here may contain a
// single quote.
QString SettingsFileQuoted(const QString &path)
{
    return u'\'' + path + u'\'';
}

QByteArray SettingsFileBytesOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves this
// function only, and the calling test goes on.
void SettingsFileWrite(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).path());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Keeps the user's and the common file in separate branches of one temporary folder. Neither
// exists until a test writes it.
class SettingsFileTest : public testing::Test
{
protected:
    QString userFile() const { return m_folder.filePath(QStringLiteral("user/Settings/Settings.json")); }
    QString commonFile() const { return m_folder.filePath(QStringLiteral("common/Settings/Settings.json")); }

    // The copies set aside beside the user's file.
    QStringList unreadableCopies() const
    {
        return QDir(QFileInfo(userFile()).path())
            .entryList({QStringLiteral("Settings.json.unreadable-*")}, QDir::Files);
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(SettingsFileTest, WritesOnePrivateAsciiLineThatJqAndPythonReadBack)
{
    // A tab, a solidus, a letter outside ASCII and one outside the basic plane.
    const QString text = QStringLiteral("tab\there / slash \u00E9 clef \U0001D11E");
    TStelvaneSettings settings;
    settings.SetGridPageSetup(text);
    WriteSettingsFile(settings, userFile());

    const QString file = SettingsFileQuoted(userFile());
    // With -e jq turns a false result into a nonzero exit code. keys_unsorted keeps the order of
    // the file, so the check also fixes the first and the last member.
    EXPECT_EQ(SettingsFileShell(
                  QStringLiteral("jq -e '.Type==\"TStelvaneSettings\" and ((.Value|keys_unsorted)[0]==\"Language\")"
                                 " and ((.Value|keys_unsorted)|last==\"ThemesDefaulted\")' %1")
                      .arg(file))
                  .ExitCode,
              0);
    EXPECT_EQ(SettingsFileShell(QStringLiteral("wc -l < %1").arg(file)).Output, QStringLiteral("1"));
    // The line ends in a carriage return and a line feed, which od shows as \r and \n.
    EXPECT_EQ(SettingsFileShell(QStringLiteral("tail -c2 %1 | od -An -c").arg(file)).Output,
              QStringLiteral("\\r  \\n"));
    // grep -c prints 0 but exits with 1 when nothing matches, so the output is compared and not
    // the exit code.
    EXPECT_EQ(SettingsFileShell(QStringLiteral("LC_ALL=C grep -cP '[^\\x00-\\x7F]' %1").arg(file)).Output,
              QStringLiteral("0"));
    // The solidus is escaped and the hex digits are uppercase. U+1D11E lies outside the basic
    // plane and becomes the surrogate pair D834 and DD1E.
    EXPECT_EQ(SettingsFileShell(QStringLiteral("grep -cF '\\/ slash \\u00E9 clef \\uD834\\uDD1E' %1").arg(file)).Output,
              QStringLiteral("1"));
    // The file is open to its owner alone, and so is its folder. QString::arg leaves %a as it is,
    // since it replaces numbered markers only.
    EXPECT_EQ(SettingsFileShell(QStringLiteral("stat -c %a %1 %2")
                                    .arg(file, SettingsFileQuoted(QFileInfo(userFile()).path())))
                  .Output,
              QStringLiteral("600\n700"));
    // Python prints the text as the hex of its UTF-8 bytes, so the result does not depend on the
    // encoding of the output.
    EXPECT_EQ(SettingsFileShell(QStringLiteral("python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))"
                                               "[\"Value\"][\"GridPageSetup\"].encode(\"utf-8\").hex())' %1")
                                    .arg(file))
                  .Output,
              QString::fromLatin1(text.toUtf8().toHex()));

    TStelvaneSettings back;
    EXPECT_TRUE(ReadSettingsFile(back, userFile()));
    EXPECT_EQ(back.GridPageSetup(), text);
    EXPECT_TRUE(unreadableCopies().isEmpty());
    EXPECT_TRUE(QDir(QFileInfo(userFile()).path()).entryList(QDir::Files) == QStringList{"Settings.json"})
        << "no temporary file may stay behind";
}

namespace {

struct TSettingsFileReadCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char *Name;
    // The file: the default settings changed by this jq filter; none for an empty file.
    const char *JqFilter;
    // Puts the three bytes of the UTF-8 mark in front of the content.
    bool ByteOrderMark;
    // Whether loading must leave a copy of the user's file beside it.
    bool CopiedAside;
    std::function<void(const TStelvaneSettings &)> Check;
};

class SettingsFileReadTest : public SettingsFileTest,
                             public testing::WithParamInterface<TSettingsFileReadCase>
{};

// A filter changes a complete default file, so everything it does not name keeps its default. An
// empty file and a number out of range need no copy: a MaxBlobSize of 10 is simply read as 1000. A
// value or object of the wrong type does need one.
const TSettingsFileReadCase settingsFileReadCases[] = {
    {"ZeroBytes", nullptr, false, false,
     [](const TStelvaneSettings &s) {
         EXPECT_EQ(s.Language(), QStringLiteral("English"));
         EXPECT_EQ(s.CheckUpdateDays(), 14);
     }},
    {"StringForANumber", R"(.Value.CheckUpdateDays="x" | .Value.Language="Deutsch" | .Value.TabWidth=7)", false,
     true,
     [](const TStelvaneSettings &s) {
         // The text does not fit the number, which stays at its default of 14, while the other two
         // values of the same file are taken.
         EXPECT_EQ(s.CheckUpdateDays(), 14);
         EXPECT_EQ(s.Language(), QStringLiteral("Deutsch"));
         EXPECT_EQ(s.TabWidth(), 7);
     }},
    {"ClampedOnReading", R"(.Value.MaxBlobSize=10)", false, false,
     [](const TStelvaneSettings &s) { EXPECT_EQ(s.MaxBlobSize(), 1000); }},
    {"ForeignItemInTheDatabaseCache",
     R"(.Value.DbCache.Value.Items=[{"Type":"TStelvaneSettings","Value":{"Language":"Klingon"}},)"
     R"({"Type":"TDbCacheItem","Value":{"FileName":"/data/kept.db","AliasName":"kept"}}])",
     false, true,
     [](const TStelvaneSettings &s) {
         // The foreign item is dropped and the one after it kept. Its language must not reach the
         // settings that contain the list.
         ASSERT_EQ(s.DbCacheObject()->Count(), 1);
         EXPECT_EQ(s.DbCacheObject()->Items(0)->FileName(), QStringLiteral("/data/kept.db"));
         EXPECT_EQ(s.Language(), QStringLiteral("English"));
     }},
    {"NotTheSettingsObject", R"(.Type="TDbCache")", false, true,
     [](const TStelvaneSettings &s) { EXPECT_EQ(s.Language(), QStringLiteral("English")); }},
    // jq writes letters outside ASCII as UTF-8, as a hand-edited file may hold them.
    {"PlainUtf8", R"(.Value.Language="Fran\u00e7ais \ud834\udd1e")", false, false,
     [](const TStelvaneSettings &s) { EXPECT_EQ(s.Language(), QStringLiteral("Fran\u00E7ais \U0001D11E")); }},
    {"Utf8WithByteOrderMark", R"(.Value.Language="Fran\u00e7ais")", true, false,
     [](const TStelvaneSettings &s) { EXPECT_EQ(s.Language(), QStringLiteral("Fran\u00E7ais")); }},
};

} // namespace

TEST_P(SettingsFileReadTest, TakesWhatFitsAndSetsAsideWhatDoesNot)
{
    const TSettingsFileReadCase &c = GetParam();
    QByteArray bytes;
    // Without a filter the content stays empty, which is the ZeroBytes case.
    if (c.JqFilter) {
        TStelvaneSettings defaults;
        const QString written = m_folder.filePath(QStringLiteral("defaults.json"));
        WriteSettingsFile(defaults, written);
        const TSettingsFileShell jq = SettingsFileShell(
            QStringLiteral("jq -c %1 %2").arg(SettingsFileQuoted(QString::fromUtf8(c.JqFilter)),
                                              SettingsFileQuoted(written)));
        ASSERT_EQ(jq.ExitCode, 0) << c.JqFilter;
        bytes = jq.Output.toUtf8();
    }
    if (c.ByteOrderMark)
        bytes.prepend("\xEF\xBB\xBF");
    SettingsFileWrite(userFile(), bytes);
    // A common file that must be neither read nor touched.
    TStelvaneSettings common;
    common.SetLanguage(QStringLiteral("Common"));
    // A width that no case sets, so finding 9 in the loaded settings means that the common file
    // was read.
    common.SetTabWidth(9);
    WriteSettingsFile(common, commonFile());
    const QByteArray commonBytes = SettingsFileBytesOf(commonFile());

    TStelvaneSettings settings;
    LoadSettings(settings, userFile(), commonFile(), SecretStore());

    c.Check(settings);
    EXPECT_NE(settings.TabWidth(), 9) << "the common file was read";
    EXPECT_EQ(SettingsFileBytesOf(commonFile()), commonBytes);
    const QStringList copies = unreadableCopies();
    if (!c.CopiedAside) {
        EXPECT_TRUE(copies.isEmpty()) << copies.join(u' ').toStdString();
        return;
    }
    ASSERT_EQ(copies.size(), 1);
    // The name ends in eight digits, a hyphen and six digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Settings\\.json\\.unreadable-\\d{8}-\\d{6}$"))
                    .match(copies.first())
                    .hasMatch())
        << copies.first().toStdString();
    // The copy holds the user's file byte for byte, as it was before loading.
    EXPECT_EQ(SettingsFileBytesOf(QFileInfo(userFile()).dir().filePath(copies.first())), bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFileReadTest, testing::ValuesIn(settingsFileReadCases),
                         [](const testing::TestParamInfo<TSettingsFileReadCase> &info) {
                             // Shows the case by name instead of by its index in the test list.
                             return std::string(info.param.Name);
                         });

TEST_F(SettingsFileTest, LoadsTheCommonFileOnlyWhenTheUserHasNone)
{
    TStelvaneSettings common;
    common.SetLanguage(QStringLiteral("Common"));
    WriteSettingsFile(common, commonFile());

    TStelvaneSettings settings;
    // No user file has been written at this point, so the common one is used.
    LoadSettings(settings, userFile(), commonFile(), SecretStore());
    EXPECT_EQ(settings.Language(), QStringLiteral("Common"));
    EXPECT_FALSE(QFileInfo::exists(userFile())) << "loading writes nothing";
    // The fixes after loading ran.
    EXPECT_TRUE(settings.AlignmentFixed());
}

TEST_F(SettingsFileTest, ASaveThatCannotMakeItsFolderSaysWhichAndKeepsNothing)
{
    // A plain file stands where a folder is needed, so creating the folder fails whatever rights
    // the test runs with.
    SettingsFileWrite(m_folder.filePath(QStringLiteral("blocker")), "a file, not a folder");
    const QString folder = m_folder.filePath(QStringLiteral("blocker/Settings"));
    TStelvaneSettings settings;
    try {
        WriteSettingsFile(settings, folder + QStringLiteral("/Settings.json"));
        // Reached only if no exception came. FAIL returns from the test and is not caught below.
        FAIL() << "the save should fail";
    } catch (const Jorv::System::Exception &error) {
        // The message names the folder that could not be made, not the settings file.
        EXPECT_EQ(error.Message(), QStringLiteral("Failed to create folder: ") + folder);
    }
}
