#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace Jorv::Controls {

class TJorvSynMemo;

// The editor command that expands the code template before the caret.
inline constexpr int ecAutoCompletion = 650;

// One code template: typed Abbreviation, then the expansion command, gives Body in place
// of the abbreviation. A "|" in Body marks where the caret goes.
struct TSynCodeTemplate
{
    QString Abbreviation;
    QString Description;
    QString Body;

    bool operator==(const TSynCodeTemplate &) const = default;
};

// The templates of a template text: entries separated by an empty line, each a header
// "[abbreviation | description]" and its body lines. A header is a bracketed line at
// the start or after an empty line, so a body may hold empty lines of its own.
QList<TSynCodeTemplate> ParseCodeTemplates(const QString &text);

// Expands code templates in the editors attached to it, when they run the expansion
// command. It holds its editors without owning them; an editor that goes leaves.
class TSynAutoComplete : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TSynAutoComplete(QObject *owner = nullptr);
    ~TSynAutoComplete() override;

    // The template text; setting it replaces every template.
    const QString &AutoCompleteList() const { return FText; }
    void SetAutoCompleteList(const QString &text);
    const QList<TSynCodeTemplate> &Templates() const { return FTemplates; }

    // The editor's index among the attached ones (attaching twice keeps the first).
    virtual int AddEditor(TJorvSynMemo *editor);
    bool RemoveEditor(TJorvSynMemo *editor);
    int EditorCount() const;

    // Replaces the word before the caret by the body of its template (abbreviations
    // compare without regard to case), indenting the body's further lines to the
    // word's column, and puts the caret where the "|" stood, or after the body. False,
    // and nothing changed, when no template has that word.
    bool Execute(TJorvSynMemo &editor);

private:
    void editorCommand(int command);

    QString FText;
    QList<TSynCodeTemplate> FTemplates;
    QList<QPointer<TJorvSynMemo>> FEditors; // Not owned.
};

} // namespace Jorv::Controls
