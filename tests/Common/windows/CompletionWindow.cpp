// Shows an SQL editor in a skin with the completion popup attached, its names answered
// by a small fixed host, as the program's main view model answers them.
//
//   CompletionWindow <skin name>
//
// The window's title is "Completion check <skin name>". It prints "ready" once shown,
// then "popup=<items shown> <x> <y> <width> <height> <background #rrggbb>" whenever
// the popup opens and "closed" whenever it closes; F4 prints "line=<text>|<rest>", the
// caret's line with "|" at the caret. The editor takes dropped files as the SQL page's
// does, through a hook installed after the popup's.

#include "Common/CompletionProposal.h"
#include "Common/Skins.h"
#include "Common/Themes.h"
#include "Controls/SynHighlighter.h"
#include "Controls/SynHighlighterSQLite.h"
#include "Controls/SynLexerAdapter.h"
#include "Controls/SynMemo.h"
#include "UI/DragDrop.h"
#include "UI/EditorThemesDX.h"
#include "UI/SkinFixerDX.h"

#include <QApplication>
#include <QFontDatabase>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

using namespace Jorv;

namespace {

void CompletionPrint(const QString &line)
{
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

class CompletionWindowHost : public QObject
{
public:
    void Databases(QObject *, QStringList &values) { values << QStringLiteral("main") << QStringLiteral("archive"); }
    void Tables(QObject *, QStringList &values)
    {
        values << QStringLiteral("Customers") << QStringLiteral("Orders") << QStringLiteral("[Order Lines]")
               << QStringLiteral("archive.Orders2019");
    }
    void Views(QObject *, QStringList &values) { values << QStringLiteral("OpenOrders"); }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: CompletionWindow <skin>\n");
        return 2;
    }
    const QString skin = QString::fromLocal8Bit(argv[1]);
    Common::InitializeSkins();
    UI::SetRootSkinPainter(Common::SkinPainterByName(skin));
    UI::InstallEditorThemeDX();
    Controls::ResetDefaultHighlighters(Controls::SyntaxHighlighterList());

    CompletionWindowHost host;
    Stelvane::TCompletionProposal &proposal = Stelvane::GetCompletionProposal();
    proposal.SetOnGetDatabases(Stelvane::TStringsEvent(&host, &CompletionWindowHost::Databases));
    proposal.SetOnGetTableNames(Stelvane::TStringsEvent(&host, &CompletionWindowHost::Tables));
    proposal.SetOnGetViewNames(Stelvane::TStringsEvent(&host, &CompletionWindowHost::Views));
    proposal.SetAutoInvoke(false);

    QWidget form;
    form.setWindowTitle(QStringLiteral("Completion check ") + skin);
    auto *rows = new QVBoxLayout(&form);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *memo = new Controls::TJorvSynMemo(&form);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    memo->setFont(font);
    proposal.SetFont(font);
    rows->addWidget(memo);
    auto *highlighter = new Controls::TJorvSynSQLiteSyn(&form);
    new Controls::TSynLexerAdapter(memo, highlighter);
    Controls::ApplyEditorTheme(*highlighter);
    proposal.AddEditor(memo);
    Jorv::UI::TDragDrop drop;
    drop.SetDropTarget(memo);
    drop.SetAcceptDrag(true);

    new QShortcut(QKeySequence(Qt::Key_F4), &form, [memo] {
        int line = 0, column = 0;
        memo->getCursorPosition(&line, &column);
        QString text = memo->text(line);
        while (text.endsWith(u'\n') || text.endsWith(u'\r'))
            text.chop(1);
        CompletionPrint(QStringLiteral("line=") + text.left(column) + u'|' + text.mid(column));
    });

    // Reports each opening once.
    bool wasOpen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        const bool open = proposal.IsActive();
        if (open && !wasOpen) {
            const QRect box = proposal.Form()->frameGeometry();
            CompletionPrint(QStringLiteral("popup=%1 %2 %3 %4 %5 %6")
                                .arg(proposal.Form()->ShownItems().size())
                                .arg(box.x())
                                .arg(box.y())
                                .arg(box.width())
                                .arg(box.height())
                                .arg(UI::ToQColor(UI::ColorToRGB(proposal.ClBackground)).name()));
        }
        if (!open && wasOpen)
            CompletionPrint(QStringLiteral("closed"));
        wasOpen = open;
    });
    watch.start(50);

    form.resize(900, 640);
    form.move(20, 20);
    form.show();
    memo->setFocus();
    QTimer::singleShot(500, &form, [] { CompletionPrint(QStringLiteral("ready")); });
    return app.exec();
}
