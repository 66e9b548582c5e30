#pragma once

// The theme choosers of the Options form: a fixed list of skin names above a live
// preview of the chosen skin.

#include "ObjectEditor/VclPropertyEditor.h"

#include <QPointer>
#include <QString>

namespace Jorv::Controls {
class TJorvComboBox;
}

namespace Stelvane {

class TThemePreview;

// The edited theme name between the settings, the combo box and the preview.
class TThemePropertyHelper : public Jorv::ObjectEditor::TPropertyEditorHelper
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    using TPropertyEditorHelper::TPropertyEditorHelper;

    QPointer<Jorv::Controls::TJorvComboBox> ComboBox;
    QPointer<TThemePreview> Preview;

    const QString &Text() const { return FText; }
    // A name the list lacks (an old or removed skin) joins it; the entry is selected
    // (none for an empty name) and the preview shows it.
    void SetText(const QString &value);

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;

private:
    QString FText;
};

// Never chosen by property type: only rows that name it as their editor class get it.
class TVclThemePropertyEditor : public Jorv::ObjectEditor::TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclThemePropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, Jorv::ObjectEditor::TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           Jorv::ObjectEditor::TProperty *property, QWidget *container,
                           Jorv::ObjectEditor::TObjectEditorHelper *helper) const override;
    int GetHeightUnits(Jorv::ObjectEditor::TProperty *property) const override;
};

// Hands the editor to the property editors' registration; before it runs.
void RegisterThemePropertyEditor();

} // namespace Stelvane
