#pragma once

// The description of one row of the type-mapping list on the Options form.

#include "ObjectEditor/ViewModel.h"

#include <QStringList>

namespace Stelvane {

class TTypeMappingViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TTypeMappingViewModel();
    const QMetaObject *SourceClassType() const override;
};

// The names (without "ft") of the field types the buffered record store holds, sorted.
QStringList SupportedDisplayTypes();

} // namespace Stelvane
