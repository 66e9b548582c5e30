#pragma once

#include <QPoint>
#include <QTextEdit>

namespace Jorv::Controls {

// A rich-text box that tells where its caret stands in characters the user sees.
class TJorvRichEdit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QPoint CharCaretPos READ CharCaretPos)

public:
    Q_INVOKABLE explicit TJorvRichEdit(QWidget *parent = nullptr);

    // (column, line): the column counts user-perceived characters, so a surrogate pair
    // or a letter with its combining marks is one; (0, 0) when the box is empty.
    QPoint CharCaretPos() const;

    // The number of user-perceived characters in the first Offset UTF-16 units of Line.
    static int CharacterColumn(const QString &line, int offset);
};

} // namespace Jorv::Controls
