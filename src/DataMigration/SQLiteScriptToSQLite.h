#pragma once

// Runs the statements of an SQL script, read from a stream in a given encoding,
// against an open SQLite database, optionally as one unit rolled back as a whole.
// Scripts below 10 MiB are read at once, larger ones read and run in pieces.

#include "DataMigration/DataMigration.h"
#include "System/Platform/TextEncoding.h"

#include <QIODevice>

#include <optional>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Jorv::DataMigration {

class TSQLiteScriptToSQLiteOptions : public TDataMigrationOptions
{
    Q_OBJECT
    Q_PROPERTY(bool UseTransaction READ UseTransaction WRITE SetUseTransaction)
    Q_PROPERTY(bool HideExceptions READ HideExceptions WRITE SetHideExceptions)

public:
    Q_INVOKABLE TSQLiteScriptToSQLiteOptions() = default;

    // The script inside the savepoint "stelvane_data_transfer".
    bool UseTransaction() const { return FUseTransaction; }
    void SetUseTransaction(bool Value) { FUseTransaction = Value; }
    bool HideExceptions() const { return FHideExceptions; }
    void SetHideExceptions(bool Value) { FHideExceptions = Value; }
    // The script's encoding; set by the caller.
    const std::optional<System::TEncoding> &Encoding() const { return FEncoding; }
    void SetEncoding(const System::TEncoding &Value) { FEncoding = Value; }

private:
    bool FUseTransaction = false;
    bool FHideExceptions = false;
    std::optional<System::TEncoding> FEncoding;
};

class TSQLiteScriptToSQLite : public TDataMigrationService
{
public:
    // A stream of more bytes is read in pieces of PieceChars characters.
    static constexpr qint64 WholeReadLimit = 0x9FFFFF;
    static constexpr qsizetype PieceChars = 0x40000;

    TSQLiteScriptToSQLite();

    TSQLiteScriptToSQLiteOptions &Options() const
    {
        return static_cast<TSQLiteScriptToSQLiteOptions &>(TDataMigrationService::Options());
    }
    QIODevice *SourceStream() const { return static_cast<QIODevice *>(Source()); }
    void SetSourceStream(QIODevice *Value) { SetSource(Value); }
    SQLite3::TDLSQLiteDatabase *DestDatabase() const;
    void SetDestDatabase(SQLite3::TDLSQLiteDatabase *Value);

    const QMetaObject *SourceClass() const override { return &QIODevice::staticMetaObject; }
    const QMetaObject *DestClass() const override;
    void InitGlobalOptions() override;
    void Execute() override;

private:
    void RunImport();
    void ImportWhole();
    void ImportInChunks();
    void RunStatement(const QString &SQL);
    bool CheckAborted();

    bool FAborted = false;
};

} // namespace Jorv::DataMigration
