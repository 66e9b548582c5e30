#pragma once

#include <QObject>

#include <functional>

class QsciLexer;

namespace Jorv::ObjectEditor {

// What the memo editor needs of the SQL editor's highlighters, in one place: a new
// SQLite highlighter for a memo (its owner), the editor theme applied to one, and the
// process-wide highlighter list whose "OnChange" tells the memos to apply the theme
// again.
struct TMemoHighlighting
{
    std::function<QsciLexer *(QObject *owner)> CreateSQLiteHighlighter;
    std::function<void(QsciLexer *highlighter)> ApplyEditorTheme;
    std::function<QObject *()> HighlighterList;
};

TMemoHighlighting &MemoHighlighting();

} // namespace Jorv::ObjectEditor
