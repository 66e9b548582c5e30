/*
 * Turns the difference between a stored virtual table and its edited copy into a script in two
 * halves. ClassifyChange picks the kind of change, GetSplitSQL writes the halves and GetSQL joins
 * them into one list. UpdateChangeScript stores both forms in the destination. The first half
 * opens a savepoint that is released at the end of the second, so both halves must run in order on
 * one connection.
 */
#include "Data/SQLite3/EditorVirtualTable.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Rtti.h"

namespace Jorv::SQLite3 {

namespace {

QString EditorVirtualTableItem(const QString &Statement)
{
    return Statement + QStringLiteral(";\r\n");
}

void EditorVirtualTableAppend(QStringList &Target, const QStringList &Items)
{
    for (const QString &item : Items)
        Target << item;
}

} // namespace

TSQLiteVirtualTableEditor::TSQLiteVirtualTableEditor() = default;

TSQLiteVirtualTableEditor::~TSQLiteVirtualTableEditor() = default;

TDLSQLiteDatabase *TSQLiteVirtualTableEditor::Database() const
{
    if (const TSQLiteVirtualTableInfo *source = SourceTableInfo())
        if (const auto *model = qobject_cast<const TDLSQLiteMetadata *>(source->Owner()))
            if (model->Database())
                return model->Database();
    // The QPointer gives null once the database object is destroyed, so callers must be ready for
    // null.
    return FDatabase.data();
}

void TSQLiteVirtualTableEditor::SetDatabase(TDLSQLiteDatabase *Value)
{
    FDatabase = Value;
}

void TSQLiteVirtualTableEditor::UpdateChangeScript()
{
    if (TSQLiteVirtualTableInfo *dest = DestTableInfo()) {
        QStringList script;
        GetSQL(script);
        dest->SetChangeScript(ScriptText(script));
        QStringList first;
        QStringList second;
        // This stays empty unless an old table is moved aside, so storing it below also clears the
        // name left by an earlier rebuild.
        QString oldName;
        GetSplitSQL(first, second, oldName);
        dest->SetChangeScript1(ScriptText(first));
        dest->SetChangeScript2(ScriptText(second));
        dest->SetOldTableName(oldName);
    }
    UpdateModified();
}

const TSQLiteVirtualTableInfo *TSQLiteVirtualTableEditor::UsableSource() const
{
    return Database() ? SourceTableInfo() : nullptr;
}

TVirtualTableChange TSQLiteVirtualTableEditor::ClassifyChange() const
{
    const TSQLiteVirtualTableInfo *dest = DestTableInfo();
    const TSQLiteVirtualTableInfo *source = SourceTableInfo();
    if (!dest)
        return TVirtualTableChange::None;
    if (!source)
        return TVirtualTableChange::New;
    QStringList names;
    System::ListDifferentProperties(source, dest, names);
    // Tested before the name, because a rebuild creates the table under its new name anyway. If
    // both the arguments and the name changed, Rename would lose the new arguments.
    if (names.contains(QStringLiteral("ModuleName")) || names.contains(QStringLiteral("ModuleArguments")))
        return TVirtualTableChange::Rebuild;
    if (names.contains(QStringLiteral("TableName")))
        return TVirtualTableChange::Rename;
    return TVirtualTableChange::None;
}

void TSQLiteVirtualTableEditor::GetSplitSQL(QStringList &SQL1, QStringList &SQL2, QString &SourceTableName)
{
    SourceTableName.clear();
    const TSQLiteVirtualTableInfo *dest = DestTableInfo();
    TVirtualTableChange change = ClassifyChange();
    if (!dest || change == TVirtualTableChange::None)
        return;
    const TSQLiteVirtualTableInfo *source = UsableSource();
    // Without its connection the source cannot be moved aside: the table is written
    // as a new one.
    if (!source)
        change = TVirtualTableChange::New;

    QString schema;
    QString name;
    Data::SplitQualifiedName(dest->TableName(), schema, name);
    schema = Data::SchemaOrMain(schema);

    const QString savepoint = DesignSavepointName();
    // A missing source has already turned the change into New, so source is not null in this
    // branch. The rows stay in the renamed table, so nothing is created, copied or dropped.
    if (change == TVirtualTableChange::Rename) {
        SQL1 << EditorVirtualTableItem(GetSavepointSQL(savepoint));
        SQL1 << EditorVirtualTableItem(GetRenameVirtualTableSQL(*source, name));
        SQL2 << EditorVirtualTableItem(GetReleaseSQL(savepoint));
        return;
    }
    SQL1 << EditorVirtualTableItem(GetSavepointSQL(savepoint));
    QString freeName;
    if (source) {
        // The old table gives up its name before the create, because a rebuild often keeps the
        // same table name and the two would clash.
        freeName = Database()->GetUniqueTableName(schema, TemporaryTablePrefix());
        SQL1 << EditorVirtualTableItem(GetRenameVirtualTableSQL(*source, freeName));
        SourceTableName = Data::QuoteRawQualifiedName(schema, freeName);
    }
    SQL1 << EditorVirtualTableItem(GetCreateVirtualTableSQL(*dest));
    if (source) {
        // Marks, in the shown script, where the rows are carried over.
        SQL1 << QStringLiteral("-- Prompt for column mapping and then copy data from old table\r\n");
        // The drop waits for the second half so that the old rows can still be read while they are
        // copied.
        SQL2 << EditorVirtualTableItem(GetDropTableSQLByName(schema, freeName));
    }
    SQL2 << EditorVirtualTableItem(GetReleaseSQL(savepoint));
}

void TSQLiteVirtualTableEditor::GetSQL(QStringList &SQL)
{
    QStringList first;
    QStringList second;
    QString oldName;
    GetSplitSQL(first, second, oldName);
    EditorVirtualTableAppend(SQL, first);
    EditorVirtualTableAppend(SQL, second);
}

} // namespace Jorv::SQLite3
