/*
 * Supplies the data, editor layout and checks for entering a database alias. The context creates
 * the view model, puts the default alias into the source object and checks the entry against the
 * aliases in use. It reads Aliases and DefaultAlias at each call, so they must be set before the
 * calls that use them.
 */
#include "Common/PickAlias.h"

#include <QCoreApplication>

namespace Stelvane {

using namespace Jorv::ObjectEditor;

void TPickAlias::SetAlias(const QString &value)
{
    // The comparison is exact, so changing "main" to "Main" still notifies observers.
    if (value == FAlias)
        return;
    FAlias = value;
    NotifyPropertyChanged(QStringLiteral("Alias"));
}

TPickAliasViewModel::TPickAliasViewModel()
{
    SetTitle(QCoreApplication::translate("Stelvane", "Select Alias"));
    ShowApplyButton = false;
    auto *const alias = Add<TProperty>(QStringLiteral("Alias"), QString());
    alias->SetValue(QStringLiteral("Label"), QCoreApplication::translate("Stelvane", "Alias"));
}

const QMetaObject *TPickAliasViewModel::SourceClassType() const
{
    return &TPickAlias::staticMetaObject;
}

TObjectViewModel *TPickAliasContext::CreateViewModel(const QMetaObject *sourceClass)
{
    if (sourceClass != &TPickAlias::staticMetaObject)
        return nullptr;
    auto *const model = new TPickAliasViewModel;
    model->GetPropertyByName(QStringLiteral("Alias"))->OnGetItems =
        TGetItemsEvent(this, &TPickAliasContext::GetAliasItems);
    return model;
}

void TPickAliasContext::GetAliasItems(QObject *, QObject *, TListItems &items)
{
    items.SetTexts(Aliases);
}

void TPickAliasContext::Validate(QObject *source, QStringList &errors)
{
    errors.clear();
    auto *const pick = qobject_cast<TPickAlias *>(source);
    if (!pick)
        return;
    const QString &alias = pick->Alias();
    // With Aliases "main" and "other" and DefaultAlias "main", "MAIN" passes while "OTHER" is
    // refused.
    if (Aliases.contains(alias, Qt::CaseInsensitive) && alias.compare(DefaultAlias, Qt::CaseInsensitive) != 0)
        errors.append(QCoreApplication::translate("Stelvane", "Alias already exists"));
    else if (alias.trimmed().isEmpty())
        errors.append(QCoreApplication::translate("Stelvane", "Alias is blank"));
}

void TPickAliasContext::SetDefault(QObject *source)
{
    if (auto *const pick = qobject_cast<TPickAlias *>(source))
        pick->SetAlias(DefaultAlias);
}

void RegisterPickAlias()
{
    // The local static makes repeated calls harmless: the class is registered on the first one
    // only, whether that comes from the initializer below or from elsewhere.
    static const bool registered = [] {
        RegisterObjectViewModelClass(&TPickAliasViewModel::staticMetaObject);
        return true;
    }();
    (void)registered;
}

namespace {
const bool pickAliasRegistered = [] {
    RegisterPickAlias();
    return true;
}();
} // namespace

} // namespace Stelvane
