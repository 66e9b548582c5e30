// Transactions and savepoints on the current database, and the application commands:
// font sizes, help, web pages and mail.

#include "Common/MainViewModel.h"

#include "Common/Settings.h"
#include "Common/UpdateCheck.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "ObjectEditor/DialogsGenericTextInput.h"
#include "System/Version.h"
#include "UI/Graphics.h"
#include "UI/SafeOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace Stelvane {

namespace {

QString TransactionText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// Copies the names at the moment of the call, in the connection's own order. The list is empty
// when no savepoint is open.
QStringList TransactionSavepoints(const Jorv::SQLite3::TDLSQLiteDatabase &connection)
{
    QStringList names;
    for (int i = 0; i < connection.SavepointCount(); ++i)
        names << connection.Savepoints(i);
    return names;
}

// A name as the user gave it, as one identifier: one from the connection's list is a
// raw name, quoted always; a typed one is quoted as SAVEPOINT quotes it, so a quote in
// it can never end the statement.
QString TransactionSavepointSQL(const QStringList &listed, const QString &name)
{
    // The comparison is exact, case included: with sp1 in the list, a typed SP1 counts as typed
    // and takes the second way.
    return listed.contains(name) ? Jorv::Data::QuoteIdentifierAlways(name) : Jorv::Data::QuoteIdentifier(name);
}

// The three fonts of the settings, each stepped on its own within Low to High.
void TransactionStepFonts(int step, int low, int high)
{
    TStelvaneSettings &settings = StelvaneSettings();
    // These are the fonts of the settings themselves, not copies, so SetSize changes the settings
    // directly.
    for (Jorv::UI::TFont *font : {&settings.ApplicationFont(), &settings.MenuFont(), &settings.EditorFont()}) {
        const int size = font->Size() + step;
        // A step that would leave the range is skipped for that font alone. With sizes 30, 12 and
        // 10 and a step of 1 the first stays at 30 and the others become 13 and 11.
        if (size >= low && size <= high)
            font->SetSize(size);
    }
}

} // namespace

void TStelvaneMainViewModel::BeginTransactionExecute(QObject *)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    // SQLite does not nest BEGIN, so an open transaction is left as it is. The action update below
    // is queued whether or not anything was started.
    if (connection && connection->GetConnected() && !connection->InTransaction())
        connection->BeginTransaction();
    ScheduleActionUpdate();
}

void TStelvaneMainViewModel::CommitExecute(QObject *)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    // Without an open transaction COMMIT would be an error in SQLite, so the command then does
    // nothing but refresh the actions.
    if (connection && connection->GetConnected() && connection->InTransaction())
        connection->Commit();
    ScheduleActionUpdate();
}

void TStelvaneMainViewModel::RollbackExecute(QObject *)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    if (connection && connection->GetConnected() && connection->InTransaction())
        connection->Rollback();
    ScheduleActionUpdate();
}

void TStelvaneMainViewModel::SavepointExecute(QObject *)
{
    QString name;
    // Only a confirmed input creates a savepoint. No names are offered, as a new one is wanted.
    if (Jorv::Dialogs::GenericTextInput(TransactionText("Savepoint"), TransactionText("Savepoint name"), {}, name))
        CreateSavepoint(name);
}

void TStelvaneMainViewModel::ReleaseSavepointExecute(QObject *)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    if (!connection || !connection->GetConnected())
        return;
    const QStringList listed = TransactionSavepoints(*connection);
    // With exactly one savepoint its name is filled in beforehand. With none or several the field
    // starts empty, so that the choice is the user's.
    QString name = listed.size() == 1 ? listed.first() : QString();
    if (Jorv::Dialogs::GenericTextInput(TransactionText("Savepoint"), TransactionText("Savepoint name"), listed, name))
        ReleaseSavepoint(name);
}

void TStelvaneMainViewModel::RollbackToSavepointExecute(QObject *)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    if (!connection || !connection->GetConnected())
        return;
    const QStringList listed = TransactionSavepoints(*connection);
    QString name = listed.size() == 1 ? listed.first() : QString();
    if (Jorv::Dialogs::GenericTextInput(TransactionText("Savepoint"), TransactionText("Savepoint name"), listed, name))
        RollbackToSavepoint(name);
}

void TStelvaneMainViewModel::CreateSavepoint(const QString &name)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    if (!connection || !connection->GetConnected())
        return;
    // No transaction is required: outside of one, SQLite lets SAVEPOINT start it. ReleaseSavepoint
    // and RollbackToSavepoint rely on the quoting used here when a name is typed.
    connection->Execute(QStringLiteral("SAVEPOINT ") + Jorv::Data::QuoteIdentifier(name));
    ScheduleActionUpdate();
}

void TStelvaneMainViewModel::ReleaseSavepoint(const QString &name)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    if (!connection || !connection->GetConnected())
        return;
    // The names are read from the connection again, so the method also works when called without
    // the dialog. RELEASE also removes the savepoints set after the named one, and releasing an
    // outermost savepoint that began the transaction commits it.
    connection->Execute(QStringLiteral("RELEASE ")
                        + TransactionSavepointSQL(TransactionSavepoints(*connection), name));
    ScheduleActionUpdate();
}

void TStelvaneMainViewModel::RollbackToSavepoint(const QString &name)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    if (!connection || !connection->GetConnected())
        return;
    // ROLLBACK TO undoes the work since the savepoint but keeps the savepoint and the transaction,
    // so it can be repeated and the commit is still to come.
    connection->Execute(QStringLiteral("ROLLBACK TO ")
                        + TransactionSavepointSQL(TransactionSavepoints(*connection), name));
    ScheduleActionUpdate();
}

// --- Application commands ------------------------------------------------------------------

void TStelvaneMainViewModel::IncreaseFontSizeExecute(QObject *)
{
    TransactionStepFonts(1, 4, 30);
}

void TStelvaneMainViewModel::DecreaseFontSizeExecute(QObject *)
{
    TransactionStepFonts(-1, 4, 30);
}

// Only builds the path: a program in /usr/bin gives /usr/share/doc/stelvane/help/index.html.
// Whether the file exists is for the caller to check.
QString TStelvaneMainViewModel::HelpFileName()
{
    // The program's own help below its installation prefix.
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../share/doc/stelvane/help/index.html"));
}

QString TStelvaneMainViewModel::HelpFileUrl(const QString &fileName, const QString &version)
{
    QString path = fileName;
    path.replace(u'\\', u'/');
    // The percent sign has to be replaced first, or the later escapes would be escaped themselves
    // and a space would end as %2520. In this order "/a b/50%.html" becomes "/a%20b/50%25.html".
    path.replace(QStringLiteral("%"), QStringLiteral("%25"));
    path.replace(QStringLiteral("#"), QStringLiteral("%23"));
    path.replace(QStringLiteral("?"), QStringLiteral("%3F"));
    path.replace(QStringLiteral(" "), QStringLiteral("%20"));
    const QString url = (path.startsWith(u'/') ? QStringLiteral("file://") : QStringLiteral("file:///")) + path;
    // Added after the escaping, so this question mark begins the query while one in the file name
    // remains part of the path.
    return version.isEmpty() ? url : url + QStringLiteral("?v=") + version;
}

void TStelvaneMainViewModel::HelpContentsExecute(QObject *)
{
    const QString fileName = HelpFileName();
    // Where the help is not installed, the home page takes its place.
    if (!QFileInfo(fileName).isFile()) {
        OpenAddress(StelvaneHomePage());
        return;
    }
    const QString version =
        Jorv::System::FileVersionInfo(QCoreApplication::applicationFilePath()).FileVersion();
    // fromLocalFile does its own encoding and takes the plain name. HelpFileUrl returns encoded
    // text, which strict parsing takes as it stands, without trying to correct it.
    const QUrl url = version.isEmpty() ? QUrl::fromLocalFile(fileName)
                                       : QUrl(HelpFileUrl(fileName, version), QUrl::StrictMode);
    // A handler that is set takes the address in place of the desktop's browser.
    if (OpenHelpUrl)
        OpenHelpUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void TStelvaneMainViewModel::OpenAddress(const QString &address)
{
    Jorv::UI::SafeOpenUrl(QUrl(address));
}

void TStelvaneMainViewModel::StelvaneHomepageExecute(QObject *)
{
    OpenAddress(StelvaneHomePage());
}

void TStelvaneMainViewModel::SQLiteHomepageExecute(QObject *)
{
    OpenAddress(QStringLiteral("https://sqlite.org"));
}

void TStelvaneMainViewModel::SQLiteOnlineHelpExecute(QObject *)
{
    OpenAddress(QStringLiteral("https://sqlite.org/docs.html"));
}

void TStelvaneMainViewModel::SendFeedbackExecute(QObject *)
{
    // Mail takes the same way as the web pages, so what OpenAddress calls has to accept mailto as
    // well as https.
    OpenAddress(QStringLiteral("mailto:support@stelvane.org"));
}

} // namespace Stelvane
