/*
 * Builds an edit form for an object from its view model and keeps the form's buffer in step with
 * the object being edited. MakeObjectView asks the layout slots for containers, pages, groups and
 * rows, and picks a property editor for a row from the registry. TObjectEditorHelper then holds
 * the buffer: a clone of the source, the source itself, or a new object when there is no source.
 * Apply brings the edits to the source and loads a fresh buffer. The editor in use, the registered
 * property editors and the message hook are shared by the whole process.
 */
#include "ObjectEditor/Base.h"

#include "ObjectEditor/Resetable.h"
#include "System/NotifyProperty.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"
#include "System/Services.h"
#include "UI/UxGuideIntf.h"
#include "UI/UxGuideNotify.h"
#include "UI/ViewFormVcl.h"

#include <QCoreApplication>
#include <QWidget>

#include <map>
#include <source_location>

namespace Jorv::ObjectEditor {

using System::EAbstractError;
using System::EAssertionFailed;

namespace {

// The default argument is evaluated at the call, so the exception carries the place of the failed
// check and not of this function.
void objectEditorAssert(bool condition, const char *failure,
                        std::source_location where = std::source_location::current())
{
    if (!condition)
        throw EAssertionFailed(QStringLiteral("Jorv.ObjectEditor.Base: ") +
                                   QString::fromLatin1(failure),
                               where);
}

[[noreturn]] void objectEditorAbstract(const char *operation)
{
    throw EAbstractError(QString::fromLatin1(operation));
}

} // namespace

// --- Context

TObjectEditorContext::TObjectEditorContext() = default;
TObjectEditorContext::~TObjectEditorContext() = default;

TObjectViewModel *TObjectEditorContext::CreateViewModel(const QMetaObject *)
{
    return nullptr;
}

void TObjectEditorContext::Validate(QObject *, QStringList &errors)
{
    errors.clear();
}

void TObjectEditorContext::SetDefault(QObject *) {}

int TObjectEditorContext::GetValidatorRows()
{
    return 0;
}

// An object counts as valid when Validate leaves the list empty. The default Validate clears it,
// so without an override the answer is true.
bool TObjectEditorContext::IsValid(QObject *source)
{
    QStringList errors;
    Validate(source, errors);
    return errors.isEmpty();
}

// --- Property editors and their registry

TPropertyEditor::TPropertyEditor() = default;
TPropertyEditor::~TPropertyEditor() = default;

bool TPropertyEditor::HandlesProperty(const QMetaProperty &, TProperty *) const
{
    objectEditorAbstract("TPropertyEditor.HandlesProperty");
}

void TPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &, TProperty *,
                                        QWidget *, TObjectEditorHelper *) const
{
    objectEditorAbstract("TPropertyEditor.AddPropertyEditor");
}

bool TPropertyEditor::RequiresSeparators() const
{
    return false;
}

namespace {

QList<const QMetaObject *> &objectEditorPropertyEditors()
{
    static QList<const QMetaObject *> editors;
    return editors;
}

} // namespace

// Keeps one shared instance for each class, made on first request and owned by the map, so callers
// must not delete it and an editor should hold no state of a single row. Returns null for a null
// class or one not derived from TPropertyEditor.
TPropertyEditorClass PropertyEditorClass(const QMetaObject *editorClass)
{
    static std::map<const QMetaObject *, std::unique_ptr<TPropertyEditor>> instances;
    if (!editorClass || !editorClass->inherits(&TPropertyEditor::staticMetaObject))
        return nullptr;
    auto found = instances.find(editorClass);
    if (found == instances.end()) {
        auto *editor = static_cast<TPropertyEditor *>(System::CreateInstance(editorClass));
        found = instances.emplace(editorClass, std::unique_ptr<TPropertyEditor>(editor)).first;
    }
    return found->second.get();
}

// An editor class named by the property itself wins, and if that class is unsuitable the result is
// null with no search. Otherwise the registry is walked from the end, so a later registration
// overrides an earlier one: with three editors, index 2 is asked first, then 1, then 0, and the
// first that handles the property is taken.
TPropertyEditorClass FindPropertyEditorClass(const QMetaObject *, const QMetaProperty &propInfo,
                                             TProperty *property,
                                             const TObjectEditorContextRef &)
{
    if (property && property->EditorClass())
        return PropertyEditorClass(property->EditorClass());
    const QList<const QMetaObject *> &editors = objectEditorPropertyEditors();
    for (qsizetype i = editors.size() - 1; i >= 0; --i) {
        TPropertyEditorClass editor = PropertyEditorClass(editors[i]);
        if (editor->HandlesProperty(propInfo, property))
            return editor;
    }
    return nullptr;
}

void TObjectEditor::RegisterPropertyEditor(const QMetaObject *editorClass)
{
    if (!editorClass || !editorClass->inherits(&TPropertyEditor::staticMetaObject))
        throw System::EInvalidCast(
            QStringLiteral("Register a class derived from TPropertyEditor"));
    objectEditorPropertyEditors().append(editorClass);
}

const QList<const QMetaObject *> &TObjectEditor::PropertyEditors()
{
    return objectEditorPropertyEditors();
}

void TObjectEditor::RegisterAttribute(const QMetaObject *propertyClass)
{
    RegisterPropertyClass(propertyClass);
}

// --- Editor helpers

TEditorHelper::TEditorHelper(QObject *owner)
    : QObject(owner)
{}

TEditorHelper::~TEditorHelper()
{
    m_destroying = true;
    // Virtual calls made from a base destructor stop at this class, so overrides of
    // SourceDetaching in derived classes do not run here; by then their own parts are gone.
    SetSource(nullptr);
}

void TEditorHelper::SetSource(QObject *source)
{
    if (source == m_source)
        return;
    // Called while m_source still holds the old object; the argument is the new one, which may be
    // null.
    SourceDetaching(source);
    m_source = source;
    SourceAttached();
}

void TEditorHelper::SourceAttached() {}

void TEditorHelper::SourceDetaching(QObject *) {}

TPropertyEditorHelper::TPropertyEditorHelper(QObject *owner)
    : TEditorHelper(owner)
{}

void TPropertyEditorHelper::SetSource(QObject *source)
{
    if (!IsDestroying())
        objectEditorAssert(!m_propertyName.isEmpty(),
                           "an editor helper needs its PropertyName before its Source");
    TEditorHelper::SetSource(source);
}

// --- Object editor helper

TObjectEditorHelper::TObjectEditorHelper(QObject *owner)
    : QObject(owner)
    , m_layoutNotifier(std::make_unique<UI::TUxGuideNotify>())
    , m_layoutMetrics(System::AsInterface<System::INotifyPropertyChanged>(UI::UxGuide()))
{
    // The destructor removes this observer with an event built anew from the same object and
    // method, so the two must stay identical.
    m_layoutMetrics->AddObserver(
        System::TPropertyChangedEvent(this, &TObjectEditorHelper::LayoutMetricsChanged));
}

TObjectEditorHelper::~TObjectEditorHelper()
{
    // The flag goes up first so that SetBuffer, reached through ReleaseBuffer, raises no
    // OnBufferChange. The editor helpers are still alive here, as QObject deletes its children
    // after this body, so they can let go of the buffer before it is freed.
    m_destroying = true;
    StopAsync();
    m_layoutMetrics->RemoveObserver(
        System::TPropertyChangedEvent(this, &TObjectEditorHelper::LayoutMetricsChanged));
    m_labelLists.clear();
    m_pages.clear();
    ReleaseBuffer();
    m_viewModel.reset();
}

UI::IUxGuideNotify &TObjectEditorHelper::LayoutNotifier() const
{
    return *m_layoutNotifier;
}

QWidget *TObjectEditorHelper::GetContainer(const QString &page) const
{
    for (const TEditorPage &entry : m_pages) {
        if (entry.Name.compare(page, Qt::CaseInsensitive) == 0)
            return entry.Container;
    }
    return nullptr;
}

void TObjectEditorHelper::SetViewModel(TObjectViewModel *viewModel)
{
    m_viewModel.reset(viewModel);
}

QList<TEditorHelper *> TObjectEditorHelper::editorHelpers() const
{
    // Only direct children count: an editor helper owned by some other object gets no buffer from
    // PassBufferToEditors.
    return findChildren<TEditorHelper *>(Qt::FindDirectChildrenOnly);
}

void TObjectEditorHelper::PassBufferToEditors(QObject *buffer)
{
    for (TEditorHelper *editor : editorHelpers())
        editor->SetSource(buffer);
}

// Swaps the buffer in a fixed order: the editors are given null, the observer moves from the old
// buffer to the new one, and then the editors get the new one. Nothing is freed here;
// ReleaseBuffer deletes the old buffer after this returns.
void TObjectEditorHelper::SetBuffer(QObject *buffer)
{
    if (buffer == m_buffer)
        return;
    PassBufferToEditors(nullptr);
    const System::TPropertyChangedEvent observer(this, &TObjectEditorHelper::BufferChanged);
    if (auto *old = qobject_cast<System::TNotifyPropertyChanged *>(m_buffer))
        old->RemoveObserver(observer);
    m_buffer = buffer;
    // Cleared on each swap, so LoadBuffer has to set it after its SetBuffer call, not before.
    m_bufferMadeHere = false;
    if (auto *observed = qobject_cast<System::TNotifyPropertyChanged *>(m_buffer))
        observed->AddObserver(observer);
    PassBufferToEditors(m_buffer);
    if (!m_destroying && OnBufferChange.IsAssigned())
        OnBufferChange(this);
}

void TObjectEditorHelper::ReleaseBuffer()
{
    QObject *old = m_buffer;
    // A view without a source shows an object of its own even when it is not buffered;
    // that one is freed too, the source never.
    const bool owned = m_buffered || m_bufferMadeHere;
    // Ownership is worked out before this call, because SetBuffer clears m_bufferMadeHere. The
    // call also detaches the editors and the observer before the delete below.
    SetBuffer(nullptr);
    if (owned && old != m_source)
        delete old;
}

void TObjectEditorHelper::LoadBuffer()
{
    objectEditorAssert(m_buffer == nullptr, "a buffer is loaded already; release it first");
    // Lets SetBuffered run before the view is built; nothing is loaded until a view model is set.
    if (!m_viewModel)
        return;
    // Buffered edits go to a clone until Apply. Unbuffered editors work on the source itself,
    // which is why Apply and Reset return early in that mode.
    if (m_source && m_buffered) {
        SetBuffer(System::CloneObject(m_source));
    } else if (m_source) {
        SetBuffer(m_source);
    } else {
        SetBuffer(System::CreateInstance(m_sourceClass));
        m_bufferMadeHere = true;
    }
    if (m_context)
        m_context->SetDefault(m_buffer);
}

void TObjectEditorHelper::SetSource(QObject *source)
{
    if (!m_destroying) {
        objectEditorAssert(m_sourceClass != nullptr,
                           "set the SourceClass of the view before its Source");
        objectEditorAssert(!source || source->metaObject()->inherits(m_sourceClass),
                           "the Source must be an object of the view's SourceClass");
    }
    if (source == m_source)
        return;
    // Releasing comes before the assignment because ReleaseBuffer compares the buffer with the old
    // m_source to decide whether to delete it.
    ReleaseBuffer();
    m_source = source;
    LoadBuffer();
    BufferChanged(m_buffer, QString());
}

void TObjectEditorHelper::SetBuffered(bool buffered)
{
    if (buffered == m_buffered)
        return;
    // Must run under the old mode, since m_buffered decides whether the buffer is owned. When
    // buffering is turned off, a later release would no longer count the clone as owned and would
    // leak it.
    ReleaseBuffer();
    m_buffered = buffered;
    LoadBuffer();
}

// Writes the buffer to the source, or leaves that to the event handlers when CustomApplyChanges is
// set. The buffer is then replaced, so pointers to the old one are dead afterwards.
void TObjectEditorHelper::Apply(QObject *sender)
{
    if (!m_buffer || !m_buffered)
        return;
    BeginVisualLock(sender);
    struct VisualLockGuard
    {
        TObjectEditorHelper *helper;
        ~VisualLockGuard() { helper->EndVisualLock(); }
    } guard{this};

    if (CustomApplyChanges) {
        if (BeforeApplyChanges.IsAssigned())
            BeforeApplyChanges(this, m_source, m_buffer);
        try {
            if (OnApplyChanges.IsAssigned())
                OnApplyChanges(this, m_source, m_buffer);
        } catch (...) {
            // AfterApplyChanges also runs when OnApplyChanges throws, so it can undo what
            // BeforeApplyChanges set up. The rethrow skips the reload below, so the user's edits
            // stay in the buffer.
            if (AfterApplyChanges.IsAssigned())
                AfterApplyChanges(this, m_source, m_buffer);
            throw;
        }
        if (AfterApplyChanges.IsAssigned())
            AfterApplyChanges(this, m_source, m_buffer);
    } else if (m_source) {
        System::CopyObjectProperties(m_buffer, m_source);
    }
    ReleaseBuffer();
    LoadBuffer();
    BufferChanged(m_buffer, QString());
}

void TObjectEditorHelper::Ok(QObject *sender)
{
    Apply(sender);
}

// Copies the source back into the same buffer object, unlike Apply, which replaces it. Equal
// objects are left alone and BufferChanged is not called for them; OnCancelChanges is raised
// either way.
void TObjectEditorHelper::Cancel(QObject *)
{
    if (m_source && m_buffer && m_buffered
        && !System::SameObjectProperties(m_buffer, m_source)) {
        System::CopyObjectProperties(m_source, m_buffer);
        BufferChanged(m_buffer, QString());
    }
    if (OnCancelChanges.IsAssigned())
        OnCancelChanges(this);
}

namespace {

TObjectEditorMessageHook &objectEditorMessageHook()
{
    static TObjectEditorMessageHook hook;
    return hook;
}

int objectEditorAsk(const QString &msg, Controls::TMsgDlgType dlgType,
                    Controls::TMsgDlgButtons buttons)
{
    if (const TObjectEditorMessageHook &hook = objectEditorMessageHook())
        return hook(msg, dlgType, buttons);
    return Controls::JorvMessageDlg(msg, dlgType, buttons, 0);
}

} // namespace

TObjectEditorMessageHook SetObjectEditorMessageHook(TObjectEditorMessageHook hook)
{
    // Returns the hook replaced, so a caller can put it back; an empty one brings back the dialog.
    return std::exchange(objectEditorMessageHook(), std::move(hook));
}

// Changes only the buffer, after a yes from the user; the source follows at the next Apply.
// Without a buffered source, or when the buffer does not implement IResetable, it returns without
// asking.
void TObjectEditorHelper::Reset()
{
    if (!m_source || !m_buffer || !m_buffered)
        return;
    auto *resetable = dynamic_cast<IResetable *>(m_buffer);
    if (!resetable)
        return;
    if (objectEditorAsk(QCoreApplication::translate("Stelvane", "Reset to default values?"),
                        Controls::mtWarning, {Controls::mbYes, Controls::mbNo})
        != UI::mrYes)
        return;
    resetable->Reset();
    BufferChanged(m_buffer, QString());
}

void TObjectEditorHelper::AlignLabels()
{
    for (const TLabelList &labels : m_labelLists)
        ObjectEditor().AlignLabelList(labels);
}

void TObjectEditorHelper::LayoutMetricsChanged(QObject *, const QString &)
{
    AlignLabels();
}

void TObjectEditorHelper::BeginVisualLock(QObject *) {}

void TObjectEditorHelper::EndVisualLock() {}

void TObjectEditorHelper::BufferChanged(QObject *, const QString &)
{
    // SetSource and Apply call this method, so CreateHelper has to supply a derived helper that
    // overrides it, along with MapListBoxToPageControl.
    objectEditorAbstract("TObjectEditorHelper.BufferChanged");
}

void TObjectEditorHelper::StopAsync() {}

void TObjectEditorHelper::MapListBoxToPageControl()
{
    objectEditorAbstract("TObjectEditorHelper.MapListBoxToPageControl");
}

// --- Object editor: layout slots

TObjectEditor::TObjectEditor() = default;
TObjectEditor::~TObjectEditor() = default;

// The layout slots that throw must be overridden by the toolkit's editor; SetPropertyHint and
// FinishGroup are the two that may be left as they are.
void TObjectEditor::CreateListBox(QWidget *, TObjectEditorHelper *)
{
    objectEditorAbstract("TObjectEditor.CreateListBox");
}

void TObjectEditor::ClearContainer(QWidget *)
{
    objectEditorAbstract("TObjectEditor.ClearContainer");
}

QWidget *TObjectEditor::CreatePropertyContainer(QWidget *, TProperty *, TPropertyEditorClass,
                                                TObjectEditorHelper *)
{
    objectEditorAbstract("TObjectEditor.CreatePropertyContainer");
}

void TObjectEditor::CreatePageControl(QWidget *, TObjectEditorHelper *, bool,
                                      const TObjectEditorContextRef &)
{
    objectEditorAbstract("TObjectEditor.CreatePageControl");
}

QWidget *TObjectEditor::CreateLabel(TProperty *, QWidget *, TObjectEditorHelper *)
{
    objectEditorAbstract("TObjectEditor.CreateLabel");
}

void TObjectEditor::SetPropertyHint(TProperty *, QWidget *) {}

void TObjectEditor::AlignLabelList(const TLabelList &)
{
    objectEditorAbstract("TObjectEditor.AlignLabelList");
}

void TObjectEditor::SetContainerTitle(QWidget *, TObjectViewModel *)
{
    objectEditorAbstract("TObjectEditor.SetContainerTitle");
}

void TObjectEditor::FitContainer(QWidget *, TObjectViewModel *)
{
    objectEditorAbstract("TObjectEditor.FitContainer");
}

void TObjectEditor::CreateButtons(QWidget *, TObjectEditorHelper *, bool, bool, bool, bool)
{
    objectEditorAbstract("TObjectEditor.CreateButtons");
}

QWidget *TObjectEditor::CreateGroup(QWidget *, const QString &, bool, TObjectEditorHelper *)
{
    objectEditorAbstract("TObjectEditor.CreateGroup");
}

TObjectEditorHelper *TObjectEditor::CreateHelper(QWidget *)
{
    objectEditorAbstract("TObjectEditor.CreateHelper");
}

void TObjectEditor::FinishGroup(QWidget *, const QList<QWidget *> &) {}

void TObjectEditor::AddSeparator(QWidget *, TObjectEditorHelper *)
{
    objectEditorAbstract("TObjectEditor.AddSeparator");
}

QWidget *TObjectEditor::CreateFormContainer(const QString &)
{
    objectEditorAbstract("TObjectEditor.CreateFormContainer");
}

bool TObjectEditor::ShowFormContainer(QWidget *)
{
    objectEditorAbstract("TObjectEditor.ShowFormContainer");
}

// --- Object editor: the service

namespace {

void objectEditorMarkReadOnly(TObjectViewModel &viewModel)
{
    for (qsizetype i = 0; i < viewModel.Properties().Count(); ++i)
        viewModel.Properties()[i]->SetValue(QStringLiteral("ReadOnly"), QStringLiteral("True"));
}

bool objectEditorIsReadOnly(const TObjectEditorContextRef &context)
{
    return context && context->GetReadOnly();
}

// The published property of that name (compared without case); invalid when the class
// has none.
QMetaProperty objectEditorPublishedProperty(const QMetaObject *cls, const QString &name)
{
    for (const QMetaProperty &property : System::PublishedProperties(cls)) {
        if (name.compare(QLatin1StringView(property.name()), Qt::CaseInsensitive) == 0)
            return property;
    }
    return {};
}

bool objectEditorSameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Tries three sources in turn: the context, the view model class found for the source class, and
// the plain TObjectViewModel. The caller owns the result; until the release it sits in a
// unique_ptr, so a throw while marking rows does not leak it.
TObjectViewModel *TObjectEditor::CreateViewModel(const QMetaObject *sourceClass,
                                                  const TObjectEditorContextRef &context)
{
    std::unique_ptr<TObjectViewModel> viewModel;
    if (context)
        viewModel.reset(context->CreateViewModel(sourceClass));
    if (!viewModel) {
        const QMetaObject *cls = FindObjectViewModelClass(sourceClass);
        viewModel.reset(static_cast<TObjectViewModel *>(
            System::CreateInstance(cls ? cls : &TObjectViewModel::staticMetaObject)));
    }
    if (objectEditorIsReadOnly(context))
        objectEditorMarkReadOnly(*viewModel);
    return viewModel.release();
}

TObjectEditorHelper *TObjectEditor::MakeObjectView(const QMetaObject *sourceClass,
                                                   QWidget *container,
                                                   const TObjectEditorContextRef &context)
{
    objectEditorAssert(sourceClass != nullptr, "MakeObjectView needs the class to edit");
    objectEditorAssert(container != nullptr, "MakeObjectView needs a container");
    ClearContainer(container);

    std::unique_ptr<TObjectViewModel> viewModel(CreateViewModel(sourceClass, context));
    if (viewModel->Properties().IsEmpty()) {
        viewModel->AddPublishedProperties(sourceClass);
        // The rows described just now are read-only too in a read-only edit.
        if (objectEditorIsReadOnly(context))
            objectEditorMarkReadOnly(*viewModel);
    }
    objectEditorAssert(viewModel->ShowList || viewModel->ShowTabs,
                       "the view model must show the page list or the page tabs");
    SetContainerTitle(container, viewModel.get());

    TObjectEditorHelper *helper = CreateHelper(container);
    // The reset button does not count: with only ShowResetButton on, anyButton is false, no
    // buttons are made and edits go straight to the source.
    const bool anyButton = viewModel->ShowOkButton || viewModel->ShowCancelButton
                           || viewModel->ShowApplyButton;
    helper->SetContext(context);
    // The view model is set further down, so a LoadBuffer started here returns at once; the first
    // buffer is loaded near the end, when the editors exist to receive it.
    helper->SetBuffered(anyButton);
    helper->SetSourceClass(sourceClass);
    TObjectViewModel *model = viewModel.release();
    helper->SetViewModel(model);

    if (anyButton)
        CreateButtons(container, helper, model->ShowOkButton, model->ShowCancelButton,
                      model->ShowApplyButton, model->ShowResetButton);
    QStringList pages;
    model->GetPages(pages);
    // Containers start as null under their page names. BuildGroup looks them up through
    // GetContainer, so CreatePageControl has to fill them in before BuildPage runs.
    helper->Pages().clear();
    for (const QString &page : pages)
        helper->Pages().append(TEditorPage{page, nullptr});
    if (model->ShowList && pages.size() > 1)
        CreateListBox(container, helper);
    CreatePageControl(container, helper, model->ShowTabs, context);
    for (const QString &page : pages)
        BuildPage(helper, page);

    helper->AlignLabels();
    helper->MapListBoxToPageControl();
    // No source is set yet, so this gives the editors a new object of sourceClass; a later
    // SetSource deletes it.
    helper->LoadBuffer();
    FitContainer(container, model);
    return helper;
}

// Gathers the labels of all groups on the page into one list, so AlignLabels treats them together
// across group borders.
void TObjectEditor::BuildPage(TObjectEditorHelper *helper, const QString &page)
{
    QStringList groups;
    helper->ViewModel()->GetGroups(page, groups);
    TLabelList labels;
    for (const QString &group : groups)
        BuildGroup(helper, page, group, labels);
    helper->LabelLists().append(labels);
}

void TObjectEditor::BuildGroup(TObjectEditorHelper *helper, const QString &page,
                               const QString &group, TLabelList &labelList)
{
    const System::TJorvObjectList<TProperty> &properties = helper->ViewModel()->Properties();
    const QMetaObject *sourceClass = helper->SourceClass();
    auto inGroup = [&](const TProperty *property) {
        return objectEditorSameText(property->GetValue(QStringLiteral("Page")), page)
               && objectEditorSameText(property->GetValue(QStringLiteral("Group")), group);
    };

    QWidget *pageContainer = helper->GetContainer(page);
    // Settled in a pass of its own because CreateGroup needs the answer before the first row
    // exists; one matching property is enough.
    bool alignToClient = false;
    for (qsizetype i = 0; i < properties.Count(); ++i) {
        if (inGroup(properties[i]) && properties[i]->IsTrue(QStringLiteral("AlignToClient")))
            alignToClient = true;
    }
    QWidget *groupContainer = CreateGroup(pageContainer, group, alignToClient, helper);

    QList<QWidget *> rows;
    TPropertyEditorClass previous = nullptr;
    for (qsizetype i = 0; i < properties.Count(); ++i) {
        TProperty *property = properties[i];
        const QMetaProperty propInfo =
            objectEditorPublishedProperty(sourceClass, property->Name());
        if (!propInfo.isValid() || !inGroup(property)
            || property->IsFalse(QStringLiteral("ShowInEditor")))
            continue;
        TPropertyEditorClass editor =
            FindPropertyEditorClass(sourceClass, propInfo, property, helper->Context());
        if (!editor)
            continue;
        // A separator goes between two neighbours when either asks for it, and not before the
        // first row. If of rows A, B and C only B requires separators, one lands between A and B
        // and one between B and C.
        if (previous && (previous->RequiresSeparators() || editor->RequiresSeparators()))
            AddSeparator(groupContainer, helper);
        QWidget *row = CreatePropertyContainer(groupContainer, property, editor, helper);
        if (!property->GetValue(QStringLiteral("Label")).isEmpty())
            labelList.append(CreateLabel(property, row, helper));
        editor->AddPropertyEditor(sourceClass, property->Name(), property, row, helper);
        SetPropertyHint(property, row);
        rows.append(row);
        previous = editor;
    }
    FinishGroup(groupContainer, rows);
}

// The form is owned here and is destroyed on return or on a throw. Its view is built for the
// object's own class, so the SourceClass check in SetSource holds.
bool TObjectEditor::EditObject(QObject *source, const TObjectEditorContextRef &context)
{
    objectEditorAssert(source != nullptr, "EditObject needs the object to edit");
    std::unique_ptr<QWidget> container(
        CreateFormContainer(System::ClassName(source) + QStringLiteral("_Editor")));
    TObjectEditorHelper *helper = MakeObjectView(source->metaObject(), container.get(), context);
    helper->SetSource(source);
    return ShowFormContainer(container.get());
}

// --- The object editor in use

namespace {

// The base answers every layout slot with the abstract-call error until the toolkit's
// editor is set.
TObjectEditor &objectEditorBase()
{
    static TObjectEditor base;
    return base;
}

// Returns the pointer by reference so SetObjectEditor can assign it. It starts at the base editor,
// and SetObjectEditor turns null into the base, so ObjectEditor() can dereference it unchecked.
TObjectEditor *&objectEditorInUse()
{
    static TObjectEditor *inUse = &objectEditorBase();
    return inUse;
}

} // namespace

TObjectEditor &ObjectEditor()
{
    return *objectEditorInUse();
}

// Keeps the pointer without taking ownership, so the editor must outlive its use. Passing the
// returned previous editor back restores it; null selects the base.
TObjectEditor *SetObjectEditor(TObjectEditor *editor)
{
    TObjectEditor *previous = objectEditorInUse();
    objectEditorInUse() = editor ? editor : &objectEditorBase();
    return previous;
}

} // namespace Jorv::ObjectEditor
