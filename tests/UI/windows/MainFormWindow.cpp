// Shows a view form made the program's main window, with a main menu and a toolbar
// whose visibility is bound to a setting before the form first shows.
//
//   MainFormWindow
//
// The window's title is "Main window check". Ctrl+Q closes it (as the program's Exit
// command does); its close query answers "no" the first time and "yes" after that,
// printing "close query <n>: refused" or "close query <n>: allowed". When the form has
// closed the program prints "closed".

#include "Binding/Action.h"
#include "Binding/Properties.h"
#include "System/NotifyProperty.h"
#include "UI/DX.h"
#include "UI/ViewFormVcl.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <cstdio>

using namespace Jorv;

namespace {

// The setting the toolbar follows.
class TMainFormSettings : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(bool ShowToolbar READ ShowToolbar WRITE SetShowToolbar)

public:
    bool ShowToolbar() const { return FShowToolbar; }
    void SetShowToolbar(bool value)
    {
        FShowToolbar = value;
        NotifyPropertyChanged(QStringLiteral("ShowToolbar"));
    }

private:
    bool FShowToolbar = true;
};

// The main view model's side of the close question.
class TMainFormViewModel : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void ViewCloseQuery(QObject *, bool &canClose)
    {
        ++FAsked;
        canClose = FAsked > 1;
        std::printf("close query %d: %s\n", FAsked, canClose ? "allowed" : "refused");
        std::fflush(stdout);
    }

private:
    int FAsked = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TMainFormSettings settings;
    TMainFormViewModel viewModel;

    auto *form = new UI::TViewForm;
    form->setObjectName(QStringLiteral("MainForm"));
    form->SetPersistPlacement(false);
    form->MakeMainWindow();
    form->setWindowTitle(QStringLiteral("Main window check"));
    auto *layout = new QVBoxLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Escape and the first close leave this window open."), form));
    layout->addStretch(1);

    UI::TJorvBarManager *bars = UI::GetBarManager(form);
    QMenuBar *menu = bars->AddMainMenuBar(QStringLiteral("bar_MainMenu"), QStringLiteral("Main Menu"));
    menu->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"), form, &QWidget::close);
    menu->addMenu(QStringLiteral("&Edit"));
    UI::TJorvToolBar *toolbar = bars->AddToolBar(QStringLiteral("bar_Main"), QStringLiteral("Main"));
    toolbar->addAction(QStringLiteral("Open"));
    toolbar->addAction(QStringLiteral("Run"));
    Binding::PropertyBinding().Add(&settings, QStringLiteral("ShowToolbar"), toolbar, QStringLiteral("Visible"));
    Binding::ActionBinding().Add(form, QStringLiteral("OnCloseQuery"), &viewModel, QStringLiteral("ViewCloseQuery"));

    auto *exit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), form);
    QObject::connect(exit, &QShortcut::activated, form, &QWidget::close);

    form->resize(520, 300);
    form->move(60, 50);
    form->show();
    const int code = app.exec();
    std::printf("closed\n");
    std::fflush(stdout);
    Binding::ActionBinding().RemoveBindingsForObject(&viewModel);
    Binding::PropertyBinding().RemoveBindingsForObject(&settings);
    delete form;
    return code;
}

#include "MainFormWindow.moc"
