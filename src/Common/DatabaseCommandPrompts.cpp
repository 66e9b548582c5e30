/*
 * Puts each question and message of the database commands on the screen, through three routes:
 * dialog services looked up at each call, the object editor, and the message and password boxes. A
 * question that goes through the object editor fills a small object, has it edited together with a
 * context holding the choices, and reads the answer back from it. The file and alias questions
 * write to the caller's variable only once the dialog is accepted, so a cancel leaves it as it
 * was. No state is kept between calls.
 */
#include "Common/DatabaseCommandPrompts.h"

#include "Common/ExtensionOptions.h"
#include "Common/PickAlias.h"
#include "Common/SelectAttachedDatabase.h"
#include "Common/Settings.h"
#include "Common/StartUp.h"
#include "Controls/MessageDlg.h"
#include "ObjectEditor/Base.h"
#include "ObjectEditor/DialogsPasswordInput.h"
#include "System/Services.h"
#include "UI/DialogsIntf.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace Stelvane {

bool TDatabaseCommandPrompts::ChooseDatabaseFile(const TDatabaseFileDialogRequest &request, QString &fileName)
{
    auto dialog = Jorv::System::GetService<Jorv::UI::IOpenDialog>();
    dialog->SetIsSaveDialog(request.IsSaveDialog);
    dialog->SetDefaultExt(request.DefaultExt);
    dialog->SetFilter(request.Filter);
    dialog->SetInitialDir(request.InitialDir);
    // The request only adds flags to those the dialog already has; empty Options leave them
    // unchanged.
    dialog->SetOptions(dialog->GetOptions() | request.Options);
    if (!dialog->Execute())
        return false;
    fileName = dialog->GetFileName();
    return true;
}

bool TDatabaseCommandPrompts::ChooseAlias(const QStringList &aliasesInUse, const QString &defaultAlias,
                                          QString &alias)
{
    auto context = std::make_shared<TPickAliasContext>();
    context->Aliases = aliasesInUse;
    context->DefaultAlias = defaultAlias;
    TPickAlias pick;
    // The edit starts from the caller's proposal; DefaultAlias travels separately in the context.
    pick.SetAlias(alias);
    if (!Jorv::ObjectEditor::ObjectEditor().EditObject(&pick, context))
        return false;
    alias = pick.Alias();
    return true;
}

bool TDatabaseCommandPrompts::ChooseAttachedDatabase(const QStringList &aliases, QString &alias)
{
    auto context = std::make_shared<TSelectAttachedDatabaseContext>();
    context->Aliases = aliases;
    TSelectAttachedDatabase select;
    // With no aliases the selection stays unset, so a caller must be ready for an empty alias even
    // on true.
    if (!aliases.isEmpty())
        select.SetAlias(aliases.first());
    if (!Jorv::ObjectEditor::ObjectEditor().EditObject(&select, context))
        return false;
    alias = select.Alias();
    return true;
}

bool TDatabaseCommandPrompts::AskEncryptionKey(const QString &caption, const QString &prompt, QString &key)
{
    return Jorv::Dialogs::PasswordInput(caption, prompt, QString(), key, false);
}

bool TDatabaseCommandPrompts::EditExtensionOptions(TExtensionOptions &options)
{
    return Jorv::ObjectEditor::ObjectEditor().EditObject(&options, std::make_shared<TExtensionOptionsContext>());
}

int TDatabaseCommandPrompts::AskOption(const QString &caption, const QString &prompt,
                                       const QStringList &options, int defaultAction, int cancelAction)
{
    return Jorv::System::GetService<Jorv::UI::IOptionDialog>()->GetOption(caption, prompt, options,
                                                                         defaultAction, cancelAction);
}

void TDatabaseCommandPrompts::ShowWarning(const QString &text)
{
    Jorv::Controls::JorvMessageDlg(text, Jorv::Controls::mtWarning, {Jorv::Controls::mbOK}, 0);
}

void TDatabaseCommandPrompts::ShowError(const QString &message)
{
    Jorv::Controls::JorvMessageDlg(message, Jorv::Controls::mtError, {Jorv::Controls::mbOK}, 0);
}

void TDatabaseCommandPrompts::CloseSplash()
{
    // Qualified, because inside this class the member of the same name hides the free function.
    Stelvane::CloseSplash(QStringLiteral("Encryption key"));
}

bool TDatabaseCommandPrompts::ShiftHeld()
{
    // Asks for the keys' state now instead of the one at the last input event, which can be stale
    // while a file is dragged in from another program.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace Stelvane
