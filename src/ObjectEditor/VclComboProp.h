#pragma once

#include "Controls/ComboBox.h"
#include "ObjectEditor/VclPropertyEditor.h"

#include <QPointer>

namespace Jorv::ObjectEditor {

class TComboPropertyHelper : public TPropertyEditorHelper
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    using TPropertyEditorHelper::TPropertyEditorHelper;

    QPointer<Controls::TJorvComboBox> ComboBox;
    TGetItemsEvent OnGetItems;
    // Whether the value is an enumeration's ordinal (the combo's item index).
    bool Enumeration = false;

    QString Text() const;
    // A free list takes the text as it is; a fixed one refreshes its items and selects
    // the value's entry (none when it is not listed).
    void SetText(const QString &value);
    // Lets OnGetItems refill the items; runs whenever the list drops down.
    void ComboGetItems(QObject *sender = nullptr);

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;
};

// Enumerations other than Boolean, and pick lists shown as a drop-down.
class TVclComboPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclComboPropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
};

} // namespace Jorv::ObjectEditor
