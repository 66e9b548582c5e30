#pragma once

// The description of one row of the file association list on the Options form.

#include "ObjectEditor/ViewModel.h"

namespace Stelvane {

class TFileAssociationViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TFileAssociationViewModel();
    const QMetaObject *SourceClassType() const override;
};

} // namespace Stelvane
