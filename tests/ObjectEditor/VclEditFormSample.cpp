/*
 * Builds a text box for each text property of the sample object and keeps both in step. The editor
 * creates the box and a helper for each row; the helper writes the user's typing to its source and
 * copies the source's changes back. The context describes the rows, whose spread over pages
 * depends on its Pages field, and refuses one name.
 */
#include "VclEditFormSample.h"

#include "ObjectEditor/VclObjectEditor.h"
#include "ObjectEditor/ViewModel.h"

namespace VclEditFormSample {

using namespace Jorv;
using namespace Jorv::ObjectEditor;

TSampleEditHelper::TSampleEditHelper(QObject *owner, Controls::TJorvEdit *edit) : TPropertyEditorHelper(owner), m_edit(edit)
{
    // textEdited fires for the user's typing but not for setText, so filling the box in
    // BufferChanged does not write back to the source.
    QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (Source())
            Source()->setProperty(PropertyName().toLatin1().constData(), text);
    });
}

void TSampleEditHelper::SourceAttached()
{
    if (auto *source = qobject_cast<System::TNotifyPropertyChanged *>(Source()))
        source->AddObserver(System::TPropertyChangedEvent(this, &TSampleEditHelper::BufferChanged));
    // The first fill: attaching alone changes no property, so no notification would bring the
    // current value.
    BufferChanged(Source(), PropertyName());
}

void TSampleEditHelper::SourceDetaching(QObject *)
{
    // The event must name the same object and method as the one added in SourceAttached, or the
    // observer is not found.
    if (auto *source = qobject_cast<System::TNotifyPropertyChanged *>(Source()))
        source->RemoveObserver(System::TPropertyChangedEvent(this, &TSampleEditHelper::BufferChanged));
}

void TSampleEditHelper::BufferChanged(QObject *, const QString &)
{
    if (m_edit && Source()) {
        const QString value = Source()->property(PropertyName().toLatin1().constData()).toString();
        // Calling setText with equal text would still move the cursor to the end and drop the undo
        // history while the user types.
        if (m_edit->text() != value)
            m_edit->setText(value);
    }
}

// The enclosing metaobject is that of the class declaring the property, so objectName, also a
// QString, is left out: QObject declares it.
bool TSampleTextEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *) const
{
    // The registry is the test program's: other tests' objects keep their own editors.
    return propInfo.enclosingMetaObject() == &TSampleObject::staticMetaObject
           && propInfo.metaType() == QMetaType::fromType<QString>();
}

void TSampleTextEditor::AddPropertyEditor(const QMetaObject *, const QString &propertyName, TProperty *property,
                                          QWidget *container, TObjectEditorHelper *helper) const
{
    auto *const edit = new Controls::TJorvEdit(container);
    edit->setObjectName(QStringLiteral("ed") + propertyName);
    // The cast is unchecked: a row container must come with a dock layout.
    static_cast<Controls::TDockLayout *>(container->layout())->AddControl(edit, Controls::alClient);
    // Only rows of one unit are centred; a taller one, such as Notes with three, fills its space.
    if (GetHeightUnits(property) == 1)
        helper->LayoutNotifier().Add(edit, &CenterAtTextBoxHeight);
    auto *const editHelper = new TSampleEditHelper(helper, edit);
    editHelper->SetPropertyName(propertyName);
}

int TSampleTextEditor::GetHeightUnits(TProperty *property) const
{
    // Any non-empty text counts, whatever it says.
    return property->GetValue(QStringLiteral("AlignToClient")).isEmpty() ? 1 : 3;
}

TObjectViewModel *TSampleContext::CreateViewModel(const QMetaObject *)
{
    auto *const model = new TObjectViewModel;
    model->SetTitle(QStringLiteral("Sample object"));
    model->Add<TProperty>(QStringLiteral("Name"), QStringLiteral("Label=Name,Page=General"));
    model->Add<TProperty>(QStringLiteral("Title"),
                          QStringLiteral("Label=Display title,Page=General,Group=Identity,Hint=Shown in lists"));
    // With 3 pages Path is on Files and Notes on More; with 2 Notes is hidden; with 1 Path moves
    // to General as well.
    if (Pages > 1)
        model->Add<TProperty>(QStringLiteral("Path"), QStringLiteral("Label=Path,Page=Files,Group=Location"));
    else
        model->Add<TProperty>(QStringLiteral("Path"), QStringLiteral("Label=Path,Page=General"));
    if (Pages > 2)
        model->Add<TProperty>(QStringLiteral("Notes"), QStringLiteral("Label=Notes,Page=More,AlignToClient=true"));
    else
        model->Add<TProperty>(QStringLiteral("Notes"), QStringLiteral("Label=Notes,Page=General,ShowInEditor=False"));
    return model;
}

void TSampleContext::Validate(QObject *source, QStringList &errors)
{
    errors.clear();
    // An exact match: "badge" or "Bad" passes, and so does a null source.
    if (auto *sample = qobject_cast<TSampleObject *>(source); sample && sample->Name() == u"bad")
        errors.append(QStringLiteral("The name \"bad\" is refused"));
}

void RegisterSampleEditors()
{
    static const bool registered = [] {
        TObjectEditor::RegisterPropertyEditor(&TSampleTextEditor::staticMetaObject);
        return true;
    }();
    (void)registered;
}

} // namespace VclEditFormSample
