/*
 * Describes the grid columns for extensions, functions and collations. Each view model adds its
 * columns in its constructor and names, through SourceClassType, the item class they are read
 * from. RegisterExtensionViewModels makes the three known to the object editor and has to run
 * before the editor can find them there.
 */
#include "Common/SQLite3/ExtensionViewModels.h"

#include "Common/Extensions.h"
#include "Common/SQLite3/ExtensionItems.h"

#include <QCoreApplication>

namespace Stelvane {

using Jorv::ObjectEditor::TProperty;

namespace {

// The name is the item's property name and must match its Q_PROPERTY, so it is not translated. The
// title is translated when the view model is built and passed as an option, such as
// "ColumnTitle=File Name".
void addColumn(Jorv::ObjectEditor::TObjectViewModel &viewModel, const char *name, const char *title)
{
    viewModel.Add<TProperty>(QString::fromLatin1(name),
                             QStringLiteral("ColumnTitle=") + QCoreApplication::translate("Stelvane", title));
}

} // namespace

TSQLiteExtensionInfoViewModel::TSQLiteExtensionInfoViewModel()
{
    addColumn(*this, "FileName", "File Name");
    addColumn(*this, "EntryPoint", "Entry Point");
    addColumn(*this, "Auto", "Auto");
    addColumn(*this, "Loaded", "Loaded");
    addColumn(*this, "LoadWithDatabase", "With database");
}

const QMetaObject *TSQLiteExtensionInfoViewModel::SourceClassType() const
{
    return &TSQLiteExtensionInfo::staticMetaObject;
}

TSQLiteFunctionViewModel::TSQLiteFunctionViewModel()
{
    addColumn(*this, "Name", "Name");
    addColumn(*this, "InstallFunction", "Installer Function");
    addColumn(*this, "Encoding", "Encoding");
    addColumn(*this, "Args", "Args");
}

const QMetaObject *TSQLiteFunctionViewModel::SourceClassType() const
{
    return &TSQLiteFunction::staticMetaObject;
}

TSQLiteCollationViewModel::TSQLiteCollationViewModel()
{
    // TSQLiteCollation has no Args property, so the functions' fourth column is absent here.
    addColumn(*this, "Name", "Name");
    addColumn(*this, "InstallFunction", "Installer Function");
    addColumn(*this, "Encoding", "Encoding");
}

const QMetaObject *TSQLiteCollationViewModel::SourceClassType() const
{
    return &TSQLiteCollation::staticMetaObject;
}

void RegisterExtensionViewModels()
{
    // The initialiser of a local static runs once, even with several callers at a time, which
    // keeps a class from being registered twice.
    static const bool registered = [] {
        Jorv::ObjectEditor::RegisterObjectViewModelClass(&TSQLiteExtensionInfoViewModel::staticMetaObject);
        Jorv::ObjectEditor::RegisterObjectViewModelClass(&TSQLiteFunctionViewModel::staticMetaObject);
        Jorv::ObjectEditor::RegisterObjectViewModelClass(&TSQLiteCollationViewModel::staticMetaObject);
        return true;
    }();
    (void)registered;
}

} // namespace Stelvane
