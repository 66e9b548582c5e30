/*
 * Serves the view designer with a trigger description and with checks of triggers. CreateViewModel
 * hooks GetTriggerColumns to the description, and the editor calls it when it needs the column
 * choices. Validate and IsValid share Check and keep no result between calls.
 */
#include "Common/ContextSQLiteView.h"

#include "Common/ContextSQLiteTable.h"
#include "Common/ViewModels.h"
#include "Data/SQLite3/DesignValidation.h"
#include "Data/SQLite3/MetadataObjects.h"

namespace Stelvane {

using namespace Jorv::SQLite3;
using Jorv::ObjectEditor::TListItems;
using Jorv::ObjectEditor::TObjectViewModel;

TSQLiteViewEditorContext::TSQLiteViewEditorContext() = default;
TSQLiteViewEditorContext::~TSQLiteViewEditorContext() = default;

TObjectViewModel *TSQLiteViewEditorContext::CreateViewModel(const QMetaObject *SourceClass)
{
    // The exact class is required; other sources get null, meaning no description from this
    // context.
    if (SourceClass != &TSQLiteTriggerInfo::staticMetaObject)
        return nullptr;
    auto *viewModel = new TSQLiteTriggerInfoViewModel;
    if (auto *columns = viewModel->GetPropertyByName(QStringLiteral("Columns")))
        columns->OnGetItems = Jorv::ObjectEditor::TGetItemsEvent(this, &TSQLiteViewEditorContext::GetTriggerColumns);
    return viewModel;
}

void TSQLiteViewEditorContext::GetTriggerColumns(QObject *, QObject *Source, TListItems &Items)
{
    Items.Clear();
    if (auto *trigger = qobject_cast<TSQLiteTriggerInfo *>(Source))
        for (const QString &name : TriggerOwnerColumnNames(*trigger))
            Items.Add(name);
}

void TSQLiteViewEditorContext::Check(QObject *Source, QStringList &Errors, QStringList &Warnings)
{
    // A trigger is checked alone against its owner, while a view has its triggers checked
    // together. Other sources add nothing and so count as valid.
    if (auto *trigger = qobject_cast<TSQLiteTriggerInfo *>(Source))
        ValidateTrigger(FindOwningDatabase(trigger), trigger->Owner(), *trigger, Errors, Warnings);
    else if (auto *view = qobject_cast<TSQLiteViewInfo *>(Source))
        ValidateViewTriggers(FindOwningDatabase(view), *view, Errors, Warnings);
}

void TSQLiteViewEditorContext::Validate(QObject *Source, QStringList &Errors)
{
    Errors.clear();
    QStringList warnings;
    Check(Source, Errors, warnings);
    Errors.append(warnings);
}

bool TSQLiteViewEditorContext::IsValid(QObject *Source)
{
    QStringList errors, warnings;
    Check(Source, errors, warnings);
    // Warnings do not block: a design that has only warnings is valid, although Validate lists
    // them.
    return errors.isEmpty();
}

} // namespace Stelvane
