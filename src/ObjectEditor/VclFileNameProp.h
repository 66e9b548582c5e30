#pragma once

#include "ObjectEditor/VclStringProp.h"
#include "UI/OpenDialogIntf.h"

#include <QPointer>

#include <memory>

namespace Jorv::ObjectEditor {

// The "..." button of a file row and the row's one file dialog, set up from the
// description. Owned by the row.
class TFileNameHelper : public QObject
{
    Q_OBJECT

public:
    TFileNameHelper(QObject *owner, Controls::TJorvEdit *edit, std::shared_ptr<UI::IOpenDialog> dialog);
    void ButtonClick();
    const std::shared_ptr<UI::IOpenDialog> &OpenDialog() const { return FOpenDialog; }

private:
    QPointer<Controls::TJorvEdit> FEdit;
    std::shared_ptr<UI::IOpenDialog> FOpenDialog;
};

// TFileName properties: the string editor's row with a file dialog.
class TVclFileNamePropertyEditor : public TVclStringPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclFileNamePropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
};

} // namespace Jorv::ObjectEditor
