// Edits a sample object of three pages in the object editor's form, with a main font of
// the given pixel size. The form's title is "Sample object". While it is open the
// program prints "state ok=<0|1> memo=<messages>" whenever the OK button or the
// messages or the page change, and once "row <i> at <x> <y>" for each row of the page
// list and "name at <x> <y>" for the name box (window coordinates); when it closes it prints
// "accepted <0|1> name <name>", and ends.
//
//   EditFormWindow <main font pixel size>

#include "Controls/Button.h"
#include "Controls/Memo.h"
#include "ObjectEditor/VclHelper.h"
#include "ObjectEditor/VclObjectEditor.h"
#include "UI/UxGuideIntf.h"
#include "VclEditFormSample.h"

#include <QApplication>
#include <QTreeWidget>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Jorv;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int pixels = argc == 2 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    if (pixels <= 0) {
        std::fprintf(stderr, "usage: EditFormWindow <main font pixel size>\n");
        return 2;
    }
    QWidget mainForm;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    mainForm.setFont(font);
    UI::UxGuide()->SetMainForm(&mainForm);
    UI::UxGuide()->CheckModified();
    VclEditFormSample::RegisterSampleEditors();
    ObjectEditor::RegisterVclObjectEditor();

    VclEditFormSample::TSampleObject sample;
    sample.SetName(QStringLiteral("sample"));
    sample.SetTitle(QStringLiteral("A sample object"));

    QString last;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *const form = QApplication::activeModalWidget();
        if (!form)
            return;
        auto *const helper = form->findChild<ObjectEditor::TVclHelper *>();
        auto *const memo = form->findChild<Controls::TJorvMemo *>(QStringLiteral("mmoValidator"));
        if (!helper || !helper->FOkButton || !memo || !helper->FTreeList)
            return;
        static bool placesTold = false;
        if (!placesTold && form->isVisible()) {
            // Where the script clicks: the page list's rows and the name box.
            placesTold = true;
            for (int i = 0; i < helper->FTreeList->topLevelItemCount(); ++i) {
                const QRect rect = helper->FTreeList->visualItemRect(helper->FTreeList->topLevelItem(i));
                const QPoint at = helper->FTreeList->viewport()->mapTo(form, rect.center());
                std::printf("row %d at %d %d\n", i, at.x(), at.y());
            }
            if (QWidget *name = form->findChild<QWidget *>(QStringLiteral("edName"))) {
                const QPoint at = name->mapTo(form, name->rect().center());
                std::printf("name at %d %d\n", at.x(), at.y());
            }
        }
        const QString state = QStringLiteral("state ok=%1 memo=%2 page %3")
                                  .arg(helper->FOkButton->isEnabled() ? 1 : 0)
                                  .arg(memo->isVisible() ? memo->toPlainText() : QString())
                                  .arg(helper->TabIndex());
        if (state != last) {
            last = state;
            std::printf("%s\n", qPrintable(state));
            std::fflush(stdout);
        }
    });
    watch.start(50);
    bool accepted = false;
    QTimer::singleShot(0, [&] {
        accepted = ObjectEditor::ObjectEditor().EditObject(&sample, std::make_shared<VclEditFormSample::TSampleContext>());
        QApplication::quit();
    });
    app.exec();
    std::printf("accepted %d name %s\n", accepted ? 1 : 0, qPrintable(sample.Name()));
    return 0;
}
