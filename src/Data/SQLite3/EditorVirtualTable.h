#pragma once

// The change-script writer of the virtual table designer. SQLite renames a virtual
// table but cannot change its module or arguments: such a change moves the old table
// aside under a free temporary name, creates the new one and drops the old one, and
// the designer carries the rows over between the two halves of the script.

#include "Data/SQLite3/EditorCopyWatch.h"
#include "Data/SQLite3/MetadataObjects.h"

#include <QPointer>
#include <QStringList>

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;

enum class TVirtualTableChange { None, New, Rename, Rebuild };

class TSQLiteVirtualTableEditor : public TSQLiteCopyWatchEditor
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TSQLiteVirtualTableInfo *DestTableInfo READ DestTableInfo WRITE SetDestTableInfo)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteVirtualTableInfo *SourceTableInfo READ SourceTableInfo WRITE SetSourceTableInfo)

public:
    Q_INVOKABLE TSQLiteVirtualTableEditor();
    ~TSQLiteVirtualTableEditor() override;

    // The edited copy, observed. Not owned. Setting it (even to the same copy)
    // schedules a recomputation.
    TSQLiteVirtualTableInfo *DestTableInfo() const { return static_cast<TSQLiteVirtualTableInfo *>(DestItem()); }
    void SetDestTableInfo(TSQLiteVirtualTableInfo *Value) { SetDestItem(Value, QStringLiteral("DestTableInfo")); }
    // The table as the database holds it; none for a new table. Not owned.
    TSQLiteVirtualTableInfo *SourceTableInfo() const
    {
        return static_cast<TSQLiteVirtualTableInfo *>(SourceItem());
    }
    void SetSourceTableInfo(TSQLiteVirtualTableInfo *Value) { SetSourceItem(Value, QStringLiteral("SourceTableInfo")); }

    // The connection of the schema model that holds the source, else the one set here.
    // Not owned. Without one no free name can be found, so a source is treated as
    // absent.
    TDLSQLiteDatabase *Database() const;
    void SetDatabase(TDLSQLiteDatabase *Value);

    TVirtualTableChange ClassifyChange() const;
    // The script up to where the rows are carried over, and after it. SourceTableName
    // is the quoted, qualified name under which the old table waits during a rebuild;
    // empty for any other script.
    void GetSplitSQL(QStringList &SQL1, QStringList &SQL2, QString &SourceTableName);
    void GetSQL(QStringList &SQL) override;

    // The deferred step: the destination's ChangeScript, its two parts and
    // OldTableName, and Modified.
    void UpdateChangeScript() override;

private:
    const TSQLiteVirtualTableInfo *UsableSource() const;

    QPointer<TDLSQLiteDatabase> FDatabase; // Not owned.
};

} // namespace Jorv::SQLite3
