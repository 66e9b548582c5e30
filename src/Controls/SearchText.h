#pragma once

// The search dialog of the code editors; the replace dialog and the data search dialog
// build on it.

#include "UI/ViewFormVcl.h"

#include <QList>
#include <QString>

namespace Jorv::Controls {

class TJorvButton;
class TJorvCheckBox;
class TJorvComboBox;
class TJorvGroupBox;
class TJorvLabel;
class TJorvPanel;
class TJorvRadioButton;

// Histories as the dialogs read and write them: at most the first 10 items, CR LF
// between them.
QString HistoryText(const TJorvComboBox *Box);
void SetHistoryText(TJorvComboBox *Box, const QString &Text);
// Moves the box's text to the top of its items: an earlier item equal to it (exactly,
// or ignoring case) goes first. Nothing for an empty text.
void MoveTextToTopOfHistory(TJorvComboBox *Box, Qt::CaseSensitivity Sensitivity);

class TfrmTextSearchDialog : public UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmTextSearchDialog(QWidget *owner = nullptr);

    QString SearchText() const;
    void SetSearchText(const QString &Value);
    QString SearchTextHistory() const;
    void SetSearchTextHistory(const QString &Value);
    bool SearchBackwards() const;
    void SetSearchBackwards(bool Value);
    bool SearchCaseSensitive() const;
    void SetSearchCaseSensitive(bool Value);
    bool SearchWholeWords() const;
    void SetSearchWholeWords(bool Value);
    bool SearchFromCursor() const;
    void SetSearchFromCursor(bool Value);
    bool SearchInSelectionOnly() const;
    void SetSearchInSelectionOnly(bool Value);
    bool SearchRegularExpression() const;
    void SetSearchRegularExpression(bool Value);

    // The histories take the box texts when the dialog closes with OK.
    void done(int result) override;

    // Owned by the form.
    TJorvPanel *pnlSearch = nullptr;
    TJorvLabel *lblSearch = nullptr;
    TJorvComboBox *cbSearchText = nullptr;
    TJorvPanel *pnlOptions = nullptr;
    TJorvGroupBox *gbOptions = nullptr;
    TJorvCheckBox *cbCaseSensitive = nullptr;
    TJorvCheckBox *cbWholeWords = nullptr;
    TJorvCheckBox *cbFromCursor = nullptr;
    TJorvCheckBox *cbSelectedOnly = nullptr;
    TJorvCheckBox *cbRegularExpression = nullptr;
    TJorvGroupBox *gbDirection = nullptr;
    TJorvRadioButton *rbForward = nullptr;
    TJorvRadioButton *rbBackward = nullptr;
    TJorvButton *btnOK = nullptr;
    TJorvButton *btnCancel = nullptr;

    // Lays the form out from the layout metrics; runs on show.
    void LayoutControls();

protected:
    void showEvent(QShowEvent *event) override;
    // A descendant's panel between the search panel and the options, in the order added.
    void AddPanelBelowSearch(TJorvPanel *Panel);
    // Labels of the panels below the search panel, to be as wide as the search label.
    void AlignLabelWidths(const QList<TJorvLabel *> &Labels);
    // Lays out a descendant's panels, before the common layout; the panel widths are
    // set afterwards.
    virtual void LayoutExtraPanels(int ClientWidth) { (void)ClientWidth; }
    virtual void OnAcceptHistory();

private:
    QList<TJorvPanel *> FExtraPanels; // Owned by the form, as children.
};

} // namespace Jorv::Controls
