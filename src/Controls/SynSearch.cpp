/*
 * Runs find and replace over the text of an editor, from the options dialog to the selected hit.
 * The dialog fills SearchOptions, DoSearchReplaceText passes control to RunSearch or RunReplace,
 * and both choose a stretch of the text and ask FindTextMatch for hits in it. Matching works on a
 * QString in UTF-16 units, while Scintilla counts bytes, so positions are converted on the way in
 * and out. Editors registered with RouteReplaceText are asked about replacements; in others all
 * hits are replaced at once.
 */
#include "Controls/SynSearch.h"

#include "Controls/ConfirmReplace.h"
#include "Controls/MessageDlg.h"
#include "Controls/ReplaceText.h"
#include "Controls/SearchText.h"
#include "Controls/SynMemo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QRegularExpression>

#include <memory>

namespace Jorv::Controls {

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Looks only at the characters next to the hit, and either end of the text counts as a boundary.
// "cat" is a whole word in "cat-1" but not in "cat_1".
bool isWholeWord(const QString &text, qsizetype start, qsizetype length)
{
    const qsizetype end = start + length;
    return (start == 0 || !isWordCharacter(text.at(start - 1)))
           && (end >= text.size() || !isWordCharacter(text.at(end)));
}

TTextMatch findPlain(const QString &text, qsizetype from, qsizetype to, const TTextSearchQuery &query,
                     bool backwards)
{
    const qsizetype length = query.Pattern.size();
    const Qt::CaseSensitivity cs = query.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Besides refusing an empty pattern, this keeps to - length from falling below from:
    // lastIndexOf would take a negative start as counted from the text's end.
    if (length == 0 || to - from < length)
        return {};
    if (!backwards) {
        // A refused hit moves the search on by one character, not by its length, since the next
        // one may overlap it: whole word "a-a" in "xa-a-a" is refused at 1 and found at 3.
        for (qsizetype at = text.indexOf(query.Pattern, from, cs); at >= 0 && at + length <= to;
             at = text.indexOf(query.Pattern, at + 1, cs)) {
            if (!query.WholeWords || isWholeWord(text, at, length))
                return {at, length};
        }
        return {};
    }
    // The first try is the last place where the pattern still fits before to. Position 0 ends the
    // loop by hand, because a start of -1 would mean the last character again.
    for (qsizetype at = text.lastIndexOf(query.Pattern, to - length, cs); at >= from;
         at = at > 0 ? text.lastIndexOf(query.Pattern, at - 1, cs) : -1) {
        if (!query.WholeWords || isWholeWord(text, at, length))
            return {at, length};
    }
    return {};
}

TTextMatch findRegex(const QString &text, qsizetype from, qsizetype to, const TTextSearchQuery &query,
                     bool backwards)
{
    // Lets ^ and $ match at the line breaks inside the text, not just at its two ends.
    QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
    if (!query.CaseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression expression(query.Pattern, options);
    // A pattern that does not compile counts as no hit, so the user is told that the text was not
    // found.
    if (!expression.isValid())
        return {};
    TTextMatch last;
    qsizetype at = from;
    while (at <= to) {
        // The whole text is matched from an offset rather than a cut-out piece, so lookbehinds and
        // ^ still see what stands before it.
        const QRegularExpressionMatch match = expression.match(text, at);
        if (!match.hasMatch())
            break;
        const qsizetype start = match.capturedStart();
        const qsizetype length = match.capturedLength();
        if (start + length > to)
            break;
        // Empty hits and parts of words are passed over by one unit; without that step an empty
        // hit would be found again forever.
        if (length == 0 || (query.WholeWords && !isWholeWord(text, start, length))) {
            at = start + 1;
            continue;
        }
        if (!backwards)
            return {start, length};
        // The backward search runs forwards and keeps the last hit, so its hits never overlap:
        // "aa" in "aaa" is found at 0, where findPlain going backwards finds it at 1.
        last = {start, length};
        at = start + length;
    }
    return last;
}

// Scintilla's positions are UTF-8 bytes; the driver works in UTF-16 units.
struct TEditorSelection
{
    // Start is never after End, whichever side the caret is on; equal values mean that nothing is
    // selected.
    qsizetype Start = 0;
    qsizetype End = 0;
};

TEditorSelection selectionOf(TJorvSynMemo *editor)
{
    return {editor->Utf16PositionOf(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)),
            editor->Utf16PositionOf(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND))};
}

// The order of the two offsets matters: the caret ends up at the second, which may lie before the
// first.
void selectRange(TJorvSynMemo *editor, qsizetype anchor, qsizetype caret)
{
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL,
                          static_cast<unsigned long>(editor->BytePositionOf(anchor)),
                          long(editor->BytePositionOf(caret)));
    editor->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
}

void replaceRange(TJorvSynMemo *editor, qsizetype start, qsizetype length, const QString &text)
{
    // Both ends are converted before the text changes, as the replacement shifts the bytes behind
    // it.
    const qsizetype byteStart = editor->BytePositionOf(start);
    const qsizetype byteEnd = editor->BytePositionOf(start + length);
    editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(byteStart),
                          long(byteEnd));
    // Scintilla wants the length in bytes: "é" is one UTF-16 unit but 2 bytes.
    const QByteArray bytes = text.toUtf8();
    editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()),
                          bytes.constData());
}

} // namespace

TTextMatch FindTextMatch(const QString &Text, qsizetype From, qsizetype To, const TTextSearchQuery &Query,
                         bool Backwards)
{
    // From is clamped first because To is then held at or above it. In a text of 10, From 12 and
    // To 5 both become 10, an empty stretch instead of a negative one.
    From = std::clamp<qsizetype>(From, 0, Text.size());
    To = std::clamp<qsizetype>(To, From, Text.size());
    if (Query.Pattern.isEmpty())
        return {};
    return Query.Regex ? findRegex(Text, From, To, Query, Backwards)
                       : findPlain(Text, From, To, Query, Backwards);
}

TSynSearch::TSynSearch(QObject *owner) : QObject(owner) {}

TSynSearch::~TSynSearch()
{
    delete FConfirmDialog;
}

TTextSearchQuery TSynSearch::Query() const
{
    // Filled by position, so this order must follow the fields of TTextSearchQuery.
    return {SearchOptions.gsSearchText, SearchOptions.gbSearchCaseSensitive,
            SearchOptions.gbSearchWholeWords, SearchOptions.gbSearchRegex};
}

// Null and repeated editors are ignored, so callers may register the same editor again.
void TSynSearch::RouteReplaceText(TJorvSynMemo *Editor)
{
    if (Editor && !ReplaceTextRouted(Editor))
        FRoutedEditors << Editor;
}

bool TSynSearch::ReplaceTextRouted(const TJorvSynMemo *Editor) const
{
    // An editor that was destroyed leaves a null entry behind, which matches no living editor.
    for (const QPointer<TJorvSynMemo> &routed : FRoutedEditors)
        if (routed == Editor)
            return true;
    return false;
}

void TSynSearch::ShowSearchReplaceDialog(TJorvSynMemo *Editor, bool Replace)
{
    std::unique_ptr<TfrmTextSearchDialog> dialog(Replace ? new TfrmTextReplaceDialog
                                                         : new TfrmTextSearchDialog);
    // Null in a plain search; the replacement text and its history then stay as they were.
    auto *replaceDialog = qobject_cast<TfrmTextReplaceDialog *>(dialog.get());
    TSynSearchOptions &o = SearchOptions;
    dialog->SetSearchBackwards(o.gbSearchBackwards);
    dialog->SetSearchCaseSensitive(o.gbSearchCaseSensitive);
    dialog->SetSearchFromCursor(o.gbSearchFromCaret);
    dialog->SetSearchInSelectionOnly(o.gbSearchSelectionOnly);
    dialog->SetSearchTextHistory(o.gsSearchTextHistory);
    dialog->SetSearchText(o.gsSearchText);
    dialog->SetSearchWholeWords(o.gbSearchWholeWords);
    dialog->SetSearchRegularExpression(o.gbSearchRegex);
    if (replaceDialog) {
        replaceDialog->SetReplaceTextHistory(o.gsReplaceTextHistory);
        replaceDialog->SetReplaceText(o.gsReplaceText);
    }
    // Cancelling leaves SearchOptions untouched, as they are written back only below.
    if (dialog->exec() != UI::mrOk)
        return;
    o.gbSearchBackwards = dialog->SearchBackwards();
    o.gbSearchCaseSensitive = dialog->SearchCaseSensitive();
    o.gbSearchFromCaret = dialog->SearchFromCursor();
    o.gbSearchSelectionOnly = dialog->SearchInSelectionOnly();
    o.gbSearchWholeWords = dialog->SearchWholeWords();
    o.gbSearchRegex = dialog->SearchRegularExpression();
    o.gsSearchText = dialog->SearchText();
    o.gsSearchTextHistory = dialog->SearchTextHistory();
    if (replaceDialog) {
        o.gsReplaceText = replaceDialog->ReplaceText();
        o.gsReplaceTextHistory = replaceDialog->ReplaceTextHistory();
    }
    // The dialog goes before the search starts, so it is no longer there when a hit is shown or a
    // question asked.
    dialog.reset();
    if (!o.gsSearchText.isEmpty()) {
        DoSearchReplaceText(Editor, Replace, o.gbSearchBackwards);
        // The next dialog goes on from where this search ended.
        o.gbSearchFromCaret = true;
    }
}

void TSynSearch::DoSearchReplaceText(TJorvSynMemo *Editor, bool Replace, bool Backwards)
{
    if (!Editor)
        return;
    // The count is of hits, not of replacements: a run in which every hit was skipped or the first
    // was cancelled does not report that nothing was found.
    FLastFoundCount = Replace ? RunReplace(Editor, Backwards) : RunSearch(Editor, Backwards);
    if (FLastFoundCount == 0) {
        QApplication::beep();
        JorvMessageDlg(QCoreApplication::translate("Stelvane", "Text not found"), mtWarning, {mbOK}, 0);
        const TEditorSelection selection = selectionOf(Editor);
        // The selection collapses to the side the search was heading for: 10 to 14 leaves the
        // caret at 14 going forwards and at 10 going backwards.
        const qsizetype at = Backwards ? selection.Start : selection.End;
        selectRange(Editor, at, at);
    }
    // One confirmation dialog serves all questions of a run and is dropped at its end.
    delete FConfirmDialog;
}

int TSynSearch::RunSearch(TJorvSynMemo *Editor, bool Backwards)
{
    const QString text = Editor->text();
    const TEditorSelection selection = selectionOf(Editor);
    qsizetype from = 0;
    qsizetype to = text.size();
    // A selection wins over the caret, if there is one. From the caret, the search starts behind
    // the selection or, backwards, ends before it, so repeating it moves past the hit that is
    // selected.
    if (SearchOptions.gbSearchSelectionOnly && selection.Start != selection.End) {
        from = selection.Start;
        to = selection.End;
    } else if (SearchOptions.gbSearchFromCaret) {
        (Backwards ? to : from) = Backwards ? selection.Start : selection.End;
    }
    const TTextMatch match = FindTextMatch(text, from, to, Query(), Backwards);
    if (!match.Found())
        return 0;
    // Going backwards, the caret is put at the front of the hit and the anchor behind it.
    if (Backwards)
        selectRange(Editor, match.Start + match.Length, match.Start);
    else
        selectRange(Editor, match.Start, match.Start + match.Length);
    return 1;
}

int TSynSearch::RunReplace(TJorvSynMemo *Editor, bool Backwards)
{
    // A working copy that gets each replacement along with the editor; the two must stay equal,
    // since offsets found in one are used in the other.
    QString text = Editor->text();
    const TEditorSelection selection = selectionOf(Editor);
    qsizetype from = 0;
    qsizetype to = text.size();
    if (SearchOptions.gbSearchSelectionOnly && selection.Start != selection.End) {
        from = selection.Start;
        to = selection.End;
    } else if (SearchOptions.gbSearchFromCaret) {
        // A selected occurrence at the caret is the first one offered.
        (Backwards ? to : from) = Backwards ? selection.End : selection.Start;
    }
    const TTextSearchQuery query = Query();
    const QString &replacement = SearchOptions.gsReplaceText;
    const bool ask = ReplaceTextRouted(Editor);
    bool replaceAll = !ask;
    int found = 0;
    qsizetype caret = -1;
    // Groups all replacements into a single undo step. The loop is left by break alone, so the
    // closing call below is reached.
    Editor->beginUndoAction();
    // Occurrences are offered in text order, without wrapping around.
    for (qsizetype at = from;;) {
        const TTextMatch match = FindTextMatch(text, at, to, query, false);
        if (!match.Found())
            break;
        ++found;
        TSynReplaceAction action = raReplaceAll;
        if (!replaceAll) {
            // The hit is selected before the question, so the user sees what it is about.
            selectRange(Editor, match.Start, match.Start + match.Length);
            const long bytePosition = long(Editor->BytePositionOf(match.Start));
            const int line = int(Editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                       static_cast<unsigned long>(bytePosition)));
            const qsizetype lineStart = Editor->Utf16PositionOf(
                Editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
            action = SynEditorReplaceText(Editor, text.mid(match.Start, match.Length), replacement, line,
                                          int(match.Start - lineStart));
        }
        if (action == raCancel)
            break;
        // A skipped hit stays as it is, and the search goes on behind it.
        if (action == raSkip) {
            at = match.Start + match.Length;
            caret = at;
            continue;
        }
        // Once the user chose to replace all, the remaining hits are no longer asked about.
        replaceAll = replaceAll || action == raReplaceAll;
        // The replacement goes in literally, also after a regular expression.
        replaceRange(Editor, match.Start, match.Length, replacement);
        text.replace(match.Start, match.Length, replacement);
        // The end of the stretch moves with the text: "ab" to "abcd" at 10 takes to from 100 to
        // 102 and at to 14. Going on behind the replacement keeps a text that contains its own
        // pattern from being replaced endlessly.
        to += replacement.size() - match.Length;
        at = match.Start + replacement.size();
        caret = at;
    }
    Editor->endUndoAction();
    // Still -1 if the first question was cancelled, and that hit then stays selected.
    if (caret >= 0)
        selectRange(Editor, caret, caret);
    return found;
}

TSynReplaceAction TSynSearch::SynEditorReplaceText(TJorvSynMemo *Editor, const QString &ASearch,
                                                   const QString &AReplace, int Line, int Column)
{
    // Nothing would change, so no question is put. The comparison minds case: "ID" found for "id"
    // is still asked about.
    if (ASearch == AReplace)
        return raSkip;
    const unsigned long lineStart = static_cast<unsigned long>(
        Editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(Line)));
    const qsizetype position = Editor->Utf16PositionOf(long(lineStart)) + Column;
    const long bytePosition = long(Editor->BytePositionOf(position));
    QWidget *viewport = Editor->viewport();
    // Scintilla gives the point relative to the viewport, while the dialog is placed by screen
    // coordinates.
    const QPoint point = viewport->mapToGlobal(
        QPoint(int(Editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, bytePosition)),
               int(Editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, bytePosition))));
    const QRect editorRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const int lineHeight =
        int(Editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(Line)));
    if (!FConfirmDialog)
        FConfirmDialog = new TConfirmReplaceDialog;
    FConfirmDialog->PrepareShow(editorRect, point.x(), point.y(), point.y() + lineHeight, ASearch);
    switch (FConfirmDialog->exec()) {
    case UI::mrYes:
        return raReplace;
    case UI::mrNo:
        return raSkip;
    case UI::mrYesToAll:
        return raReplaceAll;
    // Any other way of closing the dialog ends the run; replacements already made stay.
    default:
        return raCancel;
    }
}

} // namespace Jorv::Controls
