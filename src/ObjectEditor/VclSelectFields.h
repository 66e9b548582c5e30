#pragma once

#include "UI/ViewFormVcl.h"

#include <QString>
#include <QStringList>

namespace Jorv::Controls {
class TJorvButton;
class TJorvLabel;
class TJorvListBox;
class TJorvPanel;
} // namespace Jorv::Controls

namespace Jorv::ObjectEditor {

// Chooses a subset of fields and their order: the available ones on the left, the
// chosen ones on the right. Works on display names; SelectFields maps them back.
class TfrmSelectFields : public UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmSelectFields(QWidget *owner = nullptr);

    // Display names: every field in order, and the current choice in its order.
    void SetFieldNames(const QStringList &available, const QStringList &selected);
    const QStringList &SelectedFieldNames() const { return FSelectedFieldNames; }

    void btnAddClick();
    void btnAddAllClick();
    void btnRemoveClick();
    void btnRemoveAllClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void UpdateButtons();
    void LayoutControls();

    QSize GetMinimumClientSize() const override;

    // Owned by the form.
    Controls::TJorvPanel *pnlTop = nullptr;
    Controls::TJorvPanel *pnlLeft = nullptr;
    Controls::TJorvPanel *pnlCenter = nullptr;
    Controls::TJorvPanel *pnlRight = nullptr;
    Controls::TJorvPanel *pnlBottom = nullptr;
    Controls::TJorvLabel *lblAvailableFields = nullptr;
    Controls::TJorvLabel *lblSelectedFields = nullptr;
    Controls::TJorvListBox *lbAvailableFields = nullptr;
    Controls::TJorvListBox *lbSelectedFields = nullptr;
    Controls::TJorvButton *btnAdd = nullptr;
    Controls::TJorvButton *btnAddAll = nullptr;
    Controls::TJorvButton *btnRemove = nullptr;
    Controls::TJorvButton *btnRemoveAll = nullptr;
    Controls::TJorvButton *btnMoveUp = nullptr;
    Controls::TJorvButton *btnMoveDown = nullptr;
    Controls::TJorvButton *btnOK = nullptr;
    Controls::TJorvButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FillLists();

    QStringList FAvailableFieldNames;
    QStringList FSelectedFieldNames;
    bool FInitialized = false;
};

// FieldNames: every field that can be chosen; DisplayNames: their display names by
// position (a missing entry shows the field name); SelectedFieldNames: the current
// choice, and on OK the new one in the chosen order. Entries naming no field are
// dropped. Display names should be unique: on OK each maps to the first field that
// has it. Cancel leaves SelectedFieldNames as it was.
bool SelectFields(const QStringList &fieldNames, const QStringList &displayNames,
                  QStringList &selectedFieldNames, const QString &caption);

} // namespace Jorv::ObjectEditor
