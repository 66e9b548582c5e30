/*
 * Runs the early start-up steps: it settles the user's language, manages the splash card and
 * classifies files by extension or content. The splash functions share one static state holding
 * the card, the guard and the modal-begin handler that the guard displaced. PrepareSplash fills
 * that state, ShowSplash paints the card, and CloseSplash undoes both the card and the hook,
 * whether called directly or by the guard when a modal dialog begins. FreeSplashGuard comes last,
 * since the guard outlives the card.
 */
#include "Common/StartUp.h"

#include "Common/BaseSettingsIntf.h"
#include "Common/Tools.h"
#include "Data/SQLite3/Database.h"
#include "System/Logging.h"
#include "System/Platform/Exception.h"
#include "System/Services.h"
#include "UI/FormPlacement.h"
#include "UI/FormPlacementIntf.h"
#include "UI/Localization.h"
#include "UI/ModalBegin.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>

namespace Stelvane {

namespace {

struct TSplashState
{
    // Reads as null once the widget is destroyed elsewhere, so CloseSplash cannot delete it twice.
    QPointer<QWidget> Form; // Owned.
    TSplashModalGuard *Guard = nullptr; // Owned.
    bool Hooked = false;
    Jorv::System::TNotifyEvent PreviousHandler;
};

// The state's own destruction deletes neither the card nor the guard; CloseSplash and
// FreeSplashGuard must do that.
TSplashState &Splash()
{
    static TSplashState state;
    return state;
}

// The key of the main window's stored placement: the main form's name.
const char *const MainFormPlacementKey = "TStelvaneMainViewModel";

void CentreSplashOnMainWindowMonitor(QWidget *form)
{
    auto placements = Jorv::System::FindService<Jorv::UI::IPlacementSettings>();
    if (!placements)
        return;
    const QString text =
        Jorv::UI::PlacementValue(placements->Placements(), QString::fromLatin1(MainFormPlacementKey));
    if (text.isEmpty())
        return;
    std::array<unsigned char, Jorv::UI::TWindowPlacement::Size> bytes{};
    try {
        Jorv::UI::HexToBuffer(text, bytes.data(), qsizetype(bytes.size()));
    } catch (const Jorv::System::Exception &) {
        return; // a damaged placement: the card stays where it would be
    }
    const auto placement = Jorv::UI::TWindowPlacement::FromBytes(bytes);
    const Jorv::UI::TScreenLayout screens = Jorv::UI::TScreenLayout::Current();
    const Jorv::UI::TMonitor *monitor = screens.NearestTo(placement.NormalPosition);
    if (!monitor)
        return;
    // On a monitor 1920 wide starting at 0, a card 600 wide gets its left edge at (1920 - 600) / 2
    // = 660. Adding left and top keeps this right for monitors that do not start at the origin.
    const QRect &m = monitor->Bounds;
    const QSize size = form->frameGeometry().size();
    form->move(m.left() + (m.width() - size.width()) / 2, m.top() + (m.height() - size.height()) / 2);
}

// The result keeps its dot: "a.b.sql" gives ".sql". Dots in folder names do not count, and a name
// without a dot gives an empty string.
QString Extension(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

void InitializeLanguage()
{
    Jorv::UI::TLocalizer *localizer = Jorv::UI::Localizer();
    if (localizer)
        localizer->LoadLanguages();
    // The default is stored even when there is no localizer.
    auto settings = StelvaneBaseSettings();
    if (settings->Language().isEmpty())
        settings->SetLanguage(QStringLiteral("English"));
    if (localizer) {
        localizer->SetCurrentLanguage(settings->Language());
        localizer->SetLanguage(settings->Language());
    }
}

void PrepareSplash(const QStringList &arguments, const TSplashFormMaker &makeForm)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].compare(QLatin1String("-ns"), Qt::CaseInsensitive) == 0)
            return;
    }
    TSplashState &state = Splash();
    if (!state.Form && makeForm) {
        QWidget *form = makeForm();
        form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        CentreSplashOnMainWindowMonitor(form);
        state.Form = form;
    }
    if (!state.Guard)
        state.Guard = new TSplashModalGuard;
    // Hooking twice would save the guard as its own predecessor and lose the handler that
    // CloseSplash has to put back.
    if (!state.Hooked) {
        state.PreviousHandler = Jorv::UI::ApplicationOnModalBegin();
        Jorv::UI::SetApplicationOnModalBegin(
            Jorv::System::TNotifyEvent(state.Guard, &TSplashModalGuard::ModalBegin));
        state.Hooked = true;
    }
}

void ShowSplash()
{
    QWidget *form = Splash().Form;
    if (!form)
        return;
    form->show();
    // The card must be painted before updates are switched off, or it would stay blank.
    form->repaint();
    QCoreApplication::processEvents();
    form->setUpdatesEnabled(false);
}

void CloseSplash(const QString &caller)
{
    TSplashState &state = Splash();
    // The hook is undone even when no card was made.
    if (state.Hooked) {
        Jorv::UI::SetApplicationOnModalBegin(state.PreviousHandler);
        state.PreviousHandler = {};
        state.Hooked = false;
    }
    if (state.Form) {
        QWidget *form = state.Form;
        state.Form = nullptr;
        delete form;
        Jorv::System::TLogging::Log(QStringLiteral("Splash closed by ") + caller);
        Jorv::System::TLogging::CheckStartupTime(std::chrono::seconds(14));
    }
}

QWidget *SplashForm()
{
    return Splash().Form;
}

bool SplashGuardHooked()
{
    return Splash().Hooked;
}

void FreeSplashGuard()
{
    // The handler has to stop pointing at the guard before the guard is deleted.
    CloseSplash(QStringLiteral("FreeSplashGuard"));
    delete Splash().Guard;
    Splash().Guard = nullptr;
}

void TSplashModalGuard::ModalBegin(QObject *sender)
{
    // Copied first because CloseSplash clears the stored handler. CloseSplash leaves the guard
    // alive, as this method is still running on it.
    const Jorv::System::TNotifyEvent previous = Splash().PreviousHandler;
    CloseSplash(QStringLiteral("TSplashModalGuard.ModalBegin"));
    if (previous.IsAssigned())
        previous(sender);
}

bool IsSQLScriptFile(const QString &fileName)
{
    return Extension(fileName).compare(QLatin1String(".sql"), Qt::CaseInsensitive) == 0;
}

bool IsDatabaseFile(const QString &fileName)
{
    const QString extension = Extension(fileName);
    for (const char *known : {".db3", ".db", ".sqlite"}) {
        if (extension.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    QStringList associated;
    GetAssociatedExtensions(QStringLiteral("sqlitedb"), QCoreApplication::applicationFilePath(), associated);
    // A file without an extension must not match an empty entry in the list.
    if (!extension.isEmpty() && associated.contains(extension, Qt::CaseInsensitive))
        return true;
    return Jorv::SQLite3::TDLSQLiteDatabase::GetSQLiteFileVersion(fileName) == 3;
}

} // namespace Stelvane
