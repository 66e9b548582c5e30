#pragma once

#include "ObjectEditor/VclStringProp.h"

#include <QPointer>

namespace Jorv::ObjectEditor {

// The "..." button of a folder row: the chosen folder becomes the edit's text, which
// the string editor's binding writes into the buffer. Owned by the row.
class TDirectoryNameHelper : public QObject
{
    Q_OBJECT

public:
    TDirectoryNameHelper(QObject *owner, Controls::TJorvEdit *edit, const QString &title);
    void ButtonClick();

private:
    QPointer<Controls::TJorvEdit> FEdit;
    QString FTitle;
};

// TDirectoryName properties: the string editor's row with a folder picker.
class TVclDirectoryNamePropertyEditor : public TVclStringPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclDirectoryNamePropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
};

} // namespace Jorv::ObjectEditor
