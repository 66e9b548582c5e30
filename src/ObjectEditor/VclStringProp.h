#pragma once

#include "Controls/Edit.h"
#include "ObjectEditor/VclPropertyEditor.h"

#include <QPointer>

namespace Jorv::ObjectEditor {

class TStringPropertyHelper : public TPropertyEditorHelper
{
    Q_OBJECT

public:
    using TPropertyEditorHelper::TPropertyEditorHelper;
    QPointer<Controls::TJorvEdit> Edit;

protected:
    // Every keystroke reaches the buffer, and every change of the buffer shows.
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;
};

// One-line texts: strings and identifiers, unless described as multi-line.
class TVclStringPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclStringPropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
};

// The row's first edit, which the picker editors put their button beside; null when
// there is none.
Controls::TJorvEdit *PropEditFirstEdit(QWidget *row);
// A square "..." button docked at the row's right edge, and the edit's right margin 0.
QWidget *PropEditAddPickerButton(QWidget *row, Controls::TJorvEdit *edit, TObjectEditorHelper *helper);

} // namespace Jorv::ObjectEditor
