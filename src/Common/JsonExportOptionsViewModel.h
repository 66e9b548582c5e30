#pragma once

// The edit form of the JSON export options.

#include "ObjectEditor/ViewModel.h"

namespace Stelvane {

class TJsonExportOptionsViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TJsonExportOptionsViewModel();
    const QMetaObject *SourceClassType() const override;
};

} // namespace Stelvane
