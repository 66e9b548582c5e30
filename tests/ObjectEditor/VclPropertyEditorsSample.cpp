/*
 * Builds an embedded editor view over TPropEditObject and backs it with a fake settings service.
 * TPropEditView first makes sure that the service and the property types are registered, then
 * passes a context to the object editor. The context lets the test describe its rows and fills in
 * an editor class where the test has set none. The editor is chosen from a privately collected
 * list, in registration order.
 */
#include "VclPropertyEditorsSample.h"

#include "VclEditFormTestSupport.h"

#include "ObjectEditor/VclObjectEditor.h"
#include "ObjectEditor/VclPropertyEditors.h"
#include "System/Collections.h"
#include "System/Rtti.h"
#include "System/Services.h"
#include "UI/UxGuideIntf.h"

#include <QFont>

namespace PropEditSample {

using namespace Jorv;
using namespace Jorv::ObjectEditor;

TPropEditObject::TPropEditObject() : m_font(new UI::TFont(this)) {}

// Copies the content into the existing font, so the pointer from Font() stays the same. A null or
// equal font changes nothing and sends no notice.
void TPropEditObject::SetFont(UI::TFont *font)
{
    if (!font || font->SameAs(*m_font))
        return;
    m_font->Assign(*font);
    NotifyPropertyChanged(QStringLiteral("Font"));
}

TPropEditSettings::TPropEditSettings()
{
    // A named font and size give tests a start that does not depend on the system's default font.
    m_editorFont.SetName(QStringLiteral("DejaVu Sans Mono"));
    m_editorFont.SetSize(11);
}

namespace {
class TPropEditSettingsFactory : public System::TServiceFactory
{
public:
    std::shared_ptr<System::IInterface> CreateService() const override
    {
        // The deleter does nothing because the instance is a singleton: releasing the last service
        // pointer must not destroy it.
        return std::shared_ptr<System::IInterface>(&TPropEditSettings::Instance(), [](System::IInterface *) {});
    }
    const System::TServiceClass &ClassType() const override
    {
        // Static because a reference is returned. The class lists the interface id under which the
        // settings can be asked for.
        static const System::TServiceClass cls{QStringLiteral("TPropEditSettings"), {UI::IUISettings::IID()}};
        return cls;
    }
};
} // namespace

TPropEditSettings &TPropEditSettings::Instance()
{
    static TPropEditSettings *settings = [] {
        auto *const instance = new TPropEditSettings;
        // Runs once, inside the initialiser of the static. CreateService calls Instance() again,
        // so it must not be invoked before this initialiser has finished. The instance itself is
        // never deleted.
        System::RegisterServiceFactory(std::make_unique<TPropEditSettingsFactory>());
        return instance;
    }();
    return *settings;
}

void TPropEditSettings::SetWordWrap(bool value)
{
    // An equal value is silent, and the notice goes out after the store, so a listener that reads
    // the property gets the new value. The next two setters work alike.
    if (value != m_wordWrap) {
        m_wordWrap = value;
        NotifyPropertyChanged(QStringLiteral("WordWrap"));
    }
}

void TPropEditSettings::SetTabWidth(int value)
{
    if (value != m_tabWidth) {
        m_tabWidth = value;
        NotifyPropertyChanged(QStringLiteral("TabWidth"));
    }
}

void TPropEditSettings::SetSmartTabs(bool value)
{
    if (value != m_smartTabs) {
        m_smartTabs = value;
        NotifyPropertyChanged(QStringLiteral("SmartTabs"));
    }
}

System::TJorvObjectListBase &TPropEditSettings::Highlighters()
{
    // The interface returns a reference, so the list has to outlast the call; nothing is added to
    // it here.
    static System::TJorvObjectList<QObject> list;
    return list;
}

const QList<const QMetaObject *> &PropEditEditorClasses()
{
    static const QList<const QMetaObject *> classes = [] {
        QList<const QMetaObject *> list;
        // The callback appends each class as it is reported, which keeps the registration order
        // that PropEditChoose depends on.
        RegisterVclPropertyEditors([&list](const QMetaObject *editorClass) { list.append(editorClass); });
        return list;
    }();
    return classes;
}

const QMetaObject *PropEditChoose(const QString &propertyName, TProperty *property)
{
    const QMetaObject &cls = TPropEditObject::staticMetaObject;
    // An unknown name gives index -1 and thereby an invalid QMetaProperty, which is still passed
    // on to the editors.
    const QMetaProperty propInfo = cls.property(cls.indexOfProperty(propertyName.toLatin1().constData()));
    const QList<const QMetaObject *> &classes = PropEditEditorClasses();
    for (auto it = classes.rbegin(); it != classes.rend(); ++it)
        if (PropertyEditorClass(*it)->HandlesProperty(propInfo, property))
            return *it;
    return nullptr;
}

TObjectViewModel *TPropEditContext::CreateViewModel(const QMetaObject *)
{
    auto *const model = new TObjectViewModel;
    model->ShowApplyButton = false;
    model->ShowOkButton = false;
    model->ShowCancelButton = true;
    // Describe must be set by now, since calling an empty std::function throws.
    Describe(*model);
    // A row whose editor class was set in Describe keeps it; the choice by registration order only
    // fills the gaps.
    for (qsizetype i = 0; i < model->Properties().Count(); ++i)
        if (TProperty *const property = model->Properties().Items(i); !property->EditorClass())
            if (const QMetaObject *editor = PropEditChoose(property->Name(), property))
                property->SetEditorClass(editor);
    return model;
}

TPropEditView::TPropEditView(std::function<void(TObjectViewModel &)> describe, bool readOnly)
    : container(std::make_unique<QWidget>())
{
    // Called for its side effect: the settings service has to be registered before editors that
    // follow it are built.
    TPropEditSettings::Instance();
    RegisterFileNameTypes();
    Data::RegisterIdentifierType();
    VclEditFormTests::ObjectEditorMainForm();
    auto context = std::make_shared<TPropEditContext>();
    // The row description and the read-only state go into the context before MakeObjectView
    // receives it.
    context->Describe = std::move(describe);
    context->SetReadOnly(readOnly);
    container->resize(600, 400);
    helper = Jorv::ObjectEditor::ObjectEditor().MakeObjectView(&TPropEditObject::staticMetaObject, container.get(), context);
    helper->SetSource(&source);
}

TPropEditView::~TPropEditView() = default;

TPropEditObject &TPropEditView::Buffer() const
{
    return *qobject_cast<TPropEditObject *>(helper->Buffer());
}

QWidget *TPropEditView::Row(const QString &propertyName) const
{
    // A row is found by its object name, such as rowCount for Count; null if the view has none.
    return container->findChild<QWidget *>(QStringLiteral("row") + propertyName);
}

} // namespace PropEditSample
