#pragma once

#include "ObjectDataSetTestSupport.h"
#include "ObjectEditor/Base.h"
#include "ObjectEditor/VclObjectListProp.h"
#include "VclEditFormTestSupport.h"

#include <QWidget>

#include <memory>

// An edited object with two object lists of different item types, as a table design
// holds its columns and its indexes, and its embedded edit view for the list-editor
// tests and the window check.

namespace ObjectListSample {

// Three columns "id", "name", "note"; "id" alone is NOT NULL.
void AddSampleColumns(ObjectDataSetTest::TColumnList &columns);

class TListHolder : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(ObjectDataSetTest::TColumnList *Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(ObjectDataSetTest::TIndexList *Indexes READ Indexes WRITE SetIndexes)

public:
    Q_INVOKABLE TListHolder();
    ObjectDataSetTest::TColumnList *Columns() { return &m_columns; }
    void SetColumns(ObjectDataSetTest::TColumnList *value);
    ObjectDataSetTest::TIndexList *Indexes() { return &m_indexes; }
    void SetIndexes(ObjectDataSetTest::TIndexList *value);

private:
    // A design announces a change of its lists as a change of itself, so the form's
    // OK follows list edits.
    void ListChanged(Jorv::System::TJorvObjectListBase *sender, QObject *item,
                     Jorv::System::TJorvCollectionNotification action);

    ObjectDataSetTest::TColumnList m_columns;
    ObjectDataSetTest::TIndexList m_indexes;
};

struct TListOptions
{
    bool Sortable = true;
    bool ReadOnly = false;
    // The source starts with the sample columns.
    bool WithColumns = false;
    // A column's type is picked from a list that its handler extends by the column.
    bool PickDataType = false;
};

// Rows for both lists (copy and paste on; moving as the options say), and every
// property of an item's class in its item form.
// The types a column may take: the fixed ones and one named after the column.
class TDataTypeChoices : public QObject
{
public:
    void GetDataTypes(QObject *Sender, QObject *Source, Jorv::ObjectEditor::TListItems &Items);
};

class TListContext : public Jorv::ObjectEditor::TObjectEditorContext
{
public:
    TListOptions Options;
    TDataTypeChoices DataTypes;
    Jorv::ObjectEditor::TObjectViewModel *CreateViewModel(const QMetaObject *sourceClass) override;
};

// The embedded view of a TListHolder; the buffer is a copy of Source.
struct TListView
{
    explicit TListView(const TListOptions &options = {});
    ~TListView();
    TListHolder &Buffer() const;
    Jorv::ObjectEditor::TListPropertyHelper *List(const QString &propertyName) const;

    VclEditFormTests::VclEditorInUse editorInUse; // Outlives the view.
    std::unique_ptr<QWidget> container;
    TListHolder source;
    Jorv::ObjectEditor::TObjectEditorHelper *helper = nullptr;
};


} // namespace ObjectListSample
