#pragma once

// The columns of the extensions page's grids: one object view model for each item
// class, registered with the object editor's registry.

#include "ObjectEditor/ViewModel.h"

namespace Stelvane {

class TSQLiteExtensionInfoViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteExtensionInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteFunctionViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteFunctionViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteCollationViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteCollationViewModel();
    const QMetaObject *SourceClassType() const override;
};

// Registers the three in this order; later calls do nothing.
void RegisterExtensionViewModels();

} // namespace Stelvane
