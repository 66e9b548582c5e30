// Shows an SQL editor with a script in a skin, its colours from the skinned editor
// theme and the highlighter list's template, and Ctrl+J bound to the code templates,
// which follow a settings object as the program's bindings make them follow it.
//
//   SQLEditorWindow <skin name> <script file>
//
// The window's title is "SQL editor check <skin name>". It prints "paper=#rrggbb" (the
// editor's background) and then "ready" once the text is shown; F2 switches the
// templates off in the settings, F3 on again, and F4 prints "line=<text>|<rest>", the
// caret's line with "|" at the caret.

#include "Binding/Properties.h"
#include "Common/AutoComplete.h"
#include "Common/Settings.h"
#include "Common/Skins.h"
#include "Common/Themes.h"
#include "Controls/SynHighlighter.h"
#include "Controls/SynHighlighterSQLite.h"
#include "Controls/SynLexerAdapter.h"
#include "Controls/SynMemo.h"
#include "UI/EditorThemesDX.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

using namespace Jorv;

namespace {

void SQLEditorPrint(const QString &line)
{
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

QString SQLEditorCaretLine(Controls::TJorvSynMemo &memo)
{
    int line = 0, column = 0;
    memo.getCursorPosition(&line, &column);
    QString text = memo.text(line);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    // QScintilla's column counts characters of the line.
    return text.left(column) + u'|' + text.mid(column);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: SQLEditorWindow <skin> <script>\n");
        return 2;
    }
    const QString skin = QString::fromLocal8Bit(argv[1]);
    QFile script(QString::fromLocal8Bit(argv[2]));
    if (!script.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    Common::InitializeSkins();
    UI::SetRootSkinPainter(Common::SkinPainterByName(skin));
    UI::InstallEditorThemeDX();
    Controls::ResetDefaultHighlighters(Controls::SyntaxHighlighterList());

    Stelvane::TStelvaneSettings settings;
    Binding::TPropertyBinding bindings;
    bindings.Add(&settings, QStringLiteral("CodeTemplateEnabled"), &Stelvane::AutoComplete(), QStringLiteral("Enabled"));
    bindings.Add(&settings, QStringLiteral("CodeTemplates"), &Stelvane::AutoComplete(), QStringLiteral("Text"));

    QWidget form;
    form.setWindowTitle(QStringLiteral("SQL editor check ") + skin);
    auto *rows = new QVBoxLayout(&form);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *memo = new Controls::TJorvSynMemo(&form);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setMarginWidth(0, QStringLiteral("0000000"));
    rows->addWidget(memo);
    auto *highlighter = new Controls::TJorvSynSQLiteSyn(&form);
    new Controls::TSynLexerAdapter(memo, highlighter);
    Controls::ApplyEditorTheme(*highlighter);
    memo->SetText(QString::fromUtf8(script.readAll()));
    Stelvane::AutoComplete().AddEditor(memo);

    new QShortcut(QKeySequence(Qt::Key_F2), &form, [&settings] { settings.SetCodeTemplateEnabled(false); });
    new QShortcut(QKeySequence(Qt::Key_F3), &form, [&settings] { settings.SetCodeTemplateEnabled(true); });
    new QShortcut(QKeySequence(Qt::Key_F4), &form,
                  [memo] { SQLEditorPrint(QStringLiteral("line=") + SQLEditorCaretLine(*memo)); });

    form.resize(900, 640);
    form.move(20, 20);
    form.show();
    memo->setFocus();
    QTimer::singleShot(500, &form, [memo] {
        SQLEditorPrint(QStringLiteral("paper=") + UI::ToQColor(UI::ColorToRGB(memo->Color())).name());
        SQLEditorPrint(QStringLiteral("ready"));
    });
    return app.exec();
}
