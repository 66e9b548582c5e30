#pragma once

// The search driver of the SQL editors and the other code-editor memos: one process-wide
// object keeps the last search text, replacement and options for all of them, shows the
// search or replace dialog, runs the search and confirms each replacement.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;

namespace Jorv::Controls {

class TConfirmReplaceDialog;
class TJorvSynMemo;

struct TSynSearchOptions
{
    bool gbSearchBackwards = false;
    bool gbSearchCaseSensitive = false;
    bool gbSearchFromCaret = false;
    bool gbSearchSelectionOnly = false;
    bool gbSearchWholeWords = false;
    bool gbSearchRegex = false;
    QString gsSearchText;
    QString gsSearchTextHistory; // CR LF separated
    QString gsReplaceText;
    QString gsReplaceTextHistory; // CR LF separated
};

// What the editor does with one occurrence during a replace run.
enum TSynReplaceAction { raCancel, raSkip, raReplace, raReplaceAll };

// What to look for; positions are UTF-16 offsets into the text.
struct TTextSearchQuery
{
    QString Pattern;
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool Regex = false;
};

struct TTextMatch
{
    qsizetype Start = -1; // -1: nothing found
    qsizetype Length = 0;
    bool Found() const { return Start >= 0; }
};

// The first match lying wholly in [From, To) searching forwards, the last one searching
// backwards. A regular expression that does not compile, and an empty match, find nothing.
TTextMatch FindTextMatch(const QString &Text, qsizetype From, qsizetype To,
                         const TTextSearchQuery &Query, bool Backwards);

class TSynSearch : public QObject
{
    Q_OBJECT

public:
    explicit TSynSearch(QObject *owner = nullptr);
    ~TSynSearch() override;

    TSynSearchOptions SearchOptions;

    // The search dialog, or the replace dialog; searches on OK.
    void ShowSearchReplaceDialog(TJorvSynMemo *Editor, bool Replace);
    // Searches, or replaces, with the stored text and options; "Text not found" when
    // nothing was found.
    void DoSearchReplaceText(TJorvSynMemo *Editor, bool Replace, bool Backwards);
    // The per-occurrence question of a replace run; Line and Column are 0-based, the
    // column in UTF-16 units.
    TSynReplaceAction SynEditorReplaceText(TJorvSynMemo *Editor, const QString &ASearch,
                                           const QString &AReplace, int Line, int Column);

    // Routes the editor's replace-text event here: its replace runs ask before every
    // occurrence. An editor not routed replaces every occurrence without asking.
    void RouteReplaceText(TJorvSynMemo *Editor);
    bool ReplaceTextRouted(const TJorvSynMemo *Editor) const;

    // The number of occurrences the last DoSearchReplaceText found (replaced or not).
    int LastFoundCount() const { return FLastFoundCount; }

private:
    int RunSearch(TJorvSynMemo *Editor, bool Backwards);
    int RunReplace(TJorvSynMemo *Editor, bool Backwards);
    TTextSearchQuery Query() const;

    QPointer<TConfirmReplaceDialog> FConfirmDialog; // Owned while a replace run lasts.
    QList<QPointer<TJorvSynMemo>> FRoutedEditors;   // Not owned.
    int FLastFoundCount = 0;
};

} // namespace Jorv::Controls
