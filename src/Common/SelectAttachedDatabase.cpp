/*
 * Supplies the prompt that picks one attached database by its alias. The context answers
 * CreateViewModel for that one source class and ties the Alias pick list to its own Aliases, so a
 * caller fills Aliases before the list is asked for. AttachedDatabaseAliases makes such a list
 * from a connection's names; registration runs during static initialisation.
 */
#include "Common/SelectAttachedDatabase.h"

#include <QCoreApplication>

namespace Stelvane {

using namespace Jorv::ObjectEditor;

void TSelectAttachedDatabase::SetAlias(const QString &value)
{
    if (value == FAlias)
        return;
    FAlias = value;
    NotifyPropertyChanged(QStringLiteral("Alias"));
}

TSelectAttachedDatabaseViewModel::TSelectAttachedDatabaseViewModel()
{
    SetTitle(QCoreApplication::translate("Stelvane", "Select Attached Database"));
    ShowApplyButton = false;
    auto *const alias = Add<TPickListProperty>(QStringLiteral("Alias"), QString());
    alias->SetValue(QStringLiteral("Label"), QCoreApplication::translate("Stelvane", "Alias"));
    alias->EditorType = plDropDownList;
}

const QMetaObject *TSelectAttachedDatabaseViewModel::SourceClassType() const
{
    return &TSelectAttachedDatabase::staticMetaObject;
}

TObjectViewModel *TSelectAttachedDatabaseContext::CreateViewModel(const QMetaObject *sourceClass)
{
    if (sourceClass != &TSelectAttachedDatabase::staticMetaObject)
        return nullptr;
    auto *const model = new TSelectAttachedDatabaseViewModel;
    model->GetPropertyByName(QStringLiteral("Alias"))->OnGetItems =
        TGetItemsEvent(this, &TSelectAttachedDatabaseContext::GetAliasItems);
    return model;
}

void TSelectAttachedDatabaseContext::GetAliasItems(QObject *, QObject *, TListItems &items)
{
    items.SetTexts(Aliases);
}

QStringList AttachedDatabaseAliases(const QStringList &databaseNames)
{
    QStringList aliases;
    // Whole names are compared, not prefixes: of MAIN, temp and temp2 just temp2 stays. The order
    // given is kept.
    for (const QString &name : databaseNames)
        if (name.compare(u"main", Qt::CaseInsensitive) != 0 && name.compare(u"temp", Qt::CaseInsensitive) != 0)
            aliases.append(name);
    return aliases;
}

void RegisterSelectAttachedDatabase()
{
    // A static local, so the class is registered once, whether the call at load or an explicit one
    // comes first.
    static const bool registered = [] {
        RegisterObjectViewModelClass(&TSelectAttachedDatabaseViewModel::staticMetaObject);
        return true;
    }();
    (void)registered;
}

namespace {
const bool selectAttachedDatabaseRegistered = [] {
    RegisterSelectAttachedDatabase();
    return true;
}();
} // namespace

} // namespace Stelvane
