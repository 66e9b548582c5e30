#include "Controls/DBFieldLink.h"

namespace Jorv::Controls {

// The field is looked up again whenever the dataset opens or changes its fields, so
// an editor can be given its field name before the dataset is open.

void TJorvFieldDataLink::SetFieldName(const QString &value)
{
    if (FFieldName == value)
        return;
    FFieldName = value;
    UpdateField();
}

bool TJorvFieldDataLink::CanModify() const
{
    return FField && !ReadOnly() && FField->CanModify();
}

bool TJorvFieldDataLink::WriteValue(const std::function<void(System::TField &field)> &write)
{
    if (!CanModify() || FWriting)
        return false;
    FWriting = true;
    try {
        if (Edit() && FField)
            write(*FField);
    } catch (...) {
        FWriting = false;
        throw;
    }
    FWriting = false;
    return true;
}

void TJorvFieldDataLink::ActiveChanged()
{
    UpdateField();
}

void TJorvFieldDataLink::EditingChanged()
{
    if (OnReadOnlyChange)
        OnReadOnlyChange(!CanModify());
}

void TJorvFieldDataLink::LayoutChanged()
{
    UpdateField();
}

void TJorvFieldDataLink::RecordChanged(System::TField *field)
{
    if (!field || field == FField)
        ShowValue();
}

void TJorvFieldDataLink::UpdateField()
{
    System::TDataSet *dataSet = Active() ? DataSet() : nullptr;
    FField = dataSet && !FFieldName.isEmpty() ? dataSet->FindField(FFieldName) : nullptr;
    if (OnReadOnlyChange)
        OnReadOnlyChange(!CanModify());
    ShowValue();
}

void TJorvFieldDataLink::ShowValue()
{
    if (!FWriting && OnShowValue)
        OnShowValue(FField);
}

} // namespace Jorv::Controls
