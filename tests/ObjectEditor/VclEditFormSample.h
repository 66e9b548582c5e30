#pragma once

#include "Controls/DockLayout.h"
#include "Controls/Edit.h"
#include "ObjectEditor/Base.h"
#include "ObjectEditor/VclPropertyEditor.h"
#include "System/NotifyProperty.h"

#include <QPointer>

// A sample object of three pages and two groups, a context that refuses some names,
// and a one-line text editor standing in for the program's property editors.
namespace VclEditFormSample {

class TSampleObject : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Path READ Path WRITE SetPath)
    Q_PROPERTY(QString Notes READ Notes WRITE SetNotes)

public:
    Q_INVOKABLE TSampleObject() = default;

    QString Name() const { return m_name; }
    void SetName(const QString &v) { if (v != m_name) { m_name = v; NotifyPropertyChanged(QStringLiteral("Name")); } }
    QString Title() const { return m_title; }
    void SetTitle(const QString &v) { if (v != m_title) { m_title = v; NotifyPropertyChanged(QStringLiteral("Title")); } }
    QString Path() const { return m_path; }
    void SetPath(const QString &v) { if (v != m_path) { m_path = v; NotifyPropertyChanged(QStringLiteral("Path")); } }
    QString Notes() const { return m_notes; }
    void SetNotes(const QString &v) { if (v != m_notes) { m_notes = v; NotifyPropertyChanged(QStringLiteral("Notes")); } }

private:
    QString m_name, m_title, m_path, m_notes;
};

// Binds one text box to one property of the buffer, both ways.
class TSampleEditHelper : public Jorv::ObjectEditor::TPropertyEditorHelper
{
    Q_OBJECT

public:
    TSampleEditHelper(QObject *owner, Jorv::Controls::TJorvEdit *edit);

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;

private:
    void BufferChanged(QObject *sender, const QString &name);
    QPointer<Jorv::Controls::TJorvEdit> m_edit;
};

class TSampleTextEditor : public Jorv::ObjectEditor::TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TSampleTextEditor() = default;

    bool HandlesProperty(const QMetaProperty &propInfo, Jorv::ObjectEditor::TProperty *) const override;
    void AddPropertyEditor(const QMetaObject *, const QString &propertyName, Jorv::ObjectEditor::TProperty *property,
                           QWidget *container, Jorv::ObjectEditor::TObjectEditorHelper *helper) const override;
    int GetHeightUnits(Jorv::ObjectEditor::TProperty *property) const override;
};

// Pages "General" (groups "Identity" and unnamed), "Files", "More" (Notes fills it).
class TSampleContext : public Jorv::ObjectEditor::TObjectEditorContext
{
public:
    int Pages = 3;
    int ValidatorRows = 1;
    Jorv::ObjectEditor::TObjectViewModel *CreateViewModel(const QMetaObject *sourceClass) override;
    // "bad" is refused as a name.
    void Validate(QObject *source, QStringList &errors) override;
    int GetValidatorRows() override { return ValidatorRows; }
};

// Registers the text editor once.
void RegisterSampleEditors();

} // namespace VclEditFormSample
