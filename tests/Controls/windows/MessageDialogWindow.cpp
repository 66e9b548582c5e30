// Shows a window with one of every control wrapper in a main font of the given pixel
// size, and over it a warning message dialog with the buttons Yes, No and Cancel and a
// message long enough to wrap.
//
//   MessageDialogWindow <main font pixel size>
//
// The gallery's title is "Wrapper gallery", the dialog's "Warning". When the dialog
// closes the program prints "modal result <n>" and the dialog's client size, and ends.

#include "Controls/MessageDlg.h"
#include "UI/UxGuideIntf.h"
#include "WrapperGallery.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace Jorv;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Stelvane"));
    const int pixels = argc == 2 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    if (pixels <= 0) {
        std::fprintf(stderr, "usage: MessageDialogWindow <main font pixel size>\n");
        return 2;
    }

    QWidget gallery;
    gallery.setWindowTitle(QStringLiteral("Wrapper gallery"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    gallery.setFont(font);
    BuildWrapperGallery(&gallery);
    gallery.move(0, 0);
    gallery.show();
    UI::UxGuide()->SetMainForm(&gallery);
    UI::UxGuide()->CheckModified();

    const QString message = QStringLiteral(
        "The table \"orders\" is used by 3 views and 2 triggers. Changing its columns "
        "rebuilds it through a temporary copy, and the views and triggers are created "
        "again afterwards. A view that names a dropped column will fail to open until "
        "it is edited. Do you want to save the changes to the table before closing "
        "the design page?");
    int result = -1;
    QTimer::singleShot(0, [&] {
        result = Controls::JorvMessageDlg(message, Controls::mtWarning,
                                          {Controls::mbYes, Controls::mbNo, Controls::mbCancel}, 0);
        QApplication::quit();
    });
    app.exec();
    std::printf("modal result %d\n", result);
    return 0;
}
