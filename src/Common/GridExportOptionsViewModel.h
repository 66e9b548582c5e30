#pragma once

// The edit forms of the spreadsheet, XML and HTML export options.

#include "ObjectEditor/ViewModel.h"

#include <QString>

namespace Stelvane {

// The folder a file dialog opens in, from the key/value settings; empty when none is
// kept (or no settings are registered yet, as when the registry builds its instance).
QString ExportInitialFolder(const QString &Key);

// Adds the "FileName" and "Source" rows every export form begins with.
void AddExportFileRows(Jorv::ObjectEditor::TObjectViewModel &ViewModel, const QString &DialogTitle,
                       const QString &DefaultExt, const QString &Filter, const QString &FolderKey);

// A pick list shown as a radio group, with display texts in enumeration order.
Jorv::ObjectEditor::TPickListProperty *AddExportChoiceRow(
    Jorv::ObjectEditor::TObjectViewModel &ViewModel, const QMetaObject &OptionsClass,
    const char *PropertyName, const QString &Label, const QStringList &DisplayTexts);

class TXmlExportOptionsViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TXmlExportOptionsViewModel();
    const QMetaObject *SourceClassType() const override;
};

class THtmlExportOptionsViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE THtmlExportOptionsViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TExcelExportOptionsViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TExcelExportOptionsViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TOdsExportOptionsViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TOdsExportOptionsViewModel();
    const QMetaObject *SourceClassType() const override;
};

} // namespace Stelvane
