/*
 * Defines the columns of the database properties page's row classes and their titles. Each view
 * model's constructor adds one property per column, in the order the columns are listed, and its
 * SourceClassType answers the meta-object of the row class those properties describe.
 * RegisterColumnViewModels hands the view model classes to the object editor. The titles are
 * translated inside the constructors, so they take the language in force when a view model is
 * made, not when its class is registered.
 */
#include "Common/DbPropertiesViewModel.h"

#include <QCoreApplication>

namespace Stelvane::DbPropertiesPage {

using Jorv::ObjectEditor::TProperty;

namespace {

// The column titles of one row class, in its properties' order.
void addDbPropertiesColumns(Jorv::ObjectEditor::TObjectViewModel &viewModel,
                            std::initializer_list<std::pair<const char *, const char *>> columns)
{
    // The name is an identifier and stays untranslated; only the title goes through translate. The
    // pair {"FileSize", "File Size"} gives the property FileSize the attribute ColumnTitle=File
    // Size when no translation is installed.
    for (const auto &[name, title] : columns)
        viewModel.Add<TProperty>(QString::fromLatin1(name),
                                 QStringLiteral("ColumnTitle=") + QCoreApplication::translate("Stelvane", title));
}

} // namespace

TDbItemViewModel::TDbItemViewModel()
{
    addDbPropertiesColumns(*this, {{"Database", "Database"},
                                   {"Status", "Status"},
                                   {"FileName", "File Name"},
                                   {"FileSize", "File Size"},
                                   {"Tables", "Tables"},
                                   {"Views", "Views"},
                                   {"Indexes", "Indexes"},
                                   {"Triggers", "Triggers"}});
}

const QMetaObject *TDbItemViewModel::SourceClassType() const
{
    return &TDbItem::staticMetaObject;
}

TPragmaPropertyViewModel::TPragmaPropertyViewModel()
{
    addDbPropertiesColumns(*this, {{"Name", "Name"}, {"Value", "Value"}, {"Modified", "Modified"}});
}

const QMetaObject *TPragmaPropertyViewModel::SourceClassType() const
{
    return &TPragmaProperty::staticMetaObject;
}

TSQLiteRoutineItemViewModel::TSQLiteRoutineItemViewModel()
{
    // The names on the left are the ones RefreshRoutines uses to show or hide fields, such as
    // Arguments and SelfOrder. It skips a name it cannot find without an error, so a spelling
    // changed here has to change there too. Kind and Arguments carry titles that differ from their
    // names.
    addDbPropertiesColumns(*this, {{"Kind", "Type"},
                                   {"Name", "Name"},
                                   {"Arguments", "Args"},
                                   {"Encoding", "Encoding"},
                                   {"BuiltIn", "Built in"},
                                   {"Source", "Source"},
                                   {"Deterministic", "Deterministic"},
                                   {"DirectOnly", "Direct only"},
                                   {"Innocuous", "Innocuous"},
                                   {"Subtype", "Subtype"},
                                   {"ResultSubtype", "Result subtype"},
                                   {"SelfOrder", "Self order"}});
}

const QMetaObject *TSQLiteRoutineItemViewModel::SourceClassType() const
{
    return &TSQLiteRoutineItem::staticMetaObject;
}

TSQLiteNameItemViewModel::TSQLiteNameItemViewModel()
{
    addDbPropertiesColumns(*this, {{"Name", "Name"}});
}

const QMetaObject *TSQLiteNameItemViewModel::SourceClassType() const
{
    return &TSQLiteNameItem::staticMetaObject;
}

TSQLiteCollationItemViewModel::TSQLiteCollationItemViewModel()
{
    addDbPropertiesColumns(*this, {{"Name", "Name"}, {"Source", "Source"}});
}

const QMetaObject *TSQLiteCollationItemViewModel::SourceClassType() const
{
    return &TSQLiteCollationItem::staticMetaObject;
}

void RegisterColumnViewModels()
{
    // The initializer of a function's static runs on the first call only, and C++ makes other
    // threads wait for it, so calling this again does not register the classes twice.
    static const bool registered = [] {
        Jorv::ObjectEditor::RegisterObjectViewModelClass(&TDbItemViewModel::staticMetaObject);
        Jorv::ObjectEditor::RegisterObjectViewModelClass(&TPragmaPropertyViewModel::staticMetaObject);
        Jorv::ObjectEditor::RegisterObjectViewModelClass(&TSQLiteRoutineItemViewModel::staticMetaObject);
        Jorv::ObjectEditor::RegisterObjectViewModelClass(&TSQLiteNameItemViewModel::staticMetaObject);
        Jorv::ObjectEditor::RegisterObjectViewModelClass(&TSQLiteCollationItemViewModel::staticMetaObject);
        return true;
    }();
    (void)registered;
}

} // namespace Stelvane::DbPropertiesPage
