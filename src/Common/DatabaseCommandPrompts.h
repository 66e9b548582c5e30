#pragma once

#include "System/Platform/Interface.h"
#include "UI/OpenDialogIntf.h"

#include <QString>
#include <QStringList>

namespace Stelvane {

class TExtensionOptions;

// What a file dialog is asked with.
struct TDatabaseFileDialogRequest
{
    QString DefaultExt;
    QString Filter;
    QString InitialDir;
    Jorv::UI::TOpenOptions Options;
    // A new file is named in a save dialog: it does not exist yet.
    bool IsSaveDialog = false;
};

// Everything the database and extension commands ask the user or show, in one place,
// so that the commands run the same with the program's dialogs and with a test's
// answers. Each question answers false (or the cancel option) when the user cancelled.
class IDatabaseCommandPrompts : public virtual Jorv::System::IInterface
{
public:
    // On true, FileName is the chosen file.
    virtual bool ChooseDatabaseFile(const TDatabaseFileDialogRequest &request, QString &fileName) = 0;
    // Alias arrives with the proposal, which may be kept.
    virtual bool ChooseAlias(const QStringList &aliasesInUse, const QString &defaultAlias,
                             QString &alias) = 0;
    virtual bool ChooseAttachedDatabase(const QStringList &aliases, QString &alias) = 0;
    // The typed key text.
    virtual bool AskEncryptionKey(const QString &caption, const QString &prompt, QString &key) = 0;
    virtual bool EditExtensionOptions(TExtensionOptions &options) = 0;
    // The index of the option chosen; CancelAction when the dialog was closed otherwise.
    virtual int AskOption(const QString &caption, const QString &prompt, const QStringList &options,
                          int defaultAction, int cancelAction) = 0;
    virtual void ShowWarning(const QString &text) = 0;
    // The application's report of an error that a command does not raise further.
    virtual void ShowError(const QString &message) = 0;
    // The splash, when it is still shown, goes before a question about a key.
    virtual void CloseSplash() = 0;
    virtual bool ShiftHeld() = 0;
};

// The program's own dialogs.
class TDatabaseCommandPrompts : public IDatabaseCommandPrompts
{
public:
    bool ChooseDatabaseFile(const TDatabaseFileDialogRequest &request, QString &fileName) override;
    bool ChooseAlias(const QStringList &aliasesInUse, const QString &defaultAlias, QString &alias) override;
    bool ChooseAttachedDatabase(const QStringList &aliases, QString &alias) override;
    bool AskEncryptionKey(const QString &caption, const QString &prompt, QString &key) override;
    bool EditExtensionOptions(TExtensionOptions &options) override;
    int AskOption(const QString &caption, const QString &prompt, const QStringList &options,
                  int defaultAction, int cancelAction) override;
    void ShowWarning(const QString &text) override;
    void ShowError(const QString &message) override;
    void CloseSplash() override;
    bool ShiftHeld() override;
};

} // namespace Stelvane
