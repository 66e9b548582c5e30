#include "TestHooks.h"

#include "Common/MainViewModel.h"
#include "System/Logging.h"
#include "UI/Actions.h"
#include "UI/ModalBegin.h"
#include "Controls/Labels.h"
#include "Controls/Splitter.h"
#include "Controls/StatusBar.h"
#include "Controls/TreeList.h"
#include "Controls/ToggleSwitch.h"
#include "View/DDLView.h"
#include "View/DbPropertiesView.h"
#include "Controls/Button.h"
#include <QLabel>
#include <QSet>
#include "View/SQLView.h"
#include "Controls/SynMemo.h"
#include "View/DBGrid.h"
#include "View/MainView.h"
#include "Controls/PageControl.h"
#include "Controls/UI/ViewPanelVcl.h"
#include <QTabBar>

#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>

namespace Stelvane {

namespace {

// The modal-begin handler that was there before the splash's guard.
class TModalBeginLogger : public QObject
{
public:
    void ModalBegin(QObject *sender)
    {
        Jorv::System::TLogging::Log(QStringLiteral("Modal dialog began: ")
                                    + QString::fromLatin1(sender ? sender->metaObject()->className() : "none"));
    }
};

// One line per thing the window shows, for the window checks.
void PrintMainWindowProbe()
{
    TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
    if (!panel || !panel->Host()) {
        std::printf("probe: no main window\n");
        std::fflush(stdout);
        return;
    }
    QWidget *form = panel->Host();
    QStringList menus;
    if (QMenuBar *bar = panel->BarManager()->MainMenuBar())
        for (QAction *action : bar->actions())
            menus << action->text().remove(u'&');
    QStringList toolbars;
    for (Jorv::UI::TJorvToolBar *bar : panel->BarManager()->ToolBars())
        toolbars << bar->objectName() + (bar->isVisible() ? QString() : QStringLiteral("(hidden)"));
    QStringList themes;
    QString themeShown;
    for (QComboBox *selector : {panel->ToolbarThemeSelector(), panel->MenuThemeSelector()}) {
        if (!selector || !selector->isVisible())
            continue;
        themeShown = selector->toolTip() + u' ' + selector->currentText();
        for (int i = 0; i < selector->count(); ++i)
            themes << selector->itemText(i);
    }
    const qreal ratio = form->devicePixelRatioF();
    const QPoint splitter = panel->Splitter()->mapToGlobal(panel->Splitter()->rect().center());
    std::printf("probe title: %s\n", qPrintable(form->windowTitle()));
    std::printf("probe menus: %s\n", qPrintable(menus.join(u',')));
    std::printf("probe toolbars: %s\n", qPrintable(toolbars.join(u',')));
    std::printf("probe theme: %s [%s]\n", qPrintable(themeShown), qPrintable(themes.join(u',')));
    std::printf("probe panel0: %s\n", qPrintable(panel->QueryStatus()));
    std::printf("probe driver: %s\n", qPrintable(panel->DriverLabelCaption()));
    std::printf("probe tree: %d\n", panel->Tree()->width());
    std::printf("probe splitter: %d %d\n", int(splitter.x() * ratio), int(splitter.y() * ratio));
    if (QMenuBar *bar = panel->BarManager()->MainMenuBar())
        for (QAction *action : bar->actions()) {
            const QString text = action->text().remove(u'&');
            const QPoint at = bar->mapToGlobal(bar->actionGeometry(action).center());
            std::printf("probe menu %s: %d %d\n", qPrintable(text), int(at.x() * ratio), int(at.y() * ratio));
            if (text == QLatin1String("View") || text == QLatin1String("File"))
                std::printf("probe %s menu: %d %d\n", qPrintable(text.toLower()), int(at.x() * ratio),
                            int(at.y() * ratio));
            // The entries a keyboard walk through the File and Tools menus meets, in order.
            if ((text == QLatin1String("File") || text == QLatin1String("Tools")) && action->menu()) {
                QStringList entries;
                for (QAction *entry : action->menu()->actions())
                    if (!entry->isSeparator() && entry->isVisible() && entry->isEnabled())
                        entries << entry->text().remove(u'&');
                std::printf("probe %s entries: %s\n", qPrintable(text.toLower()), qPrintable(entries.join(u'|')));
            }
        }
    std::fflush(stdout);
}

// Once the Options form shows: its title and where each entry of its page list is.
void PrintOptionsFormProbe()
{
    static QPointer<QWidget> printed;
    QWidget *const form = QApplication::activeModalWidget();
    if (!form || form == printed || form->objectName() != QLatin1String("Settings_Editor"))
        return;
    const auto *const list = form->findChild<QTreeWidget *>();
    if (!list)
        return;
    printed = form;
    const qreal ratio = form->devicePixelRatioF();
    std::printf("probe options: %s\n", qPrintable(form->windowTitle()));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *const item = list->topLevelItem(i);
        const QPoint at = list->viewport()->mapToGlobal(list->visualItemRect(item).center());
        std::printf("probe options page %s: %d %d\n", qPrintable(item->text(0)), int(at.x() * ratio),
                    int(at.y() * ratio));
    }
}

// The main tabs with their captions and centres, the view each holds, and the DDL
// page's "Format SQL" switch with its state, whenever one of them changes.
void PrintPagesProbe()
{
    TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
    if (!panel || !panel->Host())
        return;
    const qreal ratio = panel->Host()->devicePixelRatioF();
    Jorv::Controls::TJorvPageControl *pages = panel->PageControl();
    QStringList lines;
    QStringList captions;
    for (int i = 0; i < pages->count(); ++i) {
        QWidget *sheet = pages->widget(i);
        const QString caption = sheet->property("Caption").toString();
        captions << caption;
        const QPoint at = pages->tabBar()->mapToGlobal(pages->tabBar()->tabRect(i).center());
        QStringList views;
        for (auto *view : sheet->findChildren<Jorv::UI::TViewPanel *>())
            views << QString::fromLatin1(view->metaObject()->className()).section(u':', -1);
        lines << QStringLiteral("probe tab %1: %2 %3 %4")
                     .arg(caption)
                     .arg(int(at.x() * ratio))
                     .arg(int(at.y() * ratio))
                     .arg(views.isEmpty() ? QStringLiteral("-") : views.join(u','));
    }
    lines.prepend(QStringLiteral("probe tabs: ") + captions.join(u','));
    if (auto *ddl = pages->findChild<TStelvaneDDLView *>(); ddl && ddl->isVisible()) {
        QWidget *toggle = ddl->FormatSQLSwitch();
        const QPoint at = toggle->mapToGlobal(QPoint(toggle->height() / 2 + 2, toggle->height() / 2));
        lines << QStringLiteral("probe formatsql: %1 %2 %3")
                     .arg(int(at.x() * ratio))
                     .arg(int(at.y() * ratio))
                     .arg(ddl->ShowFormatted() ? QStringLiteral("on") : QStringLiteral("off"));
    }
    // The SQL page: where its editor and its splitter are, how high the results are,
    // how many rows the grid shows, and the editor's selection.
    if (auto *sql = pages->findChild<TStelvaneSQLView *>(); sql && sql->isVisible()) {
        const QPoint editor = sql->SynMemo()->mapToGlobal(sql->SynMemo()->rect().center());
        const QPoint splitter = sql->Splitter()->mapToGlobal(sql->Splitter()->rect().center());
        const auto *dataSet = sql->DataSource()->DataSet();
        lines << QStringLiteral("probe sqlview: %1 %2 %3 %4 %5 %6 %7")
                     .arg(int(editor.x() * ratio))
                     .arg(int(editor.y() * ratio))
                     .arg(int(splitter.x() * ratio))
                     .arg(int(splitter.y() * ratio))
                     .arg(sql->BottomPanel()->height())
                     .arg(dataSet && dataSet->Active() ? sql->Grid()->DataController()->rowCount() : -1)
                     .arg(sql->height());
        lines << QStringLiteral("probe sqlselection: ") + sql->SynMemo()->selectedText();
    }
    static QStringList last;
    if (lines == last)
        return;
    last = lines;
    for (const QString &line : lines)
        std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// --- The database page: the centres of its shown buttons and of its own tabs, the
// height of its button panel with the number of button rows, and the text of a modal
// window that shows over it.
void PrintDbPageProbe()
{
    TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
    if (!panel || !panel->Host())
        return;
    auto *page = panel->PageControl()->findChild<TStelvaneDbPropertiesView *>();
    if (!page || !page->isVisible())
        return;
    const qreal ratio = panel->Host()->devicePixelRatioF();
    QStringList lines;
    QSet<int> rows;
    for (Jorv::Controls::TJorvButton *button :
         {page->RefreshButton(), page->IntegrityCheckButton(), page->VacuumButton(), page->ReindexButton(),
          page->ApplyButton(), page->CancelButton()}) {
        if (!button->isVisible())
            continue;
        rows.insert(button->y());
        const QPoint at = button->mapToGlobal(QPoint(button->width() / 4, button->height() / 2));
        lines << QStringLiteral("probe dbbutton %1: %2 %3")
                     .arg(button->text().remove(u'&'))
                     .arg(int(at.x() * ratio))
                     .arg(int(at.y() * ratio));
    }
    lines << QStringLiteral("probe dbrows: %1 %2").arg(rows.size()).arg(page->ApplyButton()->parentWidget()->height());
    Jorv::Controls::TJorvPageControl *tabs = page->PageControl();
    for (int i = 0; i < tabs->count(); ++i) {
        const QPoint at = tabs->tabBar()->mapToGlobal(tabs->tabBar()->tabRect(i).center());
        lines << QStringLiteral("probe dbtab %1: %2 %3 %4")
                     .arg(tabs->tabText(i))
                     .arg(int(at.x() * ratio))
                     .arg(int(at.y() * ratio))
                     .arg(i == tabs->currentIndex() ? QStringLiteral("active") : QStringLiteral("-"));
    }
    if (QWidget *modal = QApplication::activeModalWidget()) {
        QStringList texts;
        for (const QLabel *label : modal->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text().simplified();
        lines << QStringLiteral("probe dbmodal: ") + texts.join(QStringLiteral(" | "));
    }
    static QStringList last;
    if (lines == last)
        return;
    last = lines;
    for (const QString &line : lines)
        std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// --- The schema tree's nodes (main view model commands): "probe node <text>: x y" for
// every shown node, once the shown nodes change.
void PrintTreeNodesProbe()
{
    TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
    if (!panel || !panel->Tree())
        return;
    QTreeWidget *tree = panel->Tree();
    const qreal ratio = tree->devicePixelRatioF();
    QStringList lines;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QRect rect = tree->visualItemRect(*it);
        if (rect.isEmpty())
            continue;
        const QPoint at = tree->viewport()->mapToGlobal(rect.center());
        lines << QStringLiteral("probe node %1: %2 %3").arg((*it)->text(0)).arg(int(at.x() * ratio)).arg(int(at.y() * ratio));
    }
    static QStringList last;
    if (lines == last)
        return;
    last = lines;
    for (const QString &line : lines)
        std::printf("%s\n", qPrintable(line));
}

} // namespace

TTestHooks ReadTestHooks()
{
    TTestHooks hooks;
    const QStringList names = qEnvironmentVariable("STELVANE_TEST_HOOKS").split(u',', Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const QString hook = name.trimmed();
        if (hook == QLatin1String("exit"))
            hooks.ExitAfterStart = true;
        else if (hook == QLatin1String("modal"))
            hooks.ModalAtStart = true;
        else if (hook == QLatin1String("probe"))
            hooks.ProbeMainWindow = true;
        else if (hook.startsWith(QLatin1String("hold-splash=")))
            hooks.HoldSplashMs = hook.section(u'=', 1).toInt();
    }
    return hooks;
}

void InstallTestHooksBeforeSplash(const TTestHooks &hooks)
{
    if (!hooks.ModalAtStart)
        return;
    static TModalBeginLogger logger;
    Jorv::UI::SetApplicationOnModalBegin(Jorv::System::TNotifyEvent(&logger, &TModalBeginLogger::ModalBegin));
}

void InstallTestHooksAfterStart(const TTestHooks &hooks, Jorv::UI::TViewModel *mainViewModel)
{
    if (hooks.HoldSplashMs > 0) {
        QEventLoop wait;
        QTimer::singleShot(hooks.HoldSplashMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    auto *main = qobject_cast<TStelvaneMainViewModel *>(mainViewModel);
    QPointer<TStelvaneMainViewModel> exitTarget(hooks.ExitAfterStart ? main : nullptr);
    const auto exitSoon = [exitTarget] {
        QTimer::singleShot(300, [exitTarget] {
            if (!exitTarget)
                return;
            if (Jorv::UI::TJorvAction *exit = exitTarget->Actions()->GetItemByName(QStringLiteral("acFileExit")))
                exit->OnExecute()(exit);
        });
    };
    if (hooks.ModalAtStart) {
        // The exit waits for the box to close: on a loaded machine a timer of its own
        // could fall due while the box is still up and end the program inside its loop.
        QTimer::singleShot(0, [exitSoon] {
            {
                QMessageBox box(QMessageBox::Information, QStringLiteral("Stelvane"),
                                QStringLiteral("A first modal dialog"));
                QTimer::singleShot(300, &box, &QMessageBox::accept);
                box.exec();
            }
            exitSoon();
        });
    } else {
        exitSoon();
    }
    if (hooks.ProbeMainWindow) {
        QTimer::singleShot(1500, [] { PrintMainWindowProbe(); });
        // Later, every change of the tree's width is printed (checked once a second).
        auto *again = new QTimer(qApp);
        again->setInterval(1000);
        QObject::connect(again, &QTimer::timeout, [] {
            static int lastWidth = -1;
            static QString lastFocus;
            TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
            if (!panel)
                return;
            if (panel->Tree()->width() != lastWidth) {
                lastWidth = panel->Tree()->width();
                std::printf("probe tree: %d\n", lastWidth);
            }
            static QString lastDatabase;
            static QString lastFile;
            if (panel->DatabaseLabelCaption() != lastDatabase || panel->FileDescription() != lastFile) {
                lastDatabase = panel->DatabaseLabelCaption();
                lastFile = panel->FileDescription();
                std::printf("probe database: %s\n", qPrintable(lastDatabase));
                std::printf("probe file: %s\n", qPrintable(lastFile));
            }
            PrintOptionsFormProbe();
            PrintPagesProbe();
            PrintDbPageProbe();
            PrintTreeNodesProbe();
            // The SQL page's run, as the status bar shows it.
            static QString lastRunStatus;
            const QString runStatus = panel->QueryStatus() + QStringLiteral(" / ") + panel->RowsAffectedStatus();
            if (runStatus != lastRunStatus) {
                lastRunStatus = runStatus;
                std::printf("probe run status: %s\n", qPrintable(runStatus));
            }
            // The SQL pages' own tabs, beneath the main one.
            static QString lastSQLTabs;
            QStringList sqlTabs;
            for (auto *view : panel->PageControl()->findChildren<TStelvaneSQLView *>())
                if (auto *sheet = qobject_cast<Jorv::Controls::TJorvTabSheet *>(view->parentWidget()))
                    sqlTabs << sheet->Caption();
            if (sqlTabs.join(u',') != lastSQLTabs) {
                lastSQLTabs = sqlTabs.join(u',');
                std::printf("probe sql tabs: %s\n", qPrintable(lastSQLTabs));
            }
            const QWidget *focused = QApplication::focusWidget();
            const QString focus = focused ? focused->objectName() : QStringLiteral("none");
            if (focus != lastFocus) {
                lastFocus = focus;
                std::printf("probe focus: %s\n", qPrintable(focus));
            }
            std::fflush(stdout);
        });
        again->start();
    }
}

} // namespace Stelvane
