/*
 * Supplies the object, context and view that the list editor tests work on. TListView fills a
 * source TListHolder, hands a TListContext to the object editor and sets the source, whose copy
 * becomes the buffer that is edited. The context describes two kinds of form: the holder with its
 * two lists, and the item form, whose properties also shape the grid columns. Changes inside a
 * list reach the outside as property changes of the holder.
 */
#include "VclObjectListSample.h"

#include "ObjectEditor/VclPropertyEditors.h"

namespace ObjectListSample {

using namespace Jorv::ObjectEditor;
using namespace ObjectDataSetTest;

TListHolder::TListHolder()
{
    // One handler serves both lists and tells them apart by the sender.
    const Jorv::System::TJorvCollectionNotifyEvent changed(this, &TListHolder::ListChanged);
    m_columns.AddObserver(changed);
    m_indexes.AddObserver(changed);
}

void TListHolder::ListChanged(Jorv::System::TJorvObjectListBase *sender, QObject *,
                              Jorv::System::TJorvCollectionNotification action)
{
    // The begin and end of an update only bracket changes and alter no item, so they are not
    // announced.
    if (action == Jorv::System::vnBeginUpdate || action == Jorv::System::vnEndUpdate)
        return;
    NotifyPropertyChanged(sender == &m_columns ? QStringLiteral("Columns") : QStringLiteral("Indexes"));
}

void TListHolder::SetColumns(TColumnList *value)
{
    // The content is copied and the member list stays in place, so pointers from Columns() remain
    // valid. Null and the list itself are ignored; the change notice comes from ListChanged, not
    // from here.
    if (value && value != &m_columns)
        m_columns.CopyFrom(*value);
}

void TListHolder::SetIndexes(TIndexList *value)
{
    if (value && value != &m_indexes)
        m_indexes.CopyFrom(*value);
}

namespace {

// The editors are chosen here rather than registered, so that the test program's other
// tests still see an empty registry.
const QMetaObject *chooseEditor(const QMetaObject *sourceClass, TProperty *property)
{
    // Collected once, on the first call, by passing a callback that appends to this list instead
    // of a registry.
    static const QList<const QMetaObject *> classes = [] {
        QList<const QMetaObject *> list;
        RegisterVclPropertyEditors([&list](const QMetaObject *editorClass) { list.append(editorClass); });
        return list;
    }();
    const QMetaProperty propInfo =
        sourceClass->property(sourceClass->indexOfProperty(property->Name().toLatin1().constData()));
    // Walked from the end, so that of several editors that accept the property the last registered
    // one wins.
    for (auto it = classes.rbegin(); it != classes.rend(); ++it)
        if (PropertyEditorClass(*it)->HandlesProperty(propInfo, property))
            return *it;
    return nullptr;
}

} // namespace

// Serves both forms: the holder's class gets the two list rows and returns early, while an item
// class gets its published properties.
TObjectViewModel *TListContext::CreateViewModel(const QMetaObject *sourceClass)
{
    auto *const model = new TObjectViewModel;
    model->ShowApplyButton = false;
    if (sourceClass == &TListHolder::staticMetaObject) {
        model->SetTitle(QStringLiteral("Table design"));
        // The description is a comma-separated row of Name=Value pairs. Default options give
        // Label=Columns,AllowCopyPaste=True,Sortable=True.
        QString columns = QStringLiteral("Label=Columns,AllowCopyPaste=True");
        if (Options.Sortable)
            columns += QStringLiteral(",Sortable=True");
        if (Options.ReadOnly)
            columns += QStringLiteral(",ReadOnly=True");
        model->Add<TProperty>(QStringLiteral("Columns"), columns)
            ->SetEditorClass(&TVclObjectListPropertyEditor::staticMetaObject);
        // The options for sorting and read-only do not reach this row, so tests can use it as the
        // unaffected neighbour.
        model->Add<TProperty>(QStringLiteral("Indexes"), QStringLiteral("Label=Indexes,AllowCopyPaste=True"))
            ->SetEditorClass(&TVclObjectListPropertyEditor::staticMetaObject);
        return model;
    }
    model->SetTitle(QStringLiteral("Column"));
    if (Options.PickDataType && sourceClass == &TColumnItem::staticMetaObject) {
        auto *type = model->Add<TPickListProperty>(QStringLiteral("DataType"), QStringLiteral("Label=Data type"));
        // These are the entries before the first drop-down; GetDataTypes replaces them afterwards.
        for (const char *name : {"INTEGER", "TEXT", "REAL"})
            type->Items().Add(QString::fromLatin1(name));
        type->EditorType = plDropDownList;
        // The handler object is a member of this context, so the context has to exist for as long
        // as the event can fire.
        type->OnGetItems = TGetItemsEvent(&DataTypes, &TDataTypeChoices::GetDataTypes);
    }
    model->AddPublishedProperties(sourceClass);
    // Without a matching editor the property is left as it is.
    for (qsizetype i = 0; i < model->Properties().Count(); ++i)
        if (const QMetaObject *editor = chooseEditor(sourceClass, model->Properties().Items(i)))
            model->Properties().Items(i)->SetEditorClass(editor);
    // Sets the grid heading for Name, apart from the label in the item form.
    if (TProperty *name = model->GetPropertyByName(QStringLiteral("Name")))
        name->SetValue(QStringLiteral("ColumnTitle"), QStringLiteral("Column name"));
    return model;
}

void TDataTypeChoices::GetDataTypes(QObject *, QObject *Source, TListItems &Items)
{
    // Cleared first, or entries would pile up with each drop-down. For a column called name the
    // result is INTEGER, TEXT, TYPE_OF_name; a source that is no column gets just the first two.
    Items.Clear();
    for (const char *name : {"INTEGER", "TEXT"})
        Items.Add(QString::fromLatin1(name));
    if (auto *column = qobject_cast<TColumnItem *>(Source))
        Items.Add(QStringLiteral("TYPE_OF_") + column->Name());
}

TListView::TListView(const TListOptions &options)
    : container(std::make_unique<QWidget>())
{
    VclEditFormTests::ObjectEditorMainForm();
    auto context = std::make_shared<TListContext>();
    // The options must be in place before the context is handed over, because CreateViewModel
    // reads them.
    context->Options = options;
    container->resize(700, 500);
    helper = Jorv::ObjectEditor::ObjectEditor().MakeObjectView(&TListHolder::staticMetaObject, container.get(), context);
    // Filled before SetSource, so that the buffer starts with the columns.
    if (options.WithColumns)
        AddSampleColumns(*source.Columns());
    helper->SetSource(&source);
}

TListView::~TListView() = default;

TListHolder &TListView::Buffer() const
{
    // Refers to the edited copy, not to the source member; the view must have its source set.
    return *qobject_cast<TListHolder *>(helper->Buffer());
}

TListPropertyHelper *TListView::List(const QString &propertyName) const
{
    // The editor is found by its object name, for example lstColumns; null when the view has no
    // such list.
    return helper->findChild<TListPropertyHelper *>(QStringLiteral("lst") + propertyName);
}

void AddSampleColumns(TColumnList &columns)
{
    const struct
    {
        const char *Name;
        const char *Type;
        bool NotNull;
    } rows[] = {{"id", "INTEGER", true}, {"name", "TEXT", false}, {"note", "TEXT", false}};
    for (const auto &row : rows) {
        auto *column = new TColumnItem;
        column->SetName(QString::fromLatin1(row.Name));
        column->SetDataType(QString::fromLatin1(row.Type));
        column->SetNotNull(row.NotNull);
        // Added only when its values are set, so an observer of the list meets a complete item.
        columns.Add(column);
    }
}

} // namespace ObjectListSample
