/*
 * Gives the page's tabs access to the SQL view through a set of callbacks that capture the view,
 * so none may be called once it is destroyed. The statement callback takes a selection as it
 * stands; otherwise it splits the text at the caret and lets SQLStatementToExplainAt find the
 * statement.
 */
#include "View/SQLViewTabHost.h"

#include "Controls/DockLayout.h"
#include "Controls/PageControl.h"
#include "Controls/Panel.h"
#include "Controls/SynMemo.h"
#include "View/SQLView.h"

#include <algorithm>

namespace Stelvane {

void TStelvaneSQLView::GetStatementAtCaret(QString &sql, int &line, bool &isSelection) const
{
    isSelection = FSynMemo->hasSelectedText();
    if (isSelection) {
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        FSynMemo->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        sql = FSynMemo->selectedText();
        line = lineFrom + 1;
        return;
    }
    int caretLine = 0, caretIndex = 0;
    FSynMemo->getCursorPosition(&caretLine, &caretIndex);
    const QString text = FSynMemo->Text();
    const qsizetype caret = std::clamp<qsizetype>(FSynMemo->CaretPosition(), 0, text.size());
    qsizetype start = caret;
    sql = SQLStatementToExplainAt(text.left(caret), text.mid(caret), start);
    line = caretLine + 1 - int(QStringView(text).mid(start, caret - start).count(u'\n'));
}

TSQLViewTabHost TStelvaneSQLView::TabHost()
{
    TSQLViewTabHost host;
    host.Connection = [this] { return CurrentConnection(); };
    host.StatementAtCaret = [this](QString &sql, int &line, bool &isSelection) {
        GetStatementAtCaret(sql, line, isSelection);
    };
    host.NewSQLTab = [this](const QString &sql) {
        if (FOnNewSQLTab.IsAssigned())
            FOnNewSQLTab(this, sql);
    };
    host.RevealTab = [this](QWidget *tab) {
        // With a text box height of 24, a panel below 72 is resized; a taller one keeps its
        // height.
        if (FBottomPanel->height() < 3 * TextBoxHeight())
            Jorv::Controls::TDockLayout::SetControlHeight(FBottomPanel, RememberedResultsHeight());
        FPages->setCurrentWidget(tab);
    };
    host.Progress = [this] { return FProgress; };
    return host;
}

} // namespace Stelvane
