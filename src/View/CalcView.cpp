/*
 * Edits one number in a modal window and writes it back to its field. EditNumber drives the whole
 * path: it tests the field with CanEdit, fills the form, runs it through the installed runner or
 * exec, reads the result and destroys the form before it touches the dataset. The range is tested
 * twice for integer fields, on the stored value before the window opens and on the entered value
 * before the dataset goes into editing. The window itself does not write to the field; it only
 * ends with a modal result.
 */
#include "View/CalcView.h"

#include "Controls/Button.h"
#include "Controls/CalcEdit.h"
#include "Controls/MessageDlg.h"
#include "Controls/Panel.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"
#include "UI/Scaling.h"
#include "UI/UxGuideIntf.h"
#include "View/ValueEditorTools.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <cmath>
#include <memory>

namespace Stelvane {

using Jorv::Controls::TJorvButton;
using Jorv::Controls::TJorvPanel;
using Jorv::System::TField;

namespace {

// One runner for the whole process, made on first use. While it is empty, EditNumber runs the form
// with exec.
TfrmCalcView::TModalRunner &calcViewModalRunner()
{
    static TfrmCalcView::TModalRunner runner;
    return runner;
}

QString CalcViewText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// The part of IsNumericType that is held to the 2^53 range and written back through SetAsLargeInt.
// The other numeric types go through SetAsFloat without a range check.
bool CalcViewIsIntegerType(Jorv::System::TFieldType Type)
{
    using namespace Jorv::System;
    switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte: return true;
    default: return false;
    }
}

void CalcViewRefuse()
{
    Jorv::Controls::JorvMessageDlg(TfrmCalcView::OutOfRangeMessage(), Jorv::Controls::mtInformation,
                                   {Jorv::Controls::mbOK}, 0);
}

} // namespace

// ---- the class operations

bool TfrmCalcView::IsNumericField(TField *Field)
{
    // Looks at the field's own read-only flag, not at whether the dataset can be modified;
    // EditNumber tests that separately.
    return Field && !Field->ReadOnly() && IsNumericType(Field->DataType());
}

bool TfrmCalcView::IsNumericType(Jorv::System::TFieldType Type)
{
    using namespace Jorv::System;
    switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
    case ftFMTBcd:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftExtended:
    case ftSingle: return true;
    default: return false;
    }
}

bool TfrmCalcView::IsExactInDouble(double Value)
{
    // The limit itself is excluded: 2^53 + 1 rounds to 2^53 as a double, so a double of 2^53 no
    // longer tells which integer was meant.
    constexpr double limit = 9007199254740992.0; // 2^53
    return std::isfinite(Value) && Value > -limit && Value < limit;
}

bool TfrmCalcView::CanEdit(TField *Field)
{
    if (!Field)
        return false;
    // NULL passes because the editor starts it at 0, and non-integer types pass because their
    // values are edited as doubles anyway.
    if (Field->IsNull() || !CalcViewIsIntegerType(Field->DataType()))
        return true;
    // Compared as an integer: -2^63 and 2^53 + 1 would pass as doubles near the bounds.
    constexpr qint64 limit = qint64(1) << 53;
    const qint64 value = Field->AsLargeInt();
    return value > -limit && value < limit;
}

QString TfrmCalcView::OutOfRangeMessage()
{
    return CalcViewText("The calculator works in floating point and cannot hold this value exactly -- it loses "
                        "whole numbers above about 9,000,000,000,000,000.\r\n\r\n"
                        "The value has been left as it was. Edit the cell directly.");
}

void TfrmCalcView::SetModalRunner(TModalRunner Runner)
{
    calcViewModalRunner() = std::move(Runner);
}

void TfrmCalcView::EditNumber(TField *Field)
{
    if (!Field)
        return;
    if (!CanEdit(Field)) {
        CalcViewRefuse();
        return;
    }
    Jorv::System::TDataSet *dataSet = Field->DataSet();
    std::unique_ptr<TfrmCalcView> form(new TfrmCalcView(nullptr));
    form->setWindowTitle(CalcViewText("Numeric Editor") + QStringLiteral(": ") + Field->FieldName());
    // Set before the form is shown, because showEvent reads it to decide whether the keypad drops
    // down.
    form->FReadOnly = Field->ReadOnly() || !dataSet || !dataSet->CanModify();
    form->FOKButton->setEnabled(!form->FReadOnly);
    form->FEdit->setReadOnly(form->FReadOnly);
    // A NULL cell starts at 0, so OK on an untouched box compares equal below and the field stays
    // NULL.
    const double start = Field->IsNull() ? 0.0 : Field->AsFloat();
    form->FEdit->SetValue(start);
    const TModalRunner &runner = calcViewModalRunner();
    const int result = runner ? runner(*form) : form->exec();
    // Read before the reset, which destroys the edit box along with the form.
    const double value = form->FEdit->Value();
    const bool readOnly = form->FReadOnly;
    form.reset();
    // Leaving here keeps the dataset out of edit state when nothing is to be stored.
    if (result != Jorv::UI::mrOk || readOnly || value == start)
        return;
    if (CalcViewIsIntegerType(Field->DataType())) {
        // A number beyond what a double holds exactly is not the one shown, and past
        // 2^63 it has no 64-bit integer at all: the cell keeps its value.
        if (!IsExactInDouble(value)) {
            // Refused before ValueEditorBeginEdit, so the dataset is not left editing a row that
            // did not change.
            CalcViewRefuse();
            return;
        }
        // With the rounding below, 2.5 is stored as 2 and 3.5 as 4.
        ValueEditorBeginEdit(dataSet);
        // The default rounding mode takes a half to the even neighbour.
        Field->SetAsLargeInt(qint64(std::nearbyint(value)));
        return;
    }
    ValueEditorBeginEdit(dataSet);
    Field->SetAsFloat(value);
}

// ---- the window

TfrmCalcView::TfrmCalcView(QWidget *AOwner)
    : TViewForm(AOwner)
{
    setObjectName(QStringLiteral("Calculator"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    SetPlacementKey(QStringLiteral("Calculator"));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFont(ValueEditorApplicationFont());

    FMainPanel = new TJorvPanel(this);
    FMainPanel->setObjectName(QStringLiteral("MainPanel"));
    FPanelRight = new TJorvPanel(FMainPanel);
    FPanelRight->setObjectName(QStringLiteral("PanelRight"));
    FEditPanel = new TJorvPanel(FMainPanel);
    FEditPanel->setObjectName(QStringLiteral("EditPanel"));

    FEdit = new Jorv::Controls::TJorvCalcEdit(FEditPanel);
    FEdit->setObjectName(QStringLiteral("Edit"));

    // The modal result given to each button is what the modal loop answers, and EditNumber writes
    // only on mrOk.
    const auto button = [this](const char *Name, const char *Caption, const char *Hint, int Result) {
        auto *b = new TJorvButton(FPanelRight);
        b->setObjectName(QString::fromLatin1(Name));
        b->SetCaption(CalcViewText(Caption));
        b->setToolTip(CalcViewText(Hint));
        b->SetModalResult(Result);
        return b;
    };
    FOKButton = button("OKButton", "OK", "Save changes and close", Jorv::UI::mrOk);
    FCancelButton = button("CancelButton", "Cancel", "Close without saving", Jorv::UI::mrCancel);
    setTabOrder(FOKButton, FCancelButton);
    setTabOrder(FCancelButton, FEdit);

    // UpdateLayout measures the edit box and both buttons, so it must not run until all of them
    // exist; an earlier call returns at once.
    FInitialized = true;
    UpdateLayout();
}

// Sizes the window from its contents, using fixed fallbacks when there is no guide. With those
// fallbacks the button column needs 2 * 23 + 7 + 2 * 11 = 75, and the window takes that height
// unless the edit box with its margins needs more.
void TfrmCalcView::UpdateLayout()
{
    if (!FInitialized)
        return;
    std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    const int marginH = guide ? guide->GetSpacingDialogBoxMarginHorz() : 11;
    const int marginV = guide ? guide->GetSpacingDialogBoxMarginVert() : 11;
    const int buttonH = guide ? guide->GetCommandButtonHeight() : 23;
    const int between = guide ? guide->GetSpacingBetweenButtonsVert() : 7;
    const int editH = std::max(FEdit->sizeHint().height(), guide ? guide->GetTextBoxHeight() : 0);
    // Both buttons take the wider of the two widths, so a long translated caption fits and the
    // column stays even.
    const int buttonW = std::max(FOKButton->GetOptimalWidth(), FCancelButton->GetOptimalWidth());
    const int rightW = buttonW + 2 * marginH;
    const int editW = Jorv::UI::ScaleByDpi(240);
    const QSize client(editW + rightW,
                       std::max(editH + 2 * marginV, 2 * buttonH + between + 2 * marginV));
    // The window keeps one size: its minimum and maximum.
    setFixedSize(client);
    FMainPanel->setGeometry(0, 0, client.width(), client.height());
    FEditPanel->setGeometry(0, 0, editW, client.height());
    FPanelRight->setGeometry(editW, 0, rightW, client.height());
    // The box runs to the right edge of its panel; the gap before the buttons is the left margin
    // inside the right panel.
    FEdit->setGeometry(marginH, marginV, editW - marginH, editH);
    FOKButton->setGeometry(marginH, marginV, buttonW, buttonH);
    FCancelButton->setGeometry(marginH, marginV + buttonH + between, buttonW, buttonH);
}

// The layout is repeated at each showing, so it follows the sizes that hold at that moment. The
// box takes the focus although it comes last in the tab order. The delayed drop-down has the form
// as its context, so it is not run if the form is destroyed first.
void TfrmCalcView::showEvent(QShowEvent *Event)
{
    TViewForm::showEvent(Event);
    UpdateLayout();
    FEdit->setFocus();
    // Dropped once the window is up, where the keypad can be placed under the box.
    if (!FReadOnly)
        QTimer::singleShot(0, this, [this] { FEdit->DropDown(); });
}

void TfrmCalcView::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        // Ends the modal loop with mrCancel, so EditNumber discards the number.
        done(Jorv::UI::mrCancel);
        return;
    }
    TViewForm::keyPressEvent(Event);
}

} // namespace Stelvane
