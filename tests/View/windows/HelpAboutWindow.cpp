// Shows the about card through its view model, as the Help menu's About does.
//
//   HelpAboutWindow
//
// Prints "card <width> <height>" (the card in device pixels), "description at <x> <y>"
// (the middle of the random line, in device pixels of the screen) and "description:
// <text>" whenever the line shows another text; "closed" once the card has closed.

#include "Common/HelpAboutViewModel.h"
#include "View/HelpAboutView.h"
#include "View/HelpAboutViewFactory.h"

#include "UI/ViewFactory.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Stelvane::RegisterHelpAboutViewFactory();
    Jorv::UI::TViewModel *viewModel = nullptr;
    QObject *container = nullptr;
    Jorv::UI::CreateViewModelAndView(&Stelvane::TStelvaneHelpAboutViewModel::staticMetaObject, viewModel,
                                     container);
    auto *form = qobject_cast<QWidget *>(container);
    auto *line = form->findChild<QLabel *>(QStringLiteral("DescriptionLabel"));
    QString shown;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!form->isVisible() || !line->isVisible())
            return;
        if (shown.isEmpty()) {
            const qreal ratio = form->devicePixelRatioF();
            const QPoint middle = line->mapToGlobal(QPoint(line->width() / 4, line->height() / 2));
            std::printf("card %d %d\n", int(qRound(form->width() * ratio)), int(qRound(form->height() * ratio)));
            std::printf("description at %d %d\n", int(qRound(middle.x() * ratio)), int(qRound(middle.y() * ratio)));
        }
        if (line->text() != shown) {
            shown = line->text();
            std::printf("description: %s\n", qPrintable(shown));
        }
        std::fflush(stdout);
    });
    watch.start();
    static_cast<Stelvane::TStelvaneHelpAboutViewModel *>(viewModel)->Execute(); // modal; frees the form
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}
