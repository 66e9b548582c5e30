/*
 * Builds a plain main window for the main view model, and a start-up card that needs neither. The
 * registered factory creates the form around the view model; binding then expects that same form
 * and gives it its title, menu bar and an empty centre. The form calls back into the view model:
 * its first show queues the loading steps, and a close asks for consent before it is reported. The
 * view model is held through a QPointer, so each of these calls is skipped once it is gone.
 */
#include "MinimalMainView.h"

#include "Common/MainViewModel.h"
#include "Common/StartUp.h"
#include "UI/Actions.h"
#include "UI/Menus.h"
#include "UI/ViewFactory.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace Stelvane {

namespace {

// Asks the main view model before it closes, and hands it over to be freed after.
class TMinimalMainForm : public QMainWindow
{
public:
    explicit TMinimalMainForm(TStelvaneMainViewModel *viewModel)
        : FViewModel(viewModel)
    {
        setObjectName(QStringLiteral("TStelvaneMainViewModel"));
        setAttribute(Qt::WA_DeleteOnClose);
        resize(1024, 768);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Starts as true so that a window without a view model can still be closed; a view model
        // refuses by clearing it.
        bool canClose = true;
        if (FViewModel)
            FViewModel->ViewCloseQuery(this, canClose);
        if (!canClose) {
            event->ignore();
            return;
        }
        event->accept();
        if (FViewModel)
            FViewModel->ViewClose(this);
    }
    void showEvent(QShowEvent *event) override
    {
        QMainWindow::showEvent(event);
        // Qt sends a show event each time the window is shown again, but the start-up steps must
        // run once.
        if (FShown)
            return;
        FShown = true;
        // Once the window stands: the view model reopens what the last run left, the
        // splash gives way a second later.
        QPointer<TStelvaneMainViewModel> viewModel = FViewModel.data();
        // A zero timer runs after the current event is done. The form as context drops the call if
        // the form is destroyed first, and the captured QPointer covers the view model going
        // first.
        QTimer::singleShot(0, this, [viewModel] {
            if (viewModel) {
                viewModel->MainViewAfterLoadSettings(viewModel);
                viewModel->MainViewAfterInitialization(viewModel);
            }
        });
        QTimer::singleShot(1000, this, [] { CloseSplash(QStringLiteral("TStelvaneMainViewPanel.SplashTimerTimer")); });
    }

private:
    QPointer<TStelvaneMainViewModel> FViewModel; // Not owned: it frees itself on close.
    bool FShown = false;
};

// Mirrors a menu layout into the menu bar: headings and sub-menus become menus,
// entries run their actions.
void MirrorMenu(Jorv::UI::TJorvActionList *actions, Jorv::UI::TJorvMenu *layout, QMenuBar *bar)
{
    // Menus made so far, keyed by lower-cased name, so parent names match in any case. A parent
    // must come before its children in the layout: a sub-menu whose parent is not yet here lands
    // on the bar itself.
    QHash<QString, QMenu *> menus;
    for (qsizetype i = 0; i < layout->Count(); ++i) {
        Jorv::UI::TJorvMenuItem *entry = layout->Items(i);
        QMenu *parent = menus.value(entry->ParentName().toLower());
        if (entry->IsSeparator()) {
            if (parent)
                parent->addSeparator();
            continue;
        }
        Jorv::UI::TJorvAction *action =
            entry->ActionName().isEmpty() ? nullptr : actions->GetItemByName(entry->ActionName());
        // Without an action the entry counts as a heading, even if it names an action that the
        // list does not return.
        if (!action) {
            QMenu *menu = parent ? parent->addMenu(entry->Caption()) : bar->addMenu(entry->Caption());
            menu->setObjectName(entry->Name());
            menus.insert(entry->Name().toLower(), menu);
            continue;
        }
        // The bar takes menus only, so a command with no known parent is left out.
        if (!parent)
            continue;
        QAction *item = parent->addAction(entry->Caption().isEmpty() ? action->Caption() : entry->Caption());
        item->setObjectName(entry->Name());
        item->setShortcut(action->Shortcut());
        // The action may be destroyed before the menu item, so the click handler checks it first.
        QPointer<Jorv::UI::TJorvAction> target(action);
        QObject::connect(item, &QAction::triggered, item, [target] {
            if (target && target->OnExecute().IsAssigned())
                target->OnExecute()(target);
        });
    }
}

class TMinimalMainViewFactory : public Jorv::UI::TViewFactory
{
public:
    const QMetaObject *ViewModelClass() const override { return &TStelvaneMainViewModel::staticMetaObject; }
    QObject *CreateViewContainer(Jorv::UI::TViewModel *viewModel) const override
    {
        return new TMinimalMainForm(qobject_cast<TStelvaneMainViewModel *>(viewModel));
    }
    void BindViewModelToView(Jorv::UI::TViewModel *viewModel, Jorv::UI::TViewModel *,
                             QObject *view) const override
    {
        auto *mainViewModel = qobject_cast<TStelvaneMainViewModel *>(viewModel);
        // The form has no Q_OBJECT macro, so qobject_cast cannot be used on it.
        auto *form = dynamic_cast<TMinimalMainForm *>(view);
        if (!mainViewModel || !form)
            return;
        form->setWindowTitle(mainViewModel->Title());
        MirrorMenu(mainViewModel->Actions(), mainViewModel->MainMenu(), form->menuBar());
        form->setCentralWidget(new QWidget(form));
    }
};

} // namespace

void RegisterMainViewFactory()
{
    Jorv::UI::TViewFactory::RegisterViewFactoryClass<TMinimalMainViewFactory>();
}

QWidget *MakeSplashCard()
{
    auto *card = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    card->setObjectName(QStringLiteral("SplashCard"));
    card->setAutoFillBackground(true);
    auto *rows = new QVBoxLayout(card);
    // Keeps the first two space-separated words of the title: "Alpha Beta 1.2" would give "Alpha
    // Beta".
    auto *title = new QLabel(MainTitleForVersion({}).section(u' ', 0, 1), card);
    QFont font = title->font();
    font.setPointSize(font.pointSize() * 2);
    title->setFont(font);
    rows->addWidget(title, 0, Qt::AlignCenter);
    rows->addWidget(new QLabel(QCoreApplication::translate("Stelvane", "Starting..."), card), 0, Qt::AlignCenter);
    // The size must be set before the move, which uses it to centre the card. On a 1920 by 1080
    // screen at the origin the centre is (959, 539), less (231, 171), so the card goes to (728,
    // 368).
    card->resize(462, 342);
    // Its own place is the middle of the primary screen; a stored main-window placement
    // moves it to that window's monitor.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        card->move(screen->geometry().center() - QPoint(card->width() / 2, card->height() / 2));
    return card;
}

} // namespace Stelvane
