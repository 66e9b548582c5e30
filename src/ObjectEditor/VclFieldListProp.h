#pragma once

#include "Controls/Edit.h"
#include "ObjectEditor/VclPropertyEditor.h"
#include "System/Platform/Method.h"

#include <QPointer>
#include <QStringList>

namespace Jorv::ObjectEditor {

// The field names of a field-list row, as a list and as one text: each name quoted,
// joined by ", ".
class TFieldListPropertyHelper : public TPropertyEditorHelper
{
    Q_OBJECT
    Q_PROPERTY(QStringList List READ List WRITE SetList)
    Q_PROPERTY(QString Value READ Value WRITE SetValue)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    using TPropertyEditorHelper::TPropertyEditorHelper;

    const QStringList &List() const { return FList; }
    void SetList(const QStringList &list);
    QString Value() const;
    // Split at the commas outside quotes and brackets, each name dequoted.
    void SetValue(const QString &value);
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }

    TGetItemsEvent OnGetItems;
    QPointer<Controls::TJorvEdit> Edit;
    QString Caption;
    QString Prompt;
    QString FPropertyDisplayName;

    // Chooses among the fields that OnGetItems gives, or, without it, asks for the text.
    void ButtonClick();

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;

private:
    QStringList FList;
    System::TNotifyEvent FOnChange;
};

// Descriptions of the field-list kind.
class TVclFieldListPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclFieldListPropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
};

} // namespace Jorv::ObjectEditor
