#pragma once

// The SQL completion popup of the whole process. When it opens it asks the context
// analysis (CompletionProposalContext.h) which token kinds may come next and offers
// for each the keywords, commands and column types it stands for and the names the
// host hands it through its events.

#include "Common/CompletionProposalContext.h"
#include "Controls/SynCompletionProposal.h"
#include "System/Platform/Method.h"

#include <QCollator>
#include <QObject>
#include <QString>
#include <QStringList>

namespace Stelvane {

// The handler fills Values with one name a line; a handler that is not set leaves it
// empty.
using TStringsEvent = Jorv::System::TMethod<QObject *, QStringList &>;
// The handler fills FieldNames with the columns of TableName.
using TGetFieldNamesEvent = Jorv::System::TMethod<QObject *, const QString &, QStringList &>;

// The items of one opening, sorted without regard to case by the user's locale: by
// priority, kind word and name, as the item text starts with them. An item equal to
// one present is not added again.
class TProposalWorkList
{
public:
    TProposalWorkList();
    void Add(const QString &item);
    const QStringList &Items() const { return FItems; }

private:
    int Compare(const QString &a, const QString &b) const;

    QCollator FCollator;
    QStringList FItems;
};

class TCompletionProposal : public Jorv::Controls::TSynCompletionProposal
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool AutoInvoke READ AutoInvoke WRITE SetAutoInvoke)
    Q_PROPERTY(Stelvane::TStringsEvent OnGetDatabases READ OnGetDatabases WRITE SetOnGetDatabases)
    Q_PROPERTY(Stelvane::TStringsEvent OnGetSavepoints READ OnGetSavepoints WRITE SetOnGetSavepoints)
    Q_PROPERTY(Stelvane::TStringsEvent OnGetCollations READ OnGetCollations WRITE SetOnGetCollations)
    Q_PROPERTY(Stelvane::TStringsEvent OnGetFunctions READ OnGetFunctions WRITE SetOnGetFunctions)
    Q_PROPERTY(Stelvane::TStringsEvent OnGetPragmas READ OnGetPragmas WRITE SetOnGetPragmas)
    Q_PROPERTY(Stelvane::TStringsEvent OnGetTableNames READ OnGetTableNames WRITE SetOnGetTableNames)
    Q_PROPERTY(Stelvane::TStringsEvent OnGetViewNames READ OnGetViewNames WRITE SetOnGetViewNames)
    Q_PROPERTY(Stelvane::TGetFieldNamesEvent OnGetFieldNames READ OnGetFieldNames WRITE SetOnGetFieldNames)
    Q_PROPERTY(Stelvane::TStringsEvent OnGetIndexNames READ OnGetIndexNames WRITE SetOnGetIndexNames)
    Q_PROPERTY(Stelvane::TStringsEvent OnGetTriggerNames READ OnGetTriggerNames WRITE SetOnGetTriggerNames)

public:
    Q_INVOKABLE explicit TCompletionProposal(QObject *owner = nullptr);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    // Whether the popup opens by itself, TimerInterval milliseconds after an identifier
    // character or "." was typed.
    bool AutoInvoke() const { return Options().testFlag(Jorv::Controls::scoUseBuiltInTimer); }
    void SetAutoInvoke(bool value);

    TStringsEvent OnGetDatabases() const { return FOnGetDatabases; }
    void SetOnGetDatabases(const TStringsEvent &event) { FOnGetDatabases = event; }
    TStringsEvent OnGetSavepoints() const { return FOnGetSavepoints; }
    void SetOnGetSavepoints(const TStringsEvent &event) { FOnGetSavepoints = event; }
    TStringsEvent OnGetCollations() const { return FOnGetCollations; }
    void SetOnGetCollations(const TStringsEvent &event) { FOnGetCollations = event; }
    TStringsEvent OnGetFunctions() const { return FOnGetFunctions; }
    void SetOnGetFunctions(const TStringsEvent &event) { FOnGetFunctions = event; }
    TStringsEvent OnGetPragmas() const { return FOnGetPragmas; }
    void SetOnGetPragmas(const TStringsEvent &event) { FOnGetPragmas = event; }
    TStringsEvent OnGetTableNames() const { return FOnGetTableNames; }
    void SetOnGetTableNames(const TStringsEvent &event) { FOnGetTableNames = event; }
    TStringsEvent OnGetViewNames() const { return FOnGetViewNames; }
    void SetOnGetViewNames(const TStringsEvent &event) { FOnGetViewNames = event; }
    TGetFieldNamesEvent OnGetFieldNames() const { return FOnGetFieldNames; }
    void SetOnGetFieldNames(const TGetFieldNamesEvent &event) { FOnGetFieldNames = event; }
    TStringsEvent OnGetIndexNames() const { return FOnGetIndexNames; }
    void SetOnGetIndexNames(const TStringsEvent &event) { FOnGetIndexNames = event; }
    TStringsEvent OnGetTriggerNames() const { return FOnGetTriggerNames; }
    void SetOnGetTriggerNames(const TStringsEvent &event) { FOnGetTriggerNames = event; }

    // The kinds expected at the caret of the editor that opened the popup; none
    // without one.
    TSQLTokenTypes GetCompletionContext();
    // The last analysis: the statement around the caret, its tokens, the typed input.
    const TCompletionContext &Context() const { return FContext; }

    // Fills the item and insert lists for an opening; with Enabled off it leaves them
    // as they are. A failure, a handler's too, leaves them empty and is not reported.
    void CompletionProposalExecute(Jorv::Controls::TSynCompletionType Kind, QObject *Sender,
                                   QString &CurrentInput, int &X, int &Y, bool &CanExecute);

    // The pragmas never offered: removed, debugging-only or without effect.
    static const QStringList &ExcludedPragmas();
    // The 44 column types offered after a column name.
    static const QStringList &ColumnTypes();

private:
    void ApplyProposalColors();
    void BuildProposalItems(const TSQLTokenTypes &Expected, TProposalWorkList &Work);
    void AddNames(const TStringsEvent &Event, const QString &Kind, int Priority, bool Quote,
                  TProposalWorkList &Work);
    void AddFunctionProposals(TProposalWorkList &Work);
    void AddPragmaProposals(TProposalWorkList &Work);
    void AddSchemaObjectProposals(const TStringsEvent &Event, TProposalWorkList &Work);
    void AddFieldProposals(TProposalWorkList &Work);

    TCompletionContext FContext;
    TStringsEvent FOnGetSavepoints;
    TGetFieldNamesEvent FOnGetFieldNames;
    TStringsEvent FOnGetIndexNames;
    TStringsEvent FOnGetTriggerNames;
    TStringsEvent FOnGetDatabases;
    TStringsEvent FOnGetTableNames;
    TStringsEvent FOnGetCollations;
    TStringsEvent FOnGetFunctions;
    TStringsEvent FOnGetPragmas;
    TStringsEvent FOnGetViewNames;
    bool FEnabled = true;
};

// An item as the popup's lists take it before sorting: the priority digit (clamped to
// 0 to 5), the kind column, the name in bold, the character 1 and the insert text (the
// name when empty).
QString FormatProposalItem(const QString &Kind, const QString &Name, const QString &InsertText, int Priority);

// The one popup of the process, made on first use.
TCompletionProposal &GetCompletionProposal();

} // namespace Stelvane
