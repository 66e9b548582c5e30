// What a mouse move and a caret key cost in the SQL page's editor over a script of
// 10 KB beside the same over 10 MB, in one run: the view keeps the texts it hands the
// page model (the selection, the caret's line) from the editor's positions, so both
// must cost the same whatever the length of the text. The 10 KB runs are the reference.

#include "View/SQLView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <map>
#include <memory>

namespace {

void StartWidgets()
{
    static std::string arg0 = "SQLViewEditorBench";
    static int argc = 1;
    static char *argv[] = {arg0.data(), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

// A script of short statements on lines of their own, about Kilobytes long.
QString ScriptOf(qint64 kilobytes)
{
    const QString line = QStringLiteral("insert into t(a, b) values (12345, 'some text of a row');\n");
    QString script;
    script.reserve(kilobytes * 1024 + line.size());
    while (script.size() < kilobytes * 1024)
        script += line;
    return script;
}

// One view per size, kept for the whole run: building a 10 MB editor is not measured.
// The views live until the process ends, past the program-wide completion objects
// they are attached to, so they are never torn down.
Stelvane::TStelvaneSQLView &ViewOf(qint64 kilobytes)
{
    static auto *owners = new std::map<qint64, std::unique_ptr<QWidget>>;
    auto &owner = (*owners)[kilobytes];
    if (!owner) {
        owner = std::make_unique<QWidget>();
        owner->resize(900, 700);
        auto *view = new Stelvane::TStelvaneSQLView(owner.get());
        view->SetSQL(ScriptOf(kilobytes));
        view->SynMemo()->SetCaretPosition(view->SQL().size() / 2);
        owner->show();
        QApplication::processEvents();
    }
    return *owner->findChild<Stelvane::TStelvaneSQLView *>();
}

void BM_MouseMove(benchmark::State &state)
{
    StartWidgets();
    Stelvane::TStelvaneSQLView &view = ViewOf(state.range(0));
    QWidget *viewport = view.SynMemo()->viewport();
    int x = 10;
    for (auto _ : state) {
        x = x == 10 ? 11 : 10;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 20), viewport->mapToGlobal(QPointF(x, 20)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    benchmark::DoNotOptimize(view.SelectedSQL().size());
    state.SetLabel(std::to_string(view.SQL().size()) + " characters");
}

// A caret key, press and release, right then left so the caret stays in place.
void BM_CaretKey(benchmark::State &state)
{
    StartWidgets();
    Stelvane::TStelvaneSQLView &view = ViewOf(state.range(0));
    QWidget *editor = view.SynMemo();
    bool right = true;
    for (auto _ : state) {
        const int key = right ? Qt::Key_Right : Qt::Key_Left;
        right = !right;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(editor, &release);
    }
    benchmark::DoNotOptimize(view.CurrentSQLLine().size());
    state.SetLabel(std::to_string(view.SQL().size()) + " characters");
}

BENCHMARK(BM_MouseMove)->Arg(10)->Arg(10240)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaretKey)->Arg(10)->Arg(10240)->Unit(benchmark::kMicrosecond);

} // namespace
