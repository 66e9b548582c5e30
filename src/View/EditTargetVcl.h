#pragma once

// The edit targets of the code editors and the toolkit's text controls.

#include "Common/EditTarget.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <Qsci/qsciscintilla.h>

namespace Stelvane {

class TSynEditTarget : public IEditTarget
{
public:
    explicit TSynEditTarget(QsciScintilla *control) : FControl(control) {}
    void CopyText() override;
    void CutText() override;
    void PasteText() override;
    void SelectAllText() override;
    void DeleteText() override;

private:
    QPointer<QsciScintilla> FControl; // Not owned.
};

class TcxMemoTarget : public IEditTarget
{
public:
    explicit TcxMemoTarget(QPlainTextEdit *control) : FControl(control) {}
    void CopyText() override;
    void CutText() override;
    void PasteText() override;
    void SelectAllText() override;
    void DeleteText() override;

private:
    QPointer<QPlainTextEdit> FControl; // Not owned.
};

class TcxRichEditTarget : public IEditTarget
{
public:
    explicit TcxRichEditTarget(QTextEdit *control) : FControl(control) {}
    void CopyText() override;
    void CutText() override;
    void PasteText() override;
    void SelectAllText() override;
    void DeleteText() override;

private:
    QPointer<QTextEdit> FControl; // Not owned.
};

class TcxTextEditTarget : public IEditTarget
{
public:
    explicit TcxTextEditTarget(QLineEdit *control) : FControl(control) {}
    void CopyText() override;
    void CutText() override;
    void PasteText() override;
    void SelectAllText() override;
    void DeleteText() override;

private:
    QPointer<QLineEdit> FControl; // Not owned.
};

// Registers the providers of the code editor, the memo, the rich edit and the
// single-line edit, in this order; later calls do nothing.
void RegisterEditTargetProviders();

} // namespace Stelvane
