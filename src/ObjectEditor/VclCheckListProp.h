#pragma once

#include "Controls/CheckBox.h"
#include "ObjectEditor/VclPropertyEditor.h"
#include "System/Platform/Method.h"

#include <QList>
#include <QPointer>

namespace Jorv::ObjectEditor {

// The check boxes of a set row and their value as a bit set: bit i for box i.
class TCheckListPropertyHelper : public TPropertyEditorHelper
{
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE SetValue)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    using TPropertyEditorHelper::TPropertyEditorHelper;

    int Value() const;
    // Checks box i exactly when bit i is set; bits beyond the last box are dropped.
    void SetValue(int value);
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }

    // Each box's click announces the new value.
    void AddCheckBox(Controls::TJorvCheckBox *box);
    const QList<QPointer<Controls::TJorvCheckBox>> &CheckBoxes() const { return FCheckBoxes; }

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;

private:
    QList<QPointer<Controls::TJorvCheckBox>> FCheckBoxes;
    System::TNotifyEvent FOnChange;
};

// Set properties: one check box per element, in element order.
class TVclCheckListPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclCheckListPropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
    bool RequiresSeparators() const override { return true; }
    int GetHeightUnits(TProperty *property) const override;
};

} // namespace Jorv::ObjectEditor
