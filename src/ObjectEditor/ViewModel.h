#pragma once

#include "System/Collections.h"
#include "System/Platform/Method.h"
#include "UI/OpenDialogIntf.h"

#include <QFlags>
#include <QList>
#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Jorv::ObjectEditor {

// The text of a property that names a file, and of one that names a folder. Strings in
// every way, but types of their own for reflection, so that edit forms give them a
// file or folder picker and the serializer stores them as text.
class TFileName : public QString
{
public:
    using QString::QString;
    TFileName() = default;
    TFileName(const QString &text)
        : QString(text)
    {}
};

class TDirectoryName : public QString
{
public:
    using QString::QString;
    TDirectoryName() = default;
    TDirectoryName(const QString &text)
        : QString(text)
    {}
};

// Registers the conversions of TFileName and TDirectoryName to and from QString, once.
// The unit does it when the program starts; classes that may be read before that call
// it themselves.
void RegisterFileNameTypes();

// The options of the file dialog that a file-name row opens: the dialog service's own.
using UI::TOpenOption;
using UI::TOpenOptionEx;
using UI::TOpenOptions;
using UI::TOpenOptionsEx;
using enum UI::TOpenOption;
using enum UI::TOpenOptionEx;

// A list of texts each of which may carry a value beside it: the choices of a list
// property, where a pick list keeps each entry's ordinal with its name.
class TListItems
{
public:
    qsizetype Count() const { return m_texts.size(); }
    bool IsEmpty() const { return m_texts.isEmpty(); }
    const QString &Strings(qsizetype index) const { return m_texts.at(index); }
    const QVariant &Objects(qsizetype index) const { return m_objects.at(index); }

    void Add(const QString &text, const QVariant &object = {});
    void Clear();
    // Ignoring the case of the text, as choices are matched; -1 when absent.
    qsizetype IndexOf(const QString &text) const;
    qsizetype IndexOfObject(const QVariant &object) const;

    const QStringList &Texts() const { return m_texts; }
    // Replaces the list by the texts, without objects.
    void SetTexts(const QStringList &texts);

    bool operator==(const TListItems &other) const = default;

private:
    QStringList m_texts;
    QList<QVariant> m_objects; // m_objects[i] belongs to m_texts[i]
};

class TProperty;
class TObjectViewModel;

// Supplies the choices of a property at edit time: Source is the edited object.
using TGetItemsEvent = System::TMethod<QObject * /*sender*/, QObject * /*source*/, TListItems &>;
using TRefreshItemsEvent = System::TMethod<TProperty *>;
using TPropertyInit = System::TMethod<QObject * /*sender*/, TProperty *>;

// The description of one row of an edit form: which property of the edited object it
// shows and how, in key=value attributes.
//
// A property class is its meta-object. Its class functions (HandlesProperty) are
// virtual members answered by one instance of the class that the registry keeps, so
// they never depend on the instance's own state.
class TProperty : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE TProperty();
    ~TProperty() override;

    // Class function: whether this class describes such a published property when a
    // view model is filled automatically. The base takes every property.
    virtual bool HandlesProperty(const QMetaProperty &propInfo) const;
    // Fills the item from a published property: its name, and "Label=" with that name
    // as the only attribute.
    virtual void Initialize(const QMetaProperty &propInfo);

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // Key=Value lines; keys compare without case.
    const QStringList &Attributes() const { return m_attributes; }
    // The lines as comma text: only commas separate, and an item holding a comma or a
    // double quote is written in double quotes.
    QString Properties() const;
    // Replaces every attribute by those of the comma text.
    void SetProperties(const QString &commaText);
    // The value of the first attribute with that key; "" when there is none.
    QString GetValue(const QString &key) const;
    // Sets or replaces the attribute; an empty value removes it.
    void SetValue(const QString &key, const QString &value);
    // Whether the attribute reads "True", without case.
    bool IsTrue(const QString &key) const;
    // Whether the attribute reads "False", without case: for attributes that are on
    // unless cleared.
    bool IsFalse(const QString &key) const;

    TObjectViewModel *Owner() const { return m_owner; }

    // The property editor class that this row must get (a class derived from
    // TPropertyEditor), or null to let the editor registry choose.
    const QMetaObject *EditorClass() const { return m_editorClass; }
    // Raises "Invalid Value parameter in TAttribute.SetEditorClass" for any other class
    // and keeps the old one.
    void SetEditorClass(const QMetaObject *editorClass);

    TGetItemsEvent OnGetItems;

private:
    friend class TObjectViewModel;

    qsizetype indexOfKey(const QString &key) const;

    QString m_name;
    QStringList m_attributes;
    TObjectViewModel *m_owner = nullptr;       // Not owned: the view model holding the item.
    const QMetaObject *m_editorClass = nullptr; // Not owned: a static meta-object.
};

class TStringProperty : public TProperty
{
    Q_OBJECT

public:
    Q_INVOKABLE TStringProperty();

    // Plain strings and identifier texts.
    bool HandlesProperty(const QMetaProperty &propInfo) const override;
    bool MultiLine() const { return IsTrue(QStringLiteral("MultiLine")); }
};

class TFileNameProperty : public TProperty
{
    Q_OBJECT

public:
    Q_INVOKABLE TFileNameProperty();

    // TFileName properties.
    bool HandlesProperty(const QMetaProperty &propInfo) const override;

    QString DefaultExt;
    QString Title;
    QString Filter;
    QString InitialDir;
    TOpenOptions Options = TOpenOptions(ofHideReadOnly | ofEnableSizing);
    TOpenOptionsEx OptionsEx;
    bool IsSaveDialog = false;
};

class TDirectoryNameProperty : public TProperty
{
    Q_OBJECT

public:
    Q_INVOKABLE TDirectoryNameProperty();

    // TDirectoryName properties.
    bool HandlesProperty(const QMetaProperty &propInfo) const override;

    QString Title;
    QString InitialDir;
};

// A property chosen from a list of texts.
class TBaseListProperty : public TProperty
{
    Q_OBJECT

public:
    Q_INVOKABLE TBaseListProperty();

    TListItems &Items() { return m_items; }
    const TListItems &Items() const { return m_items; }
    void SetItems(const TListItems &items) { m_items = items; }
    // The texts shown for the items, where they differ from the items themselves.
    TListItems &DisplayValues() { return m_displayValues; }
    const TListItems &DisplayValues() const { return m_displayValues; }
    void SetDisplayValues(const TListItems &values) { m_displayValues = values; }

    // The shown text of item Index: its display value when there is one, else the item.
    QString GetDisplayValue(qsizetype index) const;

    TRefreshItemsEvent OnRefreshItems;

private:
    TListItems m_items;
    TListItems m_displayValues;
};

enum TPickListEditorType { plRadioGroup, plDropDown, plDropDownList };

// One value of an enumeration; Items hold the value names with their ordinals.
class TPickListProperty : public TBaseListProperty
{
    Q_OBJECT

public:
    Q_INVOKABLE TPickListProperty();

    // Enumerations other than Boolean (and not sets).
    bool HandlesProperty(const QMetaProperty &propInfo) const override;
    // Items and DisplayValues become the value names with their ordinals.
    void Initialize(const QMetaProperty &propInfo) override;

    TPickListEditorType EditorType = plRadioGroup;
};

// A set of enumeration values; Items hold the element names with their ordinals.
class TCheckListProperty : public TBaseListProperty
{
    Q_OBJECT

public:
    Q_INVOKABLE TCheckListProperty();

    // Sets (flag types).
    bool HandlesProperty(const QMetaProperty &propInfo) const override;
    // Items become the element names with their ordinals; DisplayValues stay.
    void Initialize(const QMetaProperty &propInfo) override;
};

// A list of field names chosen from the fields that OnGetItems supplies. Only by
// explicit Add.
class TFieldListProperty : public TProperty
{
    Q_OBJECT

public:
    Q_INVOKABLE TFieldListProperty();

    bool HandlesProperty(const QMetaProperty &propInfo) const override;
};

// A text with a command button beside it. Only by explicit Add.
class TCommandProperty : public TStringProperty
{
    Q_OBJECT

public:
    Q_INVOKABLE TCommandProperty();

    bool HandlesProperty(const QMetaProperty &propInfo) const override;

    System::TNotifyEvent OnExecute;
};

// The description of an edit form: one TProperty per row, in display order.
//
// A view-model class is its meta-object; its class function SourceClassType is a
// virtual member answered by one instance that the registry keeps.
class TObjectViewModel : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE TObjectViewModel();
    ~TObjectViewModel() override;

    // Class function: the class whose objects this view-model class describes; the
    // base answers QObject.
    virtual const QMetaObject *SourceClassType() const;
    // Called for every property added; the base fires OnAttributeInit.
    virtual void DoAttributeInit(TProperty *property);

    System::TJorvObjectList<TProperty> &Properties() { return m_properties; }
    const System::TJorvObjectList<TProperty> &Properties() const { return m_properties; }

    // Creates an item of the property class, with exactly the attributes of the comma
    // text (Initialize is not called), and appends it.
    TProperty *Add(const QMetaObject *propertyClass, const QString &name,
                   const QString &properties);
    template <class T>
    T *Add(const QString &name, const QString &properties)
    {
        return static_cast<T *>(Add(&T::staticMetaObject, name, properties));
    }
    // The first item of that name, without case; null when there is none.
    TProperty *GetPropertyByName(const QString &name) const;
    void Clear();
    // The distinct "Page" values in item order (compared without case).
    void GetPages(QStringList &list) const;
    // The distinct "Group" values of the items on the page, in item order.
    void GetGroups(const QString &page, QStringList &list) const;
    // Adds a description for every published property of the class that has none yet,
    // base class first, each of the class the property-class registry chooses.
    void AddPublishedProperties(const QMetaObject *sourceClass);
    // The same for SourceClassType.
    void AddPublishedProperties();

    const QString &Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }

    bool ShowList = true;
    bool ShowTabs = true;
    bool ShowOkButton = true;
    bool ShowCancelButton = true;
    bool ShowApplyButton = true;
    bool ShowResetButton = false;
    TPropertyInit OnAttributeInit;

private:
    void PropertiesChanged(System::TJorvObjectListBase *sender, QObject *item,
                           System::TJorvCollectionNotification action);

    System::TJorvObjectList<TProperty> m_properties;
    QString m_title;
};

// The view-model classes, first registered first. Filled while the program starts.
void RegisterObjectViewModelClass(const QMetaObject *viewModelClass);
// The first registered class whose SourceClassType is exactly the class (a derived
// class does not match); null when there is none.
const QMetaObject *FindObjectViewModelClass(const QMetaObject *sourceClass);
// The instance of a view-model class that answers its class functions.
const TObjectViewModel *ObjectViewModelClass(const QMetaObject *viewModelClass);

// The property classes. The registry starts with the program's own nine (TProperty,
// TStringProperty, TFileNameProperty, TBaseListProperty, TPickListProperty,
// TCheckListProperty, TDirectoryNameProperty, TFieldListProperty, TCommandProperty);
// TObjectEditor::RegisterAttribute appends further ones.
void RegisterPropertyClass(const QMetaObject *propertyClass);
// The last registered class whose HandlesProperty takes the property; null when none.
const QMetaObject *FindPropertyClass(const QMetaProperty &propInfo);
// The instance of a property class that answers its class functions.
const TProperty *PropertyClass(const QMetaObject *propertyClass);

// The read-only "Source" row of the export options.
TStringProperty *AddExportSourceProperty(TObjectViewModel &viewModel);
// The "FileName" row of the export options, with a save dialog that asks before it
// overwrites.
TFileNameProperty *AddExportFileNameProperty(TObjectViewModel &viewModel, const QString &title,
                                             const QString &defaultExt, const QString &filter,
                                             const QString &initialDir);

} // namespace Jorv::ObjectEditor

Q_DECLARE_METATYPE(Jorv::ObjectEditor::TFileName)
Q_DECLARE_METATYPE(Jorv::ObjectEditor::TDirectoryName)
