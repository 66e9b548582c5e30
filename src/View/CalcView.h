#pragma once

// The numeric editor of one cell: a small fixed-size window with a number box and its
// drop-down calculator, which writes the number back into the cell's field. The
// calculator works in doubles, so integer cells a double cannot hold exactly are
// refused before the window opens, and typed numbers beyond that range after it.

#include "System/Platform/FieldType.h"
#include "UI/ViewFormVcl.h"

#include <functional>

namespace Jorv::Controls {
class TJorvButton;
class TJorvCalcEdit;
class TJorvPanel;
}
namespace Jorv::System {
class TField;
}

namespace Stelvane {

class TfrmCalcView : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmCalcView(QWidget *AOwner = nullptr);

    // A numeric field that may be written.
    static bool IsNumericField(Jorv::System::TField *Field);
    // The field types the calculator takes, written or not.
    static bool IsNumericType(Jorv::System::TFieldType Type);
    // False for no field, and for an integer value a double cannot hold exactly (at or
    // beyond 2^53 either way).
    static bool CanEdit(Jorv::System::TField *Field);
    // Edits the value of Field in the current record; after OK and a change the dataset
    // is left editing with the new number in the field.
    static void EditNumber(Jorv::System::TField *Field);

    // Whether the integer lies strictly between -2^53 and 2^53.
    static bool IsExactInDouble(double Value);
    // The refusal of a number the calculator cannot hold.
    static QString OutOfRangeMessage();

    // Tests and window checks run the shown window themselves: the runner gets the
    // window in place of the modal loop and answers its modal result.
    using TModalRunner = std::function<int(TfrmCalcView &)>;
    static void SetModalRunner(TModalRunner Runner);

    // --- the window's parts, for the tests and window checks
    Jorv::Controls::TJorvCalcEdit *Edit() const { return FEdit; }
    Jorv::Controls::TJorvButton *OKButton() const { return FOKButton; }
    Jorv::Controls::TJorvButton *CancelButton() const { return FCancelButton; }
    bool ReadOnly() const { return FReadOnly; }
    void UpdateLayout();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    Jorv::Controls::TJorvPanel *FMainPanel = nullptr; // Owned by the form, as all below.
    Jorv::Controls::TJorvPanel *FPanelRight = nullptr;
    Jorv::Controls::TJorvPanel *FEditPanel = nullptr;
    Jorv::Controls::TJorvCalcEdit *FEdit = nullptr;
    Jorv::Controls::TJorvButton *FOKButton = nullptr;
    Jorv::Controls::TJorvButton *FCancelButton = nullptr;
    bool FInitialized = false;
    bool FReadOnly = false;
};

} // namespace Stelvane
