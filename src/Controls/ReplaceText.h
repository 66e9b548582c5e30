#pragma once

#include "Controls/SearchText.h"

namespace Jorv::Controls {

// The search dialog with a replacement; its history merges texts that differ only in
// case, keeping the one last entered.
class TfrmTextReplaceDialog : public TfrmTextSearchDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmTextReplaceDialog(QWidget *owner = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString &Value);
    QString ReplaceTextHistory() const;
    void SetReplaceTextHistory(const QString &Value);

    // Owned by the form.
    TJorvPanel *pnlReplace = nullptr;
    TJorvLabel *lblReplace = nullptr;
    TJorvComboBox *cbReplaceText = nullptr;

protected:
    void LayoutExtraPanels(int ClientWidth) override;
    void OnAcceptHistory() override;
};

} // namespace Jorv::Controls
