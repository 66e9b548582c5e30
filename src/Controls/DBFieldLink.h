#pragma once

// What the data-aware editors of the record editor share: a link to one field of a
// data source's dataset that shows the field's value in the editor whenever the record
// or the field changes, and writes the user's edits back, putting the dataset into edit
// state first.

#include "System/Platform/DataLink.h"
#include "System/Platform/Fields.h"

#include <QString>

#include <functional>

namespace Jorv::Controls {

class TJorvFieldDataLink : public System::TDataLink
{
    Q_OBJECT

public:
    TJorvFieldDataLink() = default;

    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &value);
    // The field of that name while the link is active; null otherwise.
    System::TField *Field() const { return FField; }
    // The field may be written: the link and the field are not read-only.
    bool CanModify() const;

    // The editor shows the field's value (null when there is none).
    std::function<void(System::TField *field)> OnShowValue;
    // The editor's read-only state follows whether the field can be written.
    std::function<void(bool readOnly)> OnReadOnlyChange;

    // From the editor after the user changed its value: puts the dataset into edit
    // state and lets Write set the field. False, with nothing written, when the field
    // cannot be written.
    bool WriteValue(const std::function<void(System::TField &field)> &write);
    // True while WriteValue runs: the editor then keeps what the user typed.
    bool Writing() const { return FWriting; }

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(System::TField *field) override;

private:
    void UpdateField();
    void ShowValue();

    QString FFieldName;
    System::TField *FField = nullptr; // Not owned: the dataset's.
    bool FWriting = false;
};

} // namespace Jorv::Controls
