#pragma once

#include "Controls/SynEditHighlighter.h"
#include "System/Cloneable.h"
#include "System/Collections.h"
#include "System/JSONSerializer.h"
#include "System/Platform/Method.h"
#include "UI/Graphics.h"

#include <QObject>
#include <QString>

namespace Jorv::Controls {

// The highlighters with their colours, kept in the settings and stored in the settings
// file in the list's own JSON form. It owns its highlighters; its item class is
// TSynCustomHighlighter or a descendant. Each highlighter serves as the template of
// its language and darkness. One process-wide list serves the editors.
class TJorvSyntaxHighlighterList : public System::TJorvObjectList<TSynCustomHighlighter>,
                                   public System::IJSONObjectSerializer
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    Q_INVOKABLE TJorvSyntaxHighlighterList();
    ~TJorvSyntaxHighlighterList() override;

    // Copies of Source's highlighters in place of the own, then OnChange. A copy that
    // fails stops it, with the copies made so far in the list.
    void Assign(const TJorvSyntaxHighlighterList &source);
    // Assign when Source is a highlighter list; OnChange in every case.
    void CopyProperties(const QObject *source) override;

    // The first highlighter of the language (without regard to ASCII case) and
    // darkness; null when there is none.
    TSynCustomHighlighter *Find(const QString &languageName, bool dark) const;
    // The first highlighter whose display name ("SQL", "SQL Dark") is the text, without
    // regard to ASCII case; null when there is none.
    TSynCustomHighlighter *Find(const QString &displayName) const;

    System::TJSONValue ToJSON() const override;
    // Content of another list class raises EAssertionFailed and leaves the list as it
    // is. A failure while reading the items keeps those read before it.
    void FromJSON(const System::TJSONValue &content) override;

    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }

protected:
    void DoChange();

private:
    System::TNotifyEvent FOnChange;
};

// A highlighter is dark when the background of its whitespace attribute is.
bool IsDarkHighlighter(const TSynCustomHighlighter &highlighter);
// The language name, with " Dark" after it for a dark highlighter.
QString GetHighlighterDisplayName(const TSynCustomHighlighter &highlighter);

// Every attribute gets the background, and white text on a dark one, black otherwise.
void SetHighlighterColors(TSynCustomHighlighter &highlighter, UI::TColor background);
// Every attribute gets the background; the text colours stay.
void SetHighlighterBackground(TSynCustomHighlighter &highlighter, UI::TColor background);

// Plain colours on the background, then the looks of the process-wide list's template
// of the same language and darkness, when there is one, with the background kept.
void ApplyHighlighterColor(TSynCustomHighlighter &highlighter, UI::TColor background);
// ApplyHighlighterColor with the current editor theme's background.
void ApplyEditorTheme(TSynCustomHighlighter &highlighter);

// Copies the published properties of Source into Target, whose class must be Source's
// or derive from it; string lists are not copied. Raises "Cannot copy X to Y", or
// "Can not copy property X.Name" with the failure inside.
void CopyHighlighterProperties(const TSynCustomHighlighter &source, TSynCustomHighlighter &target);

// The built-in highlighters (SQL, SQL Dark, JSON, JSON Dark) in place of the list's own;
// and those of them the list has no highlighter of the same language and darkness for,
// added.
void ResetDefaultHighlighters(TJorvSyntaxHighlighterList &list);
void AddMissingDefaultHighlighters(TJorvSyntaxHighlighterList &list);

// The list the editors read; made on first use, freed at exit.
TJorvSyntaxHighlighterList &SyntaxHighlighterList();

// Publishes the process-wide list as a property, so that a binding from the settings'
// Highlighters keeps the two equal: its writer copies the given list into the
// process-wide one.
class THighlighterContainer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Controls::TJorvSyntaxHighlighterList *Highlighters READ Highlighters WRITE SetHighlighters)

public:
    Q_INVOKABLE explicit THighlighterContainer(QObject *owner = nullptr);

    TJorvSyntaxHighlighterList *Highlighters() const;
    void SetHighlighters(const TJorvSyntaxHighlighterList *value);
};

} // namespace Jorv::Controls
