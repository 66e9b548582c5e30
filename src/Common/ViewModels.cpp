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

bool schemaViewModelsShowConstraintNames = true;

// Labels that stay English in every language: SQL's own words and short marks.
bool schemaViewModelsFixedText(const char *text)
{
    for (const char *fixed : {"PK", "FK", "On Conflict", "On Delete", "On Update", "Match", "Deferrable",
                              "Initially"})
        if (qstrcmp(text, fixed) == 0)
            return true;
    return false;
}

QString schemaViewModelsText(const char *text)
{
    return schemaViewModelsFixedText(text) ? QString::fromLatin1(text)
                                           : QCoreApplication::translate("Stelvane", text);
}

// Label and column title of one row: both, only one of them, or none.
struct TSchemaRowCaption
{
    const char *Label = nullptr;
    const char *Title = nullptr;
};
TSchemaRowCaption both(const char *text) { return {text, text}; }
TSchemaRowCaption labelOnly(const char *text) { return {text, nullptr}; }
TSchemaRowCaption titleOnly(const char *text) { return {nullptr, text}; }
TSchemaRowCaption noCaption() { return {}; }

const QStringList &conflictClauseItems()
{
    static const QStringList items{QString(), QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"),
                                   QStringLiteral("FAIL"), QStringLiteral("IGNORE"), QStringLiteral("REPLACE")};
    return items;
}

const QStringList &generatedStorageItems()
{
    static const QStringList items{QString(), QStringLiteral("STORED"), QStringLiteral("VIRTUAL")};
    return items;
}

const QStringList &foreignKeyActionItems()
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
    explicit TSchemaRows(TObjectViewModel &ViewModel) : FViewModel(ViewModel) {}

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
            const qsizetype equals = text.indexOf(u'=');
            const QString key = text.left(equals);
            QString value = text.mid(equals + 1);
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
        if (ShowConstraintNames())
            Add<T>(Name, Page, Caption, {}, Group);
    }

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

    void AddRecNo(const char *Page = "General") { Add<TProperty>("RecNo", Page, both("RecNo"), {"ReadOnly=True"}); }

private:
    TObjectViewModel &FViewModel;
};

const QStringList &emptyItem()
{
    static const QStringList items{QString()};
    return items;
}

QList<const char *> listPageAttributes()
{
    return {"ColumnVisible=False", "AlignToClient=True", "AllowCopyPaste=True"};
}

QList<const char *> scriptAttributes()
{
    return {"ColumnVisible=False", "MultiLine=True", "Syntax=SQL", "ReadOnly=True", "AlignToClient=True"};
}

void addChangeScripts(TSchemaRows &Rows)
{
    Rows.Add<TStringProperty>("ChangeScript", "Change Script", noCaption(), scriptAttributes());
    Rows.Add<TStringProperty>("LastChangeScript", "Last Change Script", noCaption(), scriptAttributes());
}

} // namespace

bool ShowConstraintNames()
{
    return schemaViewModelsShowConstraintNames;
}

void SetShowConstraintNames(bool Value)
{
    schemaViewModelsShowConstraintNames = Value;
}

TSQLiteTableInfoViewModel::TSQLiteTableInfoViewModel()
{
    SetTitle(schemaViewModelsText("Table Editor"));
    ShowOkButton = false;
    ShowList = false;
    TSchemaRows rows(*this);
    rows.Add<TStringProperty>("TableName", "General", labelOnly("Table Name"));
    rows.Add<TProperty>("IsTemporary", "General", labelOnly("Temporary"),
                        {"Hint=A table that is gone when the connection closes."});
    rows.Add<TProperty>("Strict", "General", labelOnly("Strict"),
                        {"Hint=Values must match the types the columns declare."});
    rows.Add<TProperty>("WithoutRowID", "General", labelOnly("Without RowID"),
                        {"Hint=Stored as an index on the primary key. One is required."});
    rows.Add<TProperty>("Fields", "Columns", noCaption(),
                        {"Sortable=True", "AlignToClient=True", "AllowCopyPaste=True"});
    rows.AddName<TStringProperty>("PrimaryKeyConstraintName", "Primary Key", labelOnly("Constraint Name"),
                                  "Primary Key");
    rows.AddPick("PrimaryKeyConflictClause", "Primary Key", labelOnly("On Conflict"), conflictClauseItems(),
                 plDropDownList, "Primary Key");
    rows.Add<TProperty>("PrimaryKeyColumns", "Primary Key", noCaption(),
                        {"ColumnVisible=False", "Sortable=True", "AlignToClient=True", "AllowCopyPaste=True"},
                        "Primary Key Columns");
    rows.Add<TProperty>("Indexes", "Indexes", noCaption(), listPageAttributes());
    rows.Add<TProperty>("Triggers", "Triggers", noCaption(), listPageAttributes());
    rows.Add<TProperty>("ForeignKeys", "Foreign Keys", noCaption(), listPageAttributes());
    rows.Add<TProperty>("UniqueConstraints", "Unique Constraints", noCaption(), listPageAttributes());
    rows.Add<TProperty>("CheckConstraints", "Check Constraints", noCaption(), listPageAttributes());
    addChangeScripts(rows);
}

const QMetaObject *TSQLiteTableInfoViewModel::SourceClassType() const
{
    return &TSQLiteTableInfo::staticMetaObject;
}

TSQLiteFieldInfoViewModel::TSQLiteFieldInfoViewModel()
{
    SetTitle(schemaViewModelsText("Column Editor"));
    ShowApplyButton = false;
    ShowList = false;
    TSchemaRows rows(*this);
    rows.AddRecNo();
    rows.Add<TStringProperty>("FieldName", "General", both("Column Name"));
    rows.Add<TProperty>("PKDisplay", "General", both("PK"), {"ShowInEditor=False", "ReadOnly=True"});
    rows.Add<TProperty>("FKDisplay", "General", both("FK"), {"ShowInEditor=False", "ReadOnly=True"});
    rows.AddPick("SQLType", "General", both("SQL Type"), emptyItem(), plDropDown);
    rows.Add<TProperty>("Size", "General", both("Size"));
    rows.Add<TProperty>("Scale", "General", both("Scale"));
    rows.AddName<TProperty>("DefaultConstraintName", "General", both("Default Constraint Name"));
    rows.Add<TProperty>("DefaultValue", "General", both("Default Value"));
    rows.AddName<TProperty>("NotNullConstraintName", "General", both("Not Null Constraint Name"));
    rows.Add<TProperty>("NotNull", "General", both("Not Null"));
    rows.AddPick("NotNullConflictClause", "General", both("Not Null Conflict Clause"), conflictClauseItems(),
                 plDropDownList);
    rows.AddName<TProperty>("UniqueConstraintName", "General", both("Unique Constraint Name"));
    rows.Add<TProperty>("Unique", "General", both("Unique"));
    rows.AddPick("UniqueConflictClause", "General", both("Unique Conflict Clause"), conflictClauseItems(),
                 plDropDownList);
    rows.AddName<TProperty>("CollateConstraintName", "General", both("Collate Constraint Name"));
    rows.AddPick("CollateValue", "General", both("Collate"), emptyItem(), plDropDownList);
    rows.AddName<TProperty>("GeneratedConstraintName", "General", both("Generated Constraint Name"));
    rows.Add<TProperty>("GeneratedExpr", "General", both("Generated Always As"));
    rows.AddPick("GeneratedStorage", "General", both("Storage"), generatedStorageItems(), plDropDownList);
    rows.Add<TProperty>("CheckConstraints", "Check Constraints", noCaption(), listPageAttributes());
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
    rows.Add<TStringProperty>("IndexName", "General", both("Index Name"));
    rows.Add<TProperty>("IndexFieldsDisplay", "General", titleOnly("Columns"),
                        {"Sortable=True", "ReadOnly=True", "ShowInEditor=False"});
    rows.Add<TProperty>("Unique", "General", both("Unique"));
    rows.Add<TStringProperty>("Where", "General", both("WHERE Clause"));
    rows.Add<TProperty>("IndexFields", "General", both("Columns"),
                        {"ColumnVisible=False", "Sortable=True", "AlignToClient=True", "AllowCopyPaste=True"});
}

const QMetaObject *TSQLiteIndexInfoViewModel::SourceClassType() const
{
    return &TSQLiteIndexInfo::staticMetaObject;
}

TSQLiteIndexFieldInfoViewModel::TSQLiteIndexFieldInfoViewModel()
{
    SetTitle(schemaViewModelsText("Index Column Editor"));
    ShowApplyButton = false;
    TSchemaRows rows(*this);
    rows.AddRecNo();
    rows.AddPick("FieldName", "General", both("Column Name"), emptyItem(), plDropDownList);
    rows.Add<TProperty>("Expression", "General", both("Expression"));
    rows.AddPick("Collate", "General", both("Collate"), emptyItem(), plDropDownList);
    rows.AddPick("SortOrder", "General", both("Sort Order"),
                 {QString(), QStringLiteral("ASC"), QStringLiteral("DESC")}, plDropDownList);
}

const QMetaObject *TSQLiteIndexFieldInfoViewModel::SourceClassType() const
{
    return &TSQLiteIndexFieldInfo::staticMetaObject;
}

TSQLitePrimaryKeyFieldInfoViewModel::TSQLitePrimaryKeyFieldInfoViewModel()
{
    SetTitle(schemaViewModelsText("Primary Key Column Editor"));
    TSchemaRows rows(*this);
    rows.Add<TProperty>("Autoincrement", "General", both("Autoincrement"));
}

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
    rows.Add<TStringProperty>("TriggerName", "General", both("Trigger Name"));
    rows.Add<TProperty>("IsTemporary", "General", both("Temporary"));
    rows.AddPick("WhenClause", "General", both("When"),
                 {QString(), QStringLiteral("BEFORE"), QStringLiteral("AFTER"), QStringLiteral("INSTEAD OF")},
                 plDropDownList);
    rows.AddPick("DatabaseEvent", "General", both("Database Event"),
                 {QStringLiteral("DELETE"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                  QStringLiteral("UPDATE OF")},
                 plDropDownList);
    rows.Add<TFieldListProperty>("Columns", "General", both("Columns"), {"ColumnVisible=False"});
    rows.Add<TFieldListProperty>("ColumnsDisplay", "General", both("Columns"), {"ShowInEditor=False", "ReadOnly=True"});
    rows.AddPick("TriggerAction", "General", both("Trigger Action"), {QString(), QStringLiteral("FOR EACH ROW")},
                 plDropDownList);
    rows.Add<TStringProperty>("WhenExpression", "General", both("WHEN Expression"),
                              {"MultiLine=True", "Syntax=SQL", "AlignToClient=True"});
    rows.Add<TStringProperty>("TriggerBody", "Trigger Body", titleOnly("Trigger Body"),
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
    rows.AddName<TStringProperty>("ConstraintName", "General", both("Constraint Name"));
    rows.Add<TFieldListProperty>("ChildKey", "General", both("Child Key"),
                                 {"ColumnVisible=False", "Sortable=True", "AllowCopyPaste=True"});
    rows.Add<TFieldListProperty>("ChildKeyDisplay", "General", both("Child Key"), {"ShowInEditor=False", "ReadOnly=True"});
    rows.AddPick("ParentTableName", "General", both("Parent Table"), emptyItem(), plDropDownList);
    rows.Add<TFieldListProperty>("ParentKey", "General", both("Parent Key"),
                                 {"ColumnVisible=False", "Sortable=True", "AllowCopyPaste=True"});
    rows.Add<TFieldListProperty>("ParentKeyDisplay", "General", both("Parent Key"),
                                 {"ShowInEditor=False", "ReadOnly=True"});
    rows.AddPick("OnDeleteAction", "General", both("On Delete"), foreignKeyActionItems(), plDropDownList);
    rows.AddPick("OnUpdateAction", "General", both("On Update"), foreignKeyActionItems(), plDropDownList);
    rows.AddPick("MatchIdentifier", "General", both("Match"),
                 {QString(), QStringLiteral("SIMPLE"), QStringLiteral("PARTIAL"), QStringLiteral("FULL")}, plDropDown);
    rows.AddPick("Deferrable", "General", both("Deferrable"),
                 {QString(), QStringLiteral("DEFERRABLE"), QStringLiteral("NOT DEFERRABLE")}, plDropDownList);
    rows.AddPick("Initially", "General", both("Initially"),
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
    rows.AddName<TStringProperty>("ConstraintName", "General", both("Constraint Name"));
    rows.Add<TProperty>("Fields", "General", both("Columns"),
                        {"ColumnVisible=False", "Sortable=True", "AllowCopyPaste=True"});
    rows.Add<TProperty>("FieldsDisplay", "General", both("Columns"), {"ShowInEditor=False", "ReadOnly=True"});
    rows.AddPick("ConflictClause", "General", both("On Conflict"), conflictClauseItems(), plDropDownList);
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
    rows.AddName<TStringProperty>("ConstraintName", "General", both("Constraint Name"));
    rows.Add<TStringProperty>("Expression", "General", both("Expression"),
                              {"MultiLine=True", "Syntax=SQL", "AlignToClient=True"});
}

const QMetaObject *TSQLiteCheckConstraintInfoViewModel::SourceClassType() const
{
    return &TSQLiteCheckConstraintInfo::staticMetaObject;
}

TSQLiteViewInfoViewModel::TSQLiteViewInfoViewModel()
{
    SetTitle(schemaViewModelsText("View Editor"));
    ShowOkButton = false;
    ShowList = false;
    TSchemaRows rows(*this);
    rows.Add<TStringProperty>("ViewName", "General", labelOnly("View Name"));
    rows.Add<TProperty>("IsTemporary", "General", labelOnly("Temporary"));
    rows.Add<TFieldListProperty>("Columns", "General", both("Columns"), {"ColumnVisible=False"});
    rows.Add<TStringProperty>("AsClause", "General", labelOnly("View Body"),
                              {"ColumnVisible=False", "MultiLine=True", "Syntax=SQL", "AlignToClient=True"});
    rows.Add<TProperty>("Triggers", "Triggers", noCaption(), listPageAttributes());
    addChangeScripts(rows);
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
    rows.Add<TStringProperty>("TableName", "General", labelOnly("Virtual Table Name"));
    rows.AddPick("ModuleName", "General", both("Module Name"),
                 {QString(), QStringLiteral("FTS3"), QStringLiteral("FTS4"), QStringLiteral("FTS5"),
                  QStringLiteral("RTREE")},
                 plDropDown);
    rows.Add<TStringProperty>("ModuleArguments", "General", labelOnly("Module Arguments"),
                              {"ColumnVisible=False", "MultiLine=True", "Syntax=SQL", "AlignToClient=True",
                               "AllowCopyPaste=True"});
    addChangeScripts(rows);
}

const QMetaObject *TSQLiteVirtualTableInfoViewModel::SourceClassType() const
{
    return &TSQLiteVirtualTableInfo::staticMetaObject;
}

void RegisterSchemaViewModels()
{
    static const bool registered = [] {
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
