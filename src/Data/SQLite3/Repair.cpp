/*
 * Copies a damaged SQLite database into a new one, object by object and row by row, and keeps
 * going past what fails. SQLiteRepair picks the target file and, in place, ends with the swap;
 * CopyDatabase opens both connections and wraps the copy in one transaction; CopyObjects walks the
 * stored schema and hands tables to CopyTable. The lists of virtual tables and shadow prefixes
 * have to be filled before rows are counted or copied, since IsShadowTable and CopyTable rely on
 * them. Log is also the way an abort comes in: it sets FAborted, which the loops look at between
 * steps.
 */
#include "Data/SQLite3/Repair.h"

#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DriverCodes.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TextRoutines.h"

#include <QCoreApplication>

#include <limits>
#include <memory>
#include <optional>

namespace Jorv::SQLite3 {

namespace {

// A power of four, so that dividing by four after refusals ends at exactly 1 and multiplying by
// four climbs back to the same maximum.
constexpr int maxBatch = 4096;

QString repairText(const char *source)
{
    return QCoreApplication::translate("Stelvane", source);
}

// The same text serves both connections, because the source and the new file are each the main
// database of their own connection.
QString mainName(const QString &raw)
{
    return Data::QuoteRawQualifiedName(QStringLiteral("main"), raw);
}

// A prepared statement of a connection, finalized with its owner.
class TStatement
{
public:
    TStatement(TSQLite3Driver &Driver, sqlite3 *Db) : FDriver(Driver), FDb(Db) {}
    ~TStatement() { Finalize(); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    // Drops the statement held so far, so one object can be prepared again for each batch. SQL
    // that does not compile throws with the connection's message, which is how an unusable table
    // reaches the handler in CopyObjects.
    void Prepare(const QString &SQL)
    {
        Finalize();
        const QByteArray bytes = SQL.toUtf8();
        if (FDriver.sqlite3_prepare_v2(FDb, bytes.constData(), int(bytes.size()), &FStmt, nullptr) != SQLiteOk)
            throw System::Exception(Error());
    }
    void Finalize()
    {
        if (FStmt)
            FDriver.sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
    sqlite3_stmt *Handle() const { return FStmt; }
    // SQLite keeps one message per connection, not per statement, so it has to be fetched before
    // another call on the same connection replaces it.
    QString Error() const { return QString::fromUtf8(FDriver.sqlite3_errmsg(FDb)); }

private:
    TSQLite3Driver &FDriver;
    sqlite3 *FDb;
    sqlite3_stmt *FStmt = nullptr;
};

// Binds the column of a source row as SQLite holds it, so that the copy keeps each
// value's storage class and bytes.
void bindColumn(TSQLite3Driver &D, sqlite3_stmt *Source, int Column, sqlite3_stmt *Target, int Param)
{
    // The type is asked before the value is fetched: the fetching calls may convert the column,
    // after which its type is no longer defined.
    switch (D.sqlite3_column_type(Source, Column)) {
    case SQLiteInteger: D.sqlite3_bind_int64(Target, Param, D.sqlite3_column_int64(Source, Column)); break;
    case SQLiteFloat: D.sqlite3_bind_double(Target, Param, D.sqlite3_column_double(Source, Column)); break;
    case SQLiteText: {
        const auto *chars = reinterpret_cast<const char *>(D.sqlite3_column_text(Source, Column));
        // The length is taken after the text pointer, so it is the length of the UTF-8 form, and
        // passing it keeps text with embedded zero characters whole. SQLiteTransient makes SQLite
        // take its own copy, as the pointer dies when the source statement moves on.
        D.sqlite3_bind_text(Target, Param, chars ? chars : "", D.sqlite3_column_bytes(Source, Column),
                            SQLiteTransient);
        break;
    }
    case SQLiteBlob: {
        const void *bytes = D.sqlite3_column_blob(Source, Column);
        // An empty BLOB has no bytes; a null pointer would bind NULL instead.
        D.sqlite3_bind_blob(Target, Param, bytes ? bytes : "", D.sqlite3_column_bytes(Source, Column),
                            SQLiteTransient);
        break;
    }
    default: D.sqlite3_bind_null(Target, Param); break;
    }
}

} // namespace

// The callback can answer each line by clearing keepGoing. The flag then stays set until the next
// run, whatever later lines answer; nothing is interrupted here, the callers test FAborted
// themselves.
void TSQLiteRepair::Log(const QString &Text)
{
    bool keepGoing = true;
    if (FCallback)
        FCallback(Text, keepGoing);
    if (!keepGoing)
        FAborted = true;
}

// Count is the increment since the last call, while the event receives the running total.
void TSQLiteRepair::Progress(qint64 Count)
{
    FProgressPosition += Count;
    if (FOnProgress)
        FOnProgress(FProgressPosition);
}

QString TSQLiteRepair::FinalLine() const
{
    if (FAborted)
        return repairText("Repair aborted!");
    if (FSkippedRecords > 0 || FFailedObjects > 0)
        return repairText("Repair finished with problems: %1 record(s) skipped, %2 object(s) not copied.")
            .arg(FSkippedRecords)
            .arg(FFailedObjects);
    return repairText("Repair successful!");
}

void TSQLiteRepair::SQLiteRepair(TSQLite3Driver *SQLite3Driver, const QString &SourceFileName,
                                 const QString &DestFileName, const QByteArray &EncryptionKey, bool InPlace)
{
    // One object can run several repairs, so results of the previous run, a standing abort above
    // all, are cleared first.
    FAborted = false;
    FSkippedRecords = 0;
    FFailedObjects = 0;
    FProgressPosition = 0;
    FSQLite3Driver = SQLite3Driver;
    if (!InPlace) {
        CopyDatabase(SourceFileName, DestFileName, EncryptionKey);
        Log(FinalLine());
        return;
    }
    const QString temp = UniqueRescueFileName(SourceFileName, QStringLiteral(".repaired"));
    const QString backup = UniqueRescueFileName(SourceFileName, QStringLiteral(".bak"));
    CopyDatabase(SourceFileName, temp, EncryptionKey);
    const QString savedTo = repairText("The repaired database has been saved to ");
    // An aborted copy is never swapped in: the source stays where it is, and the log names the
    // partial file, which is kept.
    if (FAborted) {
        Log(savedTo + temp);
        Log(FinalLine());
        return;
    }
    // Both connections are locals of CopyDatabase and are destroyed by now, before the files are
    // renamed. The fourth argument tells whether rows were refused or objects failed.
    const bool swapped = SwapRescuedFile(
        SourceFileName, temp, backup, FSkippedRecords > 0 || FFailedObjects > 0,
        {savedTo, repairText("Error renaming repaired database.")}, [this](const QString &Line) { Log(Line); },
        FBeforeRepair, FAfterRepair);
    if (swapped)
        Log(FinalLine());
}

void TSQLiteRepair::CopyDatabase(const QString &Source, const QString &Dest, const QByteArray &Key)
{
    TDLSQLiteDatabase source;
    source.SetSQLite3Driver(FSQLite3Driver);
    source.SetFileName(Source);
    if (!Key.isEmpty())
        source.SetEncryptionKeys(QStringLiteral("main"), Key);
    source.Open();
    source.SetLoadExtensionEnabled(false);
    TDLSQLiteDatabase dest;
    dest.SetSQLite3Driver(FSQLite3Driver);
    dest.SetFileName(Dest);
    Log(repairText("Creating database ") + Dest);
    // Read from the source before the new file exists, because page size, auto-vacuum mode and
    // encoding have to be settled before a database gets its first content.
    const int autoVacuum = source.DatabaseParams().AutoVacuum();
    const int pageSize = source.DatabaseParams().PageSize();
    const QString encoding = source.DatabaseParams().Encoding();
    dest.CreateDatabase(autoVacuum, pageSize, encoding, Key);
    RestrictRescueConnection(dest);
    Log(repairText("Opening transaction"));
    ExecuteOneStatement(dest, QStringLiteral("PRAGMA foreign_keys=OFF;"));
    ExecuteOneStatement(dest, QStringLiteral("BEGIN TRANSACTION"));
    const auto commit = [this, &dest] {
        Log(repairText("Closing transaction"));
        ExecuteOneStatement(dest, QStringLiteral("COMMIT TRANSACTION"));
    };
    // A failure that escapes CopyObjects still commits, so that what was copied up to then is
    // kept. An error of that commit is swallowed, and the bare throw passes on the first
    // exception, the one that tells what went wrong.
    try {
        CopyObjects(source, dest);
    } catch (...) {
        try {
            commit();
        } catch (...) {
        }
        throw;
    }
    commit();
}

bool TSQLiteRepair::IsShadowTable(TDLSQLiteDatabase &Source, const QString &Name)
{
    try {
        return Source.IsShadowTable(mainName(Name));
    } catch (const std::exception &) {
    }
    // The file cannot tell: the names the FTS and R*Tree modules give their tables.
    static const char *const suffixes[] = {"content", "segdir", "segments", "stat", "docsize",
                                           "config",  "data",   "idx",      "node", "rowid",
                                           "parent"};
    for (const QString &prefix : FShadowPrefixes) {
        for (const char *suffix : suffixes) {
            // A virtual table docs puts the prefix docs_ in the list, so docs_content and
            // DOCS_DATA both match here, while docs_notes does not.
            if (Name.compare(prefix + QLatin1StringView(suffix), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

void TSQLiteRepair::CopyObjects(TDLSQLiteDatabase &Source, TDLSQLiteDatabase &Dest)
{
    FShadowPrefixes.clear();
    FVirtualTables.clear();
    FExistingObjects.clear();
    const std::shared_ptr<Data::IRecordSet> schema = Source.GetRecordSet(QStringLiteral("select * from sqlite_master"));
    // This pass over the whole schema comes first because a shadow table is recognized by its
    // virtual table's name, wherever the two stand in the schema.
    for (int i = 0; i < schema->RecordCount(); ++i) {
        const QString name = schema->GetValueByName(i, QStringLiteral("name"));
        if (schema->GetValueByName(i, QStringLiteral("type")).compare(QStringLiteral("table"), Qt::CaseInsensitive) == 0
            && schema->GetValueByName(i, QStringLiteral("sql"))
                   .trimmed()
                   .startsWith(QStringLiteral("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive)) {
            FVirtualTables << name;
            FShadowPrefixes << name + u'_';
        }
    }
    if (!FVirtualTables.isEmpty())
        Log(repairText("Virtual tables: ") + System::CommaText(FVirtualTables));
    try {
        const auto existing = Dest.GetRecordSet(QStringLiteral("select name from sqlite_master"));
        for (int i = 0; i < existing->RecordCount(); ++i)
            FExistingObjects << existing->GetValue(i, 0);
    } catch (const std::exception &) {
        FExistingObjects.clear();
    }
    // The names must be gathered by now, as the count leaves out shadow tables too.
    if (FOnTotal)
        CountRecords(Source);
    for (int i = 0; i < schema->RecordCount(); ++i) {
        const QString type = schema->GetValueByName(i, QStringLiteral("type"));
        const QString name = schema->GetValueByName(i, QStringLiteral("name"));
        const QString table = schema->GetValueByName(i, QStringLiteral("tbl_name"));
        const QString sql = schema->GetValueByName(i, QStringLiteral("sql"));
        try {
            // The test is on the owning table, so indexes on SQLite's internal tables are passed
            // over with them. Shadow tables are left out because creating the virtual table
            // creates them.
            if (table.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive) || IsShadowTable(Source, name))
                continue;
            // Indexes that SQLite makes for UNIQUE and PRIMARY KEY constraints have no SQL; they
            // come back with their table.
            if (!sql.isEmpty()) {
                if (FExistingObjects.contains(name, Qt::CaseInsensitive))
                    Log(repairText("%1 is already in the new database and is left as it is").arg(name));
                else
                    ExecuteOneStatement(Dest, sql, type);
            }
            // Rows go in directly after the table is created, so a trigger listed later in the
            // schema does not fire for them. A table that was already in the new database gets its
            // rows as well.
            if (type == QStringLiteral("table"))
                CopyTable(Source, Dest, table);
        } catch (const std::exception &E) {
            // One failure costs one object: a table that cannot be created is not filled, and the
            // loop goes on with the next entry.
            ++FFailedObjects;
            const auto *own = dynamic_cast<const System::Exception *>(&E);
            Log(repairText("Could not copy %1: %2").arg(name, own ? own->Message() : QString::fromUtf8(E.what())));
        }
    }
}

void TSQLiteRepair::CountRecords(TDLSQLiteDatabase &Source)
{
    QStringList names;
    try {
        const auto tables = Source.GetRecordSet(QStringLiteral("select name from sqlite_master where type = 'table'"));
        for (int i = 0; i < tables->RecordCount(); ++i) {
            const QString name = tables->GetValue(i, 0);
            if (!name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive) && !IsShadowTable(Source, name))
                names << name;
        }
    } catch (const std::exception &) {
        // Without a list of tables there is no total, but the copy itself still runs.
        return;
    }
    Log(repairText("Counting records"));
    Log(QStringLiteral(" "));
    qint64 total = 0;
    if (CountRescueRows(
            Source, names, repairText("Counting records: "), [this](const QString &Line) { Log(Line); },
            [this] { return FAborted; }, total))
        FOnTotal(total);
}

void TSQLiteRepair::CopyTable(TDLSQLiteDatabase &Source, TDLSQLiteDatabase &Dest, const QString &Table)
{
    Log(repairText("Copying table ") + Table);
    // After an abort the remaining objects are still created from their SQL, but their rows are
    // not copied.
    if (FAborted)
        return;
    TSQLite3Driver &d = *FSQLite3Driver;
    const QString quoted = mainName(Table);
    const bool isVirtual = FVirtualTables.contains(Table, Qt::CaseInsensitive);
    // The row identity pages the table (a seek per batch, and a way past a page that
    // cannot be read); it is written only when asked to be kept.
    QString key;
    // Virtual tables, and tables whose key lookup fails, keep an empty key and are paged by LIMIT
    // and OFFSET instead.
    if (!isVirtual) {
        try {
            key = Source.GetRowIDFieldName(quoted);
        } catch (const std::exception &) {
        }
    }
    const bool keepKey = !key.isEmpty() && FPreserveRowID;
    const QString keyName = Data::QuoteIdentifierAlways(key);
    const QString base = key.isEmpty() ? QStringLiteral("select * from ") + quoted
                                       : QStringLiteral("select %1 as %1, * from ").arg(keyName) + quoted;
    TStatement read(d, Source.Handle());
    // Prepared but not stepped: the column count and names are known without reading a row.
    read.Prepare(base);
    const int columns = d.sqlite3_column_count(read.Handle());
    // With a key, column 0 of the read is the key and the table's own columns start at 1. Starting
    // at 1 keeps the key out of the insert although it still drives the paging.
    const int firstColumn = key.isEmpty() || keepKey ? 0 : 1;
    // Generated columns take no value.
    QStringList generated;
    {
        TStatement info(d, Dest.Handle());
        // Asked of the new database, where the table has just been created, not of the damaged
        // file. Values 2 and 3 mark virtual and stored generated columns.
        info.Prepare(QStringLiteral("select name from pragma_table_xinfo(?1, 'main') where hidden in (2, 3)"));
        const QByteArray raw = Table.toUtf8();
        d.sqlite3_bind_text(info.Handle(), 1, raw.constData(), int(raw.size()), SQLiteTransient);
        while (d.sqlite3_step(info.Handle()) == SQLiteRow)
            generated << QString::fromUtf8(reinterpret_cast<const char *>(d.sqlite3_column_text(info.Handle(), 0)));
    }
    // Both lists run in step: written[p] is the source column for names[p] and parameter p + 1.
    // For columns a, b (generated) and c behind a key that is not kept, written is 1, 3 and names
    // are a, c.
    QList<int> written;
    QStringList names;
    for (int c = firstColumn; c < columns; ++c) {
        const QString name = QString::fromUtf8(d.sqlite3_column_name(read.Handle(), c));
        const bool isKeyColumn = c == 0 && !key.isEmpty();
        if (isKeyColumn || !generated.contains(name, Qt::CaseInsensitive)) {
            written << c;
            names << (isKeyColumn ? keyName : Data::QuoteIdentifierAlways(name));
        }
    }
    read.Finalize();
    TStatement insert(d, Dest.Handle());
    // All three places are filled by a single arg call, so a table or column name that itself
    // contains %2 is not substituted again.
    insert.Prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(quoted, names.join(QStringLiteral(", ")),
                            QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))));

    qint64 offset = 0;
    qint64 copied = 0;
    qint64 reported = 0;
    qint64 skipped = 0;
    int batch = maxBatch;
    int goodBatches = 0;
    // Keyed reading goes on from this key: the one after the last row passed, copied
    // or skipped. None: from the start. Past the largest key there is nothing left.
    std::optional<qint64> from;
    bool pastEnd = false;
    // After key 41 reading goes on at 42. At the largest 64-bit value adding one would overflow,
    // so pastEnd is set instead and the main loop stops on it.
    const auto passKey = [&](qint64 Key) {
        pastEnd = Key == std::numeric_limits<qint64>::max();
        from = Key + (pastEnd ? 0 : 1);
    };
    const auto openBatch = [&](int size) {
        QString sql = base;
        if (key.isEmpty())
            sql += QStringLiteral(" limit %1 offset %2").arg(size).arg(offset);
        else
            sql += (from ? QStringLiteral(" where %1 >= ?1").arg(keyName) : QString())
                   + QStringLiteral(" order by %1 limit %2").arg(keyName).arg(size);
        read.Prepare(sql);
        // Without a key from stays empty, so a value is bound just when the statement has the
        // where clause with ?1.
        if (from)
            d.sqlite3_bind_int64(read.Handle(), 1, *from);
    };
    // Whether rows from Start on can be read: the seek past a damaged page lands on
    // the next good one.
    const auto readableFrom = [&](qint64 Start) {
        TStatement probe(d, Source.Handle());
        probe.Prepare(QStringLiteral("select %1 from %2 where %1 >= ?1 order by %1 limit 1").arg(keyName, quoted));
        d.sqlite3_bind_int64(probe.Handle(), 1, Start);
        const int rc = d.sqlite3_step(probe.Handle());
        // Done counts as readable: nothing lies beyond Start, and the next batch then comes back
        // empty and ends the table.
        return rc == SQLiteRow || rc == SQLiteDone;
    };
    // The smallest key from which rows can be read again; none when no key can.
    const auto readableStart = [&]() -> std::optional<qint64> {
        constexpr qint64 top = std::numeric_limits<qint64>::max();
        qint64 low = from.value_or(std::numeric_limits<qint64>::min());
        qint64 step = 1;
        qint64 high = low;
        for (;;) {
            // Probes at doubling distances and stops at the largest key instead of overflowing. If
            // reading failed at 100 and works from 108, it tries 101, 103 and 107, which fail,
            // then 115, which works.
            high = low > top - step ? top : low + step;
            if (readableFrom(high))
                break;
            if (high == top)
                return std::nullopt;
            low = high;
            step = step > top / 2 ? top : step * 2;
        }
        // low is a key that fails and high one that works, and halving keeps it so. From 107 and
        // 115 it tries 111, 109 and 108, all good, and returns 108. Further damage beyond that key
        // shows up as a new read error and starts another search.
        while (high - low > 1) {
            const qint64 middle = low + (high - low) / 2;
            if (readableFrom(middle))
                high = middle;
            else
                low = middle;
        }
        return high;
    };

    Log(QStringLiteral(" "));
    bool leave = false;
    for (;;) {
        openBatch(batch);
        int rows = 0;
        bool writeFailed = false;
        QString writeError;
        int rc = SQLiteOk;
        while ((rc = d.sqlite3_step(read.Handle())) == SQLiteRow) {
            ++rows;
            // SQLite refuses to bind values to a statement that has been stepped and not reset.
            d.sqlite3_reset(insert.Handle());
            for (int p = 0; p < written.size(); ++p)
                bindColumn(d, read.Handle(), written[p], insert.Handle(), p + 1);
            if (d.sqlite3_step(insert.Handle()) != SQLiteDone) {
                writeFailed = true;
                writeError = insert.Error();
                d.sqlite3_reset(insert.Handle());
                break;
            }
            // Moved on row by row, not per batch, so a batch broken off midway resumes right after
            // the last row written.
            if (!key.isEmpty())
                passKey(d.sqlite3_column_int64(read.Handle(), 0));
            ++offset;
            ++copied;
            if (copied % 1000 == 0) {
                Log(u'\b' + repairText("Copied ") + QString::number(copied) + repairText(" records."));
                Progress(copied - reported);
                reported = copied;
                if (FAborted) {
                    leave = true;
                    break;
                }
            }
        }
        if (leave)
            break;
        if (writeFailed) {
            goodBatches = 0;
            // The rows before the refused one are already written, so the smaller batch begins
            // with the refused row. From 4096 it is tried again at 1024, 256, 64, 16, 4 and 1
            // before it is given up.
            if (batch >= 4) {
                batch /= 4;
                continue;
            }
            ++skipped;
            ++offset;
            // The read statement still stands on the refused row, so its key can be taken here;
            // the next openBatch finalizes that statement.
            if (!key.isEmpty())
                passKey(d.sqlite3_column_int64(read.Handle(), 0));
            Log(repairText("Skipped record %1: %2").arg(offset).arg(writeError));
            // A fresh placeholder line, so the next record counter replaces this blank and not the
            // message about the skipped row.
            Log(QStringLiteral(" "));
        } else if (rc != SQLiteDone) {
            // Saved before the probes run, as they use the same connection and would replace the
            // message.
            const QString readError = read.Error();
            read.Finalize();
            std::optional<qint64> resume = key.isEmpty() ? std::nullopt : readableStart();
            Log(repairText("Could not read %1 after record %2: %3").arg(Table).arg(offset).arg(readError));
            // Without a key, or with no readable key ahead, the rest of this table is given up;
            // the rows copied so far stay.
            if (!resume) {
                Log(QStringLiteral(" "));
                break;
            }
            Log(repairText("Reading goes on from %1 %2").arg(key).arg(*resume));
            Log(QStringLiteral(" "));
            from = resume;
            continue;
        } else {
            ++goodBatches;
            // A short batch does not end the table, an empty one does: 5000 rows take batches of
            // 4096, 904 and 0.
            if (rows == 0 || pastEnd)
                break;
        }
        // The counter is not reset on growth. After a skip at size 1, the fifth good batch raises
        // the size to 4, the sixth to 16, and the tenth is back at 4096.
        if (goodBatches > 4 && batch < maxBatch)
            batch = std::min(batch * 4, maxBatch);
        if (FAborted || pastEnd)
            break;
    }
    // Reports the rest below a full thousand: of 2500 rows, 2000 were reported in the loop and 500
    // here.
    if (copied > reported)
        Progress(copied - reported);
    FSkippedRecords += skipped;
    Log(repairText("Records copied: ") + QString::number(copied) + repairText(", skipped: ") + QString::number(skipped));
}

} // namespace Jorv::SQLite3
