/*
 * Turns the cursor's UTF-16 position in its text block into a column of visible characters.
 */
#include "Controls/RichEdit.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>

namespace Jorv::Controls {

TJorvRichEdit::TJorvRichEdit(QWidget *parent)
    : QTextEdit(parent)
{}

int TJorvRichEdit::CharacterColumn(const QString &line, int offset)
{
    QTextBoundaryFinder walk(QTextBoundaryFinder::Grapheme, line);
    int column = 0;
    // An offset inside a cluster counts the whole cluster: for "e" plus a combining accent,
    // offsets 1 and 2 both give column 1.
    while (walk.position() >= 0 && walk.position() < offset && walk.toNextBoundary() >= 0)
        ++column;
    return column;
}

QPoint TJorvRichEdit::CharCaretPos() const
{
    if (document()->isEmpty())
        return {0, 0};
    const QTextCursor cursor = textCursor();
    return {CharacterColumn(cursor.block().text(), cursor.positionInBlock()),
            cursor.blockNumber()};
}

} // namespace Jorv::Controls
