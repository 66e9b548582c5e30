// The extension catalogue: its reading rules, the choice between the user's and the
// shipped copy, and the refresh from a real HTTPS server into the user's data folder,
// whose stored copy Python's json module reads back.

#include "Common/ExtensionCatalog.h"

#include "System/StelvaneFolders.h"
#include "System/WebUpdateTools.h"

#include "BuildTree.h"
#include "HttpsTestServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Stelvane::TExtensionCatalog;

// Loaded before each text case, so that a refused text shows whether it left these entries alone:
// the name "previous" is still there or it is gone.
const char *const PreviousCatalog = R"({"updated": "before", "extensions": [{"name": "previous"}]})";

// Gives the names in catalogue order, so comparing the lists also checks the order and the number
// of entries.
QStringList Names(const TExtensionCatalog &catalog)
{
    QStringList names;
    for (qsizetype i = 0; i < catalog.Count(); ++i)
        names << catalog.Items(i).Name();
    return names;
}

struct TTextCase
{
    const char *Name;
    QString Text;
    bool Loads;
    const char *Error;
    // The names expected after the attempt, whether it succeeded or not.
    QStringList NamesAfter;
};

class CatalogText : public testing::TestWithParam<TTextCase>
{};

TEST_P(CatalogText, LoadsOrKeepsWhatItHad)
{
    const TTextCase &c = GetParam();
    TExtensionCatalog catalog;
    // The stale text proves that a successful load clears the error; an untouched string would
    // fail the check after it.
    QString error = QStringLiteral("stale");
    ASSERT_TRUE(catalog.LoadFromText(QString::fromUtf8(PreviousCatalog), error));
    EXPECT_TRUE(error.isEmpty());
    // The second text goes into the same catalogue, since what a failed load does to the entries
    // already there is the point of these cases.
    EXPECT_EQ(catalog.LoadFromText(c.Text, error), c.Loads);
    EXPECT_EQ(error, QString::fromUtf8(c.Error));
    EXPECT_EQ(Names(catalog), c.NamesAfter);
}

// The same message can leave different entries behind. An extensions member that is empty or no
// array is refused while the old entries are still in place. An array whose entries all lack a
// usable name gets past that check, so the old entries are gone and nothing replaces them. A text
// whose top level is an array is reported as invalid JSON, like a broken one, and a leading byte
// order mark is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogText,
    testing::Values(
        TTextCase {"EmptyArrayKeepsTheEntries", QStringLiteral(R"({"extensions": []})"), false,
                   "The extension catalogue has no entries.", {QStringLiteral("previous")}},
        TTextCase {"NoArrayKeepsTheEntries", QStringLiteral(R"({"updated": "x", "extensions": {"name": "a"}})"), false,
                   "The extension catalogue has no entries.", {QStringLiteral("previous")}},
        TTextCase {"EntriesWithoutNameEmptyIt", QStringLiteral(R"({"extensions": [{"id": "a"}, {"name": ""}]})"), false,
                   "The extension catalogue has no entries.", {}},
        TTextCase {"BrokenJsonKeepsTheEntries", QStringLiteral(R"({"extensions": [)"), false,
                   "The extension catalogue is not valid JSON.", {QStringLiteral("previous")}},
        TTextCase {"AnArrayIsNoCatalogue", QStringLiteral(R"([{"name": "a"}])"), false,
                   "The extension catalogue is not valid JSON.", {QStringLiteral("previous")}},
        TTextCase {"OnlyObjectsAreEntries", QStringLiteral(R"({"extensions": [1, "b", null, {"name": "a"}, {"name": "c"}]})"),
                   true, "", {QStringLiteral("a"), QStringLiteral("c")}},
        TTextCase {"AByteOrderMarkIsAllowed", QStringLiteral("\uFEFF{\"extensions\": [{\"name\": \"a\"}]}"), true, "",
                   {QStringLiteral("a")}}),
    [](const testing::TestParamInfo<TTextCase> &info) { return std::string(info.param.Name); });

struct TPlatformCase
{
    const char *Name;
    // A raw JSON value, pasted into the entry as it stands, so a row can also hold something other
    // than an array. An empty string leaves the member out.
    const char *Platforms;
    bool RunsHere;
    const char *PlatformText;
};

class CatalogPlatforms : public testing::TestWithParam<TPlatformCase>
{};

TEST_P(CatalogPlatforms, OnlyAnArrayElementNamesABuild)
{
    const TPlatformCase &c = GetParam();
    TExtensionCatalog catalog;
    QString error;
    // For the first row the entry becomes {"name": "a", "platforms": ["LINUX-X86_64"]}; for the
    // row without platforms it stays {"name": "a"}.
    ASSERT_TRUE(catalog.LoadFromText(
        QStringLiteral(R"({"extensions": [{"name": "a"%1}]})")
            .arg(*c.Platforms ? QStringLiteral(", \"platforms\": ") + QString::fromUtf8(c.Platforms) : QString()),
        error))
        << error.toStdString();
    // The expected values hold where the tests run as a Linux x86-64 build; on another platform
    // the rows that expect true would fail.
    EXPECT_EQ(catalog.Items(0).RunsHere(), c.RunsHere);
    EXPECT_EQ(catalog.Items(0).PlatformText(), QString::fromUtf8(c.PlatformText));
}

// Build names match in any case, but a plain string is not taken for a list, even when it names
// this very build. Unknown names and elements that are no strings are passed over. The text has an
// order of its own: the last row lists win32 first, yet Linux comes first in the answer. With no
// known build left it says "none".
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogPlatforms,
    testing::Values(TPlatformCase {"OwnBuildInCapitals", R"(["LINUX-X86_64"])", true, "Linux x86-64"},
                    TPlatformCase {"PlainStringIsNoList", R"("linux-x86_64")", false, "none"},
                    TPlatformCase {"Missing", "", false, "none"},
                    TPlatformCase {"WindowsOnly", R"(["win64", "Win32", "beos"])", false, "Windows 64-bit, Windows 32-bit"},
                    TPlatformCase {"Everything", R"(["win32", "linux-x86_64", 7])", true, "Linux x86-64, Windows 32-bit"}),
    [](const testing::TestParamInfo<TPlatformCase> &info) { return std::string(info.param.Name); });

// A member of another type does not make the entry unusable. Numbers and booleans give their JSON
// spelling, null gives an empty text, and an array comes back as compact JSON.
TEST(CatalogMembers, OtherJsonTypesGiveTheirText)
{
    TExtensionCatalog catalog;
    QString error;
    ASSERT_TRUE(catalog.LoadFromText(
        QStringLiteral(R"({"updated": 20261217, "ignored": {"deep": 1},
            "extensions": [{"name": "a", "summary": 2.5, "notes": true, "license": null, "homepage": ["x"],
                            "Name": "wrong case", "fileName": "liba.so", "entryPoint": "a_init"}]})"),
        error));
    EXPECT_EQ(catalog.Updated(), QStringLiteral("20261217"));
    const Stelvane::TCatalogEntry &entry = catalog.Items(0);
    // Member names are matched by exact case: the "Name" that comes later in the same entry does
    // not replace the value of "name".
    EXPECT_EQ(entry.Name(), QStringLiteral("a"));
    EXPECT_EQ(entry.Summary(), QStringLiteral("2.5"));
    EXPECT_EQ(entry.Notes(), QStringLiteral("true"));
    EXPECT_EQ(entry.License(), QString());
    EXPECT_EQ(entry.Homepage(), QStringLiteral(R"(["x"])"));
    EXPECT_EQ(entry.FileName(), QStringLiteral("liba.so"));
    EXPECT_EQ(entry.EntryPoint(), QStringLiteral("a_init"));
}

// ---- files

bool Write(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    // True only when every byte was accepted. The file is opened without text mode, so the line
    // ends and byte order marks of the cases reach the disk unchanged.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray Read(const QString &name)
{
    QFile file(name);
    // A missing file and an empty one both give an empty array, so a caller that must tell them
    // apart has to compare with content that is not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct TCopiesCase
{
    const char *Name;
    // Null and an empty string differ here: null leaves the file out, while any text, even an
    // empty one, would create it.
    const char *UserCopy; // null: no file
    bool Loads;
    const char *FirstName;
};

class CatalogCopies : public testing::TestWithParam<TCopiesCase>
{};

TEST_P(CatalogCopies, TheUserCopyWinsWhenItLoads)
{
    const TCopiesCase &c = GetParam();
    QTemporaryDir folder;
    const QString user = folder.filePath(QStringLiteral("extensions.json"));
    const QString shipped = folder.filePath(QStringLiteral("Data/extensions.json"));
    // QFile does not create missing folders, so the one for the shipped copy has to exist before
    // the write.
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("Data"))));
    ASSERT_TRUE(Write(shipped, R"({"extensions": [{"name": "shipped"}]})"));
    if (c.UserCopy) {
        ASSERT_TRUE(Write(user, c.UserCopy));
    }
    TExtensionCatalog catalog;
    // Load succeeds in every row, because the shipped copy takes over when the user's is absent,
    // broken or without entries. Which copy was used shows only in the first name.
    EXPECT_TRUE(catalog.Load(user, shipped));
    // value(0) gives an empty string for an empty list, where indexing would stop the whole test
    // program.
    EXPECT_EQ(Names(catalog).value(0), QString::fromUtf8(c.FirstName));
}

// The user copy that loads starts with a byte order mark and ends in CRLF, the same form that a
// refresh stores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogCopies,
    testing::Values(TCopiesCase {"NoUserCopy", nullptr, true, "shipped"},
                    TCopiesCase {"UserCopy", "\xEF\xBB\xBF{\"extensions\": [{\"name\": \"user\"}]}\r\n", true, "user"},
                    TCopiesCase {"InvalidUserCopy", "{\"extensions\": [", true, "shipped"},
                    TCopiesCase {"UserCopyWithoutEntries", "{\"extensions\": []}", true, "shipped"}),
    [](const testing::TestParamInfo<TCopiesCase> &info) { return std::string(info.param.Name); });

TEST(CatalogCopiesMissing, NeitherCopyNamesTheFileNotFound)
{
    QTemporaryDir folder;
    TExtensionCatalog catalog;
    // Load reports only success or failure. The message is checked through LoadFromFile, which has
    // an error parameter and names the path it tried.
    EXPECT_FALSE(catalog.Load(folder.filePath(QStringLiteral("a.json")), folder.filePath(QStringLiteral("b.json"))));
    QString error;
    EXPECT_FALSE(catalog.LoadFromFile(folder.filePath(QStringLiteral("b.json")), error));
    EXPECT_EQ(error, QStringLiteral("The extension catalogue file was not found: %1")
                         .arg(folder.filePath(QStringLiteral("b.json"))));
}

TEST(ShippedCatalog, ListsDebiansExtensionPackagesThatRunHere)
{
    TExtensionCatalog catalog;
    QString error;
    ASSERT_TRUE(catalog.LoadFromFile(BuildTreePath("tests/Common/fixtures/extensions.json"), error))
        << error.toStdString();
    // Pins the entries and their order, so a change to the fixture's list has to be repeated here.
    EXPECT_EQ(Names(catalog), (QStringList {QStringLiteral("impexp"), QStringLiteral("csvtable"),
                                            QStringLiteral("zipfile"), QStringLiteral("pcre"),
                                            QStringLiteral("SpatiaLite")}));
    // What each entry must offer to be of use on this platform: a build that runs here, a .so file
    // name, an entry point and an https page to open. The entry's name is added to each check,
    // since the loop would otherwise not say which one failed.
    for (qsizetype i = 0; i < catalog.Count(); ++i) {
        const Stelvane::TCatalogEntry &entry = catalog.Items(i);
        EXPECT_TRUE(entry.RunsHere()) << entry.Name().toStdString();
        EXPECT_TRUE(entry.FileName().endsWith(QLatin1String(".so"))) << entry.Name().toStdString();
        EXPECT_FALSE(entry.EntryPoint().isEmpty()) << entry.Name().toStdString();
        EXPECT_TRUE(entry.PageToOpen().startsWith(QLatin1String("https://"))) << entry.Name().toStdString();
    }
}

// ---- refresh

class CatalogRefresh : public testing::Test
{
protected:
    // Runs once for each suite built on this fixture, not for each test, so the tests of a suite
    // share one server and the files put on it.
    static void SetUpTestSuite()
    {
        Server = new THttpsTestServer;
        ASSERT_TRUE(Server->Running());
        // Downloads check the server against this certificate file. It has to be set before the
        // first refresh, and only once the server runs.
        Jorv::System::SetDownloadCAFile(Server->CertFile());
    }
    static void TearDownTestSuite()
    {
        // The setting reaches beyond this fixture, so it is cleared before the server that owns
        // the certificate goes away.
        Jorv::System::SetDownloadCAFile({});
        delete Server;
        Server = nullptr;
    }

    // Points the user's data folder at a temporary one for each test, so that no test sees a copy
    // stored by another.
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        FSavedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", FFolder.filePath(QStringLiteral("data")).toLocal8Bit());
        // Guards the real user data: if the file name did not follow the variable, the tests below
        // would overwrite the user's own catalogue.
        ASSERT_TRUE(TExtensionCatalog::UserFileName().startsWith(FFolder.path()));
    }
    void TearDown() override
    {
        // qgetenv gives a null array for a variable that is not set and an empty one for a
        // variable set to nothing. Testing for null restores either state as it was.
        if (FSavedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FSavedDataHome);
    }

    // Static because the set-up of a suite runs without a fixture object; the folder and the saved
    // variable below belong to a single test.
    static THttpsTestServer *Server;
    QTemporaryDir FFolder;
    QByteArray FSavedDataHome;
};

THttpsTestServer *CatalogRefresh::Server = nullptr;

// Python's reading of the stored file equals its reading of what was served.
bool PythonReadsTheSame(const QString &stored, const QString &served)
{
    // The stored file is read as utf-8-sig, which drops the byte order mark that the served file
    // does not have. The parsed values are compared, so line ends and the mark make no difference,
    // while a damaged character does.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys\n"
                                 "a=json.load(open(sys.argv[1],encoding='utf-8-sig'))\n"
                                 "b=json.load(open(sys.argv[2],encoding='utf-8'))\n"
                                 "sys.exit(0 if a==b else 1)\n"),
                  stored, served});
    // The script exits with 0 only for equal values; an error while reading ends Python with
    // another code. A Python that does not start, or runs longer than 30 seconds, counts as a
    // difference too.
    return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

TEST_F(CatalogRefresh, StoresAValidDownloadAsTheUserCopy)
{
    // Served with bare LF, without a byte order mark and with letters outside ASCII, so each
    // change made on the way to the disk can be seen.
    const QByteArray served = "{\n  \"updated\": \"2026-12-18\",\n  \"extensions\": [\n"
                              "    {\"name\": \"Grüße\", \"platforms\": [\"linux-x86_64\"]}\n  ]\n}\n";
    ASSERT_TRUE(Server->Put(QStringLiteral("v6/extensions.json"), served));
    TExtensionCatalog catalog;
    QString error;
    // The address leads to the file put above, but through the server's /chunked path.
    ASSERT_TRUE(catalog.Refresh(Server->Url(QStringLiteral("/chunked/v6/extensions.json")), error))
        << error.toStdString();
    EXPECT_EQ(Names(catalog), QStringList {QStringLiteral("Grüße")});
    EXPECT_EQ(catalog.Updated(), QStringLiteral("2026-12-18"));

    const QByteArray stored = Read(TExtensionCatalog::UserFileName());
    // The stored copy gains a byte order mark and CRLF line ends. The served text has no empty
    // line, so two line ends in a row, checked below, would mean that one was doubled.
    EXPECT_TRUE(stored.startsWith("\xEF\xBB\xBF{\r\n"));
    EXPECT_TRUE(stored.endsWith("}\r\n"));
    EXPECT_FALSE(stored.contains("\r\n\r\n"));
    EXPECT_TRUE(PythonReadsTheSame(TExtensionCatalog::UserFileName(), Server->Root() + "/v6/extensions.json"));

    // A new catalogue, loaded from the default places, finds the served name, so the refresh did
    // reach the file that the next start will read.
    TExtensionCatalog later;
    ASSERT_TRUE(later.Load());
    EXPECT_EQ(Names(later), QStringList {QStringLiteral("Grüße")});
}

struct TRefreshFailure
{
    const char *Name;
    const char *Path;
    QByteArray Served;
    // Some messages hold no %1: they complain about the content that arrived, not about the
    // address.
    const char *Error; // %1: the URL
};

// The parameter comes in through WithParamInterface because CatalogRefresh already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class CatalogRefreshFailures : public CatalogRefresh, public testing::WithParamInterface<TRefreshFailure>
{};

TEST_P(CatalogRefreshFailures, KeepTheUserCopyAndTheEntries)
{
    const TRefreshFailure &c = GetParam();
    const QByteArray userCopy = "\xEF\xBB\xBF{\"extensions\": [{\"name\": \"mine\"}]}\r\n";
    // The data folder does not exist yet in this test's temporary folder, and the write below does
    // not create it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(TExtensionCatalog::UserFileName()).absolutePath()));
    ASSERT_TRUE(Write(TExtensionCatalog::UserFileName(), userCopy));
    ASSERT_TRUE(Server->Put(QStringLiteral("bad/extensions.json"), c.Served));
    TExtensionCatalog catalog;
    // Loads the user copy before the refresh, so there are entries in memory to lose.
    ASSERT_TRUE(catalog.Load());
    QString error;
    const QString url = Server->Url(QString::fromLatin1(c.Path));
    EXPECT_FALSE(catalog.Refresh(url, error));
    const QString expected = QString::fromUtf8(c.Error);
    // The URL is filled in only where the message has a place for it; arg on a text without %1
    // would log a warning.
    EXPECT_EQ(error, expected.contains(QLatin1String("%1")) ? expected.arg(url) : expected);
    // A refresh is stricter than loading a text directly: whatever went wrong, the entries in
    // memory stay, and the file on disk is the same byte for byte.
    EXPECT_EQ(Names(catalog), QStringList {QStringLiteral("mine")});
    EXPECT_EQ(Read(TExtensionCatalog::UserFileName()), userCopy);
}

// The message tells where the refresh failed. Text that arrives but is no catalogue gets the
// reader's message; a missing file, a blank answer and a transfer cut short count as failed
// downloads. The JSON of the last row is complete before its 40 blanks, so text cut within them
// would still parse: the failure has to be found in the transfer, not by the parser.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogRefreshFailures,
    testing::Values(TRefreshFailure {"BadJson", "/bad/extensions.json", "{\"extensions\": [", "The extension catalogue is not valid JSON."},
                    TRefreshFailure {"NoEntries", "/bad/extensions.json", "{\"extensions\": []}",
                                     "The extension catalogue has no entries."},
                    TRefreshFailure {"OnlyBlanks", "/bad/extensions.json", " \r\n\t\r\n",
                                     "The extension catalogue could not be downloaded from %1"},
                    TRefreshFailure {"NotFound", "/v6/missing.json", "",
                                     "The extension catalogue could not be downloaded from %1"},
                    TRefreshFailure {"CutShort", "/short/bad/extensions.json",
                                     "{\"extensions\": [{\"name\": \"cut\"}]}" + QByteArray(40, ' '),
                                     "The extension catalogue could not be downloaded from %1"}),
    [](const testing::TestParamInfo<TRefreshFailure> &info) { return std::string(info.param.Name); });

} // namespace
