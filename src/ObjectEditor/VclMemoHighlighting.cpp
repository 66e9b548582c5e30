#include "ObjectEditor/VclMemoHighlighting.h"

#include "UI/EditorThemes.h"
#include "UI/Graphics.h"

#include <Qsci/qscilexersql.h>

namespace Jorv::ObjectEditor {

TMemoHighlighting &MemoHighlighting()
{
    static TMemoHighlighting highlighting{
        [](QObject *owner) -> QsciLexer * { return new QsciLexerSQL(owner); },
        [](QsciLexer *highlighter) {
            if (!highlighter)
                return;
            const auto theme = UI::EditorTheme();
            highlighter->setDefaultPaper(UI::ToQColor(theme->GetColor()));
            highlighter->setPaper(UI::ToQColor(theme->GetColor()), -1);
        },
        [] { return static_cast<QObject *>(nullptr); },
    };
    return highlighting;
}

} // namespace Jorv::ObjectEditor
