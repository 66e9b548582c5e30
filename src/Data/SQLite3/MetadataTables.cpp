/*
 * Stores the parts of an SQLite table and turns edits into announcements by property name. An
 * object that owns a list watches it through an observer method and announces the whole list as
 * one of its own properties. At the table these announcements meet in NotifyPropertyChanged, which
 * rebuilds the script or, while a bracket is open, counts what it holds back. Renaming or deleting
 * a column is carried by name into constraints, keys and triggers with the helpers at the top.
 */
#include "Data/SQLite3/MetadataTables.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/SQLGen.h"

// A table regenerates its CREATE script after every change it announces, and a change
// of any column or constraint reaches it as an announcement of the list that holds the
// item, so the designer's preview and the redesign planner follow each edit. Loading a
// table or applying many edits at once is bracketed: the bracket also holds the lists'
// own modified reports back, and the script is made once at each end of the bracket.

namespace Jorv::SQLite3 {

using System::TJorvCollectionNotification;
using System::TJorvCollectionNotifyEvent;
using System::TJorvObjectListBase;

namespace {

const QString MetadataTablesCRLF = QStringLiteral("\r\n");


// Propagation matches a column by its name as written, ignoring letter case only: a
// quoted name in a key is not the same column as the bare one.
bool metadataNamesColumn(const QString &Name, const QString &Column)
{
    return Name.compare(Column, Qt::CaseInsensitive) == 0;
}

// Lines is taken by value, so the caller's list stays as it was. Order and length are kept: {a, B,
// c} with b renamed to x gives {a, x, c}. With no match the result equals the input, so
// SetChildKey returns early.
QStringList metadataRenamedLines(QStringList Lines, const QString &OldName, const QString &NewName)
{
    for (QString &line : Lines) {
        if (metadataNamesColumn(line, OldName))
            line = NewName;
    }
    return Lines;
}

QStringList metadataLinesWithout(QStringList Lines, const QString &Column)
{
    // Walking from the end keeps the indexes still to be visited valid after a removal. For {a, b,
    // B} without b, index 2 goes, then index 1, and {a} is left. The signed index can reach -1,
    // which ends the loop.
    for (qsizetype i = Lines.size() - 1; i >= 0; --i) {
        if (metadataNamesColumn(Lines.at(i), Column))
            Lines.removeAt(i);
    }
    return Lines;
}

// Works on the list in place, here the UNIQUE columns and the primary key columns. A column named
// twice loses both entries, and the caller must deal with a list left empty.
template <class List>
void metadataDeleteColumnsNamed(List &Columns, const QString &Column)
{
    for (qsizetype i = Columns.Count() - 1; i >= 0; --i) {
        if (metadataNamesColumn(Columns.Items(i)->FieldName(), Column))
            Columns.Delete(i);
    }
}

template <class List>
void metadataRenameColumnsNamed(List &Columns, const QString &OldName, const QString &NewName)
{
    for (qsizetype i = 0; i < Columns.Count(); ++i) {
        if (metadataNamesColumn(Columns.Items(i)->FieldName(), OldName))
            Columns.Items(i)->SetFieldName(NewName);
    }
}

} // namespace

// --- Key columns and constraints ----------------------------------------------------

void TSQLitePrimaryKeyFieldInfo::SetAutoincrement(bool Value)
{
    // SetAndNotify receives the member, the new value and the name to announce, the pattern of the
    // plain setters below. The name is spelled as in the Q_PROPERTY.
    SetAndNotify(FAutoincrement, Value, QStringLiteral("Autoincrement"));
}

void TSQLiteCheckConstraintInfo::SetExpression(const QString &Value)
{
    SetAndNotify(FExpression, Value, QStringLiteral("Expression"));
}

void TSQLiteCheckConstraintInfo::SetConflictClause(const QString &Value)
{
    SetAndNotify(FConflictClause, Value, QStringLiteral("ConflictClause"));
}

TSQLiteUniqueConstraintInfo::TSQLiteUniqueConstraintInfo()
{
    FFields.AddObserver(TJorvCollectionNotifyEvent(this, &TSQLiteUniqueConstraintInfo::FieldsChanged));
}

TSQLiteUniqueConstraintInfo::~TSQLiteUniqueConstraintInfo()
{
    // A destructor's body runs before the members are destroyed, so the observer is detached while
    // both sides still exist. The event is built from the same object and method as in the
    // constructor, so that it stands for the entry added there.
    FFields.RemoveObserver(TJorvCollectionNotifyEvent(this, &TSQLiteUniqueConstraintInfo::FieldsChanged));
}

TSQLiteIndexFieldInfoList *TSQLiteUniqueConstraintInfo::Fields() const
{
    // The const_cast lets a const getter hand out the member list for editing. The constraint
    // keeps ownership: a caller must not delete the list or use it after the constraint is gone.
    return const_cast<TSQLiteIndexFieldInfoList *>(&FFields);
}

void TSQLiteUniqueConstraintInfo::SetFields(const TSQLiteIndexFieldInfoList *Value)
{
    // A null Value means an empty list. In both cases the member list itself stays, so its
    // observer and the pointers given out by Fields remain valid.
    if (Value)
        FFields.CopyFrom(*Value);
    else
        FFields.Clear();
}

QString TSQLiteUniqueConstraintInfo::FieldsDisplay() const
{
    QStringList names;
    for (qsizetype i = 0; i < FFields.Count(); ++i)
        names.append(Data::QuoteIdentifierIfNeeded(FFields.Items(i)->FieldName()));
    return names.join(QStringLiteral(", "));
}

void TSQLiteUniqueConstraintInfo::SetConflictClause(const QString &Value)
{
    SetAndNotify(FConflictClause, Value, QStringLiteral("ConflictClause"));
}

void TSQLiteUniqueConstraintInfo::FieldsChanged(TJorvObjectListBase *, QObject *Item,
                                                TJorvCollectionNotification Action)
{
    // The result of FollowOwnedItem decides whether this event is announced; when it is false the
    // method ends without a word.
    if (!FollowOwnedItem(this, Item, Action))
        return;
    NotifyPropertyChanged(QStringLiteral("Fields"));
    // FieldsDisplay is computed from FFields on each call and has no setter, so it has to be
    // announced together with its source.
    NotifyPropertyChanged(QStringLiteral("FieldsDisplay"));
}

// Code that sets both must set the parent table first and ParentKey after it, because a new name
// empties the columns. The name is announced while ParentKey still holds the old columns; their
// own announcement follows if there were any.
void TSQLiteForeignKeyInfo::SetParentTableName(const Data::TIdentString &Value)
{
    // Setting the same name again must leave the key alone; without this return it would empty
    // ParentKey below.
    if (FParentTableName == Value)
        return;
    FParentTableName = Value;
    NotifyPropertyChanged(QStringLiteral("ParentTableName"));
    // The parent columns named the old table's columns.
    SetParentKey({});
}

void TSQLiteForeignKeyInfo::SetChildKey(const QStringList &Value)
{
    if (FChildKey == Value)
        return;
    FChildKey = Value;
    NotifyPropertyChanged(QStringLiteral("ChildKey"));
    NotifyPropertyChanged(QStringLiteral("ChildKeyDisplay"));
}

void TSQLiteForeignKeyInfo::SetParentKey(const QStringList &Value)
{
    if (FParentKey == Value)
        return;
    FParentKey = Value;
    NotifyPropertyChanged(QStringLiteral("ParentKey"));
    NotifyPropertyChanged(QStringLiteral("ParentKeyDisplay"));
}

QString TSQLiteForeignKeyInfo::ChildKeyDisplay() const
{
    return Data::JoinIdentifierList(FChildKey, false, QLatin1Char(','));
}

QString TSQLiteForeignKeyInfo::ParentKeyDisplay() const
{
    return Data::JoinIdentifierList(FParentKey, false, QLatin1Char(','));
}

void TSQLiteForeignKeyInfo::SetOnDeleteAction(const QString &Value)
{
    SetAndNotify(FOnDeleteAction, Value, QStringLiteral("OnDeleteAction"));
}

void TSQLiteForeignKeyInfo::SetOnUpdateAction(const QString &Value)
{
    SetAndNotify(FOnUpdateAction, Value, QStringLiteral("OnUpdateAction"));
}

void TSQLiteForeignKeyInfo::SetMatchIdentifier(const QString &Value)
{
    SetAndNotify(FMatchIdentifier, Value, QStringLiteral("MatchIdentifier"));
}

void TSQLiteForeignKeyInfo::SetDeferrable(const QString &Value)
{
    SetAndNotify(FDeferrable, Value, QStringLiteral("Deferrable"));
}

void TSQLiteForeignKeyInfo::SetInitially(const QString &Value)
{
    SetAndNotify(FInitially, Value, QStringLiteral("Initially"));
}

bool TSQLiteForeignKeyInfo::IsTableConstraint() const
{
    // A child key of two columns, or of none, gives true even with FOnTable false; with exactly
    // one column FOnTable alone decides.
    return FOnTable || FChildKey.size() != 1;
}

void TSQLiteForeignKeyInfo::CopyProperties(const QObject *Source)
{
    DbCommon::TBaseConstraintInfo::CopyProperties(Source);
    // OnTable has no Q_PROPERTY and its setter announces nothing, so it is copied by hand and
    // announced below. A source of another type leaves the flag unchanged, yet the announcement is
    // still sent.
    if (const auto *key = qobject_cast<const TSQLiteForeignKeyInfo *>(Source))
        FOnTable = key->FOnTable;
    NotifyPropertyChanged(QStringLiteral("OnTable"));
}

// --- Columns ------------------------------------------------------------------------

TSQLiteFieldInfo::TSQLiteFieldInfo()
{
    FCheckConstraints.AddObserver(
        TJorvCollectionNotifyEvent(this, &TSQLiteFieldInfo::CheckConstraintsChanged));
}

TSQLiteFieldInfo::~TSQLiteFieldInfo()
{
    FCheckConstraints.RemoveObserver(
        TJorvCollectionNotifyEvent(this, &TSQLiteFieldInfo::CheckConstraintsChanged));
}

void TSQLiteFieldInfo::SetNotNullConstraintName(const Data::TIdentString &Value)
{
    SetAndNotify(FNotNullConstraintName, Value, QStringLiteral("NotNullConstraintName"));
}

void TSQLiteFieldInfo::SetNotNullConflictClause(const QString &Value)
{
    SetAndNotify(FNotNullConflictClause, Value, QStringLiteral("NotNullConflictClause"));
}

void TSQLiteFieldInfo::SetUnique(bool Value)
{
    SetAndNotify(FUnique, Value, QStringLiteral("Unique"));
}

void TSQLiteFieldInfo::SetUniqueConstraintName(const Data::TIdentString &Value)
{
    SetAndNotify(FUniqueConstraintName, Value, QStringLiteral("UniqueConstraintName"));
}

void TSQLiteFieldInfo::SetUniqueConflictClause(const QString &Value)
{
    SetAndNotify(FUniqueConflictClause, Value, QStringLiteral("UniqueConflictClause"));
}

void TSQLiteFieldInfo::SetCollateConstraintName(const Data::TIdentString &Value)
{
    SetAndNotify(FCollateConstraintName, Value, QStringLiteral("CollateConstraintName"));
}

void TSQLiteFieldInfo::SetCollateValue(const QString &Value)
{
    SetAndNotify(FCollateValue, Value, QStringLiteral("CollateValue"));
}

void TSQLiteFieldInfo::SetDefaultConstraintName(const Data::TIdentString &Value)
{
    SetAndNotify(FDefaultConstraintName, Value, QStringLiteral("DefaultConstraintName"));
}

void TSQLiteFieldInfo::SetGeneratedConstraintName(const QString &Value)
{
    SetAndNotify(FGeneratedConstraintName, Value, QStringLiteral("GeneratedConstraintName"));
}

void TSQLiteFieldInfo::SetGeneratedExpr(const QString &Value)
{
    SetAndNotify(FGeneratedExpr, Value, QStringLiteral("GeneratedExpr"));
}

void TSQLiteFieldInfo::SetGeneratedStorage(const QString &Value)
{
    SetAndNotify(FGeneratedStorage, Value, QStringLiteral("GeneratedStorage"));
}

TSQLiteCheckConstraintInfoList *TSQLiteFieldInfo::CheckConstraints() const
{
    return const_cast<TSQLiteCheckConstraintInfoList *>(&FCheckConstraints);
}

void TSQLiteFieldInfo::SetCheckConstraints(const TSQLiteCheckConstraintInfoList *Value)
{
    // Null clears the list. Nothing is announced here directly; the list's own events reach
    // CheckConstraintsChanged, which does it.
    if (Value)
        FCheckConstraints.CopyFrom(*Value);
    else
        FCheckConstraints.Clear();
}

void TSQLiteFieldInfo::CheckConstraintsChanged(TJorvObjectListBase *, QObject *Item,
                                               TJorvCollectionNotification Action)
{
    if (FollowOwnedItem(this, Item, Action))
        NotifyPropertyChanged(QStringLiteral("CheckConstraints"));
}

// --- Tables -------------------------------------------------------------------------

TSQLiteTableInfo::TSQLiteTableInfo()
{
    Fields()->SetItemClass(&TSQLiteFieldInfo::staticMetaObject);
    Indexes()->SetItemClass(&TSQLiteIndexInfo::staticMetaObject);
    Triggers()->SetItemClass(&TSQLiteTriggerInfo::staticMetaObject);
    // One observer serves all four lists, and ConstraintsChanged tells them apart by address. A
    // list added to this class needs its place here, in the destructor, in ListsUpdate and in
    // ConstraintsChanged.
    const TJorvCollectionNotifyEvent observer(this, &TSQLiteTableInfo::ConstraintsChanged);
    FPrimaryKeyColumns.AddObserver(observer);
    FUniqueConstraints.AddObserver(observer);
    FCheckConstraints.AddObserver(observer);
    FForeignKeys.AddObserver(observer);
}

TSQLiteTableInfo::~TSQLiteTableInfo()
{
    const TJorvCollectionNotifyEvent observer(this, &TSQLiteTableInfo::ConstraintsChanged);
    FPrimaryKeyColumns.RemoveObserver(observer);
    FUniqueConstraints.RemoveObserver(observer);
    FCheckConstraints.RemoveObserver(observer);
    FForeignKeys.RemoveObserver(observer);
}

TSQLiteForeignKeyInfoList *TSQLiteTableInfo::ForeignKeys() const
{
    return const_cast<TSQLiteForeignKeyInfoList *>(&FForeignKeys);
}

void TSQLiteTableInfo::SetForeignKeys(const TSQLiteForeignKeyInfoList *Value)
{
    if (Value)
        FForeignKeys.CopyFrom(*Value);
    else
        FForeignKeys.Clear();
}

TSQLiteUniqueConstraintInfoList *TSQLiteTableInfo::UniqueConstraints() const
{
    return const_cast<TSQLiteUniqueConstraintInfoList *>(&FUniqueConstraints);
}

void TSQLiteTableInfo::SetUniqueConstraints(const TSQLiteUniqueConstraintInfoList *Value)
{
    if (Value)
        FUniqueConstraints.CopyFrom(*Value);
    else
        FUniqueConstraints.Clear();
}

TSQLiteCheckConstraintInfoList *TSQLiteTableInfo::CheckConstraints() const
{
    return const_cast<TSQLiteCheckConstraintInfoList *>(&FCheckConstraints);
}

void TSQLiteTableInfo::SetCheckConstraints(const TSQLiteCheckConstraintInfoList *Value)
{
    if (Value)
        FCheckConstraints.CopyFrom(*Value);
    else
        FCheckConstraints.Clear();
}

void TSQLiteTableInfo::SetPrimaryKeyConstraintName(const Data::TIdentString &Value)
{
    SetAndNotify(FPrimaryKeyConstraintName, Value, QStringLiteral("PrimaryKeyConstraintName"));
}

void TSQLiteTableInfo::SetPrimaryKeyConflictClause(const QString &Value)
{
    SetAndNotify(FPrimaryKeyConflictClause, Value, QStringLiteral("PrimaryKeyConflictClause"));
}

TSQLitePrimaryKeyFieldInfoList *TSQLiteTableInfo::PrimaryKeyColumns() const
{
    return const_cast<TSQLitePrimaryKeyFieldInfoList *>(&FPrimaryKeyColumns);
}

void TSQLiteTableInfo::SetPrimaryKeyColumns(const TSQLitePrimaryKeyFieldInfoList *Value)
{
    if (Value)
        FPrimaryKeyColumns.CopyFrom(*Value);
    else
        FPrimaryKeyColumns.Clear();
}

void TSQLiteTableInfo::SetChangeScript(const QString &Value)
{
    SetAndNotify(FChangeScript, Value, QStringLiteral("ChangeScript"));
}

void TSQLiteTableInfo::SetLastChangeScript(const QString &Value)
{
    SetAndNotify(FLastChangeScript, Value, QStringLiteral("LastChangeScript"));
}

void TSQLiteTableInfo::SetWithoutRowID(bool Value)
{
    SetAndNotify(FWithoutRowID, Value, QStringLiteral("WithoutRowID"));
}

void TSQLiteTableInfo::SetStrict(bool Value)
{
    SetAndNotify(FStrict, Value, QStringLiteral("Strict"));
}

bool TSQLiteTableInfo::PrimaryKeyIsTableConstraint() const
{
    if (FPrimaryKeyOnTable || FPrimaryKeyColumns.Count() > 1)
        return true;
    // A single column id without a collation gives false, and with the collation NOCASE it gives
    // true. A table with no key columns gives false too; the count is tested first so that
    // Items(0) is not read from an empty list.
    return FPrimaryKeyColumns.Count() == 1 && !FPrimaryKeyColumns.Items(0)->Collate().isEmpty();
}

void TSQLiteTableInfo::BeginUpdate()
{
    // FBracket is given the step that opens the lists' own brackets and runs it itself. Each call
    // needs a matching EndUpdate, or the script stays held back.
    FBracket.Begin([this] { ListsUpdate(true); });
}

void TSQLiteTableInfo::EndUpdate()
{
    if (FBracket.End([this] { ListsUpdate(false); }))
        RecomputeGeneratedSQL();
}

void TSQLiteTableInfo::ListsUpdate(bool Starting)
{
    // Three lists come from the base class and four are members here. A list left out of this
    // array would keep sending its reports while the bracket is open.
    TJorvObjectListBase *const lists[] = {Fields(),       Indexes(),           Triggers(),
                                          &FPrimaryKeyColumns, &FUniqueConstraints,
                                          &FCheckConstraints,  &FForeignKeys};
    for (TJorvObjectListBase *list : lists) {
        if (Starting)
            list->BeginUpdate();
        else
            list->EndUpdate();
    }
}

void TSQLiteTableInfo::NotifyPropertyChanged(const QString &PropertyName)
{
    // The base is told first and in every case, so an open bracket holds back the script but not
    // the passing of the announcement to the base.
    DbCommon::TBaseTableInfo::NotifyPropertyChanged(PropertyName);
    if (FBracket.IsLocked()) {
        FBracket.Count();
        return;
    }
    // The tables a table refers to are found after every refresh; the script is made of
    // the table's own parts and does not change with them.
    if (PropertyName != QLatin1String("GeneratedSQL") && PropertyName != QLatin1String("References"))
        RecomputeGeneratedSQL();
}

void TSQLiteTableInfo::RecomputeGeneratedSQL()
{
    // The script is built anew from the whole table, so each announcement outside a bracket costs
    // one full generation. A run of edits is cheaper between BeginUpdate and EndUpdate.
    const QString script = GetTableScript(*this);
    if (script == FGeneratedSQL)
        return;
    // Stored before the announcement, so a listener that reads GeneratedSQL gets the new text. The
    // announcement comes back into NotifyPropertyChanged, which leaves out this name and so does
    // not start another rebuild.
    FGeneratedSQL = script;
    NotifyPropertyChanged(QStringLiteral("GeneratedSQL"));
}

void TSQLiteTableInfo::CopyProperties(const QObject *Source)
{
    DbCommon::TBaseTableInfo::CopyProperties(Source);
    if (const auto *table = qobject_cast<const TSQLiteTableInfo *>(Source)) {
        FPrimaryKeyOnTable = table->FPrimaryKeyOnTable;
        FOriginalName = table->FOriginalName;
    }
    // PrimaryKeyIsTableConstraint depends on the flag written directly above, so this announcement
    // is what makes the script follow it, at once or through the bracket.
    NotifyPropertyChanged(QStringLiteral("PrimaryKeyOnTable"));
}

QString TSQLiteTableInfo::BuildDDL() const
{
    QString ddl = SQL() + QLatin1Char(';') + MetadataTablesCRLF;
    for (qsizetype i = 0; i < Indexes()->Count(); ++i)
        ddl += MetadataTablesCRLF + Indexes()->Items(i)->SQL() + QLatin1Char(';') + MetadataTablesCRLF;
    for (qsizetype i = 0; i < Triggers()->Count(); ++i)
        ddl += MetadataTablesCRLF + Triggers()->Items(i)->SQL() + QLatin1Char(';') + MetadataTablesCRLF;
    return ddl;
}

void TSQLiteTableInfo::Clear()
{
    // The base part is cleared first. The two flags after it are written directly and announce
    // nothing, while the setters and lists that follow can each report a change. FOriginalName is
    // left as it is.
    DbCommon::TBaseTableInfo::Clear();
    FIsShadow = false;
    FPrimaryKeyOnTable = false;
    SetPrimaryKeyConflictClause(QString());
    SetPrimaryKeyConstraintName(Data::TIdentString());
    FPrimaryKeyColumns.Clear();
    FUniqueConstraints.Clear();
    FCheckConstraints.Clear();
    FForeignKeys.Clear();
}

DbCommon::TBaseIndexInfo *TSQLiteTableInfo::CreateIndexInfo() const
{
    return new TSQLiteIndexInfo;
}

DbCommon::TBaseFieldInfo *TSQLiteTableInfo::CreateFieldInfo() const
{
    return new TSQLiteFieldInfo;
}

// Only matching names are rewritten: UNIQUE (a, b) with b renamed to c becomes UNIQUE (a, c). One
// rename can cause several announcements, and a bracket around the call joins their rebuilds.
void TSQLiteTableInfo::FieldRenamed(QObject *Sender, const QString &OldName, const QString &NewName)
{
    DbCommon::TBaseTableInfo::FieldRenamed(Sender, OldName, NewName);
    for (qsizetype i = 0; i < FUniqueConstraints.Count(); ++i)
        metadataRenameColumnsNamed(*FUniqueConstraints.Items(i)->Fields(), OldName, NewName);
    // Parent keys name the parent's columns and keep them.
    for (qsizetype i = 0; i < FForeignKeys.Count(); ++i) {
        TSQLiteForeignKeyInfo *key = FForeignKeys.Items(i);
        // The helper works on its own copy of the key, so replacing the member does not disturb
        // the argument being passed.
        key->SetChildKey(metadataRenamedLines(key->ChildKey(), OldName, NewName));
    }
    metadataRenameColumnsNamed(FPrimaryKeyColumns, OldName, NewName);
    for (qsizetype i = 0; i < Triggers()->Count(); ++i) {
        // The trigger list is typed for the base class, so the cast finds the items that have a
        // column list and passes over others.
        if (auto *trigger = qobject_cast<TSQLiteTriggerInfo *>(Triggers()->Items(i)))
            trigger->SetColumns(metadataRenamedLines(trigger->Columns(), OldName, NewName));
    }
}

void TSQLiteTableInfo::FieldDeleted(const QString &FieldName)
{
    DbCommon::TBaseTableInfo::FieldDeleted(FieldName);
    // Runs from the end because the loop may delete the constraint it is looking at. UNIQUE (a, b)
    // without b becomes UNIQUE (a), and UNIQUE (b) goes entirely.
    for (qsizetype i = FUniqueConstraints.Count() - 1; i >= 0; --i) {
        TSQLiteIndexFieldInfoList &columns = *FUniqueConstraints.Items(i)->Fields();
        metadataDeleteColumnsNamed(columns, FieldName);
        // After Delete the reference columns must not be used again in this pass. The test also
        // removes a constraint that had no columns before.
        if (columns.IsEmpty())
            FUniqueConstraints.Delete(i);
    }
    for (qsizetype i = FForeignKeys.Count() - 1; i >= 0; --i) {
        TSQLiteForeignKeyInfo *key = FForeignKeys.Items(i);
        key->SetChildKey(metadataLinesWithout(key->ChildKey(), FieldName));
        if (key->ChildKey().isEmpty())
            FForeignKeys.Delete(i);
    }
    // An empty list already means that the table declares no key, so there is no further object to
    // remove.
    metadataDeleteColumnsNamed(FPrimaryKeyColumns, FieldName);
    for (qsizetype i = 0; i < Triggers()->Count(); ++i) {
        if (auto *trigger = qobject_cast<TSQLiteTriggerInfo *>(Triggers()->Items(i)))
            trigger->SetColumns(metadataLinesWithout(trigger->Columns(), FieldName));
    }
}

void TSQLiteTableInfo::ConstraintsChanged(TJorvObjectListBase *List, QObject *Item,
                                          TJorvCollectionNotification Action)
{
    if (!FollowOwnedItem(this, Item, Action))
        return;
    if (List == &FPrimaryKeyColumns)
        NotifyPropertyChanged(QStringLiteral("PrimaryKeyColumns"));
    else if (List == &FUniqueConstraints)
        NotifyPropertyChanged(QStringLiteral("UniqueConstraints"));
    else if (List == &FCheckConstraints)
        NotifyPropertyChanged(QStringLiteral("CheckConstraints"));
    else if (List == &FForeignKeys)
        NotifyPropertyChanged(QStringLiteral("ForeignKeys"));
}

} // namespace Jorv::SQLite3
