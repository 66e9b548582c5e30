#pragma once

// One designer's view on the design page: a panel hosting the edit form that the object
// editor builds for one schema class with the designer's context. It rebuilds the form
// when the class, the context, the read-only state or (without a pending edit) the
// constraint-name option changes, keeps the form's page under "<Identifier>_TabIndex"
// in the key-value settings, and passes the form's apply and cancel events on as its own.
// A designer that is not on screen loads a new item only once the frames that the
// selection causes are painted, or when it shows, whichever comes first.

#include "Controls/UI/ViewPanelVcl.h"
#include "ObjectEditor/Base.h"
#include "System/Platform/Method.h"

#include <QPointer>
#include <QString>
#include <QTimer>

namespace Jorv::ObjectEditor {
class TObjectEditorHelper;
} // namespace Jorv::ObjectEditor

namespace Stelvane {

class TStelvaneObjectDesignView : public Jorv::UI::TViewPanel
{
    Q_OBJECT
    Q_PROPERTY(QObject *Source READ Source WRITE SetSource)
    Q_PROPERTY(QObject *Target READ Target WRITE SetTarget)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(Jorv::ObjectEditor::TApplyChangesEvent BeforeApplyChanges READ BeforeApplyChanges WRITE
                   SetBeforeApplyChanges)
    Q_PROPERTY(Jorv::ObjectEditor::TApplyChangesEvent OnApplyChanges READ OnApplyChanges WRITE SetOnApplyChanges)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnCancelChanges READ OnCancelChanges WRITE SetOnCancelChanges)
    Q_PROPERTY(Jorv::ObjectEditor::TApplyChangesEvent AfterApplyChanges READ AfterApplyChanges WRITE
                   SetAfterApplyChanges)
    Q_PROPERTY(QString Identifier READ Identifier WRITE SetIdentifier)
    Q_PROPERTY(bool ShowConstraintNames READ ShowConstraintNames WRITE SetShowConstraintNames)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int EditorTabIndex READ EditorTabIndex WRITE SetEditorTabIndex)

public:
    Q_INVOKABLE explicit TStelvaneObjectDesignView(QWidget *owner);
    ~TStelvaneObjectDesignView() override;

    // The designed item the form was loaded from; none without a form.
    QObject *Source() const;
    // Loads a copy of the item (a new object for none) into the form.
    void SetSource(QObject *value);
    // The form's edited copy.
    QObject *Target() const;
    void SetTarget(QObject *value);
    const QMetaObject *SourceClass() const { return FSourceClass; }
    void SetSourceClass(const QMetaObject *value);
    const Jorv::ObjectEditor::TObjectEditorContextRef &Context() const { return FContext; }
    void SetContext(const Jorv::ObjectEditor::TObjectEditorContextRef &value);
    const QString &Identifier() const { return FIdentifier; }
    void SetIdentifier(const QString &value);
    // The process-wide constraint-name switch of the descriptions.
    bool ShowConstraintNames() const;
    void SetShowConstraintNames(bool value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    int EditorTabIndex() const;
    // Saves the form's page; the value itself is the form's.
    void SetEditorTabIndex(int value);

    Jorv::System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const Jorv::System::TNotifyEvent &event) { FOnChange = event; }
    Jorv::ObjectEditor::TApplyChangesEvent BeforeApplyChanges() const { return FBeforeApplyChanges; }
    void SetBeforeApplyChanges(const Jorv::ObjectEditor::TApplyChangesEvent &event) { FBeforeApplyChanges = event; }
    Jorv::ObjectEditor::TApplyChangesEvent OnApplyChanges() const { return FOnApplyChanges; }
    void SetOnApplyChanges(const Jorv::ObjectEditor::TApplyChangesEvent &event) { FOnApplyChanges = event; }
    Jorv::ObjectEditor::TApplyChangesEvent AfterApplyChanges() const { return FAfterApplyChanges; }
    void SetAfterApplyChanges(const Jorv::ObjectEditor::TApplyChangesEvent &event) { FAfterApplyChanges = event; }
    Jorv::System::TNotifyEvent OnCancelChanges() const { return FOnCancelChanges; }
    void SetOnCancelChanges(const Jorv::System::TNotifyEvent &event) { FOnCancelChanges = event; }

    // The form's controller; null while class or context is missing.
    Jorv::ObjectEditor::TObjectEditorHelper *EditorHelper() const;

    // Shows the form's first page.
    Q_INVOKABLE void ResetTab(QObject *sender);
    Q_INVOKABLE void EditorBeforeApplyChanges(QObject *sender, QObject *source, QObject *target);
    Q_INVOKABLE void EditorApplyChanges(QObject *sender, QObject *source, QObject *target);
    Q_INVOKABLE void EditorAfterApplyChanges(QObject *sender, QObject *source, QObject *target);
    Q_INVOKABLE void EditorCancelChanges(QObject *sender);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LoadSource(QObject *value);
    void PostPendingSource();
    // Loads the item that waits for the form; anything that reads the form calls it.
    void LoadPendingSource() const;
    void RecreateEditor();
    void BuildEditor();
    // Rebuilds the form and shows the same item again.
    void RecreateEditorKeepingSource();
    void HelperBufferChange(QObject *sender);
    QString TabIndexKey() const;
    void RestoreTabIndex();
    void SaveTabIndex();
    void SetFormTabIndex(int value);

    QPointer<Jorv::ObjectEditor::TObjectEditorHelper> FEditorHelper; // Owned by the form's container.
    const QMetaObject *FSourceClass = nullptr;
    Jorv::ObjectEditor::TObjectEditorContextRef FContext;
    QPointer<QObject> FTarget; // Not owned: the form's buffer.
    Jorv::System::TNotifyEvent FOnChange;
    Jorv::System::TNotifyEvent FOnCancelChanges;
    Jorv::ObjectEditor::TApplyChangesEvent FOnApplyChanges;
    QString FIdentifier;
    Jorv::ObjectEditor::TApplyChangesEvent FBeforeApplyChanges;
    Jorv::ObjectEditor::TApplyChangesEvent FAfterApplyChanges;
    bool FNeedRecreateEditor = false;
    bool FReadOnly = false;
    bool FBuildingEditor = false;
    // The item a hidden form is still to load; null for none (a new object).
    QPointer<QObject> FPendingSource; // Not owned.
    bool FSourcePending = false;
    bool FEditorPending = false;
    // The cleared target is being announced: its readers take it as it stands.
    bool FAnnouncingClearedTarget = false;
    // Not a child: building a form empties the panel of its children.
    QTimer FLoadTimer;
};

} // namespace Stelvane
