/*
 * Builds, in each view model's constructor, the ordered list of rows that describes how one kind
 * of SQLite schema item is edited. A constructor sets the title and button switches, then sends
 * its rows through a short-lived TSchemaRows, which creates the properties in the view model and
 * sets their attributes as key and text value. Labels, pages, groups and hints pass through one
 * translation helper on the way. The one shared state is the constraint-name switch, which is read
 * while the rows are added, so it has to be set before a view model is constructed. Registration
 * hands the classes' meta-objects to the object editor.
 */
#include "Common/ViewModels.h"

#include "Data/SQLite3/Metadata.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"

#include <QCoreApplication>

#include <QList>

namespace Stelvane {

using namespace Jorv::ObjectEditor;
using namespace Jorv::SQLite3;

namespace {

// Read only while rows are being added: changing it leaves view models that already exist as they
// are.
bool schemaViewModelsShowConstraintNames = true;

// Labels that stay English in every language: SQL's own words and short marks.
bool schemaViewModelsFixedText(const char *text)
{
    // The comparison is exact and covers the whole text, so "On Conflict" stays English while "Not
    // Null Conflict Clause" goes to the translator.
    for (const char *fixed : {"PK", "FK", "On Conflict", "On Delete", "On Update", "Match", "Deferrable",
                              "Initially"})
        if (qstrcmp(text, fixed) == 0)
            return true;
    return false;
}

// The context "Stelvane" and the English text together are the lookup key, so rewording a label
// here also needs its translation entry changed. With no entry, translate gives the English text
// back.
QString schemaViewModelsText(const char *text)
{
    return schemaViewModelsFixedText(text) ? QString::fromLatin1(text)
                                           : QCoreApplication::translate("Stelvane", text);
}

// Label and column title of one row: both, only one of them, or none.
struct TSchemaRowCaption
{
    // A null pointer means that the attribute is not set at all, which is not the same as setting
    // it to an empty text.
    const char *Label = nullptr;
    const char *Title = nullptr;
};
TSchemaRowCaption schemaRowsBoth(const char *text) { return {text, text}; }
TSchemaRowCaption schemaRowsLabelOnly(const char *text) { return {text, nullptr}; }
TSchemaRowCaption schemaRowsTitleOnly(const char *text) { return {nullptr, text}; }
// For rows that carry neither text, such as a list or script with a page to itself, where the page
// name already says what it is.
TSchemaRowCaption schemaRowsNoCaption() { return {}; }

// The empty first item stands for no conflict clause; the others are SQL keywords and are
// therefore never translated. The list is built on the first call and shared by reference
// afterwards.
const QStringList &schemaRowsConflictClauseItems()
{
    static const QStringList items{QString(), QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"),
                                   QStringLiteral("FAIL"), QStringLiteral("IGNORE"), QStringLiteral("REPLACE")};
    return items;
}

// The empty item leaves the storage word out, which SQLite takes as VIRTUAL.
const QStringList &schemaRowsGeneratedStorageItems()
{
    static const QStringList items{QString(), QStringLiteral("STORED"), QStringLiteral("VIRTUAL")};
    return items;
}

// The empty item means that no action is written, which SQLite treats like NO ACTION.
const QStringList &schemaRowsForeignKeyActionItems()
{
    static const QStringList items{QString(),           QStringLiteral("SET NULL"), QStringLiteral("SET DEFAULT"),
                                   QStringLiteral("CASCADE"), QStringLiteral("RESTRICT"), QStringLiteral("NO ACTION")};
    return items;
}

// Adds the rows of one description in order, each with its attributes in the order
// Page, Group, Label, ColumnTitle and the further ones.
class TSchemaRows
{
public:
    // Holds a reference to the view model under construction, so the object must not outlive it;
    // the constructors here keep it as a local variable.
    explicit TSchemaRows(TObjectViewModel &ViewModel) : FViewModel(ViewModel) {}

    // Creates a property of class T and gives it its attributes. The order of the calls is the
    // order in which the rows are added. The property is returned so that a caller can set more on
    // it, as AddPick does with its items.
    template <class T>
    T *Add(const char *Name, const char *Page, TSchemaRowCaption Caption,
           const QList<const char *> &Further = {}, const char *Group = nullptr)
    {
        auto *property = FViewModel.Add<T>(QString::fromLatin1(Name), QString());
        property->SetValue(QStringLiteral("Page"), schemaViewModelsText(Page));
        if (Group)
            property->SetValue(QStringLiteral("Group"), schemaViewModelsText(Group));
        if (Caption.Label)
            property->SetValue(QStringLiteral("Label"), schemaViewModelsText(Caption.Label));
        if (Caption.Title)
            property->SetValue(QStringLiteral("ColumnTitle"), schemaViewModelsText(Caption.Title));
        for (const char *attribute : Further) {
            const QString text = QString::fromLatin1(attribute);
            // Splits at the first equals sign, so a value may contain further ones.
            // "ReadOnly=True" has it at 8, which gives the key "ReadOnly" and, from position 9,
            // the value "True". Each entry needs the sign: without it indexOf gives -1, and the
            // whole text would become both key and value.
            const qsizetype equals = text.indexOf(u'=');
            const QString key = text.left(equals);
            QString value = text.mid(equals + 1);
            // Only hints are prose and get translated; the other values are switches or fixed
            // names, such as Syntax=SQL. The lookup needs the original char text, and the position
            // found in the QString fits it because Latin-1 has one byte per character: for "Hint="
            // equals is 4, so the text starts at attribute + 5.
            if (key == QLatin1StringView("Hint"))
                value = schemaViewModelsText(attribute + equals + 1);
            property->SetValue(key, value);
        }
        return property;
    }

    // A constraint-name row, only while the switch is on.
    template <class T>
    void AddName(const char *Name, const char *Page, TSchemaRowCaption Caption, const char *Group = nullptr)
    {
        // With the switch off the property is not created at all, rather than hidden. That is why
        // nothing is returned: a caller could not count on having a row.
        if (ShowConstraintNames())
            Add<T>(Name, Page, Caption, {}, Group);
    }

    // Adds the row first and then fills its choices in the order of Items. The choices are not
    // translated, since they are SQL words or module names. This overload takes no further
    // attributes; a pick row that needs some must set them on the returned property.
    TPickListProperty *AddPick(const char *Name, const char *Page, TSchemaRowCaption Caption,
                               const QStringList &Items, TPickListEditorType EditorType,
                               const char *Group = nullptr)
    {
        auto *property = Add<TPickListProperty>(Name, Page, Caption, {}, Group);
        for (const QString &item : Items)
            property->Items().Add(item);
        property->EditorType = EditorType;
        return property;
    }

    // The row number is for display only, so it is read-only in each description that has it.
    void AddRecNo(const char *Page = "General") { Add<TProperty>("RecNo", Page, schemaRowsBoth("RecNo"), {"ReadOnly=True"}); }

private:
    TObjectViewModel &FViewModel;
};

// For pick rows whose real choices depend on the open database, such as column, table or collation
// names: the description itself offers only the empty choice.
const QStringList &schemaRowsEmptyItem()
{
    static const QStringList items{QString()};
    return items;
}

// Shared by pages that consist of one list of sub-items. Such a list has no place in a grid cell,
// hence ColumnVisible=False. The pointers stay valid after the return because string literals live
// as long as the program.
QList<const char *> schemaRowsListPageAttributes()
{
    return {"ColumnVisible=False", "AlignToClient=True", "AllowCopyPaste=True"};
}

// The scripts can be read here but not edited, and they are kept out of grids.
QList<const char *> schemaRowsScriptAttributes()
{
    return {"ColumnVisible=False", "MultiLine=True", "Syntax=SQL", "ReadOnly=True", "AlignToClient=True"};
}

// Called last by the table, view and virtual table constructors, so the two script pages follow
// the pages with the design itself.
void schemaRowsAddChangeScripts(TSchemaRows &Rows)
{
    Rows.Add<TStringProperty>("ChangeScript", "Change Script", schemaRowsNoCaption(), schemaRowsScriptAttributes());
    Rows.Add<TStringProperty>("LastChangeScript", "Last Change Script", schemaRowsNoCaption(), schemaRowsScriptAttributes());
}

} // namespace

bool ShowConstraintNames()
{
    return schemaViewModelsShowConstraintNames;
}

// Call this before constructing the view models it should affect; existing ones have to be built
// again to gain or lose their name rows.
void SetShowConstraintNames(bool Value)
{
    schemaViewModelsShowConstraintNames = Value;
}

// The table, view and virtual table editors switch off the OK button, while the editors for parts
// of a table switch off Apply instead. Most rows here have a label but no column title.
TSQLiteTableInfoViewModel::TSQLiteTableInfoViewModel()
{
    SetTitle(schemaViewModelsText("Table Editor"));
    ShowOkButton = false;
    ShowList = false;
    TSchemaRows rows(*this);
    rows.Add<TStringProperty>("TableName", "General", schemaRowsLabelOnly("Table Name"));
    rows.Add<TProperty>("IsTemporary", "General", schemaRowsLabelOnly("Temporary"),
                        {"Hint=A table that is gone when the connection closes."});
    rows.Add<TProperty>("Strict", "General", schemaRowsLabelOnly("Strict"),
                        {"Hint=Values must match the types the columns declare."});
    rows.Add<TProperty>("WithoutRowID", "General", schemaRowsLabelOnly("Without RowID"),
                        {"Hint=Stored as an index on the primary key. One is required."});
    // Written out instead of using the shared list-page attributes, because this list is also
    // Sortable and does not set ColumnVisible.
    rows.Add<TProperty>("Fields", "Columns", schemaRowsNoCaption(),
                        {"Sortable=True", "AlignToClient=True", "AllowCopyPaste=True"});
    // The Primary Key page has two groups: the name and conflict clause in the first, the key
    // columns in the second. With constraint names off, the first group still has its conflict
    // clause.
    rows.AddName<TStringProperty>("PrimaryKeyConstraintName", "Primary Key", schemaRowsLabelOnly("Constraint Name"),
                                  "Primary Key");
    rows.AddPick("PrimaryKeyConflictClause", "Primary Key", schemaRowsLabelOnly("On Conflict"), schemaRowsConflictClauseItems(),
                 plDropDownList, "Primary Key");
    rows.Add<TProperty>("PrimaryKeyColumns", "Primary Key", schemaRowsNoCaption(),
                        {"ColumnVisible=False", "Sortable=True", "AlignToClient=True", "AllowCopyPaste=True"},
                        "Primary Key Columns");
    rows.Add<TProperty>("Indexes", "Indexes", schemaRowsNoCaption(), schemaRowsListPageAttributes());
    rows.Add<TProperty>("Triggers", "Triggers", schemaRowsNoCaption(), schemaRowsListPageAttributes());
    rows.Add<TProperty>("ForeignKeys", "Foreign Keys", schemaRowsNoCaption(), schemaRowsListPageAttributes());
    rows.Add<TProperty>("UniqueConstraints", "Unique Constraints", schemaRowsNoCaption(), schemaRowsListPageAttributes());
    rows.Add<TProperty>("CheckConstraints", "Check Constraints", schemaRowsNoCaption(), schemaRowsListPageAttributes());
    schemaRowsAddChangeScripts(rows);
}

// Names the data class whose properties the rows refer to. The row names above are plain strings,
// so the compiler does not notice when a property of that class is renamed; both places must be
// changed together.
const QMetaObject *TSQLiteTableInfoViewModel::SourceClassType() const
{
    return &TSQLiteTableInfo::staticMetaObject;
}

// Each constraint-name row stands directly before the row of its constraint. With the switch off,
// the five name rows for default, not null, unique, collate and generated drop out and the others
// keep their order.
TSQLiteFieldInfoViewModel::TSQLiteFieldInfoViewModel()
{
    SetTitle(schemaViewModelsText("Column Editor"));
    ShowApplyButton = false;
    ShowList = false;
    TSchemaRows rows(*this);
    rows.AddRecNo();
    rows.Add<TStringProperty>("FieldName", "General", schemaRowsBoth("Column Name"));
    // Key membership is shown in the grid only: it is a read-only display value, and the key
    // itself is edited on the table's own pages.
    rows.Add<TProperty>("PKDisplay", "General", schemaRowsBoth("PK"), {"ShowInEditor=False", "ReadOnly=True"});
    rows.Add<TProperty>("FKDisplay", "General", schemaRowsBoth("FK"), {"ShowInEditor=False", "ReadOnly=True"});
    // Starts with the empty choice alone, and is the one pick row here with plDropDown instead of
    // plDropDownList.
    rows.AddPick("SQLType", "General", schemaRowsBoth("SQL Type"), schemaRowsEmptyItem(), plDropDown);
    rows.Add<TProperty>("Size", "General", schemaRowsBoth("Size"));
    rows.Add<TProperty>("Scale", "General", schemaRowsBoth("Scale"));
    rows.AddName<TProperty>("DefaultConstraintName", "General", schemaRowsBoth("Default Constraint Name"));
    rows.Add<TProperty>("DefaultValue", "General", schemaRowsBoth("Default Value"));
    rows.AddName<TProperty>("NotNullConstraintName", "General", schemaRowsBoth("Not Null Constraint Name"));
    rows.Add<TProperty>("NotNull", "General", schemaRowsBoth("Not Null"));
    rows.AddPick("NotNullConflictClause", "General", schemaRowsBoth("Not Null Conflict Clause"), schemaRowsConflictClauseItems(),
                 plDropDownList);
    rows.AddName<TProperty>("UniqueConstraintName", "General", schemaRowsBoth("Unique Constraint Name"));
    rows.Add<TProperty>("Unique", "General", schemaRowsBoth("Unique"));
    rows.AddPick("UniqueConflictClause", "General", schemaRowsBoth("Unique Conflict Clause"), schemaRowsConflictClauseItems(),
                 plDropDownList);
    rows.AddName<TProperty>("CollateConstraintName", "General", schemaRowsBoth("Collate Constraint Name"));
    rows.AddPick("CollateValue", "General", schemaRowsBoth("Collate"), schemaRowsEmptyItem(), plDropDownList);
    rows.AddName<TProperty>("GeneratedConstraintName", "General", schemaRowsBoth("Generated Constraint Name"));
    rows.Add<TProperty>("GeneratedExpr", "General", schemaRowsBoth("Generated Always As"));
    rows.AddPick("GeneratedStorage", "General", schemaRowsBoth("Storage"), schemaRowsGeneratedStorageItems(), plDropDownList);
    // Check constraints are a list of their own, so they get a separate page and no grid column.
    rows.Add<TProperty>("CheckConstraints", "Check Constraints", schemaRowsNoCaption(), schemaRowsListPageAttributes());
}

const QMetaObject *TSQLiteFieldInfoViewModel::SourceClassType() const
{
    return &TSQLiteFieldInfo::staticMetaObject;
}

TSQLiteIndexInfoViewModel::TSQLiteIndexInfoViewModel()
{
    SetTitle(schemaViewModelsText("Index Editor"));
    ShowApplyButton = false;
    ShowList = false;
    TSchemaRows rows(*this);
    rows.AddRecNo();
    rows.Add<TStringProperty>("IndexName", "General", schemaRowsBoth("Index Name"));
    // One set of columns appears as two rows: this read-only text serves the grid and is hidden in
    // the editor, while IndexFields below is the editable list and is hidden in the grid. A change
    // to one row's visibility usually needs the opposite change in the other.
    rows.Add<TProperty>("IndexFieldsDisplay", "General", schemaRowsTitleOnly("Columns"),
                        {"Sortable=True", "ReadOnly=True", "ShowInEditor=False"});
    rows.Add<TProperty>("Unique", "General", schemaRowsBoth("Unique"));
    rows.Add<TStringProperty>("Where", "General", schemaRowsBoth("WHERE Clause"));
    rows.Add<TProperty>("IndexFields", "General", schemaRowsBoth("Columns"),
                        {"ColumnVisible=False", "Sortable=True", "AlignToClient=True", "AllowCopyPaste=True"});
}

const QMetaObject *TSQLiteIndexInfoViewModel::SourceClassType() const
{
    return &TSQLiteIndexInfo::staticMetaObject;
}

// Also runs as the base part of the primary-key column description, so a row added here appears in
// both editors.
TSQLiteIndexFieldInfoViewModel::TSQLiteIndexFieldInfoViewModel()
{
    SetTitle(schemaViewModelsText("Index Column Editor"));
    ShowApplyButton = false;
    TSchemaRows rows(*this);
    rows.AddRecNo();
    // An indexed column is given either by name or by the expression in the next row, so the name
    // has to allow the empty choice.
    rows.AddPick("FieldName", "General", schemaRowsBoth("Column Name"), schemaRowsEmptyItem(), plDropDownList);
    rows.Add<TProperty>("Expression", "General", schemaRowsBoth("Expression"));
    rows.AddPick("Collate", "General", schemaRowsBoth("Collate"), schemaRowsEmptyItem(), plDropDownList);
    // An empty sort order leaves the word out, and SQLite then sorts ascending.
    rows.AddPick("SortOrder", "General", schemaRowsBoth("Sort Order"),
                 {QString(), QStringLiteral("ASC"), QStringLiteral("DESC")}, plDropDownList);
}

const QMetaObject *TSQLiteIndexFieldInfoViewModel::SourceClassType() const
{
    return &TSQLiteIndexFieldInfo::staticMetaObject;
}

// The base constructor has already added its five rows, set its title and switched off Apply. The
// title is replaced here, the switch stays, and Autoincrement becomes the sixth row.
TSQLitePrimaryKeyFieldInfoViewModel::TSQLitePrimaryKeyFieldInfoViewModel()
{
    SetTitle(schemaViewModelsText("Primary Key Column Editor"));
    TSchemaRows rows(*this);
    rows.Add<TProperty>("Autoincrement", "General", schemaRowsBoth("Autoincrement"));
}

// Needed although the base class has one: without this override the description would report the
// index column class, which is not the class meant here.
const QMetaObject *TSQLitePrimaryKeyFieldInfoViewModel::SourceClassType() const
{
    return &TSQLitePrimaryKeyFieldInfo::staticMetaObject;
}

TSQLiteTriggerInfoViewModel::TSQLiteTriggerInfoViewModel()
{
    SetTitle(schemaViewModelsText("Trigger Editor"));
    ShowApplyButton = false;
    ShowList = false;
    TSchemaRows rows(*this);
    rows.AddRecNo();
    rows.Add<TStringProperty>("TriggerName", "General", schemaRowsBoth("Trigger Name"));
    rows.Add<TProperty>("IsTemporary", "General", schemaRowsBoth("Temporary"));
    // This is the timing of the trigger, not its condition; the condition is WhenExpression
    // further down.
    rows.AddPick("WhenClause", "General", schemaRowsBoth("When"),
                 {QString(), QStringLiteral("BEFORE"), QStringLiteral("AFTER"), QStringLiteral("INSTEAD OF")},
                 plDropDownList);
    // Has no empty choice, unlike the other pick rows here, because a trigger cannot exist without
    // an event.
    rows.AddPick("DatabaseEvent", "General", schemaRowsBoth("Database Event"),
                 {QStringLiteral("DELETE"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                  QStringLiteral("UPDATE OF")},
                 plDropDownList);
    // The column list matters for UPDATE OF, the one event that names columns. As with an index,
    // the editable row is hidden in grids and the Display row takes its place there.
    rows.Add<TFieldListProperty>("Columns", "General", schemaRowsBoth("Columns"), {"ColumnVisible=False"});
    rows.Add<TFieldListProperty>("ColumnsDisplay", "General", schemaRowsBoth("Columns"), {"ShowInEditor=False", "ReadOnly=True"});
    // SQLite has row-level triggers only, so the empty choice and FOR EACH ROW have the same
    // effect.
    rows.AddPick("TriggerAction", "General", schemaRowsBoth("Trigger Action"), {QString(), QStringLiteral("FOR EACH ROW")},
                 plDropDownList);
    rows.Add<TStringProperty>("WhenExpression", "General", schemaRowsBoth("WHEN Expression"),
                              {"MultiLine=True", "Syntax=SQL", "AlignToClient=True"});
    // On a page of its own, so it has a column title for grids but no label beside the editor.
    rows.Add<TStringProperty>("TriggerBody", "Trigger Body", schemaRowsTitleOnly("Trigger Body"),
                              {"MultiLine=True", "Syntax=SQL", "AlignToClient=True"});
}

const QMetaObject *TSQLiteTriggerInfoViewModel::SourceClassType() const
{
    return &TSQLiteTriggerInfo::staticMetaObject;
}

TSQLiteForeignKeyInfoViewModel::TSQLiteForeignKeyInfoViewModel()
{
    SetTitle(schemaViewModelsText("Foreign Key Editor"));
    ShowApplyButton = false;
    TSchemaRows rows(*this);
    rows.AddRecNo();
    rows.AddName<TStringProperty>("ConstraintName", "General", schemaRowsBoth("Constraint Name"));
    // The child key and the parent key each come as a pair: an editable field list for the editor
    // and a read-only Display text for the grid. The two lists correspond by position, the first
    // child column to the first parent column, so their order matters.
    rows.Add<TFieldListProperty>("ChildKey", "General", schemaRowsBoth("Child Key"),
                                 {"ColumnVisible=False", "Sortable=True", "AllowCopyPaste=True"});
    rows.Add<TFieldListProperty>("ChildKeyDisplay", "General", schemaRowsBoth("Child Key"), {"ShowInEditor=False", "ReadOnly=True"});
    rows.AddPick("ParentTableName", "General", schemaRowsBoth("Parent Table"), schemaRowsEmptyItem(), plDropDownList);
    rows.Add<TFieldListProperty>("ParentKey", "General", schemaRowsBoth("Parent Key"),
                                 {"ColumnVisible=False", "Sortable=True", "AllowCopyPaste=True"});
    rows.Add<TFieldListProperty>("ParentKeyDisplay", "General", schemaRowsBoth("Parent Key"),
                                 {"ShowInEditor=False", "ReadOnly=True"});
    rows.AddPick("OnDeleteAction", "General", schemaRowsBoth("On Delete"), schemaRowsForeignKeyActionItems(), plDropDownList);
    rows.AddPick("OnUpdateAction", "General", schemaRowsBoth("On Update"), schemaRowsForeignKeyActionItems(), plDropDownList);
    // SQLite accepts these names but enforces each foreign key as if SIMPLE had been given.
    rows.AddPick("MatchIdentifier", "General", schemaRowsBoth("Match"),
                 {QString(), QStringLiteral("SIMPLE"), QStringLiteral("PARTIAL"), QStringLiteral("FULL")}, plDropDown);
    // This row and the next form one SQL clause, as in DEFERRABLE INITIALLY DEFERRED. They are
    // separate rows because the INITIALLY part may be left out; SQLite then checks the key
    // immediately.
    rows.AddPick("Deferrable", "General", schemaRowsBoth("Deferrable"),
                 {QString(), QStringLiteral("DEFERRABLE"), QStringLiteral("NOT DEFERRABLE")}, plDropDownList);
    rows.AddPick("Initially", "General", schemaRowsBoth("Initially"),
                 {QString(), QStringLiteral("DEFERRED"), QStringLiteral("IMMEDIATE")}, plDropDownList);
}

const QMetaObject *TSQLiteForeignKeyInfoViewModel::SourceClassType() const
{
    return &TSQLiteForeignKeyInfo::staticMetaObject;
}

TSQLiteUniqueConstraintInfoViewModel::TSQLiteUniqueConstraintInfoViewModel()
{
    SetTitle(schemaViewModelsText("Unique Constraint Editor"));
    ShowApplyButton = false;
    TSchemaRows rows(*this);
    rows.AddRecNo();
    rows.AddName<TStringProperty>("ConstraintName", "General", schemaRowsBoth("Constraint Name"));
    // The order of these columns is also their order in the index that SQLite builds for the
    // constraint, hence Sortable.
    rows.Add<TProperty>("Fields", "General", schemaRowsBoth("Columns"),
                        {"ColumnVisible=False", "Sortable=True", "AllowCopyPaste=True"});
    rows.Add<TProperty>("FieldsDisplay", "General", schemaRowsBoth("Columns"), {"ShowInEditor=False", "ReadOnly=True"});
    rows.AddPick("ConflictClause", "General", schemaRowsBoth("On Conflict"), schemaRowsConflictClauseItems(), plDropDownList);
}

const QMetaObject *TSQLiteUniqueConstraintInfoViewModel::SourceClassType() const
{
    return &TSQLiteUniqueConstraintInfo::staticMetaObject;
}

TSQLiteCheckConstraintInfoViewModel::TSQLiteCheckConstraintInfoViewModel()
{
    SetTitle(schemaViewModelsText("Check Constraint Editor"));
    ShowApplyButton = false;
    TSchemaRows rows(*this);
    rows.AddRecNo();
    rows.AddName<TStringProperty>("ConstraintName", "General", schemaRowsBoth("Constraint Name"));
    // Has both label and column title, since the same row also serves as a column in the grid of
    // check constraints.
    rows.Add<TStringProperty>("Expression", "General", schemaRowsBoth("Expression"),
                              {"MultiLine=True", "Syntax=SQL", "AlignToClient=True"});
}

const QMetaObject *TSQLiteCheckConstraintInfoViewModel::SourceClassType() const
{
    return &TSQLiteCheckConstraintInfo::staticMetaObject;
}

// Same frame as the table editor: no OK button, no list, and the script pages at the end. A view's
// triggers get a page like a table's.
TSQLiteViewInfoViewModel::TSQLiteViewInfoViewModel()
{
    SetTitle(schemaViewModelsText("View Editor"));
    ShowOkButton = false;
    ShowList = false;
    TSchemaRows rows(*this);
    rows.Add<TStringProperty>("ViewName", "General", schemaRowsLabelOnly("View Name"));
    rows.Add<TProperty>("IsTemporary", "General", schemaRowsLabelOnly("Temporary"));
    rows.Add<TFieldListProperty>("Columns", "General", schemaRowsBoth("Columns"), {"ColumnVisible=False"});
    rows.Add<TStringProperty>("AsClause", "General", schemaRowsLabelOnly("View Body"),
                              {"ColumnVisible=False", "MultiLine=True", "Syntax=SQL", "AlignToClient=True"});
    rows.Add<TProperty>("Triggers", "Triggers", schemaRowsNoCaption(), schemaRowsListPageAttributes());
    schemaRowsAddChangeScripts(rows);
}

const QMetaObject *TSQLiteViewInfoViewModel::SourceClassType() const
{
    return &TSQLiteViewInfo::staticMetaObject;
}

TSQLiteVirtualTableInfoViewModel::TSQLiteVirtualTableInfoViewModel()
{
    SetTitle(schemaViewModelsText("Virtual Table Editor"));
    ShowOkButton = false;
    ShowList = false;
    TSchemaRows rows(*this);
    rows.Add<TStringProperty>("TableName", "General", schemaRowsLabelOnly("Virtual Table Name"));
    // Offers common modules, but the arguments below are free text, because their form depends on
    // the module chosen.
    rows.AddPick("ModuleName", "General", schemaRowsBoth("Module Name"),
                 {QString(), QStringLiteral("FTS3"), QStringLiteral("FTS4"), QStringLiteral("FTS5"),
                  QStringLiteral("RTREE")},
                 plDropDown);
    rows.Add<TStringProperty>("ModuleArguments", "General", schemaRowsLabelOnly("Module Arguments"),
                              {"ColumnVisible=False", "MultiLine=True", "Syntax=SQL", "AlignToClient=True",
                               "AllowCopyPaste=True"});
    schemaRowsAddChangeScripts(rows);
}

const QMetaObject *TSQLiteVirtualTableInfoViewModel::SourceClassType() const
{
    return &TSQLiteVirtualTableInfo::staticMetaObject;
}

void RegisterSchemaViewModels()
{
    // The initialiser of a local static runs once, even when several threads arrive together: the
    // others wait until it has finished. Later calls find it done and skip the loop.
    static const bool registered = [] {
        // A new description class has to be added to this list by hand. TSQLiteViewModel is left
        // out because it is only the common base and describes no schema item.
        for (const QMetaObject *viewModel :
             {&TSQLiteTableInfoViewModel::staticMetaObject, &TSQLiteFieldInfoViewModel::staticMetaObject,
              &TSQLiteCheckConstraintInfoViewModel::staticMetaObject,
              &TSQLiteIndexFieldInfoViewModel::staticMetaObject,
              &TSQLitePrimaryKeyFieldInfoViewModel::staticMetaObject, &TSQLiteIndexInfoViewModel::staticMetaObject,
              &TSQLiteTriggerInfoViewModel::staticMetaObject, &TSQLiteForeignKeyInfoViewModel::staticMetaObject,
              &TSQLiteUniqueConstraintInfoViewModel::staticMetaObject,
              &TSQLiteViewInfoViewModel::staticMetaObject, &TSQLiteVirtualTableInfoViewModel::staticMetaObject})
            RegisterObjectViewModelClass(viewModel);
        return true;
    }();
    (void)registered;
}

} // namespace Stelvane
