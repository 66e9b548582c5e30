/*
 * Holds the selection, visibility and Modified state of one designer, and announces each change
 * through the owning view model. The editor's Modified reaches the owner through a property
 * binding set up in the constructor. Setters ignore an unchanged value, so a repeated call
 * announces nothing.
 */
#include "Common/DesignerCoreBase.h"

#include "Binding/Properties.h"
#include "Data/SQLite3/EditorBase.h"

#include <QCoreApplication>

namespace Stelvane {

TDesignerCoreBase::TDesignerCoreBase(Jorv::UI::TViewModel &Owner,
                                     std::unique_ptr<Jorv::SQLite3::TSQLiteBaseEditor> Editor)
    : FOwner(Owner)
    , FEditor(std::move(Editor))
{
    FOwner.SetTitle(QCoreApplication::translate("Stelvane", "Design"));
    Jorv::Binding::PropertyBinding().Add(FEditor.get(), QStringLiteral("Modified"), &FOwner,
                                         QStringLiteral("Modified"));
}

TDesignerCoreBase::~TDesignerCoreBase()
{
    // The bindings refer to the editor, so they are removed while it still exists.
    Jorv::Binding::PropertyBinding().RemoveBindingsForObject(FEditor.get());
    Jorv::Binding::PropertyBinding().RemoveBindingsForObject(&FOwner);
    FEditor.reset();
}

void TDesignerCoreBase::SetCurrentObject(QObject *Value)
{
    if (FCurrentObject == Value)
        return;
    FCurrentObject = Value;
    // Taken before the announcement, so whoever reacts to CurrentObject finds the source already
    // updated.
    TakeCurrentObject(Value);
    FOwner.NotifyPropertyChanged(QStringLiteral("CurrentObject"));
}

void TDesignerCoreBase::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    // Hiding drops the flag, and showing the designer again does not restore it here.
    if (!Value)
        SetModified(false);
    FOwner.NotifyPropertyChanged(QStringLiteral("Visible"));
}

void TDesignerCoreBase::SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value)
{
    if (FCurrentMetadata == Value)
        return;
    FCurrentMetadata = Value;
    FOwner.NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
}

void TDesignerCoreBase::SetModified(bool Value)
{
    // While hidden, true becomes false: if FModified is false already, nothing changes and nothing
    // is announced.
    const bool value = Value && FVisible;
    if (FModified == value)
        return;
    FModified = value;
    FOwner.NotifyPropertyChanged(QStringLiteral("Modified"));
}

void TDesignerCoreBase::RefreshChangeScript()
{
    FEditor->Refresh();
}

void TDesignerCoreBase::ResetTab()
{
    if (FOnResetTab.IsAssigned())
        FOnResetTab(&FOwner);
}

Jorv::SQLite3::TDLSQLiteMetadata *TDesignerCoreBase::ApplyMetadata(QObject *TargetOwner) const
{
    auto *metadata = qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(TargetOwner);
    if (!metadata)
        metadata = FCurrentMetadata.data();
    // A target model without a database yields null; the current model stands in only when
    // TargetOwner is not a schema model.
    if (!metadata || !metadata->Database())
        return nullptr;
    return metadata;
}

} // namespace Stelvane
