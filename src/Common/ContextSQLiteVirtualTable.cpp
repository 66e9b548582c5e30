/*
 * Serves the virtual-table designer with a description, a module list and a check of the required
 * entries. CreateViewModel hooks GetModules to the module property, and GetModules reads the
 * current metadata when it is called, so a changed selection takes effect at the next call.
 */
#include "Common/ContextSQLiteVirtualTable.h"

#include "Common/ViewModels.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DesignValidation.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"

#include <QCoreApplication>

namespace Stelvane {

using namespace Jorv::SQLite3;
using Jorv::ObjectEditor::TListItems;
using Jorv::ObjectEditor::TObjectViewModel;

TSQLiteVirtualTableEditorContext::TSQLiteVirtualTableEditorContext() = default;
TSQLiteVirtualTableEditorContext::~TSQLiteVirtualTableEditorContext() = default;

TObjectViewModel *TSQLiteVirtualTableEditorContext::CreateViewModel(const QMetaObject *SourceClass)
{
    if (SourceClass != &TSQLiteVirtualTableInfo::staticMetaObject)
        return nullptr;
    auto *viewModel = new TSQLiteVirtualTableInfoViewModel;
    if (auto *module = viewModel->GetPropertyByName(QStringLiteral("ModuleName")))
        module->OnGetItems = Jorv::ObjectEditor::TGetItemsEvent(this, &TSQLiteVirtualTableEditorContext::GetModules);
    return viewModel;
}

void TSQLiteVirtualTableEditorContext::Validate(QObject *Source, QStringList &Errors)
{
    QStringList lines;
    if (auto *table = qobject_cast<TSQLiteVirtualTableInfo *>(Source))
        ValidateVirtualTableInfo(table, lines);
    // The only check texts that are translated: they name what the user must fill in.
    Errors.clear();
    // The English text is itself the translation key, so rewording it in ValidateVirtualTableInfo
    // also needs new translations; without an entry, translate returns the English text.
    for (const QString &line : std::as_const(lines))
        Errors.append(QCoreApplication::translate("Stelvane", line.toUtf8().constData()));
}

void TSQLiteVirtualTableEditorContext::GetModules(QObject *, QObject *, TListItems &Items)
{
    Items.Clear();
    Items.Add(QString());
    // The QPointer turns null when the schema model is destroyed, and the fixed names below are
    // then used.
    TDLSQLiteDatabase *database = FCurrentMetadata ? FCurrentMetadata->Database() : nullptr;
    if (IsDatabaseConnected(database)) {
        QStringList names;
        database->GetModuleNames(names);
        for (const QString &name : std::as_const(names))
            Items.Add(name);
        // Leaves here even if the connection reported no modules, so the fixed names never mix
        // with a connection's own.
        return;
    }
    for (const char *name : {"fts3", "fts4", "fts5", "rtree"})
        Items.Add(QString::fromLatin1(name));
}

} // namespace Stelvane
