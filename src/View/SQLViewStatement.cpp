#include "Common/Tools.h"
#include "Controls/SynMemo.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "View/SQLView.h"

namespace Stelvane {

// The statement around the caret is found in two splits: the text before the caret
// gives the unfinished statement in which the caret stands (nothing when the caret
// follows a complete one), and that part with the text after the caret gives the
// statement's end. Splitting the unfinished part with what follows keeps trigger
// bodies whole, since the splitter sees the trigger's head with its body.

namespace {

// Where the first statement of Text ends, as an offset in Text; 0 for none.
qsizetype sqlViewFirstStatementEnd(const QString &text)
{
    QStringList statements;
    Jorv::SQLite3::SplitSQLScript(text, statements);
    if (statements.isEmpty())
        return 0;
    // The first piece starts at the text's start, unless the splitter left out the
    // blanks it began with.
    const qsizetype at = text.indexOf(statements.first());
    return at < 0 ? statements.first().size() : at + statements.first().size();
}

// The text before the caret from where its last complete statement ended; empty when
// the caret stands right after a complete statement. A ";" just before the caret ends
// a statement only when the text after it does not carry that statement on: inside a
// literal or a trigger's body the text before the caret alone cannot tell.
QString sqlViewUnfinishedTail(const QString &before, const QString &after)
{
    QStringList statements;
    Jorv::SQLite3::SplitSQLScript(before, statements);
    if (statements.isEmpty())
        return {};
    // The splitter may drop the blanks between statements or hand trailing blanks over
    // as a piece of their own; the tail is taken from the text itself, after the last
    // piece but one that ends a statement.
    qsizetype position = 0;
    qsizetype tailStart = 0;
    for (qsizetype i = 0; i + 1 < statements.size(); ++i) {
        const qsizetype at = before.indexOf(statements.at(i), position);
        if (at < 0)
            break;
        position = at + statements.at(i).size();
        if (statements.at(i).endsWith(u';'))
            tailStart = position;
    }
    const QString tail = before.mid(tailStart);
    if (statements.last().endsWith(u';') && sqlViewFirstStatementEnd(tail + after) <= tail.size())
        return {};
    return tail;
}

} // namespace

QString CurrentSQLStatementAt(const QString &before, const QString &after)
{
    const QString head = sqlViewUnfinishedTail(before, after);
    const qsizetype end = sqlViewFirstStatementEnd(head + after);
    if (end <= head.size())
        return head;
    return head + after.left(end - head.size());
}

qsizetype SQLStatementPartBeforeCaret(const QString &statement, const QString &before, const QString &after)
{
    for (qsizetype length = std::min(statement.size(), before.size()); length > 0; --length) {
        if (before.endsWith(QStringView(statement).left(length))
            && after.startsWith(QStringView(statement).mid(length)))
            return length;
    }
    return 0;
}

QString SQLStatementToExplainAt(const QString &before, const QString &after, qsizetype &start)
{
    const QString current = CurrentSQLStatementAt(before, after);
    if (!current.trimmed().isEmpty()) {
        start = before.size() - SQLStatementPartBeforeCaret(current, before, after);
        return current;
    }
    // Only blanks follow the caret up to the text's end: the statement it stands after.
    QStringList statements;
    Jorv::SQLite3::SplitSQLScript(before, statements);
    for (qsizetype i = statements.size() - 1; i >= 0; --i) {
        if (statements.at(i).trimmed().isEmpty())
            continue;
        const qsizetype at = before.lastIndexOf(statements.at(i));
        if (at >= 0) {
            start = at;
            return statements.at(i);
        }
        break;
    }
    start = before.size();
    return current;
}

QString TStelvaneSQLView::CurrentSQLStatement() const
{
    const QString text = FSynMemo->Text();
    const qsizetype caret = std::clamp<qsizetype>(FSynMemo->CaretPosition(), 0, text.size());
    return CurrentSQLStatementAt(text.left(caret), text.mid(caret));
}

// ---- the error's place

// The model gives the error's 1-based position in the text it ran; that text may stand
// in the editor more than once, and the occurrence holding the selection (or the caret)
// is the one that ran.
void TStelvaneSQLView::SQLErrorPosition(QObject *, const QString &executedSQL, int position, int length)
{
    if (executedSQL.isEmpty() || position < 1)
        return;
    const QString text = FSynMemo->Text();
    const int selectionStart =
        int(FSynMemo->Utf16PositionOf(FSynMemo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)));
    const int anchor = selectionStart + 1;
    int searchFrom = 1;
    int mapped = 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        int start = 0;
        int end = 0;
        int offsetPosition = 0;
        if (!FindStatementInText(text, executedSQL, searchFrom, position, start, end, offsetPosition))
            break;
        if (offsetPosition > 0 && start <= anchor && end + 1 >= anchor) {
            mapped = offsetPosition;
            break;
        }
        searchFrom = start + 1;
    }
    if (mapped <= 0)
        return;
    FErrorHighlightStart = mapped - 1;
    FErrorHighlightEnd = mapped + length - 1;
    // The run's error dialog opens first; the selection follows once the events flow.
    QMetaObject::invokeMethod(this, [this] { ApplyErrorHighlight(); }, Qt::QueuedConnection);
}

void TStelvaneSQLView::ApplyErrorHighlight()
{
    if (FErrorHighlightStart < 0)
        return;
    const qsizetype startByte = FSynMemo->BytePositionOf(FErrorHighlightStart);
    const qsizetype endByte = FSynMemo->BytePositionOf(std::max(FErrorHighlightStart, FErrorHighlightEnd));
    FSynMemo->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(startByte),
                            static_cast<long>(endByte));
    FErrorHighlightStart = -1;
    FSynMemo->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    if (FSynMemo->isVisible() && FSynMemo->isEnabled())
        FSynMemo->setFocus();
}

} // namespace Stelvane
