// The connection editor and its builder offscreen, over the private ODBC configuration
// of the tests: the file data source folder is the one unixODBC names for it.

#include "ODBCTestSupport.h"
#include "QtPrinters.h"

#include "Controls/ADO/ConnectionEditor.h"
#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "Controls/Labels.h"
#include "Controls/Memo.h"
#include "Controls/RadioButton.h"
#include "Controls/UI/OpenDialogVcl.h"
#include "Data/ADO/DataSources.h"
#include "Data/ADO/Database.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <functional>

using namespace Jorv;
using namespace Jorv::ADO;

namespace {

// Runs Action on the first modal form of class T that shows, then clicks its button
// with the caption Answer.
template <class T>
void WhenShown(std::function<void(T &)> Action, const QString &Answer)
{
    // Polling is needed because the dialog is modal: the call that opens it returns only after the
    // answer, so a caller starts this timer first and it ticks inside the dialog's own event loop.
    auto *timer = new QTimer;
    // Everything is captured by value, as WhenShown has long returned when the first tick comes.
    // What Action itself captures by reference must still live until the dialog closes.
    QObject::connect(timer, &QTimer::timeout, [timer, Action, Answer] {
        // The cast gives null when no modal widget is up and also when the top one is of another
        // class. A tick then just waits for the next, which lets two of these timers for different
        // forms be pending at once.
        auto *form = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        // The timer stops before Action runs, since Action may open a nested dialog whose event
        // loop would otherwise fire this tick again. Deletion is deferred because the timer's own
        // slot is still running.
        timer->stop();
        timer->deleteLater();
        if (Action)
            Action(*form);
        // Captions may carry a mnemonic mark, so "&OK" is compared as "OK".
        for (auto *button : form->template findChildren<Controls::TJorvButton *>())
            if (button->text().remove(u'&') == Answer) {
                button->click();
                return;
            }
        // With no such button the form is rejected after the failure is recorded; the modal call
        // would otherwise never return and the test run would hang.
        ADD_FAILURE() << "no button " << Answer.toStdString();
        form->reject();
    });
    timer->start(5);
}

// The result of ConfigFolder is dropped on purpose: it is called first so that the tests' private
// configuration is set up before GetDataLinkFolder asks for the folder.
QString FileFolder()
{
    ODBCTestSupport::ConfigFolder();
    return GetDataLinkFolder();
}

// One pass through the dialog: Given goes into Edit, Shown is compared with what the open form
// displays, Typed is entered before OK, and Result is what Edit must return. The folder is known
// only at run time, hence the %F mark in plain strings.
struct TEditCase
{
    const char *Name;
    // %F is the file data source folder.
    const char *Given;
    // What the dialog shows: "file:" and the combo box text, or "string:" and the text box's.
    const char *Shown;
    // Typed into the box of the selected option before OK; null leaves it.
    const char *Typed;
    const char *Result;
};

class ConnectionEditorCase : public testing::TestWithParam<TEditCase>
{};

// Given, Shown and Result pass through here, Typed does not. "FILEDSN=%F/src.dsn" becomes
// "FILEDSN=" followed by the folder and "/src.dsn"; a text without the mark comes back as it was.
QString WithFolder(const char *Text)
{
    return QString::fromUtf8(Text).replace(QStringLiteral("%F"), FileFolder());
}

} // namespace

TEST(ConnectionEditor, KnowsTheFileDataSourceFolder)
{
    const QString folder = FileFolder();
    EXPECT_EQ(folder, ODBCTestSupport::ConfigFolder() + QStringLiteral("/ODBCDataSources"));
    QFile file(folder + QStringLiteral("/listed.dsn"));
    // An empty file will do, as it is looked for by name. The test stops here if it can't be
    // created, because the listing below depends on it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The entry put in beforehand shows that the list is replaced, not appended to.
    QStringList names{QStringLiteral("stale")};
    // At least one, not exactly one, since the folder may hold other files too.
    EXPECT_GE(ListDataLinkFiles(names), 1);
    EXPECT_TRUE(names.contains(QStringLiteral("listed.dsn"))) << names.join(u',').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("stale")));
    QFile::remove(file.fileName());
}

// The checks on the open form run inside the callback while Edit is blocked in its modal loop; the
// strings are compared once Edit has returned.
TEST_P(ConnectionEditorCase, ShowsAndReturnsTheString)
{
    const TEditCase &c = GetParam();
    TfrmConnEdit form;
    QString shown;
    WhenShown<TfrmConnEdit>(
        [&](TfrmConnEdit &f) {
            const bool file = f.UseDataLinkFileRadioButton->isChecked();
            // Being unequal means that exactly one of the two options is selected. The four checks
            // after it tie the controls of each option to its own button.
            EXPECT_NE(file, f.UseConnectionStringRadioButton->isChecked());
            EXPECT_EQ(f.DataLinkFileComboBox->isEnabled(), file);
            EXPECT_EQ(f.BrowseButton->isEnabled(), file);
            EXPECT_EQ(f.ConnectionStringEdit->isEnabled(), !file);
            EXPECT_EQ(f.BuildButton->isEnabled(), !file);
            shown = file ? QStringLiteral("file:") + f.DataLinkFileComboBox->currentText()
                         : QStringLiteral("string:") + f.ConnectionStringEdit->text();
            // Null and empty differ here: null leaves the box alone, while "" clears it, as the
            // row AnEmptyBoxGivesNothing needs.
            if (c.Typed) {
                if (file)
                    f.DataLinkFileComboBox->setCurrentText(QString::fromUtf8(c.Typed));
                else
                    f.ConnectionStringEdit->setText(QString::fromUtf8(c.Typed));
            }
        },
        QStringLiteral("OK"));
    // WhenShown must have been called before this line, which blocks until the form is answered.
    const QString result = form.Edit(WithFolder(c.Given));
    EXPECT_EQ(shown, WithFolder(c.Shown));
    EXPECT_EQ(result, WithFolder(c.Result));
}

// The rows fix two rules. A name typed without a path gets the folder, so "mine.dsn" returns
// "FILEDSN=%F/mine.dsn"; and only the upper-case keyword selects the file option, so "filedsn="
// lands in the text box unchanged. The last argument names each test after its row, so names must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionEditorCase,
    testing::Values(
        TEditCase{"InsideTheFolderTheNameAlone", "FILEDSN=%F/src.dsn", "file:src.dsn", nullptr, "FILEDSN=%F/src.dsn"},
        TEditCase{"OutsideTheFolderTheWholePath", "FILEDSN=/srv/odbc/src.dsn", "file:/srv/odbc/src.dsn", nullptr,
                  "FILEDSN=/srv/odbc/src.dsn"},
        TEditCase{"ABareNameGetsTheFolder", "FILEDSN=/srv/odbc/src.dsn", "file:/srv/odbc/src.dsn", "mine.dsn",
                  "FILEDSN=%F/mine.dsn"},
        TEditCase{"AnEmptyBoxGivesNothing", "FILEDSN=%F/src.dsn", "file:src.dsn", "", ""},
        TEditCase{"LowerCaseIsAConnectionString", "filedsn=%F/src.dsn", "string:filedsn=%F/src.dsn", nullptr,
                  "filedsn=%F/src.dsn"},
        TEditCase{"TheTextBoxAsTyped", "DSN=old", "string:DSN=old", "DRIVER={SQLite3};Database=/x.db",
                  "DRIVER={SQLite3};Database=/x.db"}),
    [](const testing::TestParamInfo<TEditCase> &info) { return std::string(info.param.Name); });

TEST(ConnectionEditor, CancelKeepsTheStringExactly)
{
    FileFolder();
    QString text = QStringLiteral("FILEDSN=/srv/odbc/src.dsn");
    WhenShown<TfrmConnEdit>([](TfrmConnEdit &f) { f.DataLinkFileComboBox->setCurrentText(QStringLiteral("other.dsn")); },
                            QStringLiteral("Cancel"));
    // The combo box was changed before Cancel, yet the call reports false and leaves its argument
    // as it was.
    EXPECT_FALSE(EditADOConnectionString(text));
    EXPECT_EQ(text, QStringLiteral("FILEDSN=/srv/odbc/src.dsn"));
    // This watcher is set only after the first dialog has closed. Both wait for the same form
    // class, so two at once would compete for one form.
    WhenShown<TfrmConnEdit>([](TfrmConnEdit &f) { f.ConnectionStringEdit->setText(QStringLiteral("DSN=new")); },
                            QStringLiteral("OK"));
    text = QStringLiteral("DSN=old");
    EXPECT_TRUE(EditADOConnectionString(text));
    EXPECT_EQ(text, QStringLiteral("DSN=new"));
}

// The file chosen with Browse... names a file data source the driver manager opens.
TEST(ConnectionEditor, AChosenFileDataSourceConnects)
{
    if (!ODBCTestSupport::SQLiteDriverInstalled())
        GTEST_SKIP() << "Debian's SQLite ODBC driver (libsqliteodbc) is not installed";
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("src.db"));
    // The table gets exactly one row, which the record count at the end looks for.
    ODBCTestSupport::Cli(database, QStringLiteral("create table t(v); insert into t values (42);"));
    const QString dsn = FileFolder() + QStringLiteral("/chosen.dsn");
    QFile file(dsn);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[ODBC]\nDRIVER=SQLite3\nDatabase=%1\n").arg(database).toUtf8());
    file.close();

    // The runner stands in for the real file dialog: it selects the file and reports acceptance.
    // It holds dsn by reference, so the previous runner is put back before the test ends.
    const UI::TFileDialogRunner previous = UI::SetFileDialogRunner([&](QFileDialog &dialog) {
        dialog.selectFile(dsn);
        return true;
    });
    QString text;
    WhenShown<TfrmConnEdit>(
        [](TfrmConnEdit &f) {
            // The file option comes first, because Browse is disabled while the string option is
            // selected and a click on a disabled button does nothing.
            f.UseDataLinkFileRadioButton->click();
            f.BrowseButton->click();
        },
        QStringLiteral("OK"));
    EXPECT_TRUE(EditADOConnectionString(text));
    UI::SetFileDialogRunner(previous);
    EXPECT_EQ(text, QStringLiteral("FILEDSN=") + dsn);

    TADODatabase db;
    db.Connection()->SetConnectionString(text);
    db.SetConnected(true);
    // The count can be 1 only if the .dsn file led to src.db, the database in which the shell made
    // the table.
    EXPECT_EQ(db.GetRecordCount(QStringLiteral("t")), 1);
    QFile::remove(dsn);
}

TEST(ConnectionBuilder, TakesTheStringApartPutsItTogetherAndTestsIt)
{
    FileFolder();
    TfrmConnBuild form;
    // The private odbcinst.ini's drivers.
    QStringList items;
    for (int i = 0; i < form.SourceComboBox->count(); ++i)
        items << form.SourceComboBox->itemText(i);
    EXPECT_TRUE(items.contains(TfrmConnBuild::DriverItem(QStringLiteral("SQLite3")))) << items.join(u',').toStdString();
    // The box lists the drivers and the data sources and nothing else.
    EXPECT_EQ(ListODBCDrivers().size() + ListODBCDataSources().size(), items.size());

    // In the password the braces protect the semicolon, and the doubled closing brace stands for
    // one, so {a;b}}c} is shown as a;b}c. Putting it together again restores the quoting and
    // writes the keyword as DRIVER.
    form.SetConnectionString(QStringLiteral("Driver={SQLite3};Database=/no/such/dir/x.db;Timeout=5;Pwd={a;b}}c}"));
    EXPECT_EQ(form.SourceComboBox->currentText(), TfrmConnBuild::DriverItem(QStringLiteral("SQLite3")));
    EXPECT_EQ(form.PropertiesMemo->toPlainText(), QStringLiteral("Database=/no/such/dir/x.db\nTimeout=5\nPwd=a;b}c"));
    EXPECT_EQ(form.ConnectionString(), QStringLiteral("DRIVER={SQLite3};Database=/no/such/dir/x.db;Timeout=5;Pwd={a;b}}c}"));

    // A plain return, not a skip, as the checks above have already run without the driver.
    if (!ODBCTestSupport::SQLiteDriverInstalled())
        return;
    // The directory in this path doesn't exist, so SQLite can't create the file. The second
    // attempt names a new file in an existing folder, which it can create.
    EXPECT_FALSE(form.TestConnection());
    EXPECT_FALSE(form.TestResultLabel->text().isEmpty());
    QTemporaryDir folder;
    form.PropertiesMemo->setPlainText(QStringLiteral("Database=") + folder.filePath(QStringLiteral("new.db")));
    EXPECT_TRUE(form.TestConnection()) << form.TestResultLabel->text().toStdString();

    // Build... in the editor hands the text box's string to the builder and takes back
    // what it built.
    TfrmConnEdit editor;
    // The builder's watcher starts first and ignores the editor, which is of another class. The
    // editor's watcher then clicks Build, and the builder is answered inside that click; only
    // afterwards is the editor's own OK pressed. The driver stays as given and only Database
    // changes, from /a.db to /b.db.
    WhenShown<TfrmConnBuild>([](TfrmConnBuild &b) { b.PropertiesMemo->setPlainText(QStringLiteral("Database=/b.db")); },
                             QStringLiteral("OK"));
    WhenShown<TfrmConnEdit>([](TfrmConnEdit &f) { f.BuildButton->click(); }, QStringLiteral("OK"));
    // The builder opens only once the editor is up: its own timer starts then.
    EXPECT_EQ(editor.Edit(QStringLiteral("DRIVER={SQLite3};Database=/a.db")), QStringLiteral("DRIVER={SQLite3};Database=/b.db"));
}
