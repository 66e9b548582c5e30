#include "View/MainView.h"

#include "Binding/UI/Progress.h"
#include "Common/Settings.h"
#include "Common/SettingsFile.h"
#include "Controls/StatusBar.h"
#include "System/DebugSwitches.h"
#include "System/Logging.h"
#include "System/Services.h"
#include "UI/CrashReport.h"
#include "UI/DX.h"
#include "UI/SessionEnd.h"
#include "UI/SystemThemeWatcher.h"
#include "UI/TextPopupIntf.h"
#include "View/MainViewIntf.h"

#include <QCursor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cstdlib>

namespace Stelvane {

// The panel is a QObject that its form owns, while services are shared objects that a
// caller may keep; a small adapter of the panel's services stands between them, and it
// does nothing once the panel is gone. The service factory hands out the adapter of the
// panel that exists at the moment of the lookup.
//
// Progress shows as the status bar's temporary message: the three panels carry the
// page's statuses, and a message covers them only until the next report or, for the
// closing "Ready!", for a moment.

class TMainViewServices : public Jorv::UI::IProgress,
                          public Jorv::UI::IJorvTextPopup,
                          public IStelvaneTextPopup
{
public:
    explicit TMainViewServices(TStelvaneMainViewPanel *panel) : FPanel(panel) {}

    void DoProgress(const QString &message, int value, int total) override
    {
        if (FPanel)
            FPanel->DoProgress(message, value, total);
    }
    // The text popup of editors (both interfaces), the grid popups of the data pages.
    void Popup() override { PopupAtCursor(FPanel ? FPanel->TextPopupMenu() : nullptr); }
    void PopupData() { PopupAtCursor(FPanel ? FPanel->DataPopupMenu() : nullptr); }
    QMenu *GetDataPopupMenu() { return FPanel ? FPanel->DataPopupMenu() : nullptr; }

    QPointer<TStelvaneMainViewPanel> FPanel;

private:
    static void PopupAtCursor(QMenu *menu)
    {
        if (menu)
            menu->popup(QCursor::pos());
    }
};

namespace {

// Each popup interface has its own menu, so each is served by its own small face of
// the panel's adapter.
class TMainDataPopupService : public IStelvaneMainDataPopup
{
public:
    explicit TMainDataPopupService(std::shared_ptr<TMainViewServices> services) : FServices(std::move(services)) {}
    void Popup() override
    {
        if (QMenu *menu = GetPopupMenu())
            menu->popup(QCursor::pos());
    }
    QMenu *GetPopupMenu() override
    {
        return FServices->FPanel ? FServices->FPanel->MainDataPopupMenu() : nullptr;
    }

private:
    std::shared_ptr<TMainViewServices> FServices;
};

class TDataPopupService : public IStelvaneDataPopup
{
public:
    explicit TDataPopupService(std::shared_ptr<TMainViewServices> services) : FServices(std::move(services)) {}
    void Popup() override { FServices->PopupData(); }
    QMenu *GetPopupMenu() override { return FServices->GetDataPopupMenu(); }

private:
    std::shared_ptr<TMainViewServices> FServices;
};

std::shared_ptr<TMainViewServices> &currentServices()
{
    static std::shared_ptr<TMainViewServices> services;
    return services;
}

template <class Interface>
class TMainPanelServiceFactory : public Jorv::System::TServiceFactory
{
public:
    std::shared_ptr<Jorv::System::IInterface> CreateService() const override
    {
        const std::shared_ptr<TMainViewServices> &services = currentServices();
        if (!services || !services->FPanel)
            return nullptr;
        if constexpr (std::is_same_v<Interface, IStelvaneMainDataPopup>)
            return std::make_shared<TMainDataPopupService>(services);
        else if constexpr (std::is_same_v<Interface, IStelvaneDataPopup>)
            return std::make_shared<TDataPopupService>(services);
        else
            return std::static_pointer_cast<Interface>(services);
    }
    const Jorv::System::TServiceClass &ClassType() const override
    {
        static const Jorv::System::TServiceClass cls{QStringLiteral("TStelvaneMainViewPanel"), {Interface::IID()}};
        return cls;
    }
};

void registerMainPanelServices()
{
    static const bool registered = [] {
        using Jorv::System::RegisterServiceFactory;
        RegisterServiceFactory<TMainPanelServiceFactory<Jorv::UI::IJorvTextPopup>>();
        RegisterServiceFactory<TMainPanelServiceFactory<IStelvaneTextPopup>>();
        RegisterServiceFactory<TMainPanelServiceFactory<IStelvaneDataPopup>>();
        RegisterServiceFactory<TMainPanelServiceFactory<IStelvaneMainDataPopup>>();
        return true;
    }();
    (void)registered;
}

quint32 steadyTickCount()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return quint32(clock.elapsed());
}

TStelvaneMainViewPanel::TTickCount &tickCountSource()
{
    static TStelvaneMainViewPanel::TTickCount source;
    return source;
}

quint32 tickCount()
{
    const TStelvaneMainViewPanel::TTickCount &source = tickCountSource();
    return source ? source() : steadyTickCount();
}

std::function<void(int)> &sessionExit()
{
    static std::function<void(int)> exitProcess;
    return exitProcess;
}

// How long "Ready!" covers the panels before they show again.
constexpr int readyMessageMilliseconds = 3000;

} // namespace

void TStelvaneMainViewPanel::InstallServices()
{
    registerMainPanelServices();
    FServices = std::make_shared<TMainViewServices>(this);
    currentServices() = FServices;
    Jorv::UI::SetProgressService(FServices);
    Jorv::UI::TCrashReporter::Instance().SetHandler(
        [panel = QPointer<TStelvaneMainViewPanel>(this)](Jorv::UI::TCrashReport &report, bool &write) {
            if (panel)
                panel->EditCrashReport(report, write);
        });
    FSessionEnd = new Jorv::UI::TSessionEndNotifier([this] { SessionEnding(); }, this);
    FThemeWatcher = new Jorv::UI::TSystemThemeWatcher([] { StelvaneSettings().SystemThemeChanged(); }, this);
}

void TStelvaneMainViewPanel::RemoveServices()
{
    if (FServices)
        FServices->FPanel.clear();
    if (currentServices() == FServices) {
        currentServices().reset();
        Jorv::UI::SetProgressService(nullptr);
        Jorv::UI::TCrashReporter::Instance().SetHandler({});
    }
    FServices.reset();
}

// --- Progress

QString TStelvaneMainViewPanel::ProgressText(const QString &text, int position, int total)
{
    if (total != 0)
        return text
               + QStringLiteral(" %1 of %2, %3%")
                     .arg(position)
                     .arg(total)
                     .arg(double(position) * 100.0 / double(total), 0, 'f', 2);
    if (position != 0)
        return text + QStringLiteral(" %1").arg(position);
    return text;
}

void TStelvaneMainViewPanel::SetTickCountSource(TTickCount source)
{
    tickCountSource() = std::move(source);
}

void TStelvaneMainViewPanel::DoProgress(const QString &text, int position, int total)
{
    const quint32 now = tickCount();
    if (total == 0 || quint32(now - FLastProgressDisplay) > 100) {
        FStatusBar->showMessage(ProgressText(text, position, total));
        FStatusBar->repaint();
        FLastProgressDisplay = now;
    }
    FStatusTimer->start();
}

void TStelvaneMainViewPanel::StatusTimerTick()
{
    if (quint32(tickCount() - FLastProgressDisplay) <= 1000)
        return;
    FStatusBar->showMessage(tr("Ready!"), readyMessageMilliseconds);
    FStatusTimer->stop();
}

// --- End of the session

void TStelvaneMainViewPanel::SetSessionExit(std::function<void(int)> exitProcess)
{
    sessionExit() = std::move(exitProcess);
}

void TStelvaneMainViewPanel::SessionEnding()
{
    if (FSessionEnding)
        return;
    FSessionEnding = true;
    Jorv::System::TLogging::Log(QStringLiteral("Session ending: closing"));
    try {
        SaveWindowState();
    } catch (...) {
    }
    try {
        FOnViewClose(this);
    } catch (...) {
    }
    try {
        SaveSettings();
    } catch (...) {
    }
    Jorv::System::TLogging::Log(QStringLiteral("Program stopping for the end of the session"));
    // The normal tear-down would wait for windows and threads that the ending session
    // may no longer serve; what must be kept is saved.
    if (const std::function<void(int)> &exitProcess = sessionExit())
        exitProcess(0);
    else
        std::_Exit(0);
}

// --- Crash reports

void TStelvaneMainViewPanel::EditCrashReport(Jorv::UI::TCrashReport &report, bool &write)
{
    try {
        const bool elevated = report.Field(QStringLiteral("user name")).contains(QStringLiteral("<admin>"));
        report.RemoveField(QStringLiteral("user name"));
        report.RemoveField(QStringLiteral("registered owner"));
        report.RemoveField(QStringLiteral("computer name"));
        if (elevated)
            report.SetField(QStringLiteral("elevated"), QStringLiteral("yes"));
    } catch (...) {
    }
    if (Jorv::System::IsDiagnosticsOn()) {
        const QString reportFile = Jorv::UI::TCrashReporter::Instance().ReportFileName();
        write = !reportFile.isEmpty();
        Jorv::System::TLogging::Log(QStringLiteral("unhandled exception: %1 \"%2\" -- see %3")
                                        .arg(report.ExceptionClass, report.ExceptionMessage,
                                             QFileInfo(reportFile).fileName()));
    }
}

} // namespace Stelvane
