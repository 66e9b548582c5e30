#pragma once

// The editor context of the view designer: the trigger description with the view's
// columns as its column list, and the checks of the view's triggers.

#include "ObjectEditor/Base.h"

#include <QObject>
#include <QStringList>

namespace Stelvane {

class TSQLiteViewEditorContext : public QObject, public Jorv::ObjectEditor::TObjectEditorContext
{
    Q_OBJECT

public:
    TSQLiteViewEditorContext();
    ~TSQLiteViewEditorContext() override;

    Jorv::ObjectEditor::TObjectViewModel *CreateViewModel(const QMetaObject *SourceClass) override;
    // Appends the findings of Source to both lists, neither cleared first.
    void Check(QObject *Source, QStringList &Errors, QStringList &Warnings);
    // Errors first, then the warnings.
    void Validate(QObject *Source, QStringList &Errors) override;
    int GetValidatorRows() override { return 3; }
    bool IsValid(QObject *Source) override;

    // The columns of the trigger's owner, whatever its event.
    void GetTriggerColumns(QObject *Sender, QObject *Source, Jorv::ObjectEditor::TListItems &Items);
};

} // namespace Stelvane
