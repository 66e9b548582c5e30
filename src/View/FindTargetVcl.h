#pragma once

// The find targets of the code-editor memos and the rich edit, the process-wide search
// driver of the memos, and the find dialog of the rich edit.

#include "Common/FindTarget.h"
#include "Controls/SynMemo.h"

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QTextEdit>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Jorv::Controls {
class TSynSearch;
} // namespace Jorv::Controls

namespace Stelvane {

// A modeless find dialog: the find text, whole word, match case, the direction, and
// whether it was opened to find the next match. "Find Next" raises OnFind.
class TFindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TFindDialog(QWidget *parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString &text);
    bool WholeWord() const;
    bool MatchCase() const;
    bool SearchDown() const;
    bool FindNextOption() const { return FFindNext; }
    void SetFindNextOption(bool value) { FFindNext = value; }
    // Shows the dialog without blocking, or raises it when it is already shown.
    void Execute();

    QLineEdit *edFindText = nullptr;       // Owned by the dialog.
    QCheckBox *cbWholeWord = nullptr;      // Owned by the dialog.
    QCheckBox *cbMatchCase = nullptr;      // Owned by the dialog.
    QRadioButton *rbUp = nullptr;          // Owned by the dialog.
    QRadioButton *rbDown = nullptr;        // Owned by the dialog.
    QPushButton *btnFindNext = nullptr;    // Owned by the dialog.

signals:
    void OnFind();

private:
    bool FFindNext = false;
};

// Searches the rich edit the find dialog was opened for.
class TFindDialogHandler : public QObject
{
    Q_OBJECT

public:
    explicit TFindDialogHandler(TFindDialog *dialog);

    void SetEdit(QTextEdit *edit) { FEdit = edit; }
    QTextEdit *Edit() const { return FEdit; }
    // The screen the dialog keeps off the caret on; the edit's screen unless set.
    void SetScreenRect(const QRect &rect) { FScreenRect = rect; }
    void Find();

private:
    QPointer<TFindDialog> FDialog; // Not owned.
    QPointer<QTextEdit> FEdit;     // Not owned.
    QRect FScreenRect;
};

class TSynMemoFindTarget : public IFindTarget
{
public:
    explicit TSynMemoFindTarget(Jorv::Controls::TJorvSynMemo *memo) : FMemo(memo) {}
    bool TakesPrecedence() override { return true; }
    bool FindEnabled() override { return true; }
    bool FindNextEnabled() override;
    bool FindPrevEnabled() override;
    bool ReplaceEnabled() override;
    void Find() override;
    void FindNext() override;
    void FindPrev() override;
    void Replace() override;

private:
    QPointer<Jorv::Controls::TJorvSynMemo> FMemo; // Not owned.
};

class TcxRichEditFindTarget : public IFindTarget
{
public:
    explicit TcxRichEditFindTarget(QTextEdit *edit) : FEdit(edit) {}
    bool TakesPrecedence() override { return false; }
    bool FindEnabled() override { return true; }
    bool FindNextEnabled() override;
    bool FindPrevEnabled() override { return false; }
    bool ReplaceEnabled() override { return false; }
    void Find() override;
    void FindNext() override;
    void FindPrev() override {}
    void Replace() override {}

private:
    void ShowDialog(bool findNext);

    QPointer<QTextEdit> FEdit; // Not owned.
};

// The process-wide objects, made on first use and freed when the application ends.
Jorv::Controls::TSynSearch &SharedSynSearch();
TFindDialog &SharedFindDialog();
TFindDialogHandler &SharedFindDialogHandler();

// Registers the providers of the code-editor memo and the rich edit, in this order;
// later calls do nothing.
void RegisterFindTargetProviders();

} // namespace Stelvane
