#include "ObjectEditor/VclMemoHighlighting.h"

#include "Controls/SynHighlighter.h"
#include "Controls/SynHighlighterSQLite.h"
#include "Controls/SynLexerAdapter.h"
#include "Controls/SynMemo.h"

namespace Jorv::ObjectEditor {

// The memo's SQL is painted by the program's SQLite highlighter, owned by the memo and
// fed to it through the lexer adapter; the theme and the user's templates reach it
// through the process-wide highlighter list.
TMemoHighlighting &MemoHighlighting()
{
    static TMemoHighlighting highlighting{
        [](QObject *owner) -> QsciLexer * {
            auto *const memo = qobject_cast<Controls::TJorvSynMemo *>(owner);
            if (!memo)
                return nullptr;
            auto *const highlighter = new Controls::TJorvSynSQLiteSyn(memo);
            return new Controls::TSynLexerAdapter(memo, highlighter);
        },
        [](QsciLexer *lexer) {
            auto *const adapter = qobject_cast<Controls::TSynLexerAdapter *>(lexer);
            if (adapter && adapter->Highlighter())
                Controls::ApplyEditorTheme(*adapter->Highlighter());
        },
        [] { return static_cast<QObject *>(&Controls::SyntaxHighlighterList()); },
    };
    return highlighting;
}

} // namespace Jorv::ObjectEditor
