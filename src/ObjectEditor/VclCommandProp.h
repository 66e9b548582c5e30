#pragma once

#include "Controls/Edit.h"
#include "ObjectEditor/VclPropertyEditor.h"

#include <QPointer>

namespace Jorv::ObjectEditor {

// The button of a command row runs the description's command on the buffer; the edit
// only shows the property's text.
class TCommandHelper : public TPropertyEditorHelper
{
    Q_OBJECT

public:
    using TPropertyEditorHelper::TPropertyEditorHelper;

    QPointer<Controls::TJorvEdit> Edit;
    QPointer<TCommandProperty> Prop;

    // Runs the command, then shows the property's text again, changed or not.
    void ButtonClick();

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;
};

class TVclCommandPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclCommandPropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
};

} // namespace Jorv::ObjectEditor
