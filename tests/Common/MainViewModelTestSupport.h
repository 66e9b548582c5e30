#pragma once

// A main view model as the program makes it, over a settings folder of its own: the
// process-wide settings, the bundled SQLite library, the program's object editor and
// dialogs. The option dialog is the program's own, answered by clicking its buttons.

#include "BuildTree.h"

#include "Common/AutoComplete.h"
#include "Common/CodeTemplatesText.h"
#include "Common/CompletionProposal.h"
#include "Common/MainViewModel.h"
#include "Common/Settings.h"
#include "ObjectEditor/VclObjectEditor.h"
#include "System/StelvaneFolders.h"
#include "System/DebugSwitches.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace MainViewModelTest {

// Clicks the button captioned Caption of the next modal dialog, and remembers the
// dialog's prompt texts; nothing is clicked when no dialog comes.
class TDialogAnswerer : public QObject
{
public:
    explicit TDialogAnswerer(QString caption)
        : FCaption(std::move(caption))
    {
        FTimer.setInterval(10);
        connect(&FTimer, &QTimer::timeout, this, &TDialogAnswerer::Poll);
        FTimer.start();
    }
    int Asked() const { return FAsked; }
    QString Texts() const { return FTexts; }

private:
    void Poll()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->text().remove(u'&') == FCaption) {
                ++FAsked;
                FTexts += dialog->windowTitle() + u'|';
                button->click();
                return;
            }
        }
    }

    QString FCaption;
    QTimer FTimer;
    int FAsked = 0;
    QString FTexts;
};

class TTestMainViewModel : public Stelvane::TStelvaneMainViewModel
{
public:
    QDateTime Now;
    int SilentChecks = 0;
    int AskedChecks = 0;

    void CheckForNewVersion(bool silent) override { ++(silent ? SilentChecks : AskedChecks); }

protected:
    QDateTime CurrentTime() const override { return Now; }
};

class MainViewModelFixture : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Jorv::ObjectEditor::RegisterVclObjectEditor();
    }

    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        // Every folder of the program below the test's own: the settings file too.
        FSavedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", FFolder.filePath(QStringLiteral("data")).toLocal8Bit());
        ASSERT_TRUE(Jorv::System::GetUserDataFolder().startsWith(FFolder.path()))
            << Jorv::System::GetUserDataFolder().toStdString();
        ASSERT_TRUE(Jorv::System::GetSettingsFolder().startsWith(FFolder.path()))
            << Jorv::System::GetSettingsFolder().toStdString();
        // A main view model hands the settings to the process-wide templates and
        // popup; other tests expect them as the process starts.
        FSavedTemplates = Stelvane::AutoComplete().Text();
        FSavedTemplatesEnabled = Stelvane::AutoComplete().Enabled();
        FSavedCompletionEnabled = Stelvane::GetCompletionProposal().Enabled();
        FSavedAutoInvoke = Stelvane::GetCompletionProposal().AutoInvoke();
        FSavedTimerInterval = Stelvane::GetCompletionProposal().property("TimerInterval");
        Stelvane::TStelvaneSettings &settings = Stelvane::StelvaneSettings();
        FSavedFiles = settings.SQLFiles();
        FSavedAutoSave = settings.AutoSaveFiles();
        FSavedLibrary = settings.SQLiteLibrary();
        settings.SetSQLFiles({});
        settings.SetAutoSaveFiles(false);
#ifdef BUNDLED_SQLITE_PATH
        settings.SetSQLiteLibrary(BuildTreePath(BUNDLED_SQLITE_PATH));
#endif
    }

    void TearDown() override
    {
        delete Main;
        Main = nullptr;
        Stelvane::TStelvaneSettings &settings = Stelvane::StelvaneSettings();
        settings.SetSQLFiles(FSavedFiles);
        settings.SetAutoSaveFiles(FSavedAutoSave);
        settings.SetSQLiteLibrary(FSavedLibrary);
        Stelvane::AutoComplete().SetText(FSavedTemplates);
        Stelvane::AutoComplete().SetEnabled(FSavedTemplatesEnabled);
        // Writing an empty Text empties the list; the process's object starts with the
        // built-in list under an empty Text.
        if (FSavedTemplates.isEmpty())
            Stelvane::AutoComplete().SetAutoCompleteList(Stelvane::DefaultCodeTemplates());
        Stelvane::GetCompletionProposal().SetEnabled(FSavedCompletionEnabled);
        Stelvane::GetCompletionProposal().SetAutoInvoke(FSavedAutoInvoke);
        Stelvane::GetCompletionProposal().setProperty("TimerInterval", FSavedTimerInterval);
        if (FSavedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FSavedDataHome);
    }

    TTestMainViewModel &MakeMain()
    {
        Main = new TTestMainViewModel;
        return *Main;
    }

    QString Path(const QString &name) const { return FFolder.filePath(name); }
    static QString ReadText(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
    }
    static void WriteText(const QString &fileName, const QString &text)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    TTestMainViewModel *Main = nullptr;

private:
    QTemporaryDir FFolder;
    QByteArray FSavedDataHome;
    QString FSavedTemplates;
    bool FSavedTemplatesEnabled = true;
    bool FSavedCompletionEnabled = true;
    bool FSavedAutoInvoke = false;
    QVariant FSavedTimerInterval;
    QStringList FSavedFiles;
    bool FSavedAutoSave = false;
    QString FSavedLibrary;
};

} // namespace MainViewModelTest
