// The extension catalogue window over a user copy of the catalogue in a data folder of
// the test's own: the details of an entry, which pages Download Page opens, Locate after
// a sorting by another column, Escape, and a refresh that fails.

#include "Common/ExtensionCatalog.h"
#include "Controls/Button.h"
#include "Controls/DBGrid.h"
#include "Controls/Memo.h"
#include "Controls/MessageDlg.h"
#include "Controls/UI/OpenDialogVcl.h"
#include "Data/FieldClasses.h"
#include "Data/MemDataSet.h"
#include "System/Platform/Fields.h"
#include "UI/SafeOpen.h"
#include "View/ExtensionCatalogView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Stelvane;
using namespace Qt::StringLiterals;

namespace {

// Five entries whose licences sort in another order than the file's.
const char *const Catalog = R"json({
  "updated": "2026-12-17",
  "extensions": [
    {"name": "homeonly", "summary": "Only a home page.", "license": "Zlib", "homepage": "https://home.example/",
     "fileName": "libhome.so", "entryPoint": "home_init", "platforms": ["linux-x86_64"]},
    {"name": "nopage", "summary": "No page at all.", "license": "Apache-2.0", "fileName": "libnopage.so",
     "entryPoint": "nopage_init", "platforms": ["linux-x86_64"]},
    {"name": "win32only", "summary": "A Windows build.", "publisher": "Someone", "license": "MIT",
     "downloadPage": "https://dl.example/win32", "platforms": ["win32"], "notes": "Old."},
    {"name": "scripted", "summary": "A script page.", "license": "BSD", "downloadPage": "javascript:alert(1)",
     "homepage": "https://home.example/", "platforms": ["linux-x86_64"]},
    {"name": "local", "summary": "A local page.", "license": "GPL", "homepage": "file:///usr/bin/xterm",
     "platforms": ["linux-x86_64"]}
  ]
})json";

// Each test writes a catalogue with WriteUserCopy, then builds the form over it. The data folder
// and the opener of web pages are replaced for the whole process, so TearDown has to restore both.
class ExtensionCatalogView : public testing::Test
{
protected:
    void SetUp() override
    {
        Jorv::Data::RegisterDataSetFieldClasses();
        ASSERT_TRUE(FFolder.isValid());
        // qgetenv gives a null array for an unset variable and an empty one for an empty value.
        // TearDown needs that difference to decide between unsetting and restoring.
        FSavedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", FFolder.filePath(u"data"_s).toLocal8Bit());
        // This guards the user's own catalogue: if the path did not follow the variable,
        // WriteUserCopy would overwrite the real file.
        ASSERT_TRUE(TExtensionCatalog::UserFileName().startsWith(FFolder.path()));
        // The opener records the address and reports success, so no browser starts. It captures
        // this fixture and must not remain set after it.
        Jorv::UI::SetUrlOpener([this](const QUrl &Url) {
            Opened << Url.toString();
            return true;
        });
    }
    void TearDown() override
    {
        Jorv::UI::SetUrlOpener({});
        if (FSavedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FSavedDataHome);
    }

    void WriteUserCopy(const QByteArray &Text)
    {
        // The temporary folder starts empty, so the directories down to the file have to be made
        // first. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(TExtensionCatalog::UserFileName()).absolutePath()));
        QFile file(TExtensionCatalog::UserFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Text);
    }

    // Moves to the row of the entry named Name.
    static void Select(TfrmExtensionCatalog &Form, const QString &Name)
    {
        // Returning from the loop leaves the data set on the matching row, which the form then
        // takes as its current entry. If no name matches, the test fails and the data set stands
        // at its end.
        Jorv::Data::TDLMemDataSet *data = Form.DataSet();
        for (data->First(); !data->Eof(); data->Next())
            if (data->FieldByName(u"Name"_s)->AsString() == Name)
                return;
        ADD_FAILURE() << "no row " << Name.toStdString();
    }

    // Reading a column walks the data set to its end, so a test must select its row after this
    // call and not before.
    static QStringList Column(TfrmExtensionCatalog &Form, const QString &Field)
    {
        QStringList texts;
        Jorv::Data::TDLMemDataSet *data = Form.DataSet();
        for (data->First(); !data->Eof(); data->Next())
            texts << data->FieldByName(Field)->AsString();
        return texts;
    }

    QTemporaryDir FFolder;
    QByteArray FSavedDataHome;
    QStringList Opened;
};

struct TPageCase
{
    const char *Name;
    bool DownloadEnabled;
    const char *Opens; // empty: nothing
};

// The base is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second one.
class CatalogPages : public ExtensionCatalogView, public testing::WithParamInterface<TPageCase>
{};

TEST_P(CatalogPages, OnlyWebPagesOpen)
{
    WriteUserCopy(Catalog);
    TfrmExtensionCatalog form;
    form.show();
    Select(form, QString::fromLatin1(GetParam().Name));
    ASSERT_NE(form.CurrentCatalogEntry(), nullptr);
    // The row of the grid and the entry behind it are looked up separately, so this checks that
    // they belong together.
    EXPECT_EQ(form.CurrentCatalogEntry()->Name(), QString::fromLatin1(GetParam().Name));
    EXPECT_TRUE(form.LocateButton()->isEnabled());
    EXPECT_EQ(form.DownloadButton()->isEnabled(), GetParam().DownloadEnabled);
    // The handler is called directly and so runs even where the button is disabled. It must refuse
    // by itself, which the cases without a page to open rely on.
    form.btnDownloadClick(nullptr);
    // Joining the addresses gives an empty string when nothing was opened and would also reveal a
    // second opening.
    EXPECT_EQ(Opened.join(u' '), QString::fromLatin1(GetParam().Opens));
}

// An entry without a download page falls back to its home page. The script page is refused without
// such a fallback, although that entry has a usable home page, and a file address is refused too.
INSTANTIATE_TEST_SUITE_P(Entries, CatalogPages,
                         testing::Values(TPageCase {"homeonly", true, "https://home.example/"},
                                         TPageCase {"nopage", false, ""},
                                         TPageCase {"win32only", true, "https://dl.example/win32"},
                                         TPageCase {"scripted", false, ""}, TPageCase {"local", false, ""}),
                         [](const testing::TestParamInfo<TPageCase> &info) { return std::string(info.param.Name); });

TEST_F(ExtensionCatalogView, DetailsNameWhatToLookForAndAMissingBuild)
{
    WriteUserCopy(Catalog);
    TfrmExtensionCatalog form;
    form.show();
    EXPECT_EQ(form.windowTitle(), u"Available extensions"_s);
    // The platforms come in the file's order and under readable names: "win32" is shown as
    // "Windows 32-bit".
    EXPECT_EQ(Column(form, u"Platforms"_s),
              (QStringList {u"Linux x86-64"_s, u"Linux x86-64"_s, u"Windows 32-bit"_s, u"Linux x86-64"_s, u"Linux x86-64"_s}));
    Select(form, u"homeonly"_s);
    // What the entry lacks leaves no line behind: this one has no publisher and no notes.
    EXPECT_EQ(form.Details()->toPlainText(),
              u"Only a home page.\n\nLicence: Zlib\nLook for: libhome.so\n\nList updated 2026-12-17"_s);
    Select(form, u"win32only"_s);
    // This entry names no file, so there is no "Look for" line, and its only platform differs from
    // the expected Linux x86-64, which brings the paragraph about the missing build.
    EXPECT_EQ(form.Details()->toPlainText(),
              u"A Windows build.\n\nPublished by Someone\nLicence: MIT\n\nThere is no Linux x86-64 build of this "
              "extension. Stelvane can only load extensions of its own architecture.\n\nOld.\n\nList updated 2026-12-17"_s);
}

// Sorting moves the rows while the catalogue keeps its order, so taking the row's number as the
// entry's index would give "homeonly" instead of "nopage".
TEST_F(ExtensionCatalogView, LocateAfterSortingByLicenceTakesTheSelectedEntry)
{
    WriteUserCopy(Catalog);
    const QString library = FFolder.filePath(u"libnopage.so"_s);
    // An empty file is enough, as the dialog only has to select one that exists. The temporary
    // QFile closes it at the end of the statement.
    QFile(library).open(QIODevice::WriteOnly);
    QString title;
    // The runner stands in for the user: it notes the title, selects the library and reports the
    // dialog as accepted.
    const Jorv::UI::TFileDialogRunner previous = Jorv::UI::SetFileDialogRunner([&](QFileDialog &Dialog) {
        title = Dialog.windowTitle();
        Dialog.selectFile(library);
        return true;
    });
    TfrmExtensionCatalog form;
    form.show();
    int licence = -1;
    // The column is found by its caption, so the test does not depend on the order of the columns.
    for (int column = 0; column < 4; ++column)
        if (form.Grid()->View()->model()->headerData(column, Qt::Horizontal).toString() == u"Licence"_s)
            licence = column;
    ASSERT_GE(licence, 0);
    form.Grid()->SortByColumn(licence, false);
    EXPECT_EQ(Column(form, u"License"_s), (QStringList {u"Apache-2.0"_s, u"BSD"_s, u"GPL"_s, u"MIT"_s, u"Zlib"_s}));
    // The first row after the sorting is the second entry of the file.
    form.DataSet()->First();
    form.btnLocateClick(nullptr);
    // The runner refers to local variables of this test and must be replaced before they go out of
    // scope.
    Jorv::UI::SetFileDialogRunner(previous);
    EXPECT_EQ(title, u"Look for: libnopage.so"_s);
    EXPECT_EQ(form.result(), int(Jorv::UI::mrOk));
    EXPECT_EQ(form.SelectedFileName(), library);
    EXPECT_EQ(form.SelectedEntryPoint(), u"nopage_init"_s);
}

TEST_F(ExtensionCatalogView, EscapeClosesWithCancelAndNoFile)
{
    WriteUserCopy(Catalog);
    QString file = u"untouched"_s;
    QString entry;
    // The key press is queued beforehand because Browse does not return until its window is
    // closed; the timer fires in that window's event loop.
    QTimer::singleShot(0, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_FALSE(TfrmExtensionCatalog::Browse(u"https://127.0.0.1:1/v6/extensions.json"_s, file, entry));
    // The caller's variable is written only when a file was chosen, so it still has its earlier
    // value.
    EXPECT_EQ(file, u"untouched"_s);

    // The second round runs the form directly, which also shows the modal result and the empty
    // file name that Browse does not give.
    TfrmExtensionCatalog form;
    QTimer::singleShot(0, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(form.exec(), int(Jorv::UI::mrCancel));
    EXPECT_TRUE(form.SelectedFileName().isEmpty());
}

TEST_F(ExtensionCatalogView, AFailedRefreshKeepsTheListAndWarns)
{
    WriteUserCopy(Catalog);
    TfrmExtensionCatalog form;
    // No server listens on port 1.
    form.SetRefreshURL(u"https://127.0.0.1:1/v6/extensions.json"_s);
    form.show();
    QStringList shown;
    QTimer answer;
    // With an interval of zero the timer fires on each pass of the event loop, including the one
    // the message box runs while the refresh waits for its answer.
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *message = qobject_cast<Jorv::Controls::TMessageForm *>(top); message && message->isVisible()) {
                // The text is taken before the box is closed, and closing it lets the refresh
                // handler go on.
                shown << message->Message()->text();
                message->done(Jorv::UI::mrOk);
            }
    });
    // The timer must already run at the click, since the handler returns only after the message
    // has been answered.
    answer.start();
    form.btnRefreshClick(nullptr);
    answer.stop();
    // Comparing the whole list also makes sure that the warning appeared exactly once.
    EXPECT_EQ(shown, QStringList {u"The extension catalogue could not be downloaded from "
                                  "https://127.0.0.1:1/v6/extensions.json"_s});
    EXPECT_EQ(form.DataSet()->RecordCount(), 5);
}

TEST_F(ExtensionCatalogView, AnUnreadableCatalogueSaysSo)
{
    // The JSON breaks off inside the array, so the file exists but cannot be parsed.
    WriteUserCopy("{\"extensions\": [");
    TfrmExtensionCatalog form;
    form.show();
    // No row means no current entry, so the details give the reason and neither button has
    // anything to work on.
    EXPECT_EQ(form.DataSet()->RecordCount(), 0);
    EXPECT_EQ(form.Details()->toPlainText(), u"The extension list could not be read."_s);
    EXPECT_FALSE(form.LocateButton()->isEnabled());
    EXPECT_FALSE(form.DownloadButton()->isEnabled());
}

} // namespace
