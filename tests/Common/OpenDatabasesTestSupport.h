#pragma once

// What the tests of the open-database list and its commands share: the process's driver
// on a private copy of the bundled library, files made by Debian's sqlite3 and
// sqlcipher shells, and their answers as oracles.

#include "BuildTree.h"
#include "ProgramRun.h"
#include "Data/SQLite3/Driver.h"
#include "Common/SQLite3/DriverHackExtensionDetail.h"
#include "Data/SQLite3/DriverHack.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <dlfcn.h>

namespace OpenDatabasesTestSupport {

// The process's driver, of the program's class, loaded once with the bundled library.
inline Jorv::SQLite3::TSQLite3Driver &ProcessDriver()
{
    static QTemporaryDir folder;
    if (!Jorv::SQLite3::SQLite3DriverList().HasDriver())
        Jorv::SQLite3::SQLite3DriverList().SetDriverClass(&Stelvane::TSQLite3DriverHackExtensionDetail::Create);
    Jorv::SQLite3::TSQLite3Driver &driver = Jorv::SQLite3::SQLite3Driver();
    if (!driver.DriverLoaded()) {
        const QString copy = folder.filePath(QStringLiteral("libsqlite3mc.so"));
        if (!QFile::exists(copy))
            QFile::copy(BuildTreePath(BUNDLED_SQLITE_PATH), copy);
        if (!driver.sqlite3drv_load_library(copy))
            ADD_FAILURE() << "cannot load " << copy.toStdString();
    }
    return driver;
}

// Runs SQL in Debian's sqlite3 shell on the file; its output, trimmed.
inline QString SqliteShell(const QString &fileName, const QString &sql)
{
    const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), {fileName, sql});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

// A file keyed by Debian's sqlcipher (SQLCipher 3 format).
inline void SQLCipherFile(const QString &fileName, const QString &key, const QString &sql)
{
    const TProgramRun run = RunProgram(QStringLiteral("sqlcipher"),
                                       {fileName, QStringLiteral("PRAGMA key='%1'; %2").arg(key, sql)});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
}

// Debian's extension files the extension tests load. Each stays mapped until the
// process ends, so that the leak check can name it (tests/lsan.supp).
inline QString KeptMapped(const char *fileName)
{
    static std::vector<void *> handles;
    handles.push_back(dlopen(fileName, RTLD_NOW | RTLD_NODELETE));
    return QString::fromLatin1(fileName);
}
inline QString PcreExtension()
{
    static const QString file = KeptMapped("/usr/lib/sqlite3/pcre.so");
    return file;
}
inline QString CsvTableExtension()
{
    static const QString file = KeptMapped("/usr/lib/x86_64-linux-gnu/libsqlite3_mod_csvtable.so");
    return file;
}

} // namespace OpenDatabasesTestSupport

#include "Common/ConnectionCloseQuery.h"
#include "Common/DatabaseCommands.h"
#include "Common/DatabaseCommandPrompts.h"
#include "Common/DatabaseFileCommands.h"
#include "Common/ExtensionCommands.h"
#include "Common/ExtensionOptions.h"
#include "Common/MetadataList.h"
#include "Common/RememberedDatabases.h"
#include "Common/Settings.h"
#include "Data/SQLite3/DatabaseExt.h"

#include <QQueue>

#include <memory>

namespace OpenDatabasesTestSupport {

// The user as a test plays it: each question takes the next prepared answer (none left:
// cancel) and every question and message is written to Log in order.
class TScriptedPrompts : public Stelvane::IDatabaseCommandPrompts
{
public:
    QStringList Log;
    QQueue<QString> Files;
    QQueue<QString> Aliases;       // "" keeps the proposal
    QQueue<QString> Keys;
    QQueue<int> Options;
    QQueue<QString> AttachedChoices;
    std::function<void(Stelvane::TExtensionOptions &)> FillExtensionOptions;
    bool Shift = false;
    QStringList OfferedAttached;

    QList<Stelvane::TDatabaseFileDialogRequest> FileRequests;

    bool ChooseDatabaseFile(const Stelvane::TDatabaseFileDialogRequest &request, QString &fileName) override
    {
        Log.append(QStringLiteral("file dialog"));
        FileRequests.append(request);
        if (Files.isEmpty())
            return false;
        fileName = Files.dequeue();
        return true;
    }
    bool ChooseAlias(const QStringList &, const QString &defaultAlias, QString &alias) override
    {
        Log.append(QStringLiteral("alias dialog: ") + defaultAlias);
        if (Aliases.isEmpty())
            return false;
        const QString answer = Aliases.dequeue();
        if (!answer.isEmpty())
            alias = answer;
        return true;
    }
    bool ChooseAttachedDatabase(const QStringList &aliases, QString &alias) override
    {
        OfferedAttached = aliases;
        Log.append(QStringLiteral("detach dialog"));
        if (AttachedChoices.isEmpty())
            return false;
        alias = AttachedChoices.dequeue();
        return true;
    }
    bool AskEncryptionKey(const QString &caption, const QString &prompt, QString &key) override
    {
        Log.append(QStringLiteral("key: ") + caption + QStringLiteral(" / ") + prompt);
        if (Keys.isEmpty())
            return false;
        key = Keys.dequeue();
        return true;
    }
    bool EditExtensionOptions(Stelvane::TExtensionOptions &options) override
    {
        Log.append(QStringLiteral("extension options: ") + options.FileName());
        if (!FillExtensionOptions)
            return false;
        FillExtensionOptions(options);
        return true;
    }
    int AskOption(const QString &caption, const QString &, const QStringList &, int, int cancelAction) override
    {
        Log.append(QStringLiteral("option: ") + caption);
        return Options.isEmpty() ? cancelAction : Options.dequeue();
    }
    void ShowWarning(const QString &text) override { Log.append(QStringLiteral("warning: ") + text); }
    void ShowError(const QString &message) override { Log.append(QStringLiteral("error: ") + message); }
    void CloseSplash() override { Log.append(QStringLiteral("close splash")); }
    bool ShiftHeld() override { return Shift; }

    // The lines that begin with Prefix.
    QStringList Lines(const QString &prefix) const
    {
        QStringList lines;
        for (const QString &line : Log) {
            if (line.startsWith(prefix))
                lines.append(line);
        }
        return lines;
    }
};

// The list with every command on it, as the main view model holds them.
struct TCommandsRig
{
    std::unique_ptr<Stelvane::TMetadataList> List = std::make_unique<Stelvane::TMetadataList>();
    TScriptedPrompts *ScriptedPrompts = new TScriptedPrompts; // Owned by Commands.
    Stelvane::TDatabaseCommands Commands{*List, std::unique_ptr<Stelvane::IDatabaseCommandPrompts>(ScriptedPrompts)};
    TScriptedPrompts &Prompts = *ScriptedPrompts;
    Stelvane::TConnectionCloseQuery &CloseQuery = Commands.CloseQuery();
    Stelvane::TExtensionCommands &Extensions = Commands.Extensions();
    Stelvane::TDatabaseFileCommands &Files = Commands.Files();
    Stelvane::TRememberedDatabases &Remembered = Commands.Remembered();
};

// The settings the commands read, put back to their defaults around each test.
inline void ResetCommandSettings()
{
    Stelvane::TStelvaneSettings &settings = Stelvane::StelvaneSettings();
    settings.SetUseDefaultAlias(true);
    settings.SetSortDatabases(false);
    settings.SetDefaultEncryptionKey(QString());
    settings.SetRecentDatabases({});
    settings.SetRememberEncryptionKeys(false);
    settings.SetRememberOpenDatabases(false);
    settings.AutoExtensions().Clear();
    settings.DbCache().Clear();
    settings.ColumnsCache().Clear();
    settings.ExtensionProfiles().Clear();
    if (auto *driver = Stelvane::TExtensionCommands::Driver())
        driver->sqlite3drv_reset_auto_extension();
}

// The first column of the first row, on a connection of the list.
inline QString ConnectionAnswer(Stelvane::TMetadataList &list, const QString &alias, const QString &sql)
{
    auto *connection = Stelvane::TMetadataList::ConnectionOf(list.FindAlias(alias));
    return connection ? connection->GetStringValue(sql) : QStringLiteral("<not open>");
}

} // namespace OpenDatabasesTestSupport
