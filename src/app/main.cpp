#include "Common/SQLite3/DriverHackExtensionDetail.h"
#include "Common/SettingsFile.h"
#include "Controls/UI/MapFieldsVcl.h"
#include "Common/Skins.h"
#include "Common/Themes.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Driver.h"
#include "ObjectEditor/VclObjectEditor.h"
#include "ObjectEditor/VclPropertyEditors.h"
#include "System/CrashGuard.h"
#include "System/DiagnosticsPurge.h"
#include "System/DiagnosticsSetup.h"
#include "System/EncodingChsdet.h"
#include "System/HangSampler.h"
#include "System/HeapProbe.h"
#include "System/Logging.h"
#include "System/ProbeSymbols.h"
#include "System/QueueGuard.h"
#include "System/StelvaneFolders.h"
#include "System/StelvaneWatchdog.h"
#include "UI/EditorThemesDX.h"
#include "UI/Localization.h"
#include "UI/SystemTheme.h"

#include "TestHooks.h"
#include "View/EditTargetVcl.h"
#include "View/FindTargetVcl.h"
#include "View/DataTransferWizard.h"
#include "View/DataWindowsVcl.h"
#include "View/WebWindowsVcl.h"
#include "View/HelpAboutViewFactory.h"
#include "View/MainViewFactory.h"
#include "View/SettingsThemeProp.h"
#include "View/StrictWizard.h"
#include "View/PageViewFactories.h"
#include "UI/CrashReport.h"

#include "Common/MainViewModel.h"
#include "Common/Settings.h"
#include "Common/StartUp.h"
#include "SingleInstance/OneInstance.h"
#include "System/DebugSwitches.h"
#include "UI/ViewFactory.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// A desktop program needs somewhere to show its window; without one Qt would abort
// with a long message, so say plainly what is missing instead.
bool displayAvailable()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace Jorv::System;

    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "stelvane: no display found. Start it inside a desktop session "
                     "(DISPLAY or WAYLAND_DISPLAY set), or choose a Qt platform with "
                     "QT_QPA_PLATFORM (for example offscreen).\n");
        return EXIT_FAILURE;
    }

    // Before any thread starts, so that every thread inherits the floating-point
    // masks: errors inside SQLite then give infinities and NaNs, not a crash. The
    // driver class is settled before anything asks for the driver.
    Jorv::SQLite3::StartUpSQLite3Driver();
    Jorv::SQLite3::SQLite3DriverList().SetDriverClass(&Stelvane::TSQLite3DriverHackExtensionDetail::Create);
    // Every dataset of the process makes its default fields of the program's classes.
    Jorv::Data::RegisterDataSetFieldClasses();
    // Every edit form of the program is built by the windowed object editor.
    Jorv::ObjectEditor::RegisterVclObjectEditor();
    // ...with the program's property editors (the Options form's theme editor among
    // them), and the file and option dialogs they use.
    Stelvane::RegisterThemePropertyEditor();
    Jorv::ObjectEditor::RegisterVclPropertyEditors();

    // Set-up before the main sequence: the data folders and portable mode first, since
    // the diagnostics log lives below them.
    SetUpStelvaneFolders();
    TProbeHooks probes;
    // Faults are reported in the crash report beside this run's log.
    probes.ArmCrashGuard = [] { ArmCrashGuard(); };
    probes.ArmHeapProbe = [] {
        SetUpHeapProbe();
        SetUpProbeSymbols();
    };
    probes.ArmQueueGuard = &ArmQueueGuard;
    probes.DisarmQueueGuard = &DisarmQueueGuard;
    probes.DisarmHeapProbe = &DisarmHeapProbe;
    SetUpDiagnostics(probes);
    SetUpEncodingDetectorChsdet();

    // Exceptions that escape an event handler reach the crash report, not the end.
    Jorv::UI::TJorvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stelvane"));
    // The skin of the "System" theme mode follows the desktop's light or dark choice.
    // Asking can take a child process, so it is asked now and taken when the settings
    // apply their theme.
    Jorv::UI::PrefetchSystemAppsTheme();
    // Every user text is looked up from here on, so before the first window exists.
    Jorv::UI::TLocalization localization;
    // The program's own skins and the settings' way to them, once the application's
    // style can be set.
    Jorv::Common::InitializeSkins();
    Jorv::Common::RegisterThemeSettingsHooks();
    // Editors take their colours from the active skin from here on.
    Jorv::UI::InstallEditorThemeDX();
    // The settings load once the skins can follow them and before any main window,
    // since the import question of a previous version's settings comes first.
    Stelvane::SetUpSettings();
    // The main window's view factory, as every view factory, before the main sequence.
    Stelvane::RegisterMainViewFactory();
    Stelvane::RegisterHelpAboutViewFactory();
    // The text and find commands reach the focused control through these.
    Stelvane::RegisterEditTargetProviders();
    Stelvane::RegisterFindTargetProviders();
    Stelvane::RegisterPageViewFactories();
    Stelvane::RegisterDataWindows();
    Jorv::UI::RegisterMapFieldsVcl();
    Stelvane::RegisterStrictWizard();
    Stelvane::RegisterDataTransferWizard();
    Stelvane::RegisterWebWindows();
    const Stelvane::TTestHooks hooks = Stelvane::ReadTestHooks();

    // The main sequence.
    TLogging::Log(QStringLiteral("dpr start"));
    // Linux has no critical-error boxes to switch off; failures come back to the caller.
    ConfigureCrashReport(CrashReportFileName(GetDiagnosticsLogFileName()));
    Jorv::UI::TCrashReporter::Instance().SetReportFileName(CrashReportFileName(GetDiagnosticsLogFileName()));
    PurgeDiagnosticsLogs();
    StartWatchdog();
    if (!qEnvironmentVariableIsEmpty("JORV_HEAP_PROBE_SELFTEST"))
        RunHeapProbeSelfTest();
    Stelvane::InitializeLanguage();
    Stelvane::StelvaneSettings().ApplyThemeDefaults();
    // The main window is a top-level window of its own; dialogs are owned by the
    // window that is active when they open.
    QApplication::setQuitOnLastWindowClosed(true);
    Stelvane::InstallTestHooksBeforeSplash(hooks);
    Stelvane::PrepareSplash(QCoreApplication::arguments(), &Stelvane::MakeSplashForm);

    Jorv::UI::TViewModel *mainViewModel = nullptr;
    QObject *mainView = nullptr;
    try {
        Jorv::UI::CreateViewModelAndView(&Stelvane::TStelvaneMainViewModel::staticMetaObject, mainViewModel,
                                         mainView);
    } catch (const Jorv::SingleInstance::EInstanceHandedOver &) {
        // A second start: the running copy has its arguments. The tear-down runs, and
        // saves no settings over the running copy's file.
        TLogging::Log(QStringLiteral("Program stopping normally"));
        Stelvane::FreeSplashGuard();
        Stelvane::TearDownSettings();
        Jorv::Common::FinalizeSkins();
        TearDownDiagnostics();
        return EXIT_SUCCESS;
    }
    const QPointer<QObject> mainWindow = mainView;
    Stelvane::InstallTestHooksAfterStart(hooks, mainViewModel);
    if (auto *mainForm = qobject_cast<QWidget *>(mainView))
        mainForm->show();
    TLogging::Log(QStringLiteral("before Application.Run"));
    ArmHangSampler();
    const int exitCode = app.exec();
    // The main window has closed and its view model is gone; the window goes before the
    // settings it is bound to.
    delete mainWindow.data();
    StopHangSampler();
    TLogging::Log(QStringLiteral("Program stopping normally"));

    // The module tear-down, in the reverse order of set-up.
    Stelvane::FreeSplashGuard();
    Stelvane::TearDownSettings();
    Jorv::Common::FinalizeSkins();
    TearDownDiagnostics();
    return exitCode;
}
