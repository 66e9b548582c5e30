#include "TestHooks.h"

#include "Common/CompletionProposal.h"
#include "Common/MainViewModel.h"
#include "Common/UpdateCheck.h"
#include "System/WebUpdateTools.h"
#include "View/WebUpdate.h"
#include "Controls/Button.h"
#include "Controls/CalcEdit.h"
#include "Controls/ComboBox.h"
#include "Controls/DBGridDX.h"
#include "Controls/DBGridDXFilterRow.h"
#include "Controls/Edit.h"
#include "Controls/HexEditor.h"
#include "Controls/Labels.h"
#include "Controls/Memo.h"
#include "Controls/MessageDlg.h"
#include "Controls/PageControl.h"
#include "Controls/QueryBuilderDiagram.h"
#include "Controls/TreeList.h"
#include "Controls/Splitter.h"
#include "Controls/StatusBar.h"
#include "Controls/SynMemo.h"
#include "Controls/ToggleSwitch.h"
#include "Controls/TreeList.h"
#include "Controls/UI/ViewPanelVcl.h"
#include "ObjectEditor/VclHelper.h"
#include "System/Logging.h"
#include "UI/Actions.h"
#include "UI/ModalBegin.h"
#include "UI/ToolsVcl.h"
#include "View/BlobView.h"
#include "View/CalcView.h"
#include "View/DBGrid.h"
#include "View/DDLView.h"
#include "View/DataView.h"
#include "View/DatabaseSearchView.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Fields.h"
#include "View/DbPropertiesView.h"
#include "View/ExtensionsView.h"
#include "View/ExtensionCatalogView.h"
#include "Common/ExtensionCatalog.h"
#include "View/GenerateRandomData.h"
#include "View/ImageView.h"
#include "View/MainView.h"
#include "View/ObjectDesignView.h"
#include "View/QueryBuilderView.h"
#include "View/QueryHistoryView.h"
#include "View/RecordEditor.h"
#include "Controls/RadioButton.h"
#include "View/RescueWindow.h"
#include "View/SQLView.h"
#include "View/SQLViewPlan.h"
#include "View/ValueInspector.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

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

// A point of a widget as "x y" on the screen, in the device pixels xdotool moves by.
QString ScreenPoint(const QWidget *widget, const QPoint &point)
{
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint at = widget->mapToGlobal(point);
    return QStringLiteral("%1 %2").arg(int(at.x() * ratio)).arg(int(at.y() * ratio));
}

// Where a click on the widget lands surely: its centre, as "x y" on the screen.
QString ScreenCentre(const QWidget *widget)
{
    return ScreenPoint(widget, widget->rect().center());
}

// A part of a widget as "x y width height" on the screen.
QString ScreenBox(const QWidget *widget, const QRect &rect)
{
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint at = widget->mapToGlobal(rect.topLeft());
    return QStringLiteral("%1 %2 %3 %4")
        .arg(int(at.x() * ratio))
        .arg(int(at.y() * ratio))
        .arg(int(rect.width() * ratio))
        .arg(int(rect.height() * ratio));
}

// One probe's output. The probes run every second; their lines are printed only when
// they differ from those printed last, so the log grows with what happened, and a check
// that waits for a state finds its newest lines at the log's end.
class TProbePrinter
{
public:
    void PrintIfChanged(const QStringList &lines)
    {
        if (lines == FLast)
            return;
        FLast = lines;
        for (const QString &line : lines)
            std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }

    // Lines "<prefix><value>", all printed once any value changes. Values that are all
    // empty before anything was printed are no news: nothing has been shown yet.
    void PrintIfChanged(std::initializer_list<std::pair<const char *, QString>> values)
    {
        const bool allEmpty =
            std::all_of(values.begin(), values.end(), [](const auto &value) { return value.second.isEmpty(); });
        QStringList lines;
        if (!allEmpty || !FLast.isEmpty())
            for (const auto &[prefix, value] : values)
                lines << QString::fromLatin1(prefix) + value;
        PrintIfChanged(lines);
    }

private:
    QStringList FLast;
};

// The entries a keyboard walk through a menu meets, in order, joined by "|".
QString MenuWalkEntries(QMenu *menu)
{
    QStringList entries;
    for (QAction *entry : menu->actions())
        if (!entry->isSeparator() && entry->isVisible() && entry->isEnabled())
            entries << entry->text().remove(u'&');
    return entries.join(u'|');
}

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
    QString themeAt = QStringLiteral("0 0");
    for (QComboBox *selector : {panel->ToolbarThemeSelector(), panel->MenuThemeSelector()}) {
        if (!selector || !selector->isVisible())
            continue;
        themeShown = selector->toolTip() + u' ' + selector->currentText();
        themeAt = ScreenCentre(selector);
        for (int i = 0; i < selector->count(); ++i)
            themes << selector->itemText(i);
    }
    std::printf("probe title: %s\n", qPrintable(form->windowTitle()));
    std::printf("probe menus: %s\n", qPrintable(menus.join(u',')));
    std::printf("probe toolbars: %s\n", qPrintable(toolbars.join(u',')));
    std::printf("probe theme: %s [%s]\n", qPrintable(themeShown), qPrintable(themes.join(u',')));
    std::printf("probe theme selector: %s\n", qPrintable(themeAt));
    std::printf("probe panel0: %s\n", qPrintable(panel->QueryStatus()));
    std::printf("probe driver: %s\n", qPrintable(panel->DriverLabelCaption()));
    std::printf("probe tree: %d\n", panel->Tree()->width());
    std::printf("probe splitter: %s\n", qPrintable(ScreenCentre(panel->Splitter())));
    if (QMenuBar *bar = panel->BarManager()->MainMenuBar())
        for (QAction *action : bar->actions()) {
            const QString text = action->text().remove(u'&');
            const QString at = ScreenPoint(bar, bar->actionGeometry(action).center());
            std::printf("probe menu %s: %s\n", qPrintable(text), qPrintable(at));
            if (text == QLatin1String("View") || text == QLatin1String("File"))
                std::printf("probe %s menu: %s\n", qPrintable(text.toLower()), qPrintable(at));
            // The entries a keyboard walk through the File and Tools menus meets, in order.
            if ((text == QLatin1String("File") || text == QLatin1String("Tools")) && action->menu())
                std::printf("probe %s entries: %s\n", qPrintable(text.toLower()),
                            qPrintable(MenuWalkEntries(action->menu())));
        }
    std::fflush(stdout);
}

// The File menu's walk again whenever its enabled entries change (a database attached).
void PrintFileMenuProbe()
{
    TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
    QMenuBar *bar = panel ? panel->BarManager()->MainMenuBar() : nullptr;
    if (!bar)
        return;
    static QString last;
    for (QAction *action : bar->actions())
        if (action->text().remove(u'&') == QLatin1String("File") && action->menu()) {
            const QString entries = MenuWalkEntries(action->menu());
            if (!last.isNull() && entries != last)
                std::printf("probe file entries: %s\n", qPrintable(entries));
            last = entries;
        }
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
    std::printf("probe options: %s\n", qPrintable(form->windowTitle()));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *const item = list->topLevelItem(i);
        std::printf("probe options page %s: %s\n", qPrintable(item->text(0)),
                    qPrintable(ScreenPoint(list->viewport(), list->visualItemRect(item).center())));
    }
}

// The main tabs with their captions and centres, the view each holds, and the DDL
// page's "Format SQL" switch with its state, whenever one of them changes.
void PrintPagesProbe()
{
    TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
    if (!panel || !panel->Host())
        return;
    Jorv::Controls::TJorvPageControl *pages = panel->PageControl();
    QStringList lines;
    QStringList captions;
    for (int i = 0; i < pages->count(); ++i) {
        QWidget *sheet = pages->widget(i);
        const QString caption = sheet->property("Caption").toString();
        captions << caption;
        QStringList views;
        for (auto *view : sheet->findChildren<Jorv::UI::TViewPanel *>())
            views << QString::fromLatin1(view->metaObject()->className()).section(u':', -1);
        lines << QStringLiteral("probe tab %1: %2 %3")
                     .arg(caption, ScreenPoint(pages->tabBar(), pages->tabBar()->tabRect(i).center()),
                          views.isEmpty() ? QStringLiteral("-") : views.join(u','));
    }
    lines.prepend(QStringLiteral("probe tabs: ") + captions.join(u','));
    // The Extensions tab in front: the rows of its extensions and functions grids, each
    // as its shown cells joined by "|", and where its first extension row is.
    if (auto *extensions = pages->findChild<TStelvaneExtensionsView *>(); extensions && extensions->isVisible()) {
        const auto rowsOf = [](Jorv::Controls::TJorvDBGridDX *grid) {
            QTableView *view = grid->View();
            QAbstractItemModel *model = view->model();
            QStringList rows;
            for (int row = 0; model && row < model->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < model->columnCount(); ++column)
                    if (!view->isColumnHidden(column))
                        cells << model->index(row, column).data().toString();
                rows << cells.join(u'|');
            }
            return rows.join(u',');
        };
        lines << QStringLiteral("probe extensions: ") + rowsOf(extensions->ExtensionsGrid());
        lines << QStringLiteral("probe extension functions: ") + rowsOf(extensions->FunctionsGrid());
        QTableView *view = extensions->ExtensionsGrid()->View();
        if (view->model() && view->model()->rowCount() > 0) {
            lines << QStringLiteral("probe extensions row: ")
                         + ScreenPoint(view->viewport(), view->visualRect(view->model()->index(0, 1)).center());
        }
    }
    if (auto *ddl = pages->findChild<TStelvaneDDLView *>(); ddl && ddl->isVisible()) {
        QWidget *toggle = ddl->FormatSQLSwitch();
        lines << QStringLiteral("probe formatsql: %1 %2")
                     .arg(ScreenPoint(toggle, QPoint(toggle->height() / 2 + 2, toggle->height() / 2)),
                          ddl->ShowFormatted() ? QStringLiteral("on") : QStringLiteral("off"));
    }
    // The SQL tab in front: where its editor and its splitter are, how high the results
    // are, how many rows the grid shows, and the editor's selection.
    const QList<TStelvaneSQLView *> sqlViews = pages->findChildren<TStelvaneSQLView *>();
    const auto shownSQL =
        std::find_if(sqlViews.begin(), sqlViews.end(), [](QWidget *view) { return view->isVisible(); });
    if (TStelvaneSQLView *sql = shownSQL != sqlViews.end() ? *shownSQL : nullptr) {
        const auto *dataSet = sql->DataSource()->DataSet();
        lines << QStringLiteral("probe sqlview: %1 %2 %3 %4 %5")
                     .arg(ScreenCentre(sql->SynMemo()), ScreenCentre(sql->Splitter()))
                     .arg(sql->BottomPanel()->height())
                     .arg(dataSet && dataSet->Active() ? sql->Grid()->DataController()->KnownRecords() : -1)
                     .arg(sql->height());
        lines << QStringLiteral("probe sqlselection: ") + sql->SynMemo()->selectedText();
        lines << QStringLiteral("probe sqlexplain: ") + ScreenCentre(sql->ExplainButton());
        lines << QStringLiteral("probe sqlgrid: ") + ScreenCentre(sql->Grid());
        // The plan tab: its header and how many operations the plan shows.
        if (const TStelvaneSQLPlanPane *plan = sql->PlanPane())
            lines << QStringLiteral("probe plan: %1 | %2")
                         .arg(plan->Header()->text())
                         .arg(plan->PlanTree()->topLevelItemCount());
    }
    // The completion popup: how many items it shows, or that it is closed.
    const TCompletionProposal &completion = GetCompletionProposal();
    lines << QStringLiteral("probe completion: ")
                 + (completion.IsActive() ? QString::number(completion.Form()->ShownItems().size())
                                          : QStringLiteral("closed"));
    static TProbePrinter printer;
    printer.PrintIfChanged(lines);
}

// --- The design page: the visible designer, its "Strict" switch and Apply button with
// their centres, whether Apply is enabled, and the message box's lines ("|" between).
void PrintDesignProbe()
{
    TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
    if (!panel || !panel->Host())
        return;
    QStringList lines;
    for (auto *design : panel->PageControl()->findChildren<Stelvane::TStelvaneObjectDesignView *>()) {
        auto *helper = qobject_cast<Jorv::ObjectEditor::TVclHelper *>(design->EditorHelper());
        if (!design->isVisible() || !helper)
            continue;
        const auto centre = [](QWidget *widget) {
            return widget && widget->isVisible() ? ScreenCentre(widget) : QStringLiteral("- -");
        };
        auto *strict = design->findChild<QWidget *>(QStringLiteral("swStrict"));
        QWidget *apply = helper->FApplyButton;
        lines << QStringLiteral("probe design %1: strict %2 apply %3 %4")
                     .arg(design->Identifier(), centre(strict), centre(apply),
                          apply && apply->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
        QStringList messages;
        for (auto *validator : helper->findChildren<Jorv::ObjectEditor::TValidator *>())
            if (validator->Memo() && validator->Memo()->isVisible())
                messages << validator->Memo()->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        lines << QStringLiteral("probe designmsg: ") + messages.join(u'|');
    }
    static TProbePrinter printer;
    printer.PrintIfChanged(lines);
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
    QStringList lines;
    QSet<int> rows;
    for (Jorv::Controls::TJorvButton *button :
         {page->RefreshButton(), page->IntegrityCheckButton(), page->VacuumButton(), page->ReindexButton(),
          page->RepairButton(), page->BackupButton(), page->ApplyButton(), page->CancelButton()}) {
        if (!button->isVisible())
            continue;
        rows.insert(button->y());
        lines << QStringLiteral("probe dbbutton %1: %2")
                     .arg(button->text().remove(u'&'),
                          ScreenPoint(button, QPoint(button->width() / 4, button->height() / 2)));
    }
    lines << QStringLiteral("probe dbrows: %1 %2").arg(rows.size()).arg(page->ApplyButton()->parentWidget()->height());
    Jorv::Controls::TJorvPageControl *tabs = page->PageControl();
    for (int i = 0; i < tabs->count(); ++i) {
        lines << QStringLiteral("probe dbtab %1: %2 %3")
                     .arg(tabs->tabText(i), ScreenPoint(tabs->tabBar(), tabs->tabBar()->tabRect(i).center()),
                          i == tabs->currentIndex() ? QStringLiteral("active") : QStringLiteral("-"));
    }
    // The Functions grid's captions of more than one word, each "x y width height" of
    // its section, and the height of one line of the header's font.
    if (QTableView *functions = page->FunctionsGrid()->View(); functions->isVisible()) {
        QHeaderView *header = functions->horizontalHeader();
        const int filterHeight = static_cast<const Jorv::Controls::TJorvGridHeader *>(header)->FilterRowHeight();
        for (int column = 0; column < header->count(); ++column) {
            const QString caption = header->model()->headerData(column, Qt::Horizontal).toString();
            if (header->isSectionHidden(column) || !caption.contains(u' '))
                continue;
            const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                                header->height() - filterHeight);
            lines << QStringLiteral("probe functions caption %1: %2 line %3")
                         .arg(caption, ScreenBox(header->viewport(), section))
                         .arg(int(header->fontMetrics().height() * header->devicePixelRatioF()));
        }
    }
    // The repair or recover window: its Start button and destination choices, and the
    // last line of its log.
    if (auto *rescue = qobject_cast<TRescueWindow *>(QApplication::activeModalWidget())) {
        lines << QStringLiteral("probe rescue start: ") + ScreenCentre(rescue->StartButton()) + u' '
                     + rescue->StartButton()->text().remove(u'&');
        // A radio button takes clicks on its mark and caption only: its mark.
        const QWidget *same = rescue->SameDatabaseButton();
        lines << QStringLiteral("probe rescue same: ")
                     + ScreenPoint(same, QPoint(same->height() / 2, same->height() / 2));
        lines << QStringLiteral("probe rescue close: ") + ScreenCentre(rescue->CloseButton());
        lines << QStringLiteral("probe rescue log: ") + rescue->LogText().section(u'\n', -1);
    }
    if (QWidget *modal = QApplication::activeModalWidget()) {
        QStringList texts;
        for (const QLabel *label : modal->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text().simplified();
        lines << QStringLiteral("probe dbmodal: ") + texts.join(QStringLiteral(" | "));
    }
    static TProbePrinter printer;
    printer.PrintIfChanged(lines);
}

// --- The schema tree's nodes (main view model commands): "probe node <text>: x y" for
// every shown node, once the shown nodes change.
void PrintTreeNodesProbe()
{
    TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
    if (!panel || !panel->Tree())
        return;
    QTreeWidget *tree = panel->Tree();
    QStringList lines;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QRect rect = tree->visualItemRect(*it);
        if (rect.isEmpty())
            continue;
        lines << QStringLiteral("probe node %1: ").arg((*it)->text(0)) + ScreenPoint(tree->viewport(), rect.center());
    }
    static TProbePrinter printer;
    printer.PrintIfChanged(lines);
}

// --- The data windows: the data page's grid, every entry of an open menu, the random
// data generator and the query history window, each printed once it changes.
void PrintDataWindowsProbe()
{
    QStringList lines;
    if (TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel()) {
        if (auto *data = panel->PageControl()->findChild<TStelvaneDataView *>(); data && data->isVisible()) {
            lines << QStringLiteral("probe datagrid: ") + ScreenCentre(data->Grid());
            lines << QStringLiteral("probe navigator insert: ")
                         + ScreenCentre(data->Navigator()->Buttons()->Button(Jorv::Controls::nbInsert)->Control());
            // The last shown column's caption and filter editor, and the header bar's
            // first label, where the screen's colours are read; the page's tool bar.
            QHeaderView *header = data->Grid()->View()->horizontalHeader();
            for (int column = header->count() - 1; column >= 0; --column) {
                if (header->isSectionHidden(column))
                    continue;
                const int filterHeight = static_cast<const Jorv::Controls::TJorvGridHeader *>(header)->FilterRowHeight();
                const QRect caption(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                                    header->height() - filterHeight);
                lines << QStringLiteral("probe datagrid caption: ") + ScreenBox(header->viewport(), caption);
                if (QComboBox *filter = data->Grid()->FilterRow()->Editor(column); filter && filter->isVisible())
                    lines << QStringLiteral("probe datagrid filter: ") + ScreenBox(filter, filter->rect());
                break;
            }
            lines << QStringLiteral("probe header label: ")
                         + ScreenBox(panel->DatabaseLabel(), panel->DatabaseLabel()->contentsRect());
            lines << QStringLiteral("probe data bar: ") + ScreenBox(data->TopPanel(), data->TopPanel()->rect());
        }
        for (auto *sql : panel->PageControl()->findChildren<TStelvaneSQLView *>()) {
            if (!sql->isVisible())
                continue;
            QWidget *bar = sql->ExecuteButton()->parentWidget();
            lines << QStringLiteral("probe sql bar: ") + ScreenBox(bar, bar->rect());
            for (QLabel *label : {static_cast<QLabel *>(sql->FileNameLabel()), static_cast<QLabel *>(sql->StateLabel())})
                if (label->isVisible())
                    lines << QStringLiteral("probe sql label %1: ").arg(label->objectName())
                                 + ScreenBox(label, label->rect())
                                 + QStringLiteral(" least %1").arg(int(label->minimumSizeHint().width() * label->devicePixelRatioF()));
        }
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible()) {
            for (QAction *action : menu->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                lines << QStringLiteral("probe popup %1: ").arg(action->text().remove(u'&'))
                             + ScreenPoint(menu, menu->actionGeometry(action).center());
            }
        }
        if (auto *random = qobject_cast<TfrmGenerateRandomData *>(top); random && random->isVisible()) {
            lines << QStringLiteral("probe random count: ") + ScreenCentre(random->RecordCountEdit());
            lines << QStringLiteral("probe random start: ") + ScreenCentre(random->StartButton()) + u' '
                         + random->StartButton()->text();
            lines << QStringLiteral("probe random close: ") + ScreenCentre(random->CloseButton());
            lines << QStringLiteral("probe random label: ") + random->ProgressLabel()->text();
        }
    }
    // A modal form (an export's options, say): its title, its line edits in order and
    // its buttons by caption.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && !qobject_cast<QMenu *>(modal)) {
        lines << QStringLiteral("probe modal: ") + modal->windowTitle();
        int edits = 0;
        for (QLineEdit *edit : modal->findChildren<QLineEdit *>())
            if (edit->isVisible())
                lines << QStringLiteral("probe modal edit %1: ").arg(edits++) + ScreenCentre(edit);
        for (QAbstractButton *button : modal->findChildren<QAbstractButton *>())
            if (button->isVisible() && !button->text().isEmpty())
                lines << QStringLiteral("probe modal button %1: ").arg(button->text().remove(u'&'))
                             + ScreenCentre(button);
    }
    // The Find window, and the data page's current row (its first column) that its Go
    // to Row moves to.
    if (TfrmDatabaseSearch *find = TfrmDatabaseSearch::Instance(); find && find->isVisible()) {
        lines << QStringLiteral("probe find scope: ") + find->ScopeCombo()->currentText();
        lines << QStringLiteral("probe find status: ") + find->Status()->text();
        lines << QStringLiteral("probe find go: ") + ScreenCentre(find->GoButton());
        TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
        auto *data = panel ? panel->PageControl()->findChild<TStelvaneDataView *>() : nullptr;
        Jorv::System::TDataSet *rows = data && data->isVisible() && data->Grid()->DataSource()
                                           ? data->Grid()->DataSource()->DataSet()
                                           : nullptr;
        if (rows && rows->Active() && rows->FieldCount() > 0)
            lines << QStringLiteral("probe find datarow: ") + rows->Fields().Fields(0)->AsString();
    }
    // The extension catalogue: where each column's header and each entry's row are, the
    // current entry and the first line of its details.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *catalog = qobject_cast<TfrmExtensionCatalog *>(top);
        if (!catalog || !catalog->isVisible())
            continue;
        QTableView *view = catalog->Grid()->View();
        QHeaderView *header = view->horizontalHeader();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                header->height() / 2);
            lines << QStringLiteral("probe catalog header %1: ")
                             .arg(view->model()->headerData(column, Qt::Horizontal).toString())
                         + ScreenPoint(header->viewport(), middle);
        }
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex cell = view->model()->index(row, 0);
            lines << QStringLiteral("probe catalog row %1: ").arg(cell.data().toString())
                         + ScreenPoint(view->viewport(), view->visualRect(cell).center());
        }
        if (const TCatalogEntry *entry = catalog->CurrentCatalogEntry())
            lines << QStringLiteral("probe catalog current: ") + entry->Name();
        lines << QStringLiteral("probe catalog details: ") + catalog->Details()->toPlainText().section(u'\n', 0, 0);
    }
    if (TfrmQueryHistory *history = TfrmQueryHistory::Instance(); history && history->isVisible()) {
        lines << QStringLiteral("probe history search: ") + ScreenCentre(history->SearchEdit());
        lines << QStringLiteral("probe history summary: ") + history->Summary()->text();
        lines << QStringLiteral("probe history close: ") + ScreenCentre(history->CloseButton());
    }
    static TProbePrinter printer;
    printer.PrintIfChanged(lines);
}

// --- The value editors' way in: the data page's last cells of the first two rows, the entries of an
// open popup menu, and an open hex editor's first digit and OK button, each printed
// once it changes.
void PrintValueEditorsProbe()
{
    TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
    if (!panel || !panel->Host())
        return;
    QStringList lines;
    if (auto *data = panel->PageControl()->findChild<TStelvaneDataView *>(); data && data->isVisible()) {
        QTableView *view = data->Grid()->View();
        QStringList cells;
        for (int row = 0; row < std::min(2, view->model() ? view->model()->rowCount() : 0); ++row)
            for (int column = view->model()->columnCount() - 1; column >= 0; --column)
                if (!view->isColumnHidden(column)) {
                    const QRect rect = view->visualRect(view->model()->index(row, column));
                    cells << ScreenPoint(view->viewport(), rect.center());
                    break;
                }
        lines << QStringLiteral("probe datacells: ") + cells.join(u' ');
        if (const QModelIndex current = view->currentIndex(); current.isValid())
            lines << QStringLiteral("probe datacurrent: %1 %2")
                         .arg(current.row())
                         .arg(view->model()->headerData(current.column(), Qt::Horizontal).toString());
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
            for (QAction *action : menu->actions())
                if (!action->isSeparator() && action->isEnabled())
                    lines << QStringLiteral("probe popup %1: ").arg(action->text().remove(u'&'))
                                 + ScreenPoint(menu, menu->actionGeometry(action).center());
        if (auto *blob = qobject_cast<TfrmBlobView *>(top); blob && blob->isVisible()) {
            Jorv::Controls::TJorvHexEditor *editor = blob->HexEditor();
            const QPoint digit(Jorv::Controls::TJorvHexEditor::DigitsStart * editor->CharWidth() + 1,
                               editor->CharHeight() / 2);
            lines << QStringLiteral("probe hexeditor: ") + ScreenPoint(editor->viewport(), digit) + u' '
                         + ScreenCentre(blob->OKButton()) + u' ' + blob->windowTitle();
        }
    }
    static TProbePrinter printer;
    printer.PrintIfChanged(lines);
}

// --- The query builder page: where its schema tree's objects, its tables' titles and
// column check boxes, its joins' lines and its open context menu's entries are, its SQL in one line, and
// the text of the SQL tab in front; printed once the lines change.
void PrintQueryBuilderProbe()
{
    TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
    if (!panel || !panel->PageControl())
        return;
    QStringList lines;
    if (auto *view = panel->PageControl()->findChild<TStelvaneQueryBuilderView *>(); view && view->isVisible()) {
        Jorv::Controls::TJorvQueryBuilder *builder = view->QueryBuilder();
        QTreeWidget *tree = builder->SchemaTree();
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QRect rect = tree->visualItemRect(*it);
            if (!rect.isEmpty())
                lines << QStringLiteral("probe builder object %1: ").arg((*it)->text(0))
                             + ScreenPoint(tree->viewport(), rect.center());
        }
        for (Jorv::Controls::TJorvQueryBuilderTableBox *box : builder->Diagram()->Boxes()) {
            lines << QStringLiteral("probe builder table %1: ").arg(box->Title()->text())
                         + ScreenPoint(box->Title(), box->Title()->rect().center());
            QListWidget *list = box->Columns();
            for (int i = 0; i < list->count(); ++i) {
                const QRect rect = list->visualItemRect(list->item(i));
                lines << QStringLiteral("probe builder column %1.%2: ")
                             .arg(box->Title()->text(), list->item(i)->data(Qt::UserRole).toString())
                         + ScreenPoint(list->viewport(), rect.center()) + u' '
                         + ScreenPoint(list->viewport(), QPoint(rect.left() + 10, rect.center().y()));
            }
        }
        const QList<Jorv::Controls::TQueryBuilderJoin> joins = builder->Query().Joins();
        for (qsizetype i = 0; i < joins.size(); ++i)
            if (const QList<QPoint> line = builder->Diagram()->LinkLine(joins.at(i)); line.size() >= 3)
                lines << QStringLiteral("probe builder link %1: ").arg(i)
                             + ScreenPoint(builder->Diagram(), (line.at(1) + line.at(2)) / 2);
        lines << QStringLiteral("probe builder sql: ") + view->SQL().simplified();
        if (QMenu *menu = builder->PopupMenu(); menu && menu->isVisible())
            for (QAction *action : menu->actions())
                if (!action->isSeparator())
                    lines << QStringLiteral("probe builder menu %1: ").arg(action->text())
                                 + ScreenPoint(menu, menu->actionGeometry(action).center());
    }
    for (auto *view : panel->PageControl()->findChildren<TStelvaneSQLView *>())
        if (view->isVisible())
            lines << QStringLiteral("probe front sql text: ") + view->SynMemo()->Text().simplified();
    static TProbePrinter printer;
    printer.PrintIfChanged(lines);
}

// --- The value editors: the data grid's first row's cells by column title, the entries of
// an open pop-up menu, and the parts of an open value inspector or numeric editor, once
// one of them changes.
void PrintInspectorProbe()
{
    QStringList lines;
    if (TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel()) {
        for (auto *data : panel->PageControl()->findChildren<TStelvaneDataView *>()) {
            QTableView *view = data->Grid() ? data->Grid()->View() : nullptr;
            if (!view || !view->isVisible() || !view->model() || view->model()->rowCount() == 0)
                continue;
            for (int column = 0; column < view->model()->columnCount(); ++column) {
                const QModelIndex cell = view->model()->index(0, column);
                lines << QStringLiteral("probe datacell %1: ").arg(view->model()->headerData(column, Qt::Horizontal).toString())
                             + ScreenPoint(view->viewport(), view->visualRect(cell).center());
            }
        }
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible()) {
            for (QAction *action : menu->actions()) {
                if (!action->isVisible() || action->isSeparator())
                    continue;
                lines << QStringLiteral("probe popup %1: %2 %3")
                             .arg(Jorv::UI::StripHotkey(action->text()),
                                  ScreenPoint(menu, menu->actionGeometry(action).center()),
                                  action->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
            }
        }
        if (auto *inspector = qobject_cast<TfrmValueInspector *>(top); inspector && inspector->isVisible()) {
            lines << QStringLiteral("probe inspector: %1 %2 %3 %4")
                         .arg(ScreenCentre(inspector->ValueMemo()), ScreenCentre(inspector->ApplyButton()),
                              inspector->JsonPanelShown() ? QStringLiteral("json") : QStringLiteral("nojson"),
                              inspector->StorageCombo()->currentText());
        }
        if (auto *calc = qobject_cast<TfrmCalcView *>(top); calc && calc->isVisible()) {
            lines << QStringLiteral("probe calc: %1 %2")
                         .arg(ScreenCentre(calc->OKButton()),
                              calc->Edit()->IsDroppedDown() ? QStringLiteral("keypad") : QStringLiteral("closed"));
        }
        if (auto *message = qobject_cast<Jorv::Controls::TMessageForm *>(top); message && message->isVisible())
            lines << QStringLiteral("probe message: ") + message->Message()->text().section(u'\n', 0, 0);
    }
    static TProbePrinter printer;
    printer.PrintIfChanged(lines);
}

// --- Every text the windows show, but for the SQL editors, where the user types keys
// and sees them: window titles, labels (status bar panels and message boxes among
// them), line edits that are not password fields, combo boxes, tab captions, plain-text
// boxes and the cells of visible item views (grids, lists, trees); one "probe screen
// text: " line per distinct text, all of them again once any changes; and how many
// modal windows (message and error boxes among them) are open ("probe dialogs: "),
// once that changes.
void PrintScreenTextProbe()
{
    constexpr int maxRows = 200;
    QStringList texts;
    const auto add = [&texts](const QString &text) {
        const QString shown = text.simplified();
        if (!shown.isEmpty())
            texts << shown;
    };
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        add(top->windowTitle());
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            if (auto *label = qobject_cast<QLabel *>(widget)) {
                add(label->text());
            } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
                if (edit->echoMode() == QLineEdit::Normal)
                    add(edit->text());
            } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
                add(combo->currentText());
            } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
                for (int i = 0; i < tabs->count(); ++i)
                    add(tabs->tabText(i));
            } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
                add(plain->toPlainText());
            } else if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
                const QAbstractItemModel *model = view->model();
                const int rows = std::min(model->rowCount(view->rootIndex()), maxRows);
                for (int row = 0; row < rows; ++row)
                    for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
                        add(model->index(row, column, view->rootIndex()).data(Qt::DisplayRole).toString());
                for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
                    add(model->headerData(column, Qt::Horizontal).toString());
            }
        }
    }
    texts.removeDuplicates();
    int dialogs = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->isModal())
            ++dialogs;
    static TProbePrinter dialogsPrinter;
    dialogsPrinter.PrintIfChanged({QStringLiteral("probe dialogs: %1").arg(dialogs)});
    for (QString &text : texts)
        text.prepend(QStringLiteral("probe screen text: "));
    static TProbePrinter textsPrinter;
    textsPrinter.PrintIfChanged(texts);
}

// --- The record and image editors: an open record editor's title, OK and Cancel with
// each row's caption, editor class and editor centre; an open image editor's title,
// its Clear, OK and Cancel buttons with whether OK is enabled, and its status panels
// ("|" between); printed once the lines change.
void PrintRecordEditorProbe()
{
    QStringList lines;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *record = qobject_cast<TfrmRecordEditor *>(top); record && record->isVisible()) {
            lines << QStringLiteral("probe recordeditor: %1 %2 %3")
                         .arg(ScreenCentre(record->OKButton()), ScreenCentre(record->CancelButton()),
                              record->windowTitle());
            for (const TRecordEditorRow &row : record->Rows())
                lines << QStringLiteral("probe recordfield %1: %2 %3")
                             .arg(row.Caption->text(), ScreenCentre(row.Editor),
                                  QString::fromLatin1(row.Editor->metaObject()->className()).section(u':', -1));
        }
        if (auto *image = qobject_cast<TfrmImageView *>(top); image && image->isVisible()) {
            lines << QStringLiteral("probe imageeditor: %1 %2 %3 %4 %5")
                         .arg(ScreenCentre(image->ClearButton()), ScreenCentre(image->OKButton()),
                              ScreenCentre(image->CancelButton()),
                              image->OKButton()->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                              image->windowTitle());
            QStringList panels;
            for (int panel = 0; panel < 5; ++panel)
                panels << image->StatusText(panel).trimmed();
            lines << QStringLiteral("probe imagestatus: ") + panels.join(u'|');
        }
    }
    static TProbePrinter printer;
    printer.PrintIfChanged(lines);
}

// --- The data page's paint trace: once a paint of the data page's grid has reached the
// screen, one line "paint-trace <monotonic ns> top=<row> focus=<row> rows=<count>
// bar=<x> <groove top> <groove length> <slider top> <slider length> first=<cells>
// focused=<cells>"
// if the rows painted or their count differ from those of the line before (positions in
// device pixels, rows from 0, cells joined by "|").
class TPaintTraceFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !FQueued) {
            auto *viewport = qobject_cast<QWidget *>(watched);
            auto *view = viewport ? qobject_cast<Jorv::Controls::TJorvGridDBTableView *>(viewport->parentWidget())
                                  : nullptr;
            if (view && view->viewport() == viewport && IsDataPageGrid(view)) {
                // Printed once this paint is done and flushed.
                FQueued = true;
                QPointer<Jorv::Controls::TJorvGridDBTableView> painted(view);
                QTimer::singleShot(0, this, [this, painted] {
                    FQueued = false;
                    if (painted)
                        Print(painted);
                });
            }
        }
        return false;
    }

private:
    static bool IsDataPageGrid(QWidget *view)
    {
        for (QWidget *parent = view->parentWidget(); parent; parent = parent->parentWidget())
            if (qobject_cast<TStelvaneDataView *>(parent))
                return true;
        return false;
    }

    static QString RowText(QAbstractItemModel *model, int row)
    {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data(Qt::DisplayRole).toString();
        return cells.join(u'|');
    }

    void Print(Jorv::Controls::TJorvGridDBTableView *view)
    {
        QAbstractItemModel *model = view->model();
        if (!model || model->rowCount() == 0 || model->columnCount() == 0 || !view->isVisible())
            return;
        // Rows by record number; the model holds a span of them.
        const int top = view->TopRow();
        const int focus = view->FocusedRecord();
        const int records = view->RecordCount();
        const QString first = RowText(model, view->TopViewRow());
        const QString focused = focus >= 0 && view->currentIndex().isValid() ? RowText(model, view->currentIndex().row())
                                                                            : QString();
        const QString rows = QStringLiteral("top=%1 focus=%2 rows=%3 first=%4 focused=%5")
                                 .arg(top)
                                 .arg(focus)
                                 .arg(records)
                                 .arg(first, focused);
        if (rows == FLast)
            return;
        FLast = rows;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        QScrollBar *bar = view->RecordScrollBar();
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const qreal ratio = bar->devicePixelRatioF();
        const QPoint grooveTop = bar->mapToGlobal(groove.topLeft());
        std::printf("paint-trace %lld top=%d focus=%d rows=%d bar=%d %d %d %d %d first=%s focused=%s\n",
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, top, focus, records,
                    int((grooveTop.x() + groove.width() / 2) * ratio), int(grooveTop.y() * ratio),
                    int(groove.height() * ratio), int((grooveTop.y() + slider.top() - groove.top()) * ratio),
                    int(slider.height() * ratio), qPrintable(first), qPrintable(focused));
        std::fflush(stdout);
    }

    bool FQueued = false;
    QString FLast;
};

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
        else if (hook == QLatin1String("screen-text"))
            hooks.ScreenText = true;
        else if (hook == QLatin1String("paint-trace"))
            hooks.PaintTrace = true;
        else if (hook.startsWith(QLatin1String("hold-splash=")))
            hooks.HoldSplashMs = hook.section(u'=', 1).toInt();
        else if (hook.startsWith(QLatin1String("update-server=")))
            hooks.UpdateServer = hook.section(u'=', 1);
        else if (hook.startsWith(QLatin1String("update-ca=")))
            hooks.UpdateCAFile = hook.section(u'=', 1);
        else if (hook.startsWith(QLatin1String("update-key=")))
            hooks.UpdateKeyFile = hook.section(u'=', 1);
        else if (hook.startsWith(QLatin1String("update-launcher=")))
            hooks.UpdateLaunchRecord = hook.section(u'=', 1);
    }
    return hooks;
}

void InstallTestHooksBeforeSplash(const TTestHooks &hooks)
{
    // The update server and what its packages are checked against, before the first
    // check can start.
    if (!hooks.UpdateServer.isEmpty())
        OverrideDownloadSite(hooks.UpdateServer);
    if (!hooks.UpdateCAFile.isEmpty())
        Jorv::System::SetDownloadCAFile(hooks.UpdateCAFile);
    if (!hooks.UpdateKeyFile.isEmpty()) {
        QFile key(hooks.UpdateKeyFile);
        if (key.open(QIODevice::ReadOnly))
            OverrideTrustedPublisherKey(key.readAll());
    }
    if (!hooks.UpdateLaunchRecord.isEmpty()) {
        const QString record = hooks.UpdateLaunchRecord;
        TfrmWebUpdate::SetSetupLauncher([record](const QString &FileName) {
            QFile file(record);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
                return false;
            file.write(FileName.toUtf8() + '\n');
            return true;
        });
    }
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
    if (hooks.PaintTrace)
        qApp->installEventFilter(new TPaintTraceFilter(qApp));
    if (hooks.ProbeMainWindow) {
        QTimer::singleShot(1500, [] { PrintMainWindowProbe(); });
        // Later, every change of the tree's width is printed (checked once a second).
        auto *again = new QTimer(qApp);
        again->setInterval(1000);
        QPointer<TStelvaneMainViewModel> probed(main);
        const bool screenText = hooks.ScreenText;
        QObject::connect(again, &QTimer::timeout, [probed, screenText] {
            TStelvaneMainViewPanel *panel = TStelvaneMainViewPanel::MainPanel();
            if (!panel)
                return;
            static TProbePrinter treePrinter;
            treePrinter.PrintIfChanged({{"probe tree: ", QString::number(panel->Tree()->width())}});
            static TProbePrinter databasePrinter;
            databasePrinter.PrintIfChanged(
                {{"probe database: ", panel->DatabaseLabelCaption()}, {"probe file: ", panel->FileDescription()}});
            PrintOptionsFormProbe();
            PrintFileMenuProbe();
            PrintPagesProbe();
            PrintDbPageProbe();
            PrintTreeNodesProbe();
            PrintDataWindowsProbe();
            PrintValueEditorsProbe();
            PrintQueryBuilderProbe();
            PrintInspectorProbe();
            PrintDesignProbe();
            PrintRecordEditorProbe();
            // Whether pending design edits hold the window: the tree's lock, the designer's
            // verdict, and two commands that it disables.
            if (probed) {
                const auto enabled = [&probed](const char *name) {
                    Jorv::UI::TJorvAction *action = probed->Actions()->GetItemByName(QString::fromLatin1(name));
                    return QString::fromLatin1(action && action->Enabled() ? "enabled" : "disabled");
                };
                const QString state = QStringLiteral("design %1 tree %2 execute %3 detach %4")
                                          .arg(probed->DesignModified() ? QStringLiteral("modified")
                                                                        : QStringLiteral("clean"),
                                               !panel->Tree()->isEnabled() ? QStringLiteral("disabled")
                                                                  : QStringLiteral("enabled"),
                                               enabled("acExecuteSQL"), enabled("acFileDetach"));
                static TProbePrinter statePrinter;
                statePrinter.PrintIfChanged({{"probe window state: ", state}});
            }
            if (screenText)
                PrintScreenTextProbe();
            // The SQL page's run, as the status bar shows it.
            static TProbePrinter runPrinter;
            runPrinter.PrintIfChanged(
                {{"probe run status: ", panel->QueryStatus() + QStringLiteral(" / ") + panel->RowsAffectedStatus()}});
            // The SQL pages' own tabs, beneath the main one.
            QStringList sqlTabs;
            for (auto *view : panel->PageControl()->findChildren<TStelvaneSQLView *>())
                if (auto *sheet = qobject_cast<Jorv::Controls::TJorvTabSheet *>(view->parentWidget()))
                    sqlTabs << sheet->Caption();
            static TProbePrinter sqlTabsPrinter;
            sqlTabsPrinter.PrintIfChanged({{"probe sql tabs: ", sqlTabs.join(u',')}});
            const QWidget *focused = QApplication::focusWidget();
            static TProbePrinter focusPrinter;
            focusPrinter.PrintIfChanged({{"probe focus: ", focused ? focused->objectName() : QStringLiteral("none")}});
            std::fflush(stdout);
        });
        again->start();
    }
}

} // namespace Stelvane
