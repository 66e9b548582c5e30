/*
 * Declares the parts of a Boolean row: a switch whose checked state and click event are Qt
 * properties, a helper that holds the switch and is told when a source object is attached or
 * detached, and the editor that picks its properties and builds their rows.
 */
#pragma once

#include "Controls/ToggleSwitch.h"
#include "ObjectEditor/VclPropertyEditor.h"
#include "System/Platform/Method.h"

#include <QPointer>

namespace Jorv::ObjectEditor {

// The switch of a Boolean row, publishing its state and its click for the bindings.
class TVclToggleSwitch : public Controls::TJorvToggleSwitch
{
    Q_OBJECT
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnClick READ OnClick WRITE SetOnClick)

public:
    explicit TVclToggleSwitch(QWidget *parent = nullptr);
    System::TNotifyEvent OnClick() const { return FOnClick; }
    void SetOnClick(const System::TNotifyEvent &event) { FOnClick = event; }

private:
    System::TNotifyEvent FOnClick;
};

class TBoolPropertyHelper : public TPropertyEditorHelper
{
    Q_OBJECT

public:
    using TPropertyEditorHelper::TPropertyEditorHelper;
    // Turns null by itself when the switch is destroyed, so test it before use.
    QPointer<TVclToggleSwitch> Switch;

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;
};

// Boolean properties: a switch captioned by "Caption".
class TVclBooleanPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    // Q_INVOKABLE lets the editor be created through its meta-object with newInstance.
    Q_INVOKABLE TVclBooleanPropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
};

} // namespace Jorv::ObjectEditor
