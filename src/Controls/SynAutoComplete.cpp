/*
 * Expands a typed abbreviation into a code template inside an attached editor. The template text
 * is parsed when the list is set; afterwards an editor's CommandProcessed signal leads through
 * editorCommand to Execute, which looks up the word before the caret among the parsed entries and
 * replaces it in the editor. Attached editors are held as guarded pointers that turn null when an
 * editor is destroyed, and attaching or detaching drops such entries first.
 */
#include "Controls/SynAutoComplete.h"

#include "Controls/SynMemo.h"

#include <QStringList>

namespace Jorv::Controls {

namespace {

bool codeTemplateIsHeader(const QString &line)
{
    return line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']');
}

TSynCodeTemplate codeTemplateFromHeader(const QString &header)
{
    // The header test guarantees two characters, so the length cannot go negative; "[]" gives an
    // empty abbreviation.
    const QString inside = header.mid(1, header.size() - 2);
    TSynCodeTemplate entry;
    const qsizetype bar = inside.indexOf(QStringLiteral(" | "));
    // "[i  | INSERT]" carries a second blank before the bar: it is no part of the word.
    entry.Abbreviation = (bar < 0 ? inside : inside.left(bar)).trimmed();
    entry.Description = bar < 0 ? QString() : inside.mid(bar + 3).trimmed();
    return entry;
}

bool codeTemplateIsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

QList<TSynCodeTemplate> ParseCodeTemplates(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    QList<TSynCodeTemplate> templates;
    QStringList body;
    // Closes the entry appended last by giving it the lines gathered since its header. Before the
    // first header there is no entry, and the loop gathers no lines either.
    const auto finish = [&templates, &body] {
        if (templates.isEmpty())
            return;
        // The empty line before the next header separates; it belongs to no body.
        if (!body.isEmpty() && body.constLast().isEmpty())
            body.removeLast();
        templates.last().Body = body.join(QStringLiteral("\r\n"));
        body.clear();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // A bracketed line directly below a non-empty line stays body text, so "[0]" under "x :="
        // starts no new template.
        if (codeTemplateIsHeader(line) && (i == 0 || lines.at(i - 1).isEmpty())) {
            finish();
            templates.append(codeTemplateFromHeader(line));
        } else if (!templates.isEmpty()) {
            body.append(line);
        }
    }
    finish();
    return templates;
}

TSynAutoComplete::TSynAutoComplete(QObject *owner)
    : QObject(owner)
{}

TSynAutoComplete::~TSynAutoComplete() = default;

void TSynAutoComplete::SetAutoCompleteList(const QString &text)
{
    FText = text;
    FTemplates = ParseCodeTemplates(text);
}

int TSynAutoComplete::AddEditor(TJorvSynMemo *editor)
{
    if (!editor)
        return -1;
    FEditors.removeAll(nullptr);
    const qsizetype known = FEditors.indexOf(editor);
    if (known >= 0)
        return int(known);
    FEditors.append(editor);
    connect(editor, &TJorvSynMemo::CommandProcessed, this, &TSynAutoComplete::editorCommand);
    return int(FEditors.size() - 1);
}

bool TSynAutoComplete::RemoveEditor(TJorvSynMemo *editor)
{
    FEditors.removeAll(nullptr);
    if (!editor || !FEditors.removeOne(editor))
        return false;
    disconnect(editor, &TJorvSynMemo::CommandProcessed, this, &TSynAutoComplete::editorCommand);
    return true;
}

int TSynAutoComplete::EditorCount() const
{
    return int(std::count_if(FEditors.begin(), FEditors.end(),
                             [](const QPointer<TJorvSynMemo> &editor) { return !editor.isNull(); }));
}

void TSynAutoComplete::editorCommand(int command)
{
    if (command != ecAutoCompletion)
        return;
    // sender() is set only while a signal is being delivered; a direct call finds no editor here.
    if (auto *editor = qobject_cast<TJorvSynMemo *>(sender()))
        Execute(*editor);
}

bool TSynAutoComplete::Execute(TJorvSynMemo &editor)
{
    const QString text = editor.Text();
    const qsizetype caret = std::clamp<qsizetype>(editor.CaretPosition(), 0, text.size());
    qsizetype start = caret;
    while (start > 0 && codeTemplateIsWordChar(text.at(start - 1)))
        --start;
    if (start == caret)
        return false;
    const QStringView word = QStringView(text).mid(start, caret - start);
    // With duplicate abbreviations the first one in the template text wins.
    const auto found = std::find_if(FTemplates.cbegin(), FTemplates.cend(), [word](const TSynCodeTemplate &entry) {
        return word.compare(entry.Abbreviation, Qt::CaseInsensitive) == 0;
    });
    if (found == FTemplates.cend())
        return false;

    // The indent has one space per character before the word. For a word at the very start of the
    // text the count is zero or less, which gives an empty indent.
    const qsizetype lineStart = text.lastIndexOf(u'\n', start - 1) + 1;
    const QString indent(start - lineStart, u' ');
    QString eol = QStringLiteral("\r\n");
    if (editor.eolMode() == QsciScintilla::EolUnix)
        eol = QStringLiteral("\n");
    else if (editor.eolMode() == QsciScintilla::EolMac)
        eol = QStringLiteral("\r");
    QString body = found->Body;
    // Line ends are reduced to a single form first, so that the next replacement puts in the
    // editor's own line end and the indent exactly once per line.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\n', eol + indent);
    // Searched after indenting, so the offset already counts the inserted line ends and spaces.
    // Only the first bar is a caret mark; later ones stay in the text.
    const qsizetype bar = body.indexOf(u'|');
    if (bar >= 0)
        body.remove(bar, 1);

    editor.beginUndoAction();
    // Scintilla selects by byte, while start and caret index the QString; the two differ once
    // non-ASCII text comes before them.
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(editor.BytePositionOf(start)),
                         long(editor.BytePositionOf(caret)));
    editor.replaceSelectedText(body);
    editor.SetCaretPosition(start + (bar >= 0 ? bar : body.size()));
    editor.endUndoAction();
    return true;
}

} // namespace Jorv::Controls
