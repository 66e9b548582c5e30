#pragma once

#include "Controls/SpinEdit.h"
#include "ObjectEditor/VclPropertyEditor.h"

#include <QPointer>

namespace Jorv::ObjectEditor {

// The number box of an integer row, its value as a whole number.
class TVclSpinEdit : public Controls::TJorvSpinEdit
{
    Q_OBJECT
    Q_PROPERTY(qint64 Value READ Value WRITE SetValue)

public:
    explicit TVclSpinEdit(QWidget *parent = nullptr);
    qint64 Value() const { return qRound64(value()); }
    void SetValue(qint64 v) { setValue(double(v)); }
};

class TIntegerPropertyHelper : public TPropertyEditorHelper
{
    Q_OBJECT

public:
    using TPropertyEditorHelper::TPropertyEditorHelper;
    QPointer<TVclSpinEdit> SpinEdit;

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;
};

// Integer and 64-bit integer properties: a number box bounded by "Min" and "Max".
class TVclIntegerPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclIntegerPropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
};

} // namespace Jorv::ObjectEditor
