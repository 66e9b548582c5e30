#include "Data/SQLite3/EditorTable.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Dependencies.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "System/Rtti.h"
#include "System/SmartReferences.h"
#include "System/ValidObject.h"

#include <atomic>
#include <cctype>

// The planner prefers, in this order: a rename alone, index and trigger changes alone,
// ALTER TABLE statements, and a full rebuild through a temporary table. It recomputes
// when the main thread is idle, so that a burst of edits of the destination costs one
// script.
//
// A rebuild copies the rows with foreign keys off, so a design that adds or changes a
// foreign key checks the new table before the savepoint is released and fails when a
// row breaks a key; the design page then rolls the savepoint back. The checks of
// EditorTableChecks.cpp keep the copy from losing rows and the tables that reference
// this one from losing their parents. An AUTOINCREMENT
// table keeps its sequence value, or it would hand out ids it had already used. Indexes
// and triggers that the design left alone are created again from their stored text,
// because the writer does not keep the user's layout and comments.

namespace Jorv::SQLite3 {

using Data::QuoteIdentifierAlways;
using Data::SameIdentifier;

namespace {

std::atomic<bool> GEditorAlwaysRebuildTables{false};

const QString &EditorCrLf()
{
    static const QString crlf = QStringLiteral("\r\n");
    return crlf;
}

// One statement as a script item.
QString EditorItem(const QString &Statement)
{
    return Statement + u';' + EditorCrLf();
}

QString EditorStringLiteral(const QString &Text)
{
    return u'\'' + QString(Text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

void EditorSplitName(const QString &QualifiedName, QString &Schema, QString &Name)
{
    Data::SplitQualifiedName(QualifiedName, Schema, Name);
}

QString EditorNamePart(const QString &QualifiedName)
{
    QString schema;
    QString name;
    EditorSplitName(QualifiedName, schema, name);
    return name;
}

QString EditorSchemaOrMain(const QString &QualifiedName)
{
    QString schema;
    QString name;
    EditorSplitName(QualifiedName, schema, name);
    return Data::SchemaOrMain(schema);
}

TSQLiteFieldInfo *EditorField(const TSQLiteTableInfo &Table, qsizetype Index)
{
    return static_cast<TSQLiteFieldInfo *>(Table.Fields()->At(Index));
}

// Raw names as SQLite compares them: a column really called [x] is not x.
bool EditorSameRawName(const QString &A, const QString &B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        const char16_t a = A[i].unicode();
        const char16_t b = B[i].unicode();
        if (a != b && !(a < 128 && b < 128 && std::tolower(a) == std::tolower(b)))
            return false;
    }
    return true;
}

qsizetype EditorRawFieldIndex(const TSQLiteTableInfo &Table, const QString &Name)
{
    for (qsizetype i = 0; i < Table.Fields()->Count(); ++i)
        if (EditorSameRawName(EditorField(Table, i)->FieldName(), Name))
            return i;
    return -1;
}

bool EditorContainsRawName(const QStringList &Names, const QString &Name)
{
    for (const QString &name : Names)
        if (EditorSameRawName(name, Name))
            return true;
    return false;
}

bool EditorHasColumn(const TSQLiteTableInfo &Table, const QString &Name)
{
    for (qsizetype i = 0; i < Table.Fields()->Count(); ++i)
        if (SameIdentifier(EditorField(Table, i)->FieldName(), Name))
            return true;
    return false;
}

// The name under which the table's row id can be selected; empty when it has none.
QString EditorRowIDAlias(const TSQLiteTableInfo &Table)
{
    if (Table.WithoutRowID())
        return {};
    for (const char *alias : {"rowid", "_rowid_", "oid"}) {
        const QString name = QString::fromLatin1(alias);
        if (!EditorHasColumn(Table, name))
            return name;
    }
    return {};
}

// As the CREATE TABLE writer decides whether to write AUTOINCREMENT.
bool EditorHasAutoincrement(const TSQLiteTableInfo &Table)
{
    const auto *keys = Table.PrimaryKeyColumns();
    if (Table.WithoutRowID() || keys->Count() != 1 || !keys->Items(0)->Autoincrement())
        return false;
    if (Table.PrimaryKeyIsTableConstraint())
        return true;
    const auto *field = Table.FieldByName(keys->Items(0)->FieldName());
    return field && field->SQLType().compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0;
}

template <class T>
const T *EditorEqualItem(const System::TJorvObjectListBase &Candidates, const T &Item)
{
    for (qsizetype i = 0; i < Candidates.Count(); ++i)
        if (System::SameObjectProperties(Candidates.At(i), &Item))
            return static_cast<const T *>(Candidates.At(i));
    return nullptr;
}

// The stored text of the source's item equal to Item, as a statement; empty when the
// source has none or its text is unknown.
QString EditorStoredText(const System::TJorvObjectListBase &SourceItems, const TSQLiteIndexInfo &Item)
{
    const TSQLiteIndexInfo *same = EditorEqualItem(SourceItems, Item);
    return same ? same->SQL().trimmed() : QString();
}

// SQLite stores a temporary trigger's text without its TEMP, so that text as it
// stands would make the trigger permanent; the word goes back in. Empty when the text
// does not begin as SQLite writes it.
QString EditorStoredText(const System::TJorvObjectListBase &SourceItems, const TSQLiteTriggerInfo &Item)
{
    const TSQLiteTriggerInfo *same = EditorEqualItem(SourceItems, Item);
    if (!same)
        return {};
    const QString text = same->SQL().trimmed();
    if (!same->IsTemporary())
        return text;
    static const QString created = QStringLiteral("CREATE TRIGGER ");
    if (!text.startsWith(created, Qt::CaseInsensitive))
        return {};
    return QStringLiteral("CREATE TEMP TRIGGER ") + text.mid(created.size());
}

} // namespace

bool AlwaysRebuildTables()
{
    return GEditorAlwaysRebuildTables.load();
}

void SetAlwaysRebuildTables(bool Value)
{
    GEditorAlwaysRebuildTables.store(Value);
}

QString DesignSavepointName()
{
    return QStringLiteral("stelvane_apply_design_transaction");
}

QString TemporaryTablePrefix()
{
    return QStringLiteral("_stelvane_temp_table_");
}

// --- Life, source and destination --------------------------------------------------

TSQLiteTableEditor::TSQLiteTableEditor()
    : FAsync(System::NewAsync())
{
    System::AddFreeObserver(System::TNotifyEvent(this, &TSQLiteTableEditor::ItemFreed));
}

TSQLiteTableEditor::~TSQLiteTableEditor()
{
    System::RemoveFreeObserver(System::TNotifyEvent(this, &TSQLiteTableEditor::ItemFreed));
    DetachFromDest();
    FAsync.reset();
}

TDLSQLiteDatabase *TSQLiteTableEditor::Database() const
{
    if (const TSQLiteTableInfo *source = FSourceTableInfo.data())
        if (const auto *model = qobject_cast<const TDLSQLiteMetadata *>(source->Owner()))
            if (model->Database())
                return model->Database();
    return FDatabase.data();
}

void TSQLiteTableEditor::SetDatabase(TDLSQLiteDatabase *Value)
{
    if (FDatabase == Value)
        return;
    FDependencyMap.reset();
    FDatabase = Value;
}

void TSQLiteTableEditor::SetSourceTableInfo(TSQLiteTableInfo *Value)
{
    if (FSourceTableInfo == Value)
        return;
    FDependencyMap.reset();
    FSourceTableInfo = Value;
    if (Value)
        System::WatchObject(Value);
    NotifyPropertyChanged(QStringLiteral("SourceTableInfo"));
}

void TSQLiteTableEditor::DetachFromDest()
{
    TSQLiteTableInfo *dest = FDestTableInfo.data();
    if (!dest || !System::IsValidObject(dest, QStringLiteral("TSQLiteTableInfo"),
                                        QStringLiteral("TSQLiteTableEditor.SetDestTableInfo")))
        return;
    dest->SetOnFieldRename({});
    dest->SetOnFieldDelete({});
    try {
        dest->RemoveObserver(System::TPropertyChangedEvent(this, &TSQLiteTableEditor::DestPropertyChanged));
    } catch (...) {
        // A destination on its way out may refuse; the editor lets go of it either way.
    }
}

void TSQLiteTableEditor::SetDestTableInfo(TSQLiteTableInfo *Value)
{
    if (FDestTableInfo != Value) {
        DetachFromDest();
        FDestTableInfo = Value;
        if (Value) {
            System::WatchObject(Value);
            Value->SetOnFieldRename(DbCommon::TRenameEvent(this, &TSQLiteTableEditor::DestFieldRenamed));
            Value->SetOnFieldDelete(DbCommon::TDeleteEvent(this, &TSQLiteTableEditor::DestFieldDeleted));
            Value->AddObserver(System::TPropertyChangedEvent(this, &TSQLiteTableEditor::DestPropertyChanged));
            ResetColumnMapping();
        }
        NotifyPropertyChanged(QStringLiteral("DestTableInfo"));
    }
    ScheduleUpdate();
}

void TSQLiteTableEditor::Refresh()
{
    ScheduleUpdate();
}

void TSQLiteTableEditor::ScheduleUpdate()
{
    if (FAsync)
        FAsync->DoLater(System::TThreadMethod(this, &TSQLiteTableEditor::UpdateChangeScript),
                        System::toIfNotQueued, nullptr);
}

void TSQLiteTableEditor::DestPropertyChanged(QObject *, const QString &PropertyName)
{
    if (PropertyName.compare(QStringLiteral("GeneratedSQL"), Qt::CaseInsensitive) == 0)
        ScheduleUpdate();
}

void TSQLiteTableEditor::ItemFreed(QObject *Sender)
{
    if (!Sender)
        return;
    if (Sender == FSourceTableInfo.data())
        FSourceTableInfo = nullptr;
    if (Sender == FDestTableInfo.data()) {
        // The object is being destroyed: its observer list still stands, its
        // handlers are of no further use.
        static_cast<TSQLiteTableInfo *>(Sender)->RemoveObserver(
            System::TPropertyChangedEvent(this, &TSQLiteTableEditor::DestPropertyChanged));
        FDestTableInfo = nullptr;
    }
}

void TSQLiteTableEditor::UpdateChangeScript()
{
    TSQLiteTableInfo *dest = FDestTableInfo.data();
    if (dest) {
        QStringList script;
        GetSQL(script);
        dest->SetChangeScript(ScriptText(script));
        // A design that changes nothing warns of nothing; asking the schema about the
        // table's children reads every table's foreign keys, on each table shown.
        dest->SetChangeWarnings(dest->ChangeScript().trimmed().isEmpty() ? QString() : DependencyWarnings());
    }
    SetModified(dest && !dest->ChangeScript().trimmed().isEmpty());
}

// --- Column mapping ----------------------------------------------------------------

void TSQLiteTableEditor::ResetColumnMapping()
{
    FColumnMapping.Clear();
    const TSQLiteTableInfo *source = FSourceTableInfo.data();
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    if (!source || !dest)
        return;
    const QString sourceAlias = EditorRowIDAlias(*source);
    const QString destAlias = EditorRowIDAlias(*dest);
    if (!sourceAlias.isEmpty() && !destAlias.isEmpty())
        FColumnMapping.Add(new TColumnMapping(sourceAlias, destAlias, true));
    // A fresh copy has the source's columns on both sides.
    for (qsizetype i = 0; i < source->Fields()->Count(); ++i) {
        const QString name = EditorField(*source, i)->FieldName();
        FColumnMapping.Add(new TColumnMapping(name, name));
    }
}

void TSQLiteTableEditor::DestFieldRenamed(QObject *, const QString &OldName, const QString &NewName)
{
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    // Another column may still carry the old name; its pair stays with it.
    const bool caseOnly = SameIdentifier(OldName, NewName);
    if (!caseOnly && dest && EditorHasColumn(*dest, OldName))
        return;
    for (qsizetype i = 0; i < FColumnMapping.Count(); ++i) {
        TColumnMapping *pair = FColumnMapping.Items(i);
        if (SameIdentifier(pair->DestField(), OldName))
            pair->SetDestField(NewName);
    }
}

void TSQLiteTableEditor::DestFieldDeleted(QObject *, const QString &FieldName)
{
    for (qsizetype i = FColumnMapping.Count() - 1; i >= 0; --i)
        if (SameIdentifier(FColumnMapping.Items(i)->DestField(), FieldName))
            FColumnMapping.Delete(i);
}

bool TSQLiteTableEditor::MappingNamesSourceColumn() const
{
    const TSQLiteTableInfo *source = FSourceTableInfo.data();
    if (!source)
        return false;
    for (qsizetype i = 0; i < FColumnMapping.Count(); ++i) {
        const TColumnMapping *pair = FColumnMapping.Items(i);
        if (!pair->IsRowID() && EditorHasColumn(*source, pair->SourceField()))
            return true;
    }
    return false;
}

bool TSQLiteTableEditor::MappingIsIncomplete() const
{
    const TSQLiteTableInfo *source = FSourceTableInfo.data();
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    if (!source || !dest)
        return false;
    auto mapped = [this](const QString &Name, bool Source) {
        for (qsizetype i = 0; i < FColumnMapping.Count(); ++i) {
            const TColumnMapping *pair = FColumnMapping.Items(i);
            if (!pair->IsRowID() && SameIdentifier(Source ? pair->SourceField() : pair->DestField(), Name))
                return true;
        }
        return false;
    };
    for (qsizetype i = 0; i < source->Fields()->Count(); ++i)
        if (!mapped(EditorField(*source, i)->FieldName(), true))
            return true;
    for (qsizetype i = 0; i < dest->Fields()->Count(); ++i)
        if (!mapped(EditorField(*dest, i)->FieldName(), false))
            return true;
    return false;
}

bool TSQLiteTableEditor::ConstraintPlacementChanged() const
{
    const TSQLiteTableInfo *source = FSourceTableInfo.data();
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    if (!source || !dest)
        return false;
    if (source->PrimaryKeyIsTableConstraint() != dest->PrimaryKeyIsTableConstraint())
        return true;
    const auto *sourceKeys = source->ForeignKeys();
    const auto *destKeys = dest->ForeignKeys();
    if (sourceKeys->Count() != destKeys->Count())
        return false;
    for (qsizetype i = 0; i < sourceKeys->Count(); ++i)
        if (sourceKeys->Items(i)->IsTableConstraint() != destKeys->Items(i)->IsTableConstraint())
            return true;
    return false;
}

// --- Classification and the script -------------------------------------------------

TTableChanges TSQLiteTableEditor::ClassifyChanges() const
{
    const TSQLiteTableInfo *source = FSourceTableInfo.data();
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    if (!dest)
        return {};
    if (!source)
        return tcNew;
    static const QStringList structure = {
        QStringLiteral("IsTemporary"),        QStringLiteral("WithoutRowID"),
        QStringLiteral("Strict"),             QStringLiteral("Fields"),
        QStringLiteral("PrimaryKeyColumns"),  QStringLiteral("PrimaryKeyConstraintName"),
        QStringLiteral("PrimaryKeyConflictClause"), QStringLiteral("ForeignKeys"),
        QStringLiteral("UniqueConstraints"),  QStringLiteral("CheckConstraints"),
    };
    QStringList names;
    System::ListDifferentProperties(source, dest, names);
    TTableChanges changes;
    for (const QString &name : names) {
        if (name == QStringLiteral("TableName"))
            changes |= tcRename;
        else if (name == QStringLiteral("Indexes"))
            changes |= tcIndexes;
        else if (name == QStringLiteral("Triggers"))
            changes |= tcTriggers;
        else if (structure.contains(name))
            changes |= tcStructure;
    }
    if (MappingIsIncomplete() || ConstraintPlacementChanged())
        changes |= tcStructure;
    return changes;
}

const TSQLiteTableInfo *TSQLiteTableEditor::UsableSource() const
{
    return Database() ? FSourceTableInfo.data() : nullptr;
}

void TSQLiteTableEditor::GetSQL(QStringList &SQL)
{
    FPreImageKeys.clear();
    FPreImageTexts.clear();
    FRenamedFrom.clear();
    FRenamedTo.clear();
    FRenamedIsTable = false;
    FScriptRebuildsTable = false;

    const TSQLiteTableInfo *source = FSourceTableInfo.data();
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    if (source && dest && System::SameObjectProperties(source, dest) && !MappingNamesSourceColumn())
        ResetColumnMapping();
    if (!dest)
        return;
    TTableChanges changes = ClassifyChanges();
    if (!changes)
        return;
    // Without its connection the source cannot be renamed aside: the table is written
    // as a new one.
    if (!UsableSource())
        changes = tcNew;

    QString schema;
    QString destName;
    EditorSplitName(dest->TableName(), schema, destName);
    schema = Data::SchemaOrMain(schema);

    const TTableChanges indexesAndTriggers = TTableChanges(tcIndexes) | tcTriggers;
    const TTableChanges alterable = indexesAndTriggers | tcRename | tcStructure;
    if (changes == tcRename) {
        AddRenameScript(SQL, schema);
        return;
    }
    // A change that takes a parent key from another table's foreign key goes the way
    // of the rebuild, whose script refuses it with the reason.
    if (UsableSource() && !ParentKeyLosses(ReadChildKeys()).isEmpty()) {
        AddRebuildScript(SQL, schema, destName);
        return;
    }
    if (!(changes & ~indexesAndTriggers)) {
        AddIndexAndTriggerScript(SQL, changes);
        return;
    }
    if (!(changes & ~alterable) && (changes & tcStructure) && !AlwaysRebuildTables() && TryGetAlterSQL(SQL))
        return;
    AddRebuildScript(SQL, schema, destName);
}

void TSQLiteTableEditor::SetRenameInfo(const QString &From, const QString &To, bool IsTable)
{
    FRenamedFrom = From;
    FRenamedTo = To;
    FRenamedIsTable = IsTable;
    if (Data::RestoreQuotingStyle())
        CapturePreImages();
}

void TSQLiteTableEditor::AddRenameScript(QStringList &SQL, const QString &Schema)
{
    const TSQLiteTableInfo &source = *FSourceTableInfo;
    const TSQLiteTableInfo &dest = *FDestTableInfo;
    SQL << EditorItem(GetPragmaSQL(Schema, QStringLiteral("legacy_alter_table"), QStringLiteral("off")));
    SQL << EditorItem(GetSavepointSQL(DesignSavepointName()));
    const QString from = source.TableName();
    const QString to = dest.TableName();
    if (!Data::SameQualifiedName(from, to, false)) {
        SQL << EditorItem(GetRenameTableSQLByName(from, to));
    } else {
        // SQLite takes a rename that changes letter case alone for no change.
        const QString temporary = Database()->GetUniqueTableName(Schema, TemporaryTablePrefix());
        SQL << EditorItem(GetRenameTableSQLByName(from, temporary));
        SQL << EditorItem(GetRenameTableSQLByName(Data::QuoteRawQualifiedName(Schema, temporary), to));
    }
    SetRenameInfo(EditorNamePart(from), EditorNamePart(to), true);
    SQL << EditorItem(GetReleaseSQL(DesignSavepointName()));
    if (!FPreImageKeys.isEmpty())
        SQL << GetQuotingRestoreComment();
}

void TSQLiteTableEditor::AddIndexAndTriggerScript(QStringList &SQL, TTableChanges Changes)
{
    const TSQLiteTableInfo &source = *FSourceTableInfo;
    const TSQLiteTableInfo &dest = *FDestTableInfo;
    SQL << EditorItem(GetSavepointSQL(DesignSavepointName()));
    if (Changes & tcIndexes) {
        QStringList sourceTexts;
        QStringList destTexts;
        for (qsizetype i = 0; i < source.Indexes()->Count(); ++i)
            sourceTexts << GetCreateIndexSQL(source, *static_cast<TSQLiteIndexInfo *>(source.Indexes()->At(i)));
        for (qsizetype i = 0; i < dest.Indexes()->Count(); ++i)
            destTexts << GetCreateIndexSQL(dest, *static_cast<TSQLiteIndexInfo *>(dest.Indexes()->At(i)));
        for (qsizetype i = 0; i < sourceTexts.size(); ++i)
            if (!destTexts.contains(sourceTexts.at(i)))
                SQL << EditorItem(GetDropIndexSQL(source, *static_cast<TSQLiteIndexInfo *>(source.Indexes()->At(i))));
        for (const QString &text : destTexts)
            if (!sourceTexts.contains(text))
                SQL << EditorItem(text);
    }
    if (Changes & tcTriggers) {
        QStringList sourceTexts;
        QStringList destTexts;
        for (qsizetype i = 0; i < source.Triggers()->Count(); ++i)
            sourceTexts << GetCreateTriggerSQL(source, *static_cast<TSQLiteTriggerInfo *>(source.Triggers()->At(i)));
        for (qsizetype i = 0; i < dest.Triggers()->Count(); ++i)
            destTexts << GetCreateTriggerSQL(dest, *static_cast<TSQLiteTriggerInfo *>(dest.Triggers()->At(i)));
        for (qsizetype i = 0; i < sourceTexts.size(); ++i)
            if (!destTexts.contains(sourceTexts.at(i)))
                SQL << EditorItem(GetDropTriggerSQL(source, *static_cast<TSQLiteTriggerInfo *>(source.Triggers()->At(i))));
        for (const QString &text : destTexts)
            if (!sourceTexts.contains(text))
                SQL << EditorItem(text);
    }
    SQL << EditorItem(GetReleaseSQL(DesignSavepointName()));
}

void TSQLiteTableEditor::AddRebuildScript(QStringList &SQL, const QString &Schema, const QString &DestName)
{
    FScriptRebuildsTable = true;
    const TSQLiteTableInfo *source = UsableSource();
    const TSQLiteTableInfo &dest = *FDestTableInfo;
    SQL << EditorItem(GetPragmaSQL(Schema, QStringLiteral("legacy_alter_table"), QStringLiteral("on")));
    SQL << EditorItem(GetPragmaSQL(Schema, QStringLiteral("foreign_keys"), QStringLiteral("off")));
    SQL << EditorItem(GetSavepointSQL(DesignSavepointName()));

    // The table is built with the source's column names and given its new names and
    // its new table name last, by SQLite's own renames with legacy mode off: they
    // carry the names into every view, trigger, index, CHECK and foreign key of the
    // schema, which the rebuild alone would leave on names that no longer exist.
    std::unique_ptr<TSQLiteTableInfo> built(System::CloneObject(&dest));
    built->SetOnFieldRename({});
    built->SetOnFieldDelete({});
    const bool renames = source && !Data::SameQualifiedName(source->TableName(), dest.TableName(), false);
    if (renames)
        built->SetTableName(source->TableName());
    std::vector<std::pair<QString, QString>> columnRenames; // built name, final name
    if (source)
        PrepareBuiltColumns(*built, columnRenames);

    QString temporary;
    QList<TChildKey> children;
    QStringList checkedChildren;
    bool checks = false;
    const bool keysChanged = ForeignKeysAddedOrChanged();
    const bool mayLoseRows = source && !RowDroppingConstraints().isEmpty();
    if (source) {
        children = ReadChildKeys();
        for (const TChildKey &key : std::as_const(children))
            if (!Data::ContainsIdentifier(checkedChildren, key.Table))
                checkedChildren << key.Table;
        // The table's own keys are compared with what they found before, unless the
        // design changed them: then every row must keep them.
        if (!keysChanged && source->ForeignKeys()->Count() > 0 && dest.ForeignKeys()->Count() > 0)
            checkedChildren << EditorNamePart(source->TableName());
        checks = true;
        AddCheckTable(SQL);
        AddTransactionGuard(SQL, children);
        AddParentKeyGuard(SQL, children);
        AddChildKeyBaseline(SQL, Schema, checkedChildren);
        for (qsizetype i = 0; i < source->Indexes()->Count(); ++i)
            SQL << EditorItem(GetDropIndexSQL(*source, *static_cast<TSQLiteIndexInfo *>(source->Indexes()->At(i))));
        for (qsizetype i = 0; i < source->Triggers()->Count(); ++i)
            SQL << EditorItem(GetDropTriggerSQL(*source, *static_cast<TSQLiteTriggerInfo *>(source->Triggers()->At(i))));
        temporary = Database()->GetUniqueTableName(Schema, TemporaryTablePrefix());
        SQL << EditorItem(GetRenameTableSQL(*source, temporary));
    }
    const QString builtName = EditorNamePart(built->TableName());
    SQL << EditorItem(GetCreateTableSQL(*built));
    if (source) {
        if (mayLoseRows)
            AddNullReplacementCheck(SQL, Schema, temporary);
        AddRowCopy(SQL, Schema, temporary, built->TableName(), *built, columnRenames);
        // The copy adds no conflict clause of its own, so the table's clauses decide;
        // one that skips or replaces a row must not do so unseen.
        if (mayLoseRows)
            AddRowCountCheck(SQL, Schema, temporary, builtName);
        if (EditorHasAutoincrement(*source) && EditorHasAutoincrement(dest))
            AddSequenceCarryOver(SQL, Schema, temporary, builtName);
        SQL << EditorItem(GetDropTableSQLByName(Schema, temporary));
    }
    // Stored texts name the table and its columns as they were; they serve while the
    // built table has those names, which the renames below then carry on.
    const bool keepsName = source && source->TableName() == built->TableName();
    for (qsizetype i = 0; i < built->Indexes()->Count(); ++i) {
        const auto &index = *static_cast<TSQLiteIndexInfo *>(built->Indexes()->At(i));
        const QString stored = keepsName ? EditorStoredText(*source->Indexes(), index) : QString();
        SQL << EditorItem(stored.isEmpty() ? GetCreateIndexSQL(*built, index) : stored);
    }
    for (qsizetype i = 0; i < built->Triggers()->Count(); ++i) {
        const auto &trigger = *static_cast<TSQLiteTriggerInfo *>(built->Triggers()->At(i));
        const QString stored = keepsName ? EditorStoredText(*source->Triggers(), trigger) : QString();
        SQL << EditorItem(stored.isEmpty() ? GetCreateTriggerSQL(*built, trigger) : stored);
    }
    if (renames || !columnRenames.empty())
        SQL << EditorItem(GetPragmaSQL(Schema, QStringLiteral("legacy_alter_table"), QStringLiteral("off")));
    for (const auto &[from, to] : columnRenames)
        SQL << EditorItem(GetRenameColumnSQL(*built, from, to));
    if (renames)
        SQL << EditorItem(GetRenameTableSQLByName(source->TableName(), dest.TableName()));
    if (source)
        AddSchemaCheck(SQL, Schema, renames || !columnRenames.empty());
    if (keysChanged)
        AddForeignKeyCheck(SQL, Schema, DestName);
    if (checks) {
        AddChildKeyCheck(SQL, Schema, checkedChildren, DestName);
        DropCheckTable(SQL);
    }
    SQL << EditorItem(GetReleaseSQL(DesignSavepointName()));
    SQL << EditorItem(GetPragmaSQL(Schema, QStringLiteral("foreign_keys"), QStringLiteral("on")));
    SQL << EditorItem(GetPragmaSQL(Schema, QStringLiteral("legacy_alter_table"), QStringLiteral("off")));
}

void TSQLiteTableEditor::PrepareBuiltColumns(TSQLiteTableInfo &Built,
                                             std::vector<std::pair<QString, QString>> &Renames) const
{
    const TSQLiteTableInfo &source = *FSourceTableInfo;
    // Which built name each destination column takes: a renamed column its source
    // name, a new column whose name a renamed one still holds a temporary name.
    QStringList finalNames;
    QStringList builtNames;
    for (qsizetype i = 0; i < FColumnMapping.Count(); ++i) {
        const TColumnMapping *pair = FColumnMapping.Items(i);
        if (pair->IsRowID() || EditorSameRawName(pair->SourceField(), pair->DestField())
            || EditorRawFieldIndex(Built, pair->DestField()) < 0 || EditorRawFieldIndex(source, pair->SourceField()) < 0)
            continue;
        finalNames << pair->DestField();
        builtNames << pair->SourceField();
    }
    if (finalNames.isEmpty())
        return;
    QStringList taken;
    for (qsizetype i = 0; i < Built.Fields()->Count(); ++i)
        taken << EditorField(Built, i)->FieldName();
    for (qsizetype i = 0; i < source.Fields()->Count(); ++i)
        taken << EditorField(source, i)->FieldName();
    int temporaries = 0;
    auto temporaryName = [&]() {
        QString name;
        do
            name = QStringLiteral("_stelvane_temp_column_%1").arg(++temporaries);
        while (EditorContainsRawName(taken, name));
        taken << name;
        return name;
    };
    for (qsizetype i = 0; i < Built.Fields()->Count(); ++i) {
        const QString name = EditorField(Built, i)->FieldName();
        if (!EditorContainsRawName(finalNames, name) && EditorContainsRawName(builtNames, name)) {
            finalNames << name;
            builtNames << temporaryName();
        }
    }
    // Two steps, so that names that change places never meet: the references of the
    // table's keys, indexes and triggers follow each field's rename.
    QStringList passing;
    for (const QString &name : std::as_const(finalNames)) {
        passing << temporaryName();
        EditorField(Built, EditorRawFieldIndex(Built, name))->SetFieldName(passing.last());
    }
    for (qsizetype i = 0; i < passing.size(); ++i)
        EditorField(Built, EditorRawFieldIndex(Built, passing.at(i)))->SetFieldName(builtNames.at(i));

    // The renames in an order in which no name is held by another column when it is
    // given; a ring of names is broken through one more temporary name.
    QStringList current;
    for (qsizetype i = 0; i < Built.Fields()->Count(); ++i)
        current << EditorField(Built, i)->FieldName();
    std::vector<std::pair<QString, QString>> pending;
    for (qsizetype i = 0; i < finalNames.size(); ++i)
        pending.emplace_back(builtNames.at(i), finalNames.at(i));
    while (!pending.empty()) {
        bool progressed = false;
        for (auto it = pending.begin(); it != pending.end();) {
            if (EditorContainsRawName(current, it->second)) {
                ++it;
                continue;
            }
            Renames.emplace_back(it->first, it->second);
            current[current.indexOf(it->first)] = it->second;
            it = pending.erase(it);
            progressed = true;
        }
        if (!progressed) {
            const QString aside = temporaryName();
            Renames.emplace_back(pending.front().first, aside);
            current[current.indexOf(pending.front().first)] = aside;
            pending.front().first = aside;
        }
    }
}

void TSQLiteTableEditor::AddRowCopy(QStringList &SQL, const QString &Schema, const QString &TempName,
                                    const QString &TargetName, const TSQLiteTableInfo &Built,
                                    const std::vector<std::pair<QString, QString>> &Renames)
{
    const TSQLiteTableInfo &source = *FSourceTableInfo;
    const TSQLiteTableInfo &dest = *FDestTableInfo;
    (void)Renames;
    TColumnMappingList pairs;
    for (qsizetype i = 0; i < FColumnMapping.Count(); ++i) {
        const TColumnMapping *pair = FColumnMapping.Items(i);
        if (pair->IsRowID() && (source.WithoutRowID() || dest.WithoutRowID()))
            continue;
        QString target = pair->DestField();
        // A generated column takes no value.
        if (!pair->IsRowID()) {
            const auto *field = qobject_cast<TSQLiteFieldInfo *>(dest.FieldByName(pair->DestField()));
            if (field && !field->GeneratedExpr().isEmpty())
                continue;
            // The built table holds a renamed column under its source name.
            const qsizetype at = EditorRawFieldIndex(dest, pair->DestField());
            if (at >= 0 && at < Built.Fields()->Count())
                target = EditorField(Built, at)->FieldName();
        }
        pairs.Add(new TColumnMapping(pair->SourceField(), target, pair->IsRowID()));
    }
    if (pairs.Count() > 0)
        SQL << EditorItem(GetInsertSelectSQL(Data::QuoteRawQualifiedName(Schema, TempName), TargetName, pairs));
}

void TSQLiteTableEditor::AddSequenceCarryOver(QStringList &SQL, const QString &Schema, const QString &TempName,
                                              const QString &DestName)
{
    // The copy leaves the sequence at the highest copied id; the old table may have
    // handed out higher ones whose rows are gone.
    const QString sequence = QuoteIdentifierAlways(Schema) + QStringLiteral(".sqlite_sequence");
    const QString oldName = EditorStringLiteral(TempName);
    const QString newName = EditorStringLiteral(DestName);
    SQL << EditorItem(QStringLiteral("INSERT INTO %1 (name, seq) SELECT %3, seq FROM %1 WHERE name = %2 "
                                     "AND NOT EXISTS (SELECT 1 FROM %1 WHERE name = %3)")
                          .arg(sequence, oldName, newName));
    SQL << EditorItem(QStringLiteral("UPDATE %1 SET seq = max(seq, coalesce((SELECT seq FROM %1 WHERE name = %2), 0)) "
                                     "WHERE name = %3")
                          .arg(sequence, oldName, newName));
}

bool TSQLiteTableEditor::ForeignKeysAddedOrChanged() const
{
    const TSQLiteTableInfo *source = UsableSource();
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    if (!source || !dest)
        return false;
    for (qsizetype i = 0; i < dest->ForeignKeys()->Count(); ++i)
        if (!EditorEqualItem(*source->ForeignKeys(), *dest->ForeignKeys()->Items(i)))
            return true;
    return false;
}

void TSQLiteTableEditor::AddForeignKeyCheck(QStringList &SQL, const QString &Schema, const QString &DestName)
{
    const QString message = QStringLiteral("Rows of table %1 break its foreign keys, so the change was not applied. "
                                           "Correct the rows that PRAGMA foreign_key_check lists, or the foreign "
                                           "keys, then try again.")
                                .arg(DestName);
    AddCheck(SQL,
             QStringLiteral("FROM pragma_foreign_key_check(%1, %2) LIMIT 1")
                 .arg(EditorStringLiteral(DestName), EditorStringLiteral(Schema)),
             message);
}

// --- Dependency warnings -----------------------------------------------------------

TSQLiteDependencyMap *TSQLiteTableEditor::GetDependencyMap()
{
    if (!FDependencyMap && Database() && FSourceTableInfo) {
        auto map = std::make_unique<TSQLiteDependencyMap>(Database());
        if (map->Build(EditorSchemaOrMain(FSourceTableInfo->TableName())))
            FDependencyMap = std::move(map);
    }
    return FDependencyMap.get();
}

QString TSQLiteTableEditor::DependencyWarnings()
{
    const TSQLiteTableInfo *source = FSourceTableInfo.data();
    if (!source || !FDestTableInfo)
        return {};
    QString warnings;
    if (UsableSource()) {
        const QList<TChildKey> children = ReadChildKeys();
        if (FScriptRebuildsTable && RebuildBlockedByTransaction(children))
            warnings += TransactionMessage(children) + EditorCrLf();
        for (const QString &loss : ParentKeyLosses(children))
            warnings += loss + EditorCrLf();
        if (FScriptRebuildsTable)
            for (const QString &line : TypeChangeCensus())
                warnings += line + EditorCrLf();
    }
    // A renamed column needs no warning: the rename, by ALTER TABLE or at the end of
    // the rebuild, carries the new name into every view and trigger.
    QStringList dropped;
    for (qsizetype i = 0; i < source->Fields()->Count(); ++i) {
        const QString name = EditorField(*source, i)->FieldName();
        bool mapped = false;
        for (qsizetype j = 0; j < FColumnMapping.Count() && !mapped; ++j)
            if (!FColumnMapping.Items(j)->IsRowID() && SameIdentifier(FColumnMapping.Items(j)->SourceField(), name))
                mapped = true;
        if (!mapped)
            dropped << name;
    }
    if (dropped.isEmpty())
        return warnings;
    const TSQLiteDependencyMap *map = GetDependencyMap();
    if (!map)
        return warnings;
    const QString table = EditorNamePart(source->TableName());
    for (const QString &column : std::as_const(dropped))
        for (const TSQLiteUsage &usage : map->UsersOfColumn(table, column))
            warnings += (usage.Kind == ukView ? QStringLiteral("Column %1 is used by view %2.")
                                              : QStringLiteral("Column %1 is used by trigger %2."))
                            .arg(column, usage.Name)
                        + EditorCrLf();
    return warnings;
}

} // namespace Jorv::SQLite3
