/*
 * Asks, shows and warns on behalf of the properties page through the program's standard dialogs,
 * and keeps the list of extensions loaded on a connection. RefreshRoutines reads that list to name
 * the file behind a routine.
 */
#include "Common/DbPropertiesViewModel.h"

#include "Controls/MessageDlg.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "ObjectEditor/DialogsGenericTextInput.h"

namespace Stelvane::DbPropertiesPage {

void TConnectionExtensionList::Update(Jorv::SQLite3::TDLSQLiteDatabaseExt *connection)
{
    // Clearing first means that a null connection leaves an empty list, not the entries of the
    // previous one. Each new entry gets only its file name; its other two members start empty.
    FExtensions.clear();
    if (!connection)
        return;
    const Jorv::SQLite3::TExtensionList &loaded = connection->Extensions();
    for (qsizetype i = 0; i < loaded.Count(); ++i)
        FExtensions.append({loaded.Items(i)->FileName(), {}, {}});
}

bool TDbPropertiesPrompts::AskText(const QString &caption, const QString &prompt, const QStringList &values,
                                   QString &value)
{
    return Jorv::Dialogs::GenericTextInput(caption, prompt, values, value);
}

// The page's view puts the text editor in its place; without a view the message box
// shows the text.
void TDbPropertiesPrompts::ViewText(const QString &caption, const QString &text)
{
    Jorv::Controls::JorvMessageDlg(caption + QStringLiteral(":\n") + text, Jorv::Controls::mtInformation,
                                   {Jorv::Controls::mbOK}, 0);
}

void TDbPropertiesPrompts::ShowError(const QString &message)
{
    Jorv::Controls::JorvMessageDlg(message, Jorv::Controls::mtError, {Jorv::Controls::mbOK}, 0);
}

void TDbPropertiesPrompts::ShowWarning(const QString &message)
{
    Jorv::Controls::JorvMessageDlg(message, Jorv::Controls::mtWarning, {Jorv::Controls::mbOK}, 0);
}

} // namespace Stelvane::DbPropertiesPage
