#pragma once

#include "Controls/MessageDlg.h"
#include "ObjectEditor/ViewModel.h"
#include "System/NotifyPropertyIntf.h"
#include "System/Platform/Method.h"

#include <QList>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace Jorv::UI {
class IUxGuideNotify;
class TUxGuideNotify;
} // namespace Jorv::UI

namespace Jorv::ObjectEditor {

class TObjectEditorHelper;

// The caller's side of one edit: the description, validation, defaults, read-only.
class IObjectEditorContext : public virtual System::IInterface
{
public:
    virtual bool GetAcceptSameValue() const = 0;
    virtual void SetAcceptSameValue(bool value) = 0;
    virtual bool GetReadOnly() const = 0;
    virtual void SetReadOnly(bool value) = 0;
    // A description for the class, which the caller then owns; null lets the
    // view-model registry decide.
    virtual TObjectViewModel *CreateViewModel(const QMetaObject *sourceClass) = 0;
    // Replaces Errors by the problems of Source, one message per line.
    virtual void Validate(QObject *source, QStringList &errors) = 0;
    // Fills a freshly loaded buffer (a new object or a copy of the edited one).
    virtual void SetDefault(QObject *source) = 0;
    // The text rows of the message area under the pages; 0: no area.
    virtual int GetValidatorRows() = 0;
    virtual bool IsValid(QObject *source) = 0;
};

using TObjectEditorContextRef = std::shared_ptr<IObjectEditorContext>;

// The base of every context: no description of its own, no errors, no defaults.
class TObjectEditorContext : public IObjectEditorContext
{
public:
    TObjectEditorContext();
    ~TObjectEditorContext() override;

    bool GetAcceptSameValue() const override { return m_acceptSameValue; }
    void SetAcceptSameValue(bool value) override { m_acceptSameValue = value; }
    bool GetReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool value) override { m_readOnly = value; }

    TObjectViewModel *CreateViewModel(const QMetaObject *sourceClass) override;
    void Validate(QObject *source, QStringList &errors) override;
    void SetDefault(QObject *source) override;
    int GetValidatorRows() override;
    // Validates into a fresh list: valid when it stays empty.
    bool IsValid(QObject *source) override;

private:
    bool m_acceptSameValue = false;
    bool m_readOnly = false;
};

// An editor of one row. An editor class is its meta-object; its class functions are
// virtual members answered by one instance of the class (PropertyEditorClass), so they
// never depend on the instance's own state. Each class needs a Q_INVOKABLE constructor
// without arguments.
class TPropertyEditor : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE TPropertyEditor();
    ~TPropertyEditor() override;

    // Whether this editor takes this published property with this description.
    virtual bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const;
    // Builds the editor's controls of one property into its row container.
    virtual void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                                   TProperty *property, QWidget *container,
                                   TObjectEditorHelper *helper) const;
    // Whether the editor wants a separator between itself and its neighbours.
    virtual bool RequiresSeparators() const;
};

// A reference to an editor class: the instance that answers its class functions.
using TPropertyEditorClass = const TPropertyEditor *;

// The class instance of an editor class (one derived from TPropertyEditor); made on
// first use and kept for the program's life. Null for any other class.
TPropertyEditorClass PropertyEditorClass(const QMetaObject *editorClass);

// The description's EditorClass when set; else the last registered editor that takes
// the property; null when none does.
TPropertyEditorClass FindPropertyEditorClass(const QMetaObject *sourceClass,
                                             const QMetaProperty &propInfo, TProperty *property,
                                             const TObjectEditorContextRef &context);

// The label controls of one page, not owned (the page's widgets own them).
using TLabelList = QList<QPointer<QWidget>>;

// One page of a built view: its name and its container.
struct TEditorPage
{
    QString Name;
    QPointer<QWidget> Container; // Not owned: a child of the page control.
};

// A custom apply: Sender is the helper, Source the edited object, Target the buffer.
using TApplyChangesEvent = System::TMethod<QObject *, QObject *, QObject *>;

// Binds one editor to the edited object. Owned by the view's TObjectEditorHelper.
class TEditorHelper : public QObject
{
    Q_OBJECT

public:
    explicit TEditorHelper(QObject *owner);
    ~TEditorHelper() override;

    // The object whose property the editor shows. Not owned.
    QObject *Source() const { return m_source; }
    // When the object changes: SourceDetaching(new), store, SourceAttached.
    virtual void SetSource(QObject *source);

protected:
    virtual void SourceAttached();
    virtual void SourceDetaching(QObject *newSource);
    bool IsDestroying() const { return m_destroying; }

private:
    QObject *m_source = nullptr; // Not owned.
    bool m_destroying = false;
};

// The editor helper of one named property.
class TPropertyEditorHelper : public TEditorHelper
{
    Q_OBJECT

public:
    explicit TPropertyEditorHelper(QObject *owner);

    const QString &PropertyName() const { return m_propertyName; }
    void SetPropertyName(const QString &name) { m_propertyName = name; }

    // Needs a property name first.
    void SetSource(QObject *source) override;

private:
    QString m_propertyName;
};

// Runs one built view: the edited object, the buffer the editors change, and the
// Apply, OK, Cancel and Reset actions. Owned by the view's container; owns the view
// model, the page list and the label lists.
class TObjectEditorHelper : public QObject
{
    Q_OBJECT

public:
    explicit TObjectEditorHelper(QObject *owner);
    // Subclasses whose StopAsync does something call it in their own destructor.
    ~TObjectEditorHelper() override;

    // Page names in display order with their containers.
    QList<TEditorPage> &Pages() { return m_pages; }
    const QList<TEditorPage> &Pages() const { return m_pages; }
    // The container of the page (name without case); null when there is none.
    QWidget *GetContainer(const QString &page) const;

    // One label list per page, in page order.
    QList<TLabelList> &LabelLists() { return m_labelLists; }

    QObject *Source() const { return m_source; }
    // Reloads the buffer from the object; it must be of SourceClass.
    void SetSource(QObject *source);
    QObject *Buffer() const { return m_buffer; }
    void SetBuffer(QObject *buffer);
    bool Buffered() const { return m_buffered; }
    void SetBuffered(bool buffered);
    const QMetaObject *SourceClass() const { return m_sourceClass; }
    void SetSourceClass(const QMetaObject *sourceClass) { m_sourceClass = sourceClass; }
    TObjectViewModel *ViewModel() const { return m_viewModel.get(); }
    // Takes the view model over; the old one is freed.
    void SetViewModel(TObjectViewModel *viewModel);
    const TObjectEditorContextRef &Context() const { return m_context; }
    void SetContext(const TObjectEditorContextRef &context) { m_context = context; }

    // Where the property editors register their layout procedures.
    UI::IUxGuideNotify &LayoutNotifier() const;

    // Loads the buffer: a copy of Source when buffered, Source itself when not, a new
    // object of SourceClass while there is no source; then the context's defaults.
    void LoadBuffer();
    // Drops the buffer; frees it when buffered.
    void ReleaseBuffer();

    void Apply(QObject *sender);
    void Ok(QObject *sender);
    void Cancel(QObject *sender);
    void Reset();
    // Aligns each page's labels through the object editor in use.
    void AlignLabels();

    virtual void BeginVisualLock(QObject *sender);
    virtual void EndVisualLock();
    // Observes the buffer's property changes; also called with (Buffer, "") after
    // every reload. Abstract.
    virtual void BufferChanged(QObject *sender, const QString &propertyName);
    virtual void StopAsync();
    // Couples the page list with the page tabs. Abstract.
    virtual void MapListBoxToPageControl();

    System::TNotifyEvent OnBufferChange;
    TApplyChangesEvent OnApplyChanges;
    TApplyChangesEvent BeforeApplyChanges;
    TApplyChangesEvent AfterApplyChanges;
    bool CustomApplyChanges = false;
    System::TNotifyEvent OnCancelChanges;

protected:
    // Makes the object the Source of every editor helper of this helper, in creation
    // order.
    void PassBufferToEditors(QObject *buffer);
    bool IsDestroying() const { return m_destroying; }

private:
    void LayoutMetricsChanged(QObject *sender, const QString &propertyName);
    QList<TEditorHelper *> editorHelpers() const;

    QList<TEditorPage> m_pages;
    QList<TLabelList> m_labelLists;
    // Not owned. Guarded: a form that waits to be given the next item still holds the
    // one before, which a schema refresh may already have freed.
    QPointer<QObject> m_source;
    // Owned when buffered, or when made for a view without a source; else the source.
    QObject *m_buffer = nullptr;
    bool m_bufferMadeHere = false;
    bool m_buffered = false;
    const QMetaObject *m_sourceClass = nullptr;
    std::unique_ptr<TObjectViewModel> m_viewModel;
    TObjectEditorContextRef m_context;
    std::unique_ptr<UI::TUxGuideNotify> m_layoutNotifier;
    std::shared_ptr<System::INotifyPropertyChanged> m_layoutMetrics;
    bool m_destroying = false;
};

// The object editor: builds edit forms and embedded views from descriptions. A toolkit
// implements the sixteen layout slots in a subclass and makes one instance of it the
// object editor in use (SetObjectEditor). The base's abstract slots raise
// EAbstractError.
class TObjectEditor
{
public:
    TObjectEditor();
    virtual ~TObjectEditor();

    // --- Layout slots, in the order MakeObjectView and EditObject call them.
    virtual void CreateListBox(QWidget *container, TObjectEditorHelper *helper);
    virtual void ClearContainer(QWidget *container);
    virtual QWidget *CreatePropertyContainer(QWidget *groupContainer, TProperty *property,
                                             TPropertyEditorClass editorClass,
                                             TObjectEditorHelper *helper);
    // Makes one page per entry of the helper's Pages and stores its container there.
    virtual void CreatePageControl(QWidget *container, TObjectEditorHelper *helper,
                                   bool showTabs, const TObjectEditorContextRef &context);
    virtual QWidget *CreateLabel(TProperty *property, QWidget *propertyContainer,
                                 TObjectEditorHelper *helper);
    // Does nothing in the base.
    virtual void SetPropertyHint(TProperty *property, QWidget *propertyContainer);
    virtual void AlignLabelList(const TLabelList &labelList);
    virtual void SetContainerTitle(QWidget *container, TObjectViewModel *viewModel);
    virtual void FitContainer(QWidget *container, TObjectViewModel *viewModel);
    virtual void CreateButtons(QWidget *container, TObjectEditorHelper *helper, bool showOk,
                               bool showCancel, bool showApply, bool showReset);
    virtual QWidget *CreateGroup(QWidget *pageContainer, const QString &groupName,
                                 bool alignToClient, TObjectEditorHelper *helper);
    // The helper of the container, owned by it.
    virtual TObjectEditorHelper *CreateHelper(QWidget *container);
    // Does nothing in the base.
    virtual void FinishGroup(QWidget *groupContainer, const QList<QWidget *> &rows);
    virtual void AddSeparator(QWidget *groupContainer, TObjectEditorHelper *helper);
    // A new modal form named Name; the caller owns it.
    virtual QWidget *CreateFormContainer(const QString &name);
    // Shows the form modally; true when the user accepted.
    virtual bool ShowFormContainer(QWidget *container);

    // --- The service.
    // The description for the class, which the caller owns: the context's, else a new
    // one of the registered view-model class, else a plain TObjectViewModel; all rows
    // read-only when the context is.
    TObjectViewModel *CreateViewModel(const QMetaObject *sourceClass,
                                      const TObjectEditorContextRef &context);
    // Builds the view into an existing container and answers its helper (owned by the
    // container; it owns the view model).
    TObjectEditorHelper *MakeObjectView(const QMetaObject *sourceClass, QWidget *container,
                                        const TObjectEditorContextRef &context);
    void BuildPage(TObjectEditorHelper *helper, const QString &page);
    void BuildGroup(TObjectEditorHelper *helper, const QString &page, const QString &group,
                    TLabelList &labelList);
    // Edits Source in a modal form named after its class with "_Editor"; true when the
    // user accepted. Source changes only through OK or Apply.
    bool EditObject(QObject *source, const TObjectEditorContextRef &context = {});

    // The editor registry; searched from the last registered to the first.
    static void RegisterPropertyEditor(const QMetaObject *editorClass);
    static const QList<const QMetaObject *> &PropertyEditors();
    // Appends a property class to the property-class registry.
    static void RegisterAttribute(const QMetaObject *propertyClass);
};

// The object editor in use; the base (every layout slot abstract) until the toolkit's
// editor is set at start-up.
TObjectEditor &ObjectEditor();
// Makes Editor (which must outlive its use: a static instance) the object editor in
// use, or the base again for null; answers the previous one.
TObjectEditor *SetObjectEditor(TObjectEditor *editor);

// The question of the Reset button: answers a modal result (UI::TModalResult). The
// program's message dialog until replaced.
using TObjectEditorMessageHook = std::function<int(
    const QString &msg, Controls::TMsgDlgType dlgType, Controls::TMsgDlgButtons buttons)>;
// Answers the previous hook; an empty hook puts the message dialog back.
TObjectEditorMessageHook SetObjectEditorMessageHook(TObjectEditorMessageHook hook);

} // namespace Jorv::ObjectEditor
