#pragma once

#include "Controls/SynEditHighlighter.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QPointer>

namespace Jorv::Controls {

class TJorvSynMemo;

// Lets a highlighter paint a code editor. The editor asks for the lines it shows; each
// is scanned from the range the line before it ended in, which Scintilla keeps as that
// line's state, so a change restyles from its own line on and nothing before it. One
// Scintilla style per attribute of the highlighter, in the attributes' order.
class TSynLexerAdapter : public QsciLexerCustom
{
    Q_OBJECT

public:
    // The adapter belongs to the editor, the highlighter to its own owner; a highlighter
    // that goes leaves the text in the default style.
    TSynLexerAdapter(TJorvSynMemo *editor, TSynCustomHighlighter *highlighter);
    ~TSynLexerAdapter() override;

    TSynCustomHighlighter *Highlighter() const { return FHighlighter; }

    const char *language() const override;
    QString description(int style) const override;
    void styleText(int start, int end) override;

    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;

    // The style tokens of the attribute are painted in; the default style for none.
    int StyleOf(int attributeIndex) const;

private:
    void highlightChanged();

    TJorvSynMemo *FEditor;
    QPointer<TSynCustomHighlighter> FHighlighter;
    QByteArray FLanguage;
};

} // namespace Jorv::Controls
