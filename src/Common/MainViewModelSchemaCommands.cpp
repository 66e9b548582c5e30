// The schema object commands of the main view model: new objects in the designer,
// rename, reindex, empty and delete of the objects selected in the schema tree, and
// copying objects between open databases through the clipboard.

#include "Common/MainViewModel.h"
#include "Common/StrictWizardIntf.h"

#include "Common/DesignViewModel.h"
#include "Common/TableDesignViewModel.h"
#include "Common/ViewDesignViewModel.h"
#include "Common/VirtualTableDesignViewModel.h"
#include "Controls/ClipObjects.h"
#include "Controls/MessageDlg.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/Parser.h"
#include "DataMigration/SQLiteToSQLiteDb.h"
#include "ObjectEditor/Dialogs.h"
#include "System/Clipboard.h"
#include "System/Exceptions.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>

#include <memory>

namespace Stelvane {

namespace {

using Jorv::SQLite3::TSQLiteTableInfo;
using Jorv::SQLite3::TSQLiteViewInfo;
using Jorv::SQLite3::TSQLiteVirtualTableInfo;

// Turns the current or selected objects of the schema tree into statements on the current
// database's connection, or hands them to the designer, the strict wizard or the clipboard.
// Commands on several objects first gather names or copies, then ask where data would be lost, and
// only then run SQL. A rename by letter case and a delete take several statements and run in a
// savepoint, so that a failure undoes them together. Copying puts only an alias and names on the
// clipboard; pasting looks the objects up again.
QString SchemaText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// Any answer other than Yes counts as no, closing the box included.
bool SchemaAsk(const QString &question)
{
    return Jorv::Controls::JorvMessageDlg(question, Jorv::Controls::mtConfirmation,
                                          {Jorv::Controls::mbYes, Jorv::Controls::mbNo}, 0)
           == Jorv::UI::mrYes;
}

// An object that is no metadata item, or null, gives an empty name.
QString SchemaObjectName(const QObject *object)
{
    auto *item = qobject_cast<const Jorv::DbCommon::TMetadataBaseItem *>(object);
    return item ? item->Name() : QString();
}

// The hourglass while a command runs, restored however it ends.
class TSchemaBusyCursor
{
public:
    TSchemaBusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~TSchemaBusyCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore; a copy of
    // this object would restore twice.
    TSchemaBusyCursor(const TSchemaBusyCursor &) = delete;
    TSchemaBusyCursor &operator=(const TSchemaBusyCursor &) = delete;
};

// Whether another table still to be dropped has a foreign key to Table.
bool SchemaIsReferenced(const TSQLiteTableInfo *table, const QList<TSQLiteTableInfo *> &remaining)
{
    QString schema;
    QString name;
    Jorv::Data::SplitQualifiedName(table->Name(), schema, name);
    // Both sides are brought to one form with the schema in front, so that t and main.t compare as
    // the same table.
    const QString qualified = Jorv::Data::QuoteQualifiedNameIfNeeded(Jorv::Data::SchemaOrMain(schema), name);
    for (const TSQLiteTableInfo *child : remaining) {
        // A table's foreign key to itself does not stand in the way of dropping it.
        if (child == table)
            continue;
        QString childSchema;
        QString childName;
        Jorv::Data::SplitQualifiedName(child->Name(), childSchema, childName);
        // A parent lies in its child's schema.
        const QString parentSchema = Jorv::Data::SchemaOrMain(childSchema);
        Jorv::SQLite3::TSQLiteForeignKeyInfoList *keys = child->ForeignKeys();
        for (qsizetype i = 0; i < keys->Count(); ++i) {
            // The foreign key names its parent without a schema, so the child's is put in front: a
            // key in aux.child to parent is compared as aux.parent.
            const QString parent = Jorv::Data::QuoteQualifiedNameIfNeeded(
                parentSchema, Jorv::Data::DequoteIdentifier(keys->Items(i)->ParentTableName()));
            if (Jorv::Data::SameQualifiedName(parent, qualified, false))
                return true;
        }
    }
    return false;
}

} // namespace

// --- New objects ------------------------------------------------------------------------

void TStelvaneMainViewModel::NewObjectInDesigner(const QMetaObject *sourceClass)
{
    TStelvaneDesignViewModel *page = DesignPage();
    // With the old object cleared, the class alone tells the page what to design. The page is
    // reset before it is selected, so it does not come up with the former contents.
    page->SetSourceObject(nullptr);
    page->SetSourceClass(sourceClass);
    page->ResetTab();
    page->SetSelected(true);
}

void TStelvaneMainViewModel::NewTableExecute(QObject *)
{
    NewObjectInDesigner(TStelvaneTableDesignViewModel::SourceClass());
}

void TStelvaneMainViewModel::NewViewExecute(QObject *)
{
    NewObjectInDesigner(TStelvaneViewDesignViewModel::SourceClass());
}

void TStelvaneMainViewModel::NewVirtualTableExecute(QObject *)
{
    NewObjectInDesigner(TStelvaneVirtualTableDesignViewModel::SourceClass());
}

void TStelvaneMainViewModel::EditorCancelChanges(QObject *)
{
    TStelvaneDesignViewModel *page = DesignPage();
    page->SetSourceObject(FMetadataList->CurrentObject());
    // Without a current object the class is cleared too, or the page would keep the kind that
    // NewObjectInDesigner gave it.
    if (!FMetadataList->CurrentObject())
        page->SetSourceClass(nullptr);
}

void TStelvaneMainViewModel::ShowCurrentObjectInDesigner(QObject *) {}

void TStelvaneMainViewModel::AfterExecuteSQL(QObject *, const QString &sql)
{
    // The parser is made last, only when the list exists and is not applying changes of its own.
    if (FMetadataList && !FMetadataList->ApplyingChanges()
        && [&sql] {
               const auto parser = Jorv::SQLite3::TSQLiteParser::GetParser(sql);
               // A rollback can take back schema changes and an alter makes them, so what the
               // designer shows may be out of date after either. Other statements do not reload
               // it.
               return parser->IsRollbackSQL() || parser->IsAlterSQL();
           }()) {
        if (FAsync)
            FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneMainViewModel::ReloadDesigner),
                            Jorv::System::toIfNotQueued, nullptr);
    }
    ScheduleActionUpdate();
}

// --- Rename -----------------------------------------------------------------------------

void TStelvaneMainViewModel::RenameTableExecute(QObject *)
{
    RenameTable();
}

void TStelvaneMainViewModel::RenameTable()
{
    QObject *current = CurrentObject();
    // Views are left out, since SQLite's alter table does not rename them.
    if (!qobject_cast<TSQLiteTableInfo *>(current) && !qobject_cast<TSQLiteVirtualTableInfo *>(current))
        return;
    QString schema;
    QString name;
    Jorv::Data::SplitQualifiedName(SchemaObjectName(current), schema, name);
    schema = Jorv::Data::SchemaOrMain(schema);
    const QString fullName = Jorv::Data::QuoteQualifiedNameIfNeeded(schema, name);
    const QString newName = Jorv::ObjectEditor::ObjectEditorInputBox(
        SchemaText("Rename Table") + QStringLiteral(" ") + fullName, SchemaText("New name") + QStringLiteral(": "),
        name, false, false);
    // The box starts with the bare name, and the answer is passed on unchecked; RenameTableTo
    // ignores an empty or unchanged one.
    RenameTableTo(fullName, newName);
}

void TStelvaneMainViewModel::RenameTableTo(const QString &table, const QString &newName)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    if (!connection)
        return;
    QString schema;
    QString name;
    Jorv::Data::SplitQualifiedName(table, schema, name);
    schema = Jorv::Data::SchemaOrMain(schema);
    // Compared exactly, so that a change of letter case alone still goes on to the branch made for
    // it.
    if (newName == name || newName.isEmpty())
        return;
    // The answer is one bare name: a "." in it belongs to the name.
    const QString oldFullName = Jorv::Data::QuoteRawQualifiedName(schema, name);
    // Carries no schema, because SQLite takes a bare name after rename to; the new name a.b
    // becomes the single identifier "a.b".
    const QString target = Jorv::Data::QuoteIdentifierAlways(newName);
    // Orders to Invoices is renamed in one statement; Orders to orders takes the branch below.
    if (newName.compare(name, Qt::CaseInsensitive) != 0) {
        connection->Execute(QStringLiteral("alter table ") + oldFullName + QStringLiteral(" rename to ") + target);
    } else {
        // SQLite takes a rename that only changes letter case for no change: it goes
        // through a free name, both steps in one savepoint, so that a failing second
        // step leaves no table under the passing name.
        int number = 0;
        QString temporary;
        // Tries _stelvane_temp_table_0, then _1 and so on, in the table's own schema, until a name
        // is free.
        do {
            temporary = QStringLiteral("_stelvane_temp_table_%1").arg(number++);
        } while (connection->ObjectExists(Jorv::Data::QuoteRawQualifiedName(schema, temporary)));
        const QString savepoint = QStringLiteral("stelvane_rename_table");
        connection->Execute(QStringLiteral("savepoint ") + savepoint);
        try {
            connection->Execute(QStringLiteral("alter table ") + oldFullName + QStringLiteral(" rename to ")
                                + Jorv::Data::QuoteIdentifierAlways(temporary));
            // Runs between the two renames if set; an exception from it takes the same way back as
            // a failing statement.
            if (BeforeSecondRenameStatement)
                BeforeSecondRenameStatement();
            connection->Execute(QStringLiteral("alter table ") + Jorv::Data::QuoteRawQualifiedName(schema, temporary)
                                + QStringLiteral(" rename to ") + target);
            connection->Execute(QStringLiteral("release savepoint ") + savepoint);
        } catch (...) {
            try {
                // In SQLite rollback to undoes the work but leaves the savepoint open, so it has
                // to be released as well. A failure in here is swallowed so that the caller gets
                // the first error.
                connection->Execute(QStringLiteral("rollback to savepoint ") + savepoint);
                connection->Execute(QStringLiteral("release savepoint ") + savepoint);
            } catch (...) {
            }
            throw;
        }
    }
    if (Jorv::SQLite3::TDLSQLiteMetadata *metadata = CurrentMetadata()) {
        Jorv::DbCommon::TMetadataBaseItem *renamed = nullptr;
        // Objects in main are looked up by their bare name and others with the schema in front: t,
        // but aux.t. If the metadata does not know the new name, the current item stays as it is.
        const QString renamedName = Jorv::Data::SameIdentifier(schema, QStringLiteral("main"))
                                        ? Jorv::Data::QuoteRawIdentifierIfNeeded(newName)
                                        : Jorv::Data::QuoteRawQualifiedNameIfNeeded(schema, newName);
        if (metadata->FindObject(renamedName, renamed) && renamed)
            FMetadataList->SetCurrentItem(renamed);
    }
}

// --- Reindex, empty, convert ------------------------------------------------------------

void TStelvaneMainViewModel::ReindexTableExecute(QObject *)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    QList<QString> tables;
    // The names are gathered before the first statement runs, and anything that is not a
    // TSQLiteTableInfo is passed over.
    for (QObject *object : SelectedObjects()) {
        if (qobject_cast<TSQLiteTableInfo *>(object))
            tables << SchemaObjectName(object);
    }
    if (!connection || tables.isEmpty())
        return;
    {
        // Lives in a block of its own so that the normal cursor is back before the message box
        // opens.
        TSchemaBusyCursor busy;
        for (const QString &table : tables)
            connection->Execute(QStringLiteral("reindex ") + Jorv::Data::RequoteQualifiedName(table));
    }
    Jorv::Controls::JorvMessageDlg(SchemaText("Reindex completed OK"), Jorv::Controls::mtInformation,
                                   {Jorv::Controls::mbOK}, 0);
}

void TStelvaneMainViewModel::ConvertToStrictExecute(QObject *)
{
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = CurrentMetadata();
    if (!metadata)
        return;
    QStringList tables;
    for (QObject *object : SelectedObjects()) {
        auto *table = qobject_cast<TSQLiteTableInfo *>(object);
        // Shadow tables, which belong to a virtual table, and tables that are already strict are
        // not offered to the wizard.
        if (table && !table->IsShadow() && !table->Strict())
            tables << SchemaObjectName(object);
    }
    if (tables.isEmpty())
        return;
    const auto wizard = Jorv::System::GetService<IStrictWizard>();
    wizard->SetMetadata(metadata);
    wizard->SetTables(tables);
    wizard->Execute();
    // The schema is read again only if the wizard reports a conversion.
    if (wizard->GetConverted())
        metadata->Refresh();
}

void TStelvaneMainViewModel::EmptyTableExecute(QObject *)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    if (!connection)
        return;
    QStringList tables;
    for (QObject *object : SelectedObjects()) {
        // Only these count for the question: one table selected together with a view still gives
        // the question that names the table.
        if (qobject_cast<TSQLiteTableInfo *>(object))
            tables << SchemaObjectName(object);
    }
    if (tables.isEmpty())
        return;
    const QString question = tables.size() == 1 ? SchemaText("Delete all records in table %1?").arg(tables.first())
                                                : SchemaText("Delete all records in selected tables?");
    if (!SchemaAsk(question))
        return;
    for (const QString &table : tables)
        connection->Execute(QStringLiteral("delete from ") + Jorv::Data::RequoteQualifiedName(table));
}

// --- Delete -----------------------------------------------------------------------------

void TStelvaneMainViewModel::DeleteItemExecute(QObject *)
{
    DeleteSelectedObjects();
}

void TStelvaneMainViewModel::DeleteSelectedObjects()
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    if (!connection || !Selection())
        return;
    connection->DisableChangeNotifications();
    struct TResume
    {
        Jorv::SQLite3::TDLSQLiteDatabaseExt *Connection;
        // Turns the notifications on again on each way out, be it an early return, a No or an
        // exception. As resume is declared before the copies, this happens after they are freed.
        ~TResume() { Connection->EnableChangeNotifications(); }
    } resume{connection};

    // Copies: dropping may rebuild the schema model under the selection.
    std::vector<std::unique_ptr<QObject>> copies;
    for (QObject *object : SelectedObjects()) {
        if (qobject_cast<TSQLiteTableInfo *>(object) || qobject_cast<TSQLiteViewInfo *>(object)
            || qobject_cast<TSQLiteVirtualTableInfo *>(object))
            copies.emplace_back(Jorv::System::CloneObject(object));
    }
    if (copies.empty())
        return;
    QString question;
    if (copies.size() > 1)
        question = SchemaText("Delete selected objects?");
    else if (qobject_cast<TSQLiteViewInfo *>(copies.front().get()))
        question = SchemaText("Delete View %1?").arg(SchemaObjectName(copies.front().get()));
    else
        question = SchemaText("Delete Table %1?").arg(SchemaObjectName(copies.front().get()));
    if (!SchemaAsk(question))
        return;

    // Must be read before the savepoint: outside a transaction SQLite's savepoint opens one
    // itself, and the answer would then be true in both cases.
    const bool transactionBefore = connection->InTransaction();
    const QString savepoint = QStringLiteral("stelvane_delete_objects");
    connection->Execute(QStringLiteral("savepoint ") + savepoint);
    try {
        // Views go first, while the tables they read still exist, then virtual tables, and plain
        // tables last in the order their foreign keys allow.
        for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
            if (qobject_cast<TSQLiteViewInfo *>(it->get()))
                connection->Execute(QStringLiteral("drop view ")
                                    + Jorv::Data::RequoteQualifiedName(SchemaObjectName(it->get())));
        }
        for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
            if (qobject_cast<TSQLiteVirtualTableInfo *>(it->get()))
                connection->Execute(QStringLiteral("drop table ")
                                    + Jorv::Data::RequoteQualifiedName(SchemaObjectName(it->get())));
        }
        QList<TSQLiteTableInfo *> remaining;
        for (const auto &copy : copies) {
            if (auto *table = qobject_cast<TSQLiteTableInfo *>(copy.get()))
                remaining << table;
        }
        bool dropped = true;
        // Repeats until a pass drops nothing. With a, b, c in the list, a referring to b and b to
        // c, the passes drop a, then b, then c. Two tables that refer to each other are never
        // free, so the loop ends with both remaining.
        while (dropped && !remaining.isEmpty()) {
            dropped = false;
            for (qsizetype i = remaining.size() - 1; i >= 0; --i) {
                if (SchemaIsReferenced(remaining[i], remaining))
                    continue;
                connection->Execute(QStringLiteral("drop table ")
                                    + Jorv::Data::RequoteQualifiedName(remaining[i]->Name()));
                // Walking from the end keeps the lower indexes valid after a removal. The tables
                // still to be checked in this pass no longer see the dropped one as a child.
                remaining.removeAt(i);
                dropped = true;
            }
        }
        // Thrown inside the try, so the views and tables already dropped come back too.
        if (!remaining.isEmpty())
            throw Jorv::System::ECustomException(SchemaText("Could not delete all the selected objects."));
        connection->Execute(QStringLiteral("release savepoint ") + savepoint);
    } catch (...) {
        try {
            // SQLite may have rolled the whole transaction back by itself after some errors; then
            // there is no savepoint left to return to.
            if (connection->InTransaction()) {
                if (transactionBefore) {
                    // A transaction that was open before stays open with its earlier work, and
                    // only the drops are undone. Otherwise the savepoint began the transaction,
                    // and the whole of it is rolled back.
                    connection->Execute(QStringLiteral("rollback to savepoint ") + savepoint);
                    connection->Execute(QStringLiteral("release savepoint ") + savepoint);
                } else {
                    connection->Rollback();
                }
            }
        } catch (...) {
        }
        // Passes on the error that stopped the delete; one raised while undoing is swallowed
        // above.
        throw;
    }
}

// --- Copy and paste through the clipboard -------------------------------------------------

QString TStelvaneMainViewModel::SchemaObjectsClipboardFormat()
{
    return QStringLiteral("application/x-stelvane-schema-objects");
}

void TStelvaneMainViewModel::CopyItemExecute(QObject *)
{
    Jorv::Controls::TClipObjects holder;
    bool first = true;
    for (QObject *object : SelectedObjects()) {
        Jorv::SQLite3::TDLSQLiteMetadata *model = FMetadataList->OwningMetadata(object);
        if (!model)
            continue;
        if (first) {
            holder.SetDatabaseAlias(model->AliasName());
            first = false;
        } else if (model->AliasName() != holder.DatabaseAlias()) {
            // The holder has room for one alias, so a selection across databases copies nothing
            // and leaves the clipboard as it was.
            return;
        }
        if (qobject_cast<TSQLiteTableInfo *>(object) || qobject_cast<TSQLiteViewInfo *>(object)
            || qobject_cast<TSQLiteVirtualTableInfo *>(object))
            holder.Items() << SchemaObjectName(object);
    }
    // An empty holder is not copied, so a selection without tables or views does not replace what
    // the clipboard holds.
    if (!holder.Items().isEmpty())
        Jorv::System::CopyComponentToClipboard(SchemaObjectsClipboardFormat(), &holder);
}

void TStelvaneMainViewModel::PasteItemExecute(QObject *)
{
    std::unique_ptr<QObject> component;
    if (!Jorv::System::PasteComponentFromClipboard(SchemaObjectsClipboardFormat(),
                                                   Jorv::Controls::TClipObjects::staticMetaObject, component))
        return;
    auto *holder = qobject_cast<Jorv::Controls::TClipObjects *>(component.get());
    if (!holder || holder->Items().isEmpty())
        return;
    // The alias is looked up at the time of pasting, so nothing happens if no database in the list
    // has it any more.
    Jorv::SQLite3::TDLSQLiteMetadata *source = FMetadataList->FindAlias(holder->DatabaseAlias());
    if (!source || !CurrentMetadata())
        return;
    QList<QObject *> found;
    for (const QString &name : holder->Items()) {
        Jorv::DbCommon::TMetadataBaseItem *object = nullptr;
        // A name that no longer exists in the source is left out, and the others are still copied.
        if (source->FindObject(name, object) && object)
            found << object;
    }
    if (!found.isEmpty())
        CopyObjects(nullptr, found, source, CurrentMetadata());
}

void TStelvaneMainViewModel::CopyObjects(QObject *, const QList<QObject *> &selection, QObject *source,
                                         QObject *target)
{
    auto *from = qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(source);
    auto *to = qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(target);
    // Either argument may turn out null after the cast, and metadata may be without a database;
    // the question is asked only when both ends are there.
    if (!from || !to || !from->Database() || !to->Database())
        return;
    if (!SchemaAsk(SchemaText("Copy selected objects from %1 to %2?")
                       .arg(Jorv::Data::QuoteIdentifier(from->AliasName()), Jorv::Data::QuoteIdentifier(to->AliasName()))))
        return;
    // Set after the question, so that the box is answered under the normal cursor.
    TSchemaBusyCursor busy;
    Jorv::DataMigration::TSQLiteToSQLiteDb::PasteObjects(*from, *to->Database(), selection);
}

} // namespace Stelvane
