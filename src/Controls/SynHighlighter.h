#pragma once

#include "System/Cloneable.h"
#include "System/Collections.h"
#include "System/JSONSerializer.h"
#include "System/Platform/Method.h"

#include <QObject>
#include <QString>

namespace Jorv::Controls {

// The base of the editors' highlighters as the highlighter list holds them: the
// attribute templates that the settings store per language and darkness.
class TSynCustomHighlighter : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TSynCustomHighlighter(QObject *owner = nullptr);
    ~TSynCustomHighlighter() override;

    // The language, as in "SQL"; the list finds highlighters by it.
    virtual QString LanguageName() const;
};

// The highlighters with their colours, kept in the settings and stored in the settings
// file in the list's own JSON form. It owns its highlighters; its item class is
// TSynCustomHighlighter or a descendant. One process-wide list serves the editors.
class TJorvSyntaxHighlighterList : public System::TJorvObjectList<TSynCustomHighlighter>,
                                   public System::IJSONObjectSerializer
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    Q_INVOKABLE TJorvSyntaxHighlighterList();
    ~TJorvSyntaxHighlighterList() override;

    // Copies of Source's highlighters in place of the own, then OnChange.
    void Assign(const TJorvSyntaxHighlighterList &source);
    // Assign when Source is a highlighter list; OnChange in every case.
    void CopyProperties(const QObject *source) override;

    System::TJSONValue ToJSON() const override;
    void FromJSON(const System::TJSONValue &content) override;

    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }

protected:
    void DoChange();

private:
    System::TNotifyEvent FOnChange;
};

// The built-in highlighters in place of the list's own; and those of them the list
// lacks, added.
void ResetDefaultHighlighters(TJorvSyntaxHighlighterList &list);
void AddMissingDefaultHighlighters(TJorvSyntaxHighlighterList &list);

// The list the editors read; made on first use, freed at exit.
TJorvSyntaxHighlighterList &SyntaxHighlighterList();

} // namespace Jorv::Controls
