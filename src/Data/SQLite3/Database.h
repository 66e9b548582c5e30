#pragma once

// The program's connection to one SQLite database file (or ":memory:").
//
// The class is big, so its operations are kept in several files by subject:
//   Database.cpp               construction, connect, open, disconnect, create, Execute,
//                              change notification, interrupt, progress, collations,
//                              database parameters
//   DatabaseStatements.cpp     statement handles, preparing and stepping, GetStringValue
//   DatabaseErrors.cpp         CheckResult, CreateError, the error context, OnProfile
//   DatabaseKeys.cpp           the key table, rekeying, keys of executed statements
//   DatabaseQuestions.cpp      the questions about SQL texts (valid, count, integrity…)
//   DatabaseClassification.cpp whether a statement returns rows, change state, Exists
//   DatabaseRecordSet.cpp      GetRecordSet
//   DatabaseBackup.cpp         the online backup of main into another file
//   DatabasePragmas.cpp        the pragma catalogue, page pragmas, combined versions
//   DatabaseRoutines.cpp       capabilities, name lists of the library, GetRoutines
//   DatabaseSchema.cpp         the schema list, the lists of tables, views, indexes and
//                              triggers, lookups by name, stored SQL and its cache, drops
//   DatabaseTableKinds.cpp     virtual, shadow, WITHOUT ROWID and STRICT tables
//   DatabaseTransactions.cpp   transactions, savepoints, attach and detach, the steps
//                              before and after each statement, defensive mode
//   DatabaseCursors.cpp        cursor holders, holds, open statements, the idle release
//   DatabaseStructure.cpp      the columns, indexes and select text of a table, column
//                              name lists
//   DatabaseFieldDefs.cpp      column records of a statement, field definitions, type names
//   DatabaseRowKeys.cpp        the origin of a query's columns, rowid names, row keys
//   DatabaseParams.cpp         parameter lists of SQL texts, binding, filling parameters
//                              from fields
//   DatabaseLoading.cpp        column values and rows into the records of datasets
//   DatabaseSelectAnalyses.cpp analyses of selects kept until the schema changes
//   DatabaseRowEditing.cpp     the UPDATE, DELETE, INSERT and re-reading of one row
//   DatabaseCounting.cpp       counting the rows of a statement with parameters
//
// The application's connection, with its background query queues, file watch and
// extension list, is the unit DatabaseExt beside it.

#include "Data/DataSetData.h"
#include "Data/DbCommon/BaseDatabase.h"
#include "Data/DbCommon/TypeMapping.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/InfoRecs.h"
#include "System/Async.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"
#include "System/Platform/FieldDefs.h"
#include "System/Platform/FieldType.h"
#include "System/Platform/IndexDefs.h"
#include "System/Platform/Method.h"
#include "System/Platform/Params.h"
#include "System/Platform/TextEncoding.h"
#include "System/Platform/Variant.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace Jorv::Data {
class IRecordSet;
class TDLDataSet;
}

namespace Jorv::DbCommon {
class IJorvDataSet;
class IJorvField;
}

namespace Jorv::System {
class TDataSet;
class TField;
} // namespace Jorv::System

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;
class TDLSQLDataSet;
class TSQLiteSQLHandle;
class TDLSQLiteRecData;

enum TStringOption { soUseMemo = 0x1, soUseDefaultSize = 0x2 };
Q_DECLARE_FLAGS(TStringOptions, TStringOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TStringOptions)

enum TDatabaseStatus { dsConnected, dsDisconnected, dsUnavailable, dsAccessError };

// (Sender, SQL)
using TSQLEvent = System::TMethod<QObject *, const QString &>;
// (Sender, SQL, ErrorCode)
using TSQLAfterEvent = System::TMethod<QObject *, const QString &, int>;
// (Sender, SQL, Time in nanoseconds)
using TProfileEvent = System::TMethod<QObject *, const QString &, quint64>;
// (Sender, Continue): a handler that clears Continue stops the running statement.
using TProgressEvent = System::TMethod<QObject *, bool &>;
// (Remaining, PageCount, Stop): pages still to copy and pages of the source; a handler
// that sets Stop ends the copy after the current step.
using TProgressProc = System::TMethod<int, int, bool &>;
// (Connection): a connection's first hold began; see TDLSQLiteDatabase::SetHoldBeginHook.
using THoldBeginEvent = System::TMethod<TDLSQLiteDatabase *>;

// The formats a key can have been applied in. The bundled library reads files keyed
// by the current SQLCipher as they are; files of SQLCipher 3 and older open only when
// their format is named before the key.
enum class TKeyFormat : quint8 {
    Current = 0,
    SQLCipher1 = 1,
    SQLCipher2 = 2,
    SQLCipher3 = 3,
};

// The file name as SQLite must get it: a relative name that begins with "file:" gets
// "./" in front, since the library reads such names as URIs.
QString SQLiteFileName(const QString &FileName);

// Values larger than this many bytes count as large: a keyed result leaves them out
// (BLOBs) or shortens them (memos) until they are needed. One value for the process,
// 100000 by default; the application's settings write it.
int MaxBlobSize();
void SetMaxBlobSize(int Value);

// SQL trimmed to its first five lines; "..." follows directly when lines were dropped.
QString AbbreviateSQL(const QString &SQL);

// Whether SQL is a pragma that sets writable_schema, and whether it turns it on.
bool IsWritableSchemaPragma(const QString &SQL, bool &TurnsOn);

// The open savepoints of a connection, oldest first. Names compare without regard to
// case, and one name may be open more than once, as SQLite allows.
class TSavepointList : public QStringList
{
public:
    void Savepoint(const QString &Name);
    // Removes the most recent entry of Name and every entry after it.
    void Release(const QString &Name);
    // Removes every entry after the most recent one of Name (ROLLBACK TO keeps its
    // savepoint); an empty Name removes all.
    void Rollback(const QString &Name);

private:
    qsizetype LastIndexOf(const QString &Name) const;
};

// An object that may keep a statement of the connection prepared between calls (an SQL
// dataset's cursor). It registers with the connection and unregisters before it goes.
class IDLCursorHolder : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{5E1B0F5C-7A2E-4C1D-9C3B-6D0A2F7E4B11}")
    // Lets the held statement go, unless rows are being read at that moment.
    virtual void ReleaseCursor() = 0;
    virtual bool IsReading() const = 0;
    // The held statement; null when none.
    virtual sqlite3_stmt *CursorStatement() const = 0;
};

// One prepared statement of a connection, as SQLite lists it.
struct TOpenStatement
{
    QString SQL;
    sqlite3_stmt *Statement = nullptr; // Not owned.
};

// The clock that ages the last read; steady, so that a change of the wall clock
// neither releases statements early nor keeps them.
using TIdleClock = std::function<std::chrono::steady_clock::time_point()>;

// The abstract statement handle.
class TSQLHandle
{
public:
    virtual ~TSQLHandle() = default;

    virtual bool Complete() const = 0;
    virtual QString CurrentStatement() const = 0;
    virtual bool Prepared() const = 0;
};

// One SQL text split into its statements, and the prepared statement of the one in
// hand. The connection prepares the statements one after the other.
class TSQLiteSQLHandle : public TSQLHandle
{
public:
    TSQLiteSQLHandle(const QString &SQL, TDLSQLiteDatabase *Database);
    ~TSQLiteSQLHandle() override;
    TSQLiteSQLHandle(const TSQLiteSQLHandle &) = delete;
    TSQLiteSQLHandle &operator=(const TSQLiteSQLHandle &) = delete;

    bool Complete() const override;
    QString CurrentStatement() const override;
    bool Prepared() const override { return FSQLHandle != nullptr; }

    sqlite3_stmt *Handle() const { return FSQLHandle; }
    const QStringList &Items() const { return FItems; }
    qint64 LastSteppedRecNo() const { return FLastSteppedRecNo; }
    void SetLastSteppedRecNo(qint64 Value) { FLastSteppedRecNo = Value; }

    void Reset();
    void Finalize();

private:
    friend class TDLSQLiteDatabase;

    TDLSQLiteDatabase *FDatabase; // Not owned; cleared when the connection goes first.
    QStringList FItems;
    sqlite3_stmt *FSQLHandle = nullptr;
    int FCurrent = -1;
    int FNext = 0;
    qint64 FLastSteppedRecNo = 0;
};

// --- Pragma catalogue, routines, capabilities ---------------------------------------

enum TPragmaFlag { pfRead = 0x1, pfWrite = 0x2 };
Q_DECLARE_FLAGS(TPragmaFlags, TPragmaFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPragmaFlags)

enum TPragmaType { ptBoolean, ptEnum, ptInteger, ptString, ptList };

// Whether a pragma is a setting of the connection (or library) or of one schema.
enum TPragmaCategory { pcLibrary, pcDatabase };

class TSQLitePragmaOptions;

// One pragma the program shows and changes.
class TSQLitePragmaOption
{
public:
    // A Boolean pragma without value names gets "off" and "on".
    TSQLitePragmaOption(TSQLitePragmaOptions *Owner, const QString &Name, TPragmaFlags Flags,
                        TPragmaType PragmaType, TPragmaCategory PragmaCategory,
                        const QStringList &Values);

    // Database is a schema name as SQLite stores it, or empty. Empty text while the
    // connection is closed (a list pragma raises "Database not connected." then).
    QString GetValue(const QString &Database) const;
    void SetValue(const QString &Database, const QString &Value) const;

    const QString &Name() const { return FName; }
    TPragmaFlags Flags() const { return FFlags; }
    TPragmaType PragmaType() const { return FPragmaType; }
    TPragmaCategory PragmaCategory() const { return FPragmaCategory; }
    // For a code-valued pragma, entry n names code n.
    const QStringList &Values() const { return FValues; }

private:
    QString QualifiedName(const QString &Database) const;
    QString ValueName(const QString &Answer) const;

    TSQLitePragmaOptions *FOwner; // Not owned: the catalogue holding this entry.
    QString FName;
    TPragmaType FPragmaType;
    QStringList FValues;
    TPragmaFlags FFlags;
    TPragmaCategory FPragmaCategory;
};

// The fixed catalogue of pragmas of one connection.
class TSQLitePragmaOptions
{
public:
    explicit TSQLitePragmaOptions(TDLSQLiteDatabase *Database);
    TSQLitePragmaOptions(const TSQLitePragmaOptions &) = delete;
    TSQLitePragmaOptions &operator=(const TSQLitePragmaOptions &) = delete;

    TDLSQLiteDatabase *Database() const { return FDatabase; }
    int Count() const { return int(FItems.size()); }
    // EListError for an index outside the list.
    TSQLitePragmaOption *Items(int Index) const;
    void SetItems(int Index, std::unique_ptr<TSQLitePragmaOption> Value);
    // Names compared with A to Z folded; null for a name not in the catalogue.
    TSQLitePragmaOption *ByName(const QString &Name) const;

private:
    void AddPragma(const QString &Name, TPragmaFlags Flags, TPragmaType PragmaType,
                   TPragmaCategory PragmaCategory, const QStringList &Values = {});
    void CheckIndex(int Index) const;

    TDLSQLiteDatabase *FDatabase; // Not owned: the connection that owns the catalogue.
    std::vector<std::unique_ptr<TSQLitePragmaOption>> FItems;
};

// What the library, with the extensions loaded into a connection, lets it ask.
enum TSQLiteLibraryCapability {
    lcFunctionList,
    lcFunctionListBuiltin,
    lcFunctionListKind,
    lcFunctionListEncoding,
    lcFunctionListArgCount,
    lcFunctionListFlags,
    lcCollationList,
    lcModuleList,
    lcPragmaList,
    lcTableList,
    lcAuthorizer,
};

// A set of capabilities: bit n holds the capability of value n.
class TSQLiteLibraryCapabilities
{
public:
    TSQLiteLibraryCapabilities() = default;
    TSQLiteLibraryCapabilities(std::initializer_list<TSQLiteLibraryCapability> Values);

    // False for a value outside the enumeration.
    bool Contains(TSQLiteLibraryCapability Value) const;
    void Include(TSQLiteLibraryCapability Value);
    void Clear() { FBits = 0; }
    quint32 Bits() const { return FBits; }
    bool operator==(const TSQLiteLibraryCapabilities &) const = default;

private:
    quint32 FBits = 0;
};

enum TSQLiteRoutineKind { rkScalar, rkAggregate, rkWindow, rkCollation, rkModule, rkUnknown };

// A function, collation or module of the connection, with its overloads folded.
class TSQLiteRoutine
{
public:
    TSQLiteRoutine(const QString &AName, TSQLiteRoutineKind AKind) : Name(AName), Kind(AKind) {}

    // Keeps each count once; -1 is any number of arguments.
    void AddArgCount(qint32 Value);
    const QList<qint32> &ArgCounts() const { return FArgCounts; }
    // The counts ascending: "any" for -1, "N+" for -2 - N, nothing for -2.
    QString ArgCountText() const;

    // False while no overload's flags were read.
    bool Deterministic() const;
    bool DirectOnly() const;
    bool Innocuous() const; // every overload is
    bool Subtype() const;
    bool ResultSubtype() const;
    bool SelfOrder1() const;

private:
    bool HasFlag(qint32 Flag) const;

    QList<qint32> FArgCounts;

public:
    QString Name;
    TSQLiteRoutineKind Kind;
    bool BuiltIn = false;
    QString Encoding;
    qint32 Flags = 0;
    bool FlagsKnown = false;
    bool NotInnocuousOverload = false;
};

using TSQLiteRoutineList = std::vector<std::unique_ptr<TSQLiteRoutine>>;

// --- Table structure, field definitions and row keys ---------------------------------

// One column of a table or of a statement's result.
struct TFieldRecord
{
    QString FieldName;
    QString OriginalFieldName;
    QString FullSQLType; // the declared type as written, VARCHAR(20)
    QString SQLType;     // its type name alone, VARCHAR
    System::TFieldType DataType = System::ftUnknown;
    qint32 Size = 0;
    qint32 Precision = 0;
    qint32 Scale = 0;
    bool Required = false;
    QString DefaultValue; // the default expression as SQLite stores it
    bool Generated = false;
};
using TFieldRecordArray = QList<TFieldRecord>;

// One index of a table; the implicit rowid key has no name.
struct TIndexRecord
{
    QString IndexName;
    System::TIndexOptions Options;
};
using TIndexRecordArray = QList<TIndexRecord>;

// A table dataset: a dataset that shows the rows of one table, which the connection
// asks for the table's columns.
class IDLTable : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{C4A1D2E7-58B3-4F0A-9E61-2B7D3C8F0A14}")
    // As written by the user: possibly qualified and quoted.
    virtual QString GetTableName() const = 0;
};

// A floating-point or currency field with a display scale of its own.
class IDLScaledField : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{7F2E9B41-0C6D-4A85-B3E2-91D4A6C05F38}")
    virtual qint32 GetScale() const = 0;
};

// The field definition of the connection's datasets: what SQLite said of the column
// beside what the platform keeps.
class TSQLiteFieldDef : public System::TFieldDef
{
public:
    explicit TSQLiteFieldDef(System::TFieldDefs *Owner);
    TSQLiteFieldDef(System::TFieldDefs *Owner, const QString &Name, System::TFieldType DataType,
                    int Size, bool Required, int FieldNo);

    const QString &FullSQLType() const { return FFullSQLType; }
    void SetFullSQLType(const QString &Value) { FFullSQLType = Value; }
    const QString &SQLType() const { return FSQLType; }
    void SetSQLType(const QString &Value) { FSQLType = Value; }
    const QString &DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(const QString &Value) { FDefaultValue = Value; }
    // The name SQLite reports, before it was made unique within the result.
    const QString &OriginalFieldName() const { return FOriginalFieldName; }
    void SetOriginalFieldName(const QString &Value) { FOriginalFieldName = Value; }
    // -1 when the declared type has none.
    qint32 Scale() const { return FScale; }
    void SetScale(qint32 Value) { FScale = Value; }

private:
    QString FFullSQLType;
    QString FSQLType;
    QString FDefaultValue;
    QString FOriginalFieldName;
    qint32 FScale = -1;
};

// Field definitions whose items are TSQLiteFieldDef objects.
class TSQLiteFieldDefs : public System::TFieldDefs
{
protected:
    std::unique_ptr<System::TFieldDef> CreateItem() override;
};

// The database parameters that only a pragma reads and writes.
class TSQLiteDatabaseParams : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int AutoVacuum READ AutoVacuum WRITE SetAutoVacuum)
    Q_PROPERTY(int PageSize READ PageSize WRITE SetPageSize)
    Q_PROPERTY(QString Encoding READ Encoding WRITE SetEncoding)

public:
    explicit TSQLiteDatabaseParams(TDLSQLiteDatabase *Owner);

    int AutoVacuum() const;
    void SetAutoVacuum(int Value);
    int PageSize() const;
    void SetPageSize(int Value);
    QString Encoding() const;
    void SetEncoding(const QString &Value);

private:
    TDLSQLiteDatabase *FOwner; // Not owned: the connection that owns this object.
};

// --- Parameter binding (DatabaseParams.cpp) ----------------------------------------------

// The SQL dataset a field belongs to. Its fields are bound with the values as SQLite
// stored them, so that a key read from a row finds that row again whatever the column's
// declared type made of it.
class IDLSQLDataSet : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{0B7D3A52-6C1E-4F8A-9D27-3E5B8C41F6A0}")
    // The stored value of the field in the current row, resp. before the current edit.
    virtual System::Variant GetActualValue(const System::TField *Field) const = 0;
    virtual System::Variant GetActualOldValue(const System::TField *Field) const = 0;
};

// One constant of an open list of values of any kind: integers, Booleans, characters,
// extended reals, currency, texts (8-bit ones as bytes or zero-terminated, UTF-16 ones
// zero-terminated or as QString), variants, and pointers, objects, classes and
// interfaces, which have no text.
using TVarRec = std::variant<qint32, qint64, bool, char, QChar, long double, System::TCurrency,
                             const char *, QByteArray, const char16_t *, QString, System::Variant,
                             const void *, const QObject *, const QMetaObject *,
                             const System::IInterface *>;

// A variant holding the constant's text (a variant constant is copied as it is):
// Booleans as -1 and 0, reals and currency by the user's format settings.
System::Variant VarRecToVariantText(const TVarRec &Value);

// The parameter type a stored value is bound as: ftBlob for arrays, ftLargeint for
// integers, ftFloat for reals and currency, ftWideString for everything else.
System::TFieldType DataTypeOfVariant(const System::Variant &Value);
// The 16 bytes of the GUID record, as a byte array.
System::Variant GuidToByteArrayVariant(const QUuid &Guid);
// The field's origin, or its name when it has none.
QString GetFieldOrigin(const System::TField *Field);
// Whether the field belongs to an SQL dataset and comes from a column of another name.
bool FieldOriginDiffers(const System::TField *Field);

// Writes a GUID, date, time or date-time value of a field of any dataset but the SQL
// dataset into the form the storage settings store it in.
void ApplyStorageSettingsToParam(const System::TField *Field, System::TParam *Param);
// Type, value and size of the field's current (resp. old) value: the stored value for
// a field of the SQL dataset, else the field's value in its stored form.
void AssignFieldValueToParam(const System::TField *Field, System::TParam *Param);
void AssignFieldOldValueToParam(const System::TField *Field, System::TParam *Param);
// A field's value as an insert binds it: wide text the connection's type mappings do not
// take goes as plain text.
void AssignInsertValueToParam(const TDLSQLiteDatabase &Db, System::TField *Field, System::TParam *Param);
// A column of another database's row as an insert binds it: its type and value, the
// same fall-back for wide text.
void AssignInsertValueToParam(const TDLSQLiteDatabase &Db, const DbCommon::IJorvField &Field, System::TParam *Param);
// One new nameless parameter (bound by position) per name of the ";" list (names
// trimmed and unquoted), filled from the dataset's field of that name; EDatabaseError
// for a name no field has.
void AddFieldValueParams(const System::TDataSet *DataSet, const QString &Names,
                         System::TParams &Params);
void AddFieldOldValueParams(const System::TDataSet *DataSet, const QString &Names,
                            System::TParams &Params);

class TDLSQLiteDatabase : public DbCommon::TBaseDatabase
{
    Q_OBJECT
    Q_PROPERTY(int DefaultFieldSize READ DefaultFieldSize WRITE SetDefaultFieldSize)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool KeepConnection READ KeepConnection WRITE SetKeepConnection)
    Q_PROPERTY(int StringOptions READ StringOptionsValue WRITE SetStringOptionsValue)
    Q_PROPERTY(QObject *DatabaseParams READ DatabaseParamsObject)
    Q_PROPERTY(bool LoadExtensionEnabled READ LoadExtensionEnabled WRITE SetLoadExtensionEnabled)
    Q_PROPERTY(bool OpenReadOnly READ OpenReadOnly WRITE SetOpenReadOnly)
    Q_PROPERTY(bool ShowWaitCursor READ ShowWaitCursor WRITE SetShowWaitCursor)
    Q_PROPERTY(QString SchemaVersion READ SchemaVersion)
    Q_PROPERTY(QString DataVersion READ DataVersion)
    Q_PROPERTY(qint64 TotalChanges READ TotalChanges)
    Q_PROPERTY(bool AutoInstallGenericCollations READ AutoInstallGenericCollations
                   WRITE SetAutoInstallGenericCollations)
    Q_PROPERTY(Jorv::SQLite3::TSQLEvent BeforeExecute READ BeforeExecute WRITE SetBeforeExecute)
    Q_PROPERTY(Jorv::SQLite3::TSQLEvent AfterExecute READ AfterExecute WRITE SetAfterExecute)
    Q_PROPERTY(Jorv::SQLite3::TSQLEvent BeforePrepare READ BeforePrepare WRITE SetBeforePrepare)
    Q_PROPERTY(Jorv::SQLite3::TSQLAfterEvent AfterPrepare READ AfterPrepare WRITE SetAfterPrepare)
    Q_PROPERTY(Jorv::SQLite3::TProgressEvent OnProgress READ OnProgress WRITE SetOnProgress)
    Q_PROPERTY(Jorv::SQLite3::TProfileEvent OnProfile READ OnProfile WRITE SetOnProfile)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnLoadExtension READ OnLoadExtension
                   WRITE SetOnLoadExtension)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnRoutinesChanged READ OnRoutinesChanged
                   WRITE SetOnRoutinesChanged)

public:
    Q_INVOKABLE explicit TDLSQLiteDatabase(QObject *AOwner = nullptr);
    ~TDLSQLiteDatabase() override;

    // --- The connection base -----------------------------------------------------------

    bool GetConnected() const override { return FDB.load() != nullptr; }

    bool GetInTransaction() const override;
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool TableExists(const QString &TableName) override;
    void DropTable(const QString &TableName) override;
    void DropView(const QString &ViewName) override;

    // --- Properties --------------------------------------------------------------------

    TSQLite3Driver *SQLite3Driver() const { return FSQLite3Driver; }
    // EAssertionFailed when the driver would change while connected.
    void SetSQLite3Driver(TSQLite3Driver *Value);
    int DefaultFieldSize() const { return FDefaultFieldSize; }
    void SetDefaultFieldSize(int Value) { FDefaultFieldSize = Value; }
    const QString &FileName() const { return FFileName; }
    // ESQLiteException "Cannot change FileName while connected".
    void SetFileName(const QString &Value);
    bool KeepConnection() const { return FKeepConnection; }
    void SetKeepConnection(bool) {}
    TStringOptions StringOptions() const { return FStringOptions; }
    // The empty set is stored as soUseMemo alone.
    void SetStringOptions(TStringOptions Value);
    DbCommon::TDLTypeMappings &TypeMappings() { return FTypeMappings; }
    const DbCommon::TDLTypeMappings &TypeMappings() const { return FTypeMappings; }
    void SetTypeMappings(const DbCommon::TDLTypeMappings &Value);
    TSQLiteDatabaseParams &DatabaseParams() const { return *FDatabaseParams; }
    bool LoadExtensionEnabled() const { return FLoadExtensionEnabled; }
    void SetLoadExtensionEnabled(bool Value);
    bool OpenReadOnly() const { return FOpenReadOnly; }
    // System::Exception "Cannot set ReadOnly while connected".
    void SetOpenReadOnly(bool Value);
    bool ShowWaitCursor() const { return FShowWaitCursor; }
    void SetShowWaitCursor(bool Value) { FShowWaitCursor = Value; }
    const QString &SchemaVersion() const { return FSchemaVersion; }
    const QString &DataVersion() const { return FDataVersion; }
    qint64 TotalChanges() const { return FTotalChanges; }
    bool AutoInstallGenericCollations() const { return FAutoInstallGenericCollations; }
    void SetAutoInstallGenericCollations(bool Value) { FAutoInstallGenericCollations = Value; }

    TSQLiteDB Handle() const { return FDB.load(); }
    int SavepointCount() const { return int(FSavepoints.size()); }
    QString Savepoints(int Index) const { return FSavepoints.at(Index); }
    TDatabaseStatus Status() const { return GetStatus(); }
    System::TEncoding Encoding() { return GetEncoding(); }
    // The schemas as "name=file" lines, from "pragma database_list"; empty while closed.
    const QStringList &Databases() const { return FDatabases; }

    TSQLEvent BeforeExecute() const { return FBeforeExecute; }
    void SetBeforeExecute(const TSQLEvent &Value) { FBeforeExecute = Value; }
    TSQLEvent AfterExecute() const { return FAfterExecute; }
    void SetAfterExecute(const TSQLEvent &Value) { FAfterExecute = Value; }
    TSQLEvent BeforePrepare() const { return FBeforePrepare; }
    void SetBeforePrepare(const TSQLEvent &Value) { FBeforePrepare = Value; }
    TSQLAfterEvent AfterPrepare() const { return FAfterPrepare; }
    void SetAfterPrepare(const TSQLAfterEvent &Value) { FAfterPrepare = Value; }
    TProgressEvent OnProgress() const { return FOnProgress; }
    void SetOnProgress(const TProgressEvent &Value) { FOnProgress = Value; }
    TProfileEvent OnProfile() const { return FOnProfile; }
    void SetOnProfile(const TProfileEvent &Value) { FOnProfile = Value; }
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &Value) { FOnChange = Value; }
    System::TNotifyEvent OnLoadExtension() const { return FOnLoadExtension; }
    void SetOnLoadExtension(const System::TNotifyEvent &Value) { FOnLoadExtension = Value; }
    System::TNotifyEvent OnRoutinesChanged() const { return FOnRoutinesChanged; }
    void SetOnRoutinesChanged(const System::TNotifyEvent &Value) { FOnRoutinesChanged = Value; }

    // --- Opening, creating, running SQL (Database.cpp) ---------------------------------

    // Creates the file FileName (which must not exist) and connects to it; a key that
    // is not empty makes it encrypted.
    void CreateDatabase(int AutoVacuum, int PageSize, const QString &Encoding,
                        const QByteArray &EncryptionKey);

    // Runs every statement of SQL; the first failing one raises, those before it stay
    // executed.
    void Execute(const QString &SQL);
    void Execute(const QString &SQL, const System::TParams &Params);
    // Integers, Booleans, texts, floating-point values and currency; anything else
    // raises "Unsupported value type in Execute".
    void Execute(const QString &SQL, const QList<System::Variant> &Values);

    void DisableChangeNotifications();
    void EnableChangeNotifications();
    // Notes the versions and total changes and raises OnChange when they moved.
    void CheckForChanges();
    // The schema_version, resp. data_version, of every schema of the list, joined by ","
    // (DatabasePragmas.cpp).
    QString ReadSchemaVersions();
    QString GetDataVersion();

    // Safe from any thread: the running statement fails with code 9.
    void Interrupt();

    qint64 GetChanges() const;
    qint64 GetLastInsertRowID() const;
    System::TDateTime GetLastLockTime() const;

    // "a;[b c]" gives "a, \"b c\"" (each item quoted as an identifier).
    static QString FormatFieldsList(const QString &Value);
    // 0 (missing or unreadable), 2 or 3.
    static int GetSQLiteFileVersion(const QString &FileName);
    System::TEncoding GetEncoding();

    // --- Keys (DatabaseKeys.cpp) -------------------------------------------------------

    // Records Value for the schema first, then, when connected, rekeys it.
    virtual void SetEncryptionKeys(const QString &DatabaseName, const QByteArray &Value);
    QByteArray GetEncryptionKeys(const QString &DatabaseName) const;
    bool HasEncryptionKeys() const;
    // The format the key of a schema was applied in; Current when none was recorded.
    TKeyFormat GetEncryptionKeyFormat(const QString &DatabaseName) const;
    void SetEncryptionKeyFormat(const QString &DatabaseName, TKeyFormat Value);

    // --- Statements (DatabaseStatements.cpp) -------------------------------------------

    // The caller owns the handle.
    std::unique_ptr<TSQLHandle> CreateSQLHandle(const QString &SQL);
    // Prepares the first statement of SQL; a failing code is answered, not raised.
    int PrepareStatement(const QString &SQL, sqlite3_stmt *&Stmt);
    int PrepareChecked(const QString &SQL, sqlite3_stmt *&Stmt);
    // The connection's own statement for SQL, prepared on the first call and kept until
    // the handle closes, for small questions asked per value (is this BLOB JSONB?).
    // The connection owns it; the caller resets it after each use. Raises as
    // PrepareChecked does. Left out of the open statements.
    sqlite3_stmt *KeptQuestion(const QString &SQL);
    void Prepare(TSQLHandle &SQLHandle);
    // One step of the prepared statement, between BeforeStatement and StatementExecuted.
    void ExecuteNext(TSQLHandle &SQLHandle);
    // The first column of the first row as text; empty when not connected.
    QString GetStringValue(const QString &SQL);
    void ReadColumnValues(const QString &SQL, QStringList &List, int Column);
    void ClearSavepoints() { FSavepoints.clear(); }

    // --- Questions about SQL texts (DatabaseQuestions.cpp) -----------------------------

    bool IsPreparableSQL(const QString &SQL);
    bool IsValidSQL(const QString &SQL);
    void CheckValidSQL(const QString &SQL);
    QString SyntaxErrorMessage(const QString &SQL);
    bool IsUnsupportedSyntax(const QString &SQL);
    QString IntegrityCheck();
    int GetRecordCount(const QString &SQL);
    // The same count in 64 bits, for tables of more than 2^31 - 1 rows.
    qint64 GetRecordCount64(const QString &SQL);
    int CountSQLRows(const QString &SQL);
    // The first column of a question about the stored schema, kept until a statement of
    // this connection other than a query, or a new schema version, may have changed it.
    QStringList SchemaAnswer(const QString &SQL);
    // A whole result of such a question, kept the same way; shared, so not to be changed.
    std::shared_ptr<const Data::IRecordSet> SchemaRecordSet(const QString &SQL);
    TDatabaseStatus GetStatus() const;
    bool SupportsDataType(System::TFieldType DataType) const;
    // The filter in SQLite's syntax, or empty when it names a field an SQL filter
    // cannot use (dates, times, GUIDs, columns shown under another name). DataSet may
    // be null; BaseSQL, when given, adds the columns of the statement the filter wraps.
    QString FixFilterExpression(const QString &FilterExpression, System::TDataSet *DataSet,
                                const QString &BaseSQL);
    // Called by an SQL dataset after it ran a statement itself.
    virtual void DataSetStatementRan(const QString &SQL);

    // --- Classification and change state (DatabaseClassification.cpp) -----------------

    bool HasSQLCursor(const QString &SQL);
    bool IsSelectSQL(const QString &SQL) const;
    bool IsSimpleSelect(const QString &SQL) const;
    bool HasOrderBy(const QString &SQL) const;
    bool HasPendingChanges();
    qint64 GetTotalChanges() const;
    bool Exists() const;
    void GetValues(const QString &SQL, QStringList &Values);

    // --- Record set (DatabaseRecordSet.cpp) --------------------------------------------

    // Every row of the first statement of SQL, each value as text.
    std::shared_ptr<Data::IRecordSet> GetRecordSet(const QString &SQL);

    // --- Transactions, savepoints, attach, cursor holders (DatabaseTransactions.cpp,
    //     DatabaseCursors.cpp) -------------------------------------------------------

    // Attaches FileName as schema Alias; an empty key first tries the file as it is,
    // then with the empty key (a file without key beside a keyed main).
    void Attach(const QString &FileName, const QString &Alias, const QByteArray &EncryptionKey);
    void Detach(const QString &Alias);

    // Appends the holder unless it is null or registered already.
    void RegisterCursorHolder(IDLCursorHolder *AHolder);
    void UnregisterCursorHolder(IDLCursorHolder *AHolder);
    // Asks every holder, the last registered first, to let its statement go.
    void ReleaseCursors();
    bool AnyCursorReading() const;
    // Whether the statement belongs to a registered handle or holder; false for null.
    bool IsOwnStatement(sqlite3_stmt *AStatement) const;
    // Every prepared statement of the connection; empty when closed.
    void GetOpenStatements(QList<TOpenStatement> &List) const;
    int OpenStatementCount() const;
    bool StatementIsBusy(sqlite3_stmt *AStatement) const;
    // The connection holds a transaction or runs work.
    bool Busy() const;
    // Holds mark running work; they nest, and EndHold never goes below none.
    void BeginHold();
    void EndHold();
    // One hook for the process, called on the main thread when a connection's hold
    // depth goes from none to one: the main thread is about to be blocked, so whoever
    // shows a busy mark must paint it now. Holds begun on other threads call nothing.
    static THoldBeginEvent HoldBeginHook();
    static void SetHoldBeginHook(const THoldBeginEvent &Value);
    // A dataset read a window of rows: the idle release waits a second from now.
    void NoteRead();
    // Resets every statement handle, releases every cursor and forgets the last read.
    void ResetHandles();
    // One round of the idle release, run every 100 ms on the main thread while a read
    // waits for its release; false once the connection is going.
    bool IdleRelease();
    // Replaces the clock that ages the last read.
    void SetIdleClock(TIdleClock Clock);

    // --- Pragma catalogue, routines, capabilities (DatabasePragmas.cpp,
    //     DatabaseRoutines.cpp) ----------------------------------------------------------

    int PragmaCount() const { return FPragmas->Count(); }
    // EListError for an index outside the catalogue.
    TSQLitePragmaOption *Pragma(int Index) const { return FPragmas->Items(Index); }
    TSQLitePragmaOption *PragmaByName(const QString &AName) const { return FPragmas->ByName(AName); }
    // Of main; 0 while closed or when the pragma fails.
    int PageCount();
    int PageSize();

    // Computed once per library load while open; while closed only what the driver
    // tells without a connection.
    TSQLiteLibraryCapabilities Capabilities() { return GetCapabilities(); }
    TSQLiteLibraryCapabilities GetCapabilities();
    bool HasCapability(TSQLiteLibraryCapability Capability);

    // Each appends to the list given; DatabaseName is a schema name or empty.
    // Collations sorted without regard to case.
    void GetCollationNames(const QString &DatabaseName, QStringList &Collations);
    void GetCollationNames(QStringList &Collations) { GetCollationNames({}, Collations); }
    // Each function once, sorted without regard to case.
    void GetFunctionNames(const QString &DatabaseName, QStringList &Functions);
    void GetFunctionNames(QStringList &Functions) { GetFunctionNames({}, Functions); }
    // Sorted, without the table-valued pragma functions.
    void GetModuleNames(const QString &DatabaseName, QStringList &Modules);
    void GetModuleNames(QStringList &Modules) { GetModuleNames({}, Modules); }
    void GetPragmaNames(const QString &DatabaseName, QStringList &Pragmas);
    void GetPragmaNames(QStringList &Pragmas) { GetPragmaNames({}, Pragmas); }
    // One routine per name (without regard to case) and kind; List is not cleared.
    void GetRoutines(const QString &DatabaseName, TSQLiteRoutineList &List);
    void GetRoutines(TSQLiteRoutineList &List) { GetRoutines({}, List); }

    // --- Schema lists, lookups, virtual and shadow tables (DatabaseSchema.cpp,
    //     DatabaseTableKinds.cpp) --------------------------------------------------------

    // A name of a list of tables or indexes, marked when it is a virtual table or, in a
    // list that shows them, a shadow table.
    struct TMarkedName
    {
        QString Name;
        bool Marked = false;
        bool operator==(const TMarkedName &) const = default;
    };
    using TMarkedNames = QList<TMarkedName>;

    // The "name=file" lines of the schemas, in SQLite's order.
    void GetDatabases(QStringList &List) const;
    // The same schemas as pairs: a schema's name, like its file's, may hold "=", so a
    // line cannot be split back into the two.
    struct TSchemaFile
    {
        QString Name;
        QString File;
    };
    using TSchemaFiles = QList<TSchemaFile>;
    TSchemaFiles GetSchemaFiles() const;
    // Cleared, then the schema names; empty while closed.
    void GetDatabaseNames(QStringList &List) const;
    // False while closed and for a schema that is not attached.
    bool GetDatabaseReadOnly(const QString &Database);
    bool DatabaseReadOnly(const QString &Database) { return GetDatabaseReadOnly(Database); }

    // The lists of one schema append their names, each quoted only where SQLite needs
    // it, and qualified with the schema when asked to, unless it is main. Tables and
    // indexes come unmarked first, each group by the user's locale without regard to
    // case; views and triggers by their names without quotes.
    void GetTableNames(const QString &DatabaseName, TMarkedNames &TableNames, bool SystemTables,
                       bool ShadowTables, bool QualifyTableNames);
    // Every schema in turn, qualified, without shadow tables.
    void GetTableNames(TMarkedNames &List, bool SystemTables);
    void GetViewNames(const QString &DatabaseName, QStringList &ViewNames, bool QualifyViewNames);
    void GetViewNames(QStringList &List);
    void GetIndexNames(const QString &DatabaseName, QStringList &IndexNames, bool SystemIndexes,
                       bool QualifyIndexNames);
    void GetIndexNames(QStringList &List, bool SystemIndexes);
    // The indexes of one table, in SQLite's order.
    void GetIndexNames(const QString &TableName, QStringList &IndexNames);
    void GetTriggerNames(const QString &DatabaseName, QStringList &TriggerNames,
                         bool QualifyTriggerNames);
    void GetTriggerNames(QStringList &List);
    // The triggers of one table outside temp, in SQLite's order.
    void GetTriggerNames(const QString &TableName, QStringList &TriggerNames);
    // The temporary triggers on one table, whatever schema the table is in.
    void GetTemporaryTriggerNames(const QString &TableName, QStringList &TriggerNames);

    // Stored SQL; empty for an object that does not exist. A name without a schema is
    // looked for in main, then in temp; an owner (the table of a trigger) decides the
    // schema where one is given.
    QString GetTriggerDDL(const QString &OwnerName, const QString &ObjectName, bool IsTemporary);
    // Cached until the schema changes.
    QString GetObjectDDL(const QString &OwnerName, const QString &ObjectName);

    bool ObjectExists(const QString &ObjectName);
    bool ViewExists(const QString &ViewName);
    // By the schema part of the name alone.
    static bool IsTemporaryTable(const QString &TableName);
    static bool IsTemporaryView(const QString &ViewName);
    bool IsTempTrigger(const QString &TriggerName);
    static bool IsSystemTable(const QString &TableName);
    // Prefix followed by the first of 1, 2, 3... that no table of the schema has.
    QString GetUniqueTableName(const QString &DatabaseName, const QString &Prefix);

    // Whether the library answers "pragma table_list"; probed once per connection
    // unless set, which replaces the probe's answer.
    bool GetSupportsTableList();
    void SetSupportsTableList(bool Value);
    bool SupportsTableList() { return GetSupportsTableList(); }

    bool IsVirtualTable(const QString &TableName);
    bool IsVirtualTable(const QString &TableName, QString &ModuleName);
    bool IsCreateTable(const QString &ObjectName);
    bool IsWithoutRowID(const QString &TableName);
    bool IsStrict(const QString &TableName);
    bool IsFtsVirtualTable(const QString &TableName);
    // Appends the shadow tables of a schema from "pragma table_list"; false, and
    // nothing appended, when the library has no such pragma.
    bool GetShadowTableNames(const QString &DatabaseName, QStringList &List);
    bool IsShadowTable(const QString &TableName);
    // By the names the FTS and R*Tree modules give their tables, taken as written.
    bool IsFtsShadowTable(const QString &TableName);
    bool IsRtreeShadowTable(const QString &TableName);
    // Neither a system table nor a shadow table.
    bool CanModifyTable(const QString &TableName);

    // --- Table structure, field definitions, row keys (DatabaseStructure.cpp,
    //     DatabaseFieldDefs.cpp, DatabaseRowKeys.cpp) ----------------------------------

    // TableName may be qualified by a schema and quoted. A table that does not exist
    // has no columns and no indexes.
    void GetFields(const QString &TableName, TFieldRecordArray &FieldRecs);
    // Marks the records of the columns that show a NOT NULL column of the one table
    // the statement reads as required.
    void MarkNotNullColumns(TSQLiteSQLHandle &SQLHandle, TFieldRecordArray &Fields);
    // Appends the names of the indexes that have SQL (not the automatic ones).
    void GetIndexes(const QString &TableName, QStringList &Indexes);
    // The primary key first: unnamed for a rowid key, else under its index's name.
    void GetIndexes(const QString &TableName, TIndexRecordArray &IndexRecs);
    void UpdateIndexDefs(const QString &TableName, System::TIndexDefs &IndexDefs);
    // An empty IndexName appends the primary-key columns in key order.
    void GetIndexFields(const QString &TableName, const QString &IndexName, QStringList &Fields);
    // DbPrefix is the quoted schema followed by "."; IndexList an index_list answer.
    bool IsPrimaryKeyIndex(const QString &DbPrefix, const Data::IRecordSet &IndexList, int Row,
                           const QStringList &PKColumns);
    bool HasPrimaryKeyIndex(const QString &DbPrefix, const Data::IRecordSet &IndexList,
                            const QStringList &PKColumns);
    // The select a table dataset opens; Fields null or empty selects every column.
    QString GetSelectSQL(const QString &TableName, const QStringList *Fields);
    // The result column names of the first statement of SQL.
    void GetFieldNamesFromSQL(const QString &SQL, QStringList &List);
    void GetFieldNamesFromTable(const QString &TableName, QStringList &List);
    // Appends the stored columns that "pragma table_info" lists.
    void GetDataFieldNamesFromTable(const QString &DatabaseName, const QString &TableName,
                                    QStringList &List);
    void GetDataFieldNamesFromTable(const QString &TableName, QStringList &List);

    // One record per result column of the handle's current statement; DataSet may be
    // null.
    void GetFieldRecs(System::TDataSet *DataSet, TSQLHandle &SQLHandle, TFieldRecordArray &Fields);
    void GetFieldsFromSQL(const QString &SQL, TFieldRecordArray &Fields);
    // The dataset's field definitions must be TSQLiteFieldDefs.
    void InitializeFieldDefs(TSQLHandle &SQLHandle, System::TDataSet &DataSet);
    void SQLStrToDataType(const QString &DeclaredType, QString &DataType, QString &Size,
                          QString &Scale) const;
    void SQLStrToDataType(const QString &DeclaredType, System::TFieldType &DataType, QString &Size,
                          QString &Scale) const;
    // Size 0 and scale -1 when the type has none.
    void SQLStrToDataType(const QString &DeclaredType, System::TFieldType &DataType, int &Size,
                          int &Scale) const;
    QString DataTypeToSQLStr(System::TFieldType DataType, bool Legacy) const;
    QString DataTypeToSQLStr(System::TFieldType DataType, int Size, int Scale) const;

    // Where the columns of a query come from and by which columns its rows are found
    // again; DataSet may be null. Both arrays are replaced.
    void GetFieldInfoFromSQL(const QString &SQL, TFieldInfoRecs &FieldInfoRecs,
                             TTableInfoRecs &TableInfoRecs, System::TDataSet *DataSet);
    // Appends those of "rowid", "_rowid_" and "oid" that no column of the table takes;
    // nothing for a view, a virtual or WITHOUT ROWID table, or an unknown name.
    void GetRowIDFields(const QString &TableName, QStringList &List);
    QString GetRowIDFieldName(const QString &TableName);
    bool IsRowIDField(const QString &TableName, const QString &FieldName);
    // The column that is the table's rowid under a name of its own: the sole key column
    // of a rowid table, declared exactly INTEGER, for which SQLite keeps no key index
    // (so not one declared "PRIMARY KEY DESC"). Empty when the table has none.
    QString GetRowIDAliasColumn(const QString &TableName);
    // The rowid name, else the primary-key columns joined by ";".
    QString GetKeyFieldNames(const QString &TableName);

    // --- Parameter binding (DatabaseParams.cpp) ----------------------------------------

    // Cleared, then the names of the parameters of SQL's first statement in order, each
    // with its prefix (":id", "?3"); empty for a nameless "?". Stays empty while closed
    // and for SQL that does not prepare.
    void GetParamNames(const QString &SQL, QStringList &ParamNames);
    // Cleared, then one parameter per name, without type and value.
    void CreateParams(const QString &SQL, System::TParams &Params);
    // Binds to the handle's current statement, when it has one.
    void BindParams(TSQLHandle *SQLHandle, const System::TParams &Params);
    // Each item to the parameter of its name, a nameless one (or "?") to its position;
    // items the statement has no parameter for are passed over. A type that cannot be
    // bound raises "Unsupported field type in BindParams: <type>", a "?" name that is no
    // number and a GUID item that is no GUID EConvertError; the items before stay bound.
    void BindParamsToStatement(sqlite3_stmt *AStmt, const System::TParams *Params,
                               const QString &AStatementText);

    // --- Loading columns and rows into datasets (DatabaseLoading.cpp) -----------------

    // Copies column Column of the statement's current row into Field of RecData (a
    // TDLSQLiteRecData) in the form of its storage class. Unless LoadBlobs, a large
    // BLOB of a keyed result is left out and a large memo shortened to a preview.
    void LoadColumn(sqlite3_stmt *Statement, int Column, System::TField *Field,
                    Data::TDLRecData *RecData, bool LoadBlobs);
    // LoadColumn into a row of this connection's own record class, by storage class,
    // from the column's value object; Index is the field's position, or -1 when the
    // caller does not know it.
    void LoadSQLiteValue(sqlite3_value *Value, System::TField *Field, int Index,
                         TDLSQLiteRecData &Record, bool LoadBlobs);
    void LoadIntegerColumn(sqlite3_stmt *Statement, int Column, System::TField *Field,
                           Data::TDLRecData *RecData);
    void LoadFloatColumn(sqlite3_stmt *Statement, int Column, System::TField *Field,
                         Data::TDLRecData *RecData);
    void LoadTextColumn(sqlite3_stmt *Statement, int Column, System::TField *Field,
                        Data::TDLRecData *RecData, bool LoadBlobs);
    void LoadBlobColumn(sqlite3_stmt *Statement, int Column, System::TField *Field,
                        Data::TDLRecData *RecData, bool LoadBlobs);
    // Steps the handle's statement and keeps the rows Offset to Offset + Limit - 1 in
    // the dataset's store.
    void LoadRecords(TDLSQLDataSet *DataSet, TSQLiteSQLHandle *SQLHandle, int Offset,
                     int Limit);
    // Appends the statement's current row to the dataset's store as a new record.
    void LoadRecord(Data::TDLDataSet *DataSet, sqlite3_stmt *Statement, bool LoadBlobs);
    // Reads the field's whole value again, by the row's key, into the active record.
    void LoadField(TDLSQLDataSet *DataSet, System::TField *Field);
    // The class of the record objects of this connection's datasets.
    Data::TDLRecDataClass RecDataClass() const;
    // The field class of a field type for this connection's datasets.
    System::TFieldClass GetFieldClass(System::TFieldType FieldType) const;

    // --- Row editing statements (DatabaseRowEditing.cpp) ------------------------------

    // "where " and one condition per origin key column ("is ?" for a NULL key value),
    // with the key fields' old values appended to Params; empty for a dataset without
    // origin key columns.
    QString GetKeyWhereClause(Data::TDLDataSet *DataSet, System::TParams &Params);
    QString GetKeyWhereClause(Data::TDLDataSet *DataSet);
    // The active record's modified columns; nothing runs when none was modified.
    // "Cannot update a read-only dataset" without a key, as for the delete. Each changes
    // exactly the one row or nothing: a key that matches no row raises
    // RowNotFoundMessage, one that matches several KeyMatchesManyRowsMessage.
    void PerformUpdate(Data::TDLDataSet *DataSet, const QString &TableName);
    void PerformDelete(Data::TDLDataSet *DataSet, const QString &TableName);
    static QString RowNotFoundMessage();
    static QString KeyMatchesManyRowsMessage(qint64 Rows);
    // With the SQL dataset's InsertNulls.
    void PerformInsert(Data::TDLDataSet *DataSet, const QString &TableName);
    // The writable data fields of the active record; without InsertNulls only those
    // with a value. "Could not insert empty record" when none takes part.
    void InsertCurrentRecord(Data::TDLDataSet *DataSet, const QString &TableName,
                             bool InsertNulls);
    // Every data field of the current row but SkipField, NULLs included.
    void InsertCurrentRecord(System::TDataSet *DataSet, const QString &TableName,
                             bool InsertNulls, const QString &SkipField);
    // Every column of the current row, NULLs included.
    void InsertCurrentRecord(DbCommon::IJorvDataSet *DataSet, const QString &TableName,
                             bool InsertNulls);
    // Every row, from the first, as the form above inserts the current one.
    void InsertDataSet(Data::TDLDataSet *DataSet, const QString &TableName, bool InsertNulls,
                       const QString &SkipField);
    // Reads the active row again by its key (after an insert by the last inserted
    // rowid) into the active record; false when the row is not there. True, with
    // nothing read, for a dataset without data fields or key.
    bool RefreshCurrentRecord(Data::TDLDataSet *DataSet, const QString &TableName);

    // --- Counting rows with parameters (DatabaseCounting.cpp) --------------------------

    // One parameter's value as SQLite held it once bound: its storage class (1 integer,
    // 2 float, 3 text, 4 BLOB, 5 NULL) and the value in that form; text is UTF-8.
    struct TBoundParamValue
    {
        int StorageClass = 5;
        qint64 Integer = 0;
        double Float = 0;
        QByteArray Bytes;
    };
    // Entry i is the value of parameter i + 1.
    using TBoundParamValues = QList<TBoundParamValue>;

    // The statement that counts the rows of the select SQL.
    static QString CountStatementText(const QString &SQL);
    // GetRecordCount with Params bound to the count, and to the statement stepped when
    // SQLite cannot count the wrapped text; without parameters it is GetRecordCount(SQL).
    int GetRecordCount(const QString &SQL, const System::TParams *Params);
    // The values Params give the parameters of CountStatementText(SQL), as SQLite holds
    // them once bound, for a connection of another thread to bind the same; empty when
    // the text has no parameters or does not prepare.
    TBoundParamValues BoundParamValues(const QString &SQL, const System::TParams *Params);
    // Binds Values to the statement's parameters by number; SQLite's result code, 0 when
    // all were bound. Touches only the statement and the driver, so any thread may call
    // it on a connection of its own.
    static int BindBoundParamValues(const TSQLite3Driver &Driver, sqlite3_stmt *Stmt,
                                    const TBoundParamValues &Values);

    // --- Backup and extensions (DatabaseBackup.cpp) ------------------------------------

    // Copies main, 256 pages a step, into FileName (created when missing) and answers
    // SQLite's result code on the target afterwards (0 when the copy is complete); a
    // busy or locked source is tried again every 50 ms. Raises only for a keyed main,
    // a closed connection, a library without the backup functions, or what Progress
    // raises. A stopped or failed copy leaves the target as SQLite left it. ErrorMessage,
    // when given, gets SQLite's message for a code other than 0.
    int Backup(const QString &FileName, const TProgressProc &Progress, QString *ErrorMessage = nullptr);
    // Copies the schema Schema of this connection, whole and in one step, over the
    // schema TargetSchema of Target, another open connection: so a worker can read an
    // in-memory database without sharing the user's connection. Raises SQLite's
    // message when the copy fails.
    void CopySchemaTo(const QString &Schema, TDLSQLiteDatabase &Target, const QString &TargetSchema);

    // --- Analyses of selects kept until the schema changes (DatabaseSelectAnalyses.cpp)

    // What an SQL dataset found out about one statement: the text it opens, where its
    // columns come from and how its rows are found again.
    struct TSelectAnalysis
    {
        QString Statement;
        bool Rewritten = false; // Statement is the text with hidden key columns added
        TFieldInfoRecs FieldInfoRecs;
        TTableInfoRecs TableInfoRecs;
        QString KeyFieldNames;
        QString OriginKeyFieldNames;
        QString InternalTableName;
        QString CannotModifyReason;
    };
    // The analysis kept for Key under the schemas and attached files now in force; null
    // when none is kept, and always within a transaction, whose schema a rollback could
    // take back to a version number that a later change then reuses.
    std::shared_ptr<const TSelectAnalysis> FindSelectAnalysis(const QString &Key);
    // FindSelectAnalysis that, once the schemas were read under the attached files now in
    // force and outside a transaction, answers the kept analysis without reading them
    // again and sets MustVerify: the caller then asks SelectAnalysesStillHold once its
    // own statement has begun to read, which spares a read transaction of its own, and
    // starts again when they do not.
    std::shared_ptr<const TSelectAnalysis> FindSelectAnalysisToVerify(const QString &Key,
                                                                      bool &MustVerify);
    // Whether the schemas still have the versions the kept analyses hold for; when not,
    // they are dropped, and the next FindSelectAnalysis reads the schemas anew.
    bool SelectAnalysesStillHold();
    // Keeps Analysis for Key under the schemas read by the FindSelectAnalysis just
    // before it; nothing is kept within a transaction.
    void KeepSelectAnalysis(const QString &Key, std::shared_ptr<const TSelectAnalysis> Analysis);

private:
    // Runs Statement, the UPDATE or DELETE of one row whose key clause is Where; raises
    // unless it changed exactly one row, and changes none when the key matches several.
    // Params are the statement's, KeyParams those of Where alone.
    void ExecuteOneRowEdit(Data::TDLDataSet *DataSet, const QString &TableName,
                           const QString &Statement, const QString &Where,
                           const System::TParams &Params, const System::TParams &KeyParams);
    qint64 CountKeyRows(const QString &TableName, const QString &Where,
                        const System::TParams &KeyParams);

    // One "pragma <schema>.schema_version" kept prepared from one open to the next.
    struct TSchemaVersionProbe
    {
        QString Schema;
        sqlite3_stmt *Statement = nullptr;
    };
    // The version of every schema, temp's included, in the order of the probes; false
    // within a transaction, without a connection or when a schema cannot be read.
    bool ReadSelectAnalysesVersions(QList<qint64> &Versions);
    // Finalizes the kept probes; the handle cannot close while they are prepared.
    void FinalizeSchemaVersionProbes();
    // Whether Statement is one of the kept probes, which the open-statement list leaves
    // out.
    bool IsSchemaVersionProbe(sqlite3_stmt *Statement) const;
    // A probe or a kept question: the connection's own bookkeeping, not its users'.
    bool IsBookkeepingStatement(sqlite3_stmt *Statement) const;
    void FinalizeKeptQuestions();
    QHash<QString, sqlite3_stmt *> FKeptQuestions;
    // Makes SQLite read again the schemas another process changed.
    void ReloadChangedSchemas();
    QHash<QString, std::shared_ptr<const TSelectAnalysis>> FSelectAnalyses;
    // The attached files and schema versions the kept analyses hold for.
    QStringList FSelectAnalysesFiles;
    QList<qint64> FSelectAnalysesVersions;
    bool FSelectAnalysesRead = false; // the two above were read
    bool FSelectAnalysesKeepable = false; // the last FindSelectAnalysis read the schemas
    QList<TSchemaVersionProbe> FSchemaVersionProbes;
    QStringList FSchemaVersionProbeNames; // the FDatabaseNames the probes were made for

public:
    // --- Errors and profile (DatabaseErrors.cpp) ---------------------------------------

    // Code when it is not an error; raises ESQLiteException with the context otherwise.
    int CheckResult(int Code, const QString &SQL);
    // An error of the connection itself, with its context; the caller raises it.
    ESQLiteException CreateError(const QString &Msg, bool IsFatal);
    // Adds alias, file, statement (keys masked) and error position to E.
    void AddErrorContext(System::Exception &E, const QString &SQL);
    void DoProfile(const QString &SQL, quint64 Time);
    int LastErrorByteOffset() const { return FLastErrorByteOffset; }
    // SQLite's message for the statement that last failed to prepare, with every piece of
    // a key of it masked (it may quote the text where it stopped); read it in the
    // AfterPrepare event.
    QString LastPrepareErrorMessage() const { return FLastPrepareErrorMessage; }

signals:
    // The connection is being destroyed and is still whole: objects that refer to it
    // let go of it now.
    void Destroying();
    // The connection noted a new schema version, data version or change count (its
    // OnChange has run): whatever compares those looks again.
    void ChangesNoted();

protected:
    void DoConnect() override;
    void DoDisconnect() override;

    // The new virtual operations of the connection.
    virtual void OpenDatabase(bool Create);
    virtual void DoBeforePrepare(const QString &SQL);
    virtual void DoAfterPrepare(const QString &SQL, int ErrorCode);
    // ESQLiteException "Database not connected." when closed.
    virtual void CheckConnected();
    virtual void DoLoadExtension();
    // After a statement ran without error: savepoints, keys, schema list, committed
    // state, defensive mode, change state.
    virtual void StatementExecuted(const QString &SQL);
    // Before a statement runs: anything but a select resets the statement handles.
    virtual void BeforeStatement(const QString &SQL);
    virtual void DoChange();
    virtual void DoOnProgress(bool &Continue);
    // The "pragma index_list" of a table; DbPrefix is the quoted schema followed by "."
    // (DatabaseStructure.cpp). Virtual so that tests can give an older library's answer.
    virtual std::shared_ptr<Data::IRecordSet> ReadIndexList(const QString &DbPrefix,
                                                            const QString &Name);

    // Keeps the key table in step with an ATTACH, DETACH or key pragma that ran
    // (DatabaseKeys.cpp).
    void TrackEncryptionKeys(const QString &SQL);
    // Raises before SQLite sees it a PRAGMA key or hexkey meant for a schema without
    // key: on an open plain file it would only make the file unreadable.
    void RefuseKeyOfPlainSchema(const QString &SQL);
    // Notes the key bound to the parameter that makes up an ATTACH's KEY clause
    // (DatabaseParams.cpp), for TrackEncryptionKeys once the statement ran.
    void NoteBoundAttachKey(sqlite3_stmt *AStmt, const System::TParams &Params,
                            const QString &AStatementText);
    // Re-reads FDatabases from "pragma database_list"; empties it while closed.
    void RefreshDatabaseList();
    // Defensive mode is off while a statement has turned writable_schema on
    // (DatabaseTransactions.cpp).
    void SetDefensiveMode(bool On);
    void SuspendDefensiveMode(const QString &SQL);
    void ResumeDefensiveMode(const QString &SQL);

private:
    friend class TSQLiteSQLHandle;

    // The callbacks SQLite calls with the connection as context.
    static int ProgressCallback(void *Context);
    static void CollationNeeded(void *Context, sqlite3 *DB, int TextRepresentation,
                                const char *Name);
    static void ProfileCallback(void *Context, const char *SQL, unsigned long long Time);

    void DetachSQLHandle(TSQLiteSQLHandle *Handle);

    // The steps of connecting and opening (Database.cpp).
    void FailConnect();
    void InstallCollationHandler();
    void NoteConnectedState();
    void OpenHandle(int Flags);
    void CloseHandle();
    void ApplyMainKey(const QByteArray &Key, TKeyFormat Format);
    bool SupportsOlderKeyFormats() const;
    // Tries the key in the formats not yet tried, each on a fresh handle; true when
    // one opened the file, which is then recorded.
    bool OpenWithOlderKeyFormat(int Flags, const QByteArray &Key, TKeyFormat Tried);
    // The format a schema's key has once Value replaces it on the open handle
    // (DatabaseKeys.cpp).
    void NoteKeyFormatAfterRekey(const QString &DatabaseName, const QByteArray &Value);
    int StringOptionsValue() const { return int(FStringOptions); }
    void SetStringOptionsValue(int Value) { SetStringOptions(TStringOptions(Value)); }
    QObject *DatabaseParamsObject() const { return FDatabaseParams.get(); }

    TSQLite3Driver *FSQLite3Driver = nullptr; // Not owned.
    bool FCorruptedFile = false;
    std::unique_ptr<TSQLiteDatabaseParams> FDatabaseParams;
    int FDefaultFieldSize = 50;
    QString FFileName;
    bool FKeepConnection = true;
    TStringOptions FStringOptions = soUseMemo;
    DbCommon::TDLTypeMappings FTypeMappings;
    TProgressEvent FOnProgress;
    int FStepCounter = 0;
    bool FLoadExtensionEnabled = false;
    TSavepointList FSavepoints;
    QList<TSQLiteSQLHandle *> FSQLHandles; // Not owned: every living handle.
    // When the last read began, as milliseconds since 1970 (UTC); 0 when no read is
    // pending. The local time is made only when asked: it costs a time-zone lookup.
    qint64 FLastLockMSecs = 0;
    std::atomic<int> FHoldDepth{0};
    TSQLEvent FBeforePrepare;
    TSQLAfterEvent FAfterPrepare;
    TSQLEvent FBeforeExecute;
    TSQLEvent FAfterExecute;
    TProfileEvent FOnProfile;
    bool FOpenReadOnly = false;
    bool FShowWaitCursor = true;
    bool FOpening = false;
    bool FDefensiveSuspended = false;
    int FSupportsTableList = -1;
    std::optional<System::TEncoding> FEncoding;
    System::TNotifyEvent FOnLoadExtension;
    System::TNotifyEvent FOnRoutinesChanged;
    std::shared_ptr<System::IAsync> FAsync;
    bool FAutoInstallGenericCollations = false;
    QString FSchemaVersion;
    QString FDataVersion;
    qint64 FTotalChanges = 0;
    qint64 FCommittedChanges = 0;
    QString FCommittedSchemaVersion;
    int FChangeLockCount = 0;
    System::TNotifyEvent FOnChange;
    QHash<QString, QString> FDDLCache;
    QHash<QString, QStringList> FSchemaAnswers;
    QHash<QString, std::shared_ptr<const Data::IRecordSet>> FSchemaRecordSets;
    void ForgetSchemaAnswers()
    {
        FSchemaAnswers.clear();
        FSchemaRecordSets.clear();
    }
    QMap<QString, QByteArray> FEncryptionKeys;
    QMap<QString, TKeyFormat> FEncryptionKeyFormats;
    // The statement whose ATTACH key was bound, and the bytes SQLite applied; set
    // between prepare and step.
    std::optional<std::pair<QString, QByteArray>> FBoundAttachKey;
    int FLastErrorByteOffset = -1;
    QString FLastPrepareErrorMessage;
    std::atomic<TSQLiteDB> FDB{nullptr}; // Read by Interrupt on other threads.
    std::mutex FHandleLock; // Keeps the handle open while Interrupt uses it.
    QStringList FDatabases;
    QStringList FDatabaseNames; // The schema names of FDatabases, in its order.

    // Pragma catalogue, routines, capabilities (DatabasePragmas.cpp, DatabaseRoutines.cpp).
    void UpdateCapabilities();
    // "pragma <name>", or "pragma <schema>.<name>" with the schema quoted.
    static QString SchemaPragma(const QString &DatabaseName, const QString &PragmaName);
    void ReadNameColumn(const QString &DatabaseName, const QString &PragmaName, QStringList &Names);

    std::unique_ptr<TSQLitePragmaOptions> FPragmas = std::make_unique<TSQLitePragmaOptions>(this);
    TSQLiteLibraryCapabilities FCapabilities;
    quint32 FCapabilitiesGeneration = 0;
    bool FCapabilitiesKnown = false;

    // Schema lists and lookups (DatabaseSchema.cpp).
    void ReadDatabaseList(QStringList &List, QStringList &Names);
    bool SchemaExists(const QString &Name) const;
    void AppendSchemaNames(const QString &DatabaseName, const QString &Type,
                           bool WithoutSystemNames, bool Qualify, QStringList &Names);

    // Transactions, attach and cursor holders.
    // The steps of Attach (DatabaseTransactions.cpp).
    void RunAttach(const QString &FileName, const QString &Alias, const QByteArray &Key,
                   bool BindKey);
    // The older format that opened the file; Current when none did.
    TKeyFormat AttachWithOlderKeyFormat(const QString &FileName, const QString &Alias,
                                        const QByteArray &Key);
    bool LibraryReadsURINames();
    void StartIdleRelease();
    bool IdleReleaseRound();
    QList<IDLCursorHolder *> FCursorHolders; // Not owned: each unregisters before it goes.
    bool FDestroying = false;
    // When the last noted read happened on FIdleClock; none since the last release.
    std::optional<std::chrono::steady_clock::time_point> FLastReadTick;
    bool FIdleReleaseArmed = false;
    TIdleClock FIdleClock;
};

} // namespace Jorv::SQLite3
