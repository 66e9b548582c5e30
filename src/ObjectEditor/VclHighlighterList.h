#pragma once

#include "ObjectEditor/VclPropertyEditor.h"

namespace Jorv::ObjectEditor {

// The settings' list of highlighters: a "Modify" strip above the list.
class TVclHighlighterListPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclHighlighterListPropertyEditor();
    // Properties holding the highlighter list (TJorvSyntaxHighlighterList).
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
    int GetHeightUnits(TProperty *) const override { return 10; }
};

} // namespace Jorv::ObjectEditor
