#pragma once

#include "Controls/SearchText.h"

#include <QStringList>

namespace Jorv::Controls {

// The search dialog of the grids: the text search dialog without "Selected text only",
// with the fields to search in and a field chooser.
class TfrmDataSearchDialog : public TfrmTextSearchDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmDataSearchDialog(QWidget *owner = nullptr);

    QString FieldsText() const;
    void SetFieldsText(const QString &Value);
    QString FieldsTextHistory() const;
    void SetFieldsTextHistory(const QString &Value);

    QStringList AvailableFieldNames;
    QStringList DisplayNames;
    QStringList SelectedFieldNames;

    // The field chooser; the fields box then lists the chosen names, quoted.
    void btnSelectFieldsClick();

    // Owned by the form.
    TJorvPanel *pnlFields = nullptr;
    TJorvLabel *lblFields = nullptr;
    TJorvComboBox *cbFieldsText = nullptr;
    TJorvButton *btnSelectFields = nullptr;

protected:
    void LayoutExtraPanels(int ClientWidth) override;
    void OnAcceptHistory() override;
};

} // namespace Jorv::Controls
