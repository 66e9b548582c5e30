// The driver's names for SQLite's numbers, each against the value SQLite's own header
// gives it. The program never includes that header, so a mistyped number would show
// only as a wrong branch taken at run time.

#include "Data/SQLite3/DriverCodes.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;

namespace {

// One pair to compare: the driver's number and the header's, with the header's name kept for the
// failure message, since the numbers alone would not say which constant is wrong.
struct TNamedNumber
{
    const char *SQLitesName;
    int Ours;
    int SQLites;
};

// The # operator takes its argument unexpanded, so the text is "SQLITE_OK" while the third field
// expands to 0. Passing the name on through another macro first would expand it and leave only the
// number in the message.
#define DRIVER_CODE(Ours, SQLites) TNamedNumber{#SQLites, Ours, SQLites}

// Only constants listed here are compared, so a new one in the driver's header needs a line of its
// own; leaving it out fails nothing. Order does not matter, and numbers may repeat between groups:
// SQLITE_ERROR and SQLITE_DENY are both 1, but each line is checked by itself. The braces also
// make the compiler reject a constant that does not fit an int.
const TNamedNumber NamedNumbers[] = {
    DRIVER_CODE(SQLiteOk, SQLITE_OK),
    DRIVER_CODE(SQLiteError, SQLITE_ERROR),
    DRIVER_CODE(SQLiteInternal, SQLITE_INTERNAL),
    DRIVER_CODE(SQLitePerm, SQLITE_PERM),
    DRIVER_CODE(SQLiteAbort, SQLITE_ABORT),
    DRIVER_CODE(SQLiteBusy, SQLITE_BUSY),
    DRIVER_CODE(SQLiteLocked, SQLITE_LOCKED),
    DRIVER_CODE(SQLiteNoMem, SQLITE_NOMEM),
    DRIVER_CODE(SQLiteReadOnly, SQLITE_READONLY),
    DRIVER_CODE(SQLiteInterrupt, SQLITE_INTERRUPT),
    DRIVER_CODE(SQLiteIOErr, SQLITE_IOERR),
    DRIVER_CODE(SQLiteCorrupt, SQLITE_CORRUPT),
    DRIVER_CODE(SQLiteNotFound, SQLITE_NOTFOUND),
    DRIVER_CODE(SQLiteFull, SQLITE_FULL),
    DRIVER_CODE(SQLiteCantOpen, SQLITE_CANTOPEN),
    DRIVER_CODE(SQLiteProtocol, SQLITE_PROTOCOL),
    DRIVER_CODE(SQLiteEmpty, SQLITE_EMPTY),
    DRIVER_CODE(SQLiteSchema, SQLITE_SCHEMA),
    DRIVER_CODE(SQLiteTooBig, SQLITE_TOOBIG),
    DRIVER_CODE(SQLiteConstraint, SQLITE_CONSTRAINT),
    DRIVER_CODE(SQLiteMismatch, SQLITE_MISMATCH),
    DRIVER_CODE(SQLiteMisuse, SQLITE_MISUSE),
    DRIVER_CODE(SQLiteNoLFS, SQLITE_NOLFS),
    DRIVER_CODE(SQLiteAuth, SQLITE_AUTH),
    DRIVER_CODE(SQLiteFormat, SQLITE_FORMAT),
    DRIVER_CODE(SQLiteRange, SQLITE_RANGE),
    DRIVER_CODE(SQLiteNotADB, SQLITE_NOTADB),
    DRIVER_CODE(SQLiteNotice, SQLITE_NOTICE),
    DRIVER_CODE(SQLiteRow, SQLITE_ROW),
    DRIVER_CODE(SQLiteDone, SQLITE_DONE),

    DRIVER_CODE(SQLiteBusyRecovery, SQLITE_BUSY_RECOVERY),
    DRIVER_CODE(SQLiteBusySnapshot, SQLITE_BUSY_SNAPSHOT),
    DRIVER_CODE(SQLiteBusyTimeout, SQLITE_BUSY_TIMEOUT),
    DRIVER_CODE(SQLiteReadOnlyRecovery, SQLITE_READONLY_RECOVERY),
    DRIVER_CODE(SQLiteReadOnlyDBMoved, SQLITE_READONLY_DBMOVED),
    DRIVER_CODE(SQLiteReadOnlyDirectory, SQLITE_READONLY_DIRECTORY),
    DRIVER_CODE(SQLiteCorruptVTab, SQLITE_CORRUPT_VTAB),
    DRIVER_CODE(SQLiteCorruptIndex, SQLITE_CORRUPT_INDEX),
    DRIVER_CODE(SQLiteCantOpenIsDir, SQLITE_CANTOPEN_ISDIR),
    DRIVER_CODE(SQLiteCantOpenFullPath, SQLITE_CANTOPEN_FULLPATH),
    DRIVER_CODE(SQLiteConstraintCheck, SQLITE_CONSTRAINT_CHECK),
    DRIVER_CODE(SQLiteConstraintForeignKey, SQLITE_CONSTRAINT_FOREIGNKEY),
    DRIVER_CODE(SQLiteConstraintNotNull, SQLITE_CONSTRAINT_NOTNULL),
    DRIVER_CODE(SQLiteConstraintPrimaryKey, SQLITE_CONSTRAINT_PRIMARYKEY),
    DRIVER_CODE(SQLiteConstraintTrigger, SQLITE_CONSTRAINT_TRIGGER),
    DRIVER_CODE(SQLiteConstraintUnique, SQLITE_CONSTRAINT_UNIQUE),
    DRIVER_CODE(SQLiteConstraintRowID, SQLITE_CONSTRAINT_ROWID),
    DRIVER_CODE(SQLiteConstraintDataType, SQLITE_CONSTRAINT_DATATYPE),
    DRIVER_CODE(SQLiteNoticeRecoverWAL, SQLITE_NOTICE_RECOVER_WAL),
    DRIVER_CODE(SQLiteNoticeRecoverRollback, SQLITE_NOTICE_RECOVER_ROLLBACK),

    DRIVER_CODE(SQLiteInteger, SQLITE_INTEGER),
    DRIVER_CODE(SQLiteFloat, SQLITE_FLOAT),
    DRIVER_CODE(SQLiteText, SQLITE_TEXT),
    DRIVER_CODE(SQLiteBlob, SQLITE_BLOB),
    DRIVER_CODE(SQLiteNull, SQLITE_NULL),

    DRIVER_CODE(SQLiteUTF8, SQLITE_UTF8),
    DRIVER_CODE(SQLiteUTF16LE, SQLITE_UTF16LE),
    DRIVER_CODE(SQLiteUTF16BE, SQLITE_UTF16BE),
    DRIVER_CODE(SQLiteUTF16, SQLITE_UTF16),
    DRIVER_CODE(SQLiteAny, SQLITE_ANY),
    DRIVER_CODE(SQLiteUTF16Aligned, SQLITE_UTF16_ALIGNED),
    DRIVER_CODE(SQLiteDeterministic, SQLITE_DETERMINISTIC),
    DRIVER_CODE(SQLiteDirectOnly, SQLITE_DIRECTONLY),
    DRIVER_CODE(SQLiteSubtype, SQLITE_SUBTYPE),
    DRIVER_CODE(SQLiteInnocuous, SQLITE_INNOCUOUS),
// Newer than some libraries the tests build against.
#ifdef SQLITE_RESULT_SUBTYPE
    DRIVER_CODE(SQLiteResultSubtype, SQLITE_RESULT_SUBTYPE),
#endif
#ifdef SQLITE_SELFORDER1
    DRIVER_CODE(SQLiteSelfOrder1, SQLITE_SELFORDER1),
#endif

    DRIVER_CODE(SQLiteOpenReadOnly, SQLITE_OPEN_READONLY),
    DRIVER_CODE(SQLiteOpenReadWrite, SQLITE_OPEN_READWRITE),
    DRIVER_CODE(SQLiteOpenCreate, SQLITE_OPEN_CREATE),
    DRIVER_CODE(SQLiteOpenFullMutex, SQLITE_OPEN_FULLMUTEX),
    DRIVER_CODE(SQLiteDBConfigDefensive, SQLITE_DBCONFIG_DEFENSIVE),
    DRIVER_CODE(SQLiteTxnNone, SQLITE_TXN_NONE),

    DRIVER_CODE(SQLiteDeny, SQLITE_DENY),
    DRIVER_CODE(SQLiteIgnore, SQLITE_IGNORE),
    DRIVER_CODE(SQLiteCreateIndex, SQLITE_CREATE_INDEX),
    DRIVER_CODE(SQLiteCreateTable, SQLITE_CREATE_TABLE),
    DRIVER_CODE(SQLiteCreateTempIndex, SQLITE_CREATE_TEMP_INDEX),
    DRIVER_CODE(SQLiteCreateTempTable, SQLITE_CREATE_TEMP_TABLE),
    DRIVER_CODE(SQLiteCreateTempTrigger, SQLITE_CREATE_TEMP_TRIGGER),
    DRIVER_CODE(SQLiteCreateTempView, SQLITE_CREATE_TEMP_VIEW),
    DRIVER_CODE(SQLiteCreateTrigger, SQLITE_CREATE_TRIGGER),
    DRIVER_CODE(SQLiteCreateView, SQLITE_CREATE_VIEW),
    DRIVER_CODE(SQLiteDelete, SQLITE_DELETE),
    DRIVER_CODE(SQLiteDropIndex, SQLITE_DROP_INDEX),
    DRIVER_CODE(SQLiteDropTable, SQLITE_DROP_TABLE),
    DRIVER_CODE(SQLiteDropTempIndex, SQLITE_DROP_TEMP_INDEX),
    DRIVER_CODE(SQLiteDropTempTable, SQLITE_DROP_TEMP_TABLE),
    DRIVER_CODE(SQLiteDropTempTrigger, SQLITE_DROP_TEMP_TRIGGER),
    DRIVER_CODE(SQLiteDropTempView, SQLITE_DROP_TEMP_VIEW),
    DRIVER_CODE(SQLiteDropTrigger, SQLITE_DROP_TRIGGER),
    DRIVER_CODE(SQLiteDropView, SQLITE_DROP_VIEW),
    DRIVER_CODE(SQLiteInsert, SQLITE_INSERT),
    DRIVER_CODE(SQLitePragma, SQLITE_PRAGMA),
    DRIVER_CODE(SQLiteRead, SQLITE_READ),
    DRIVER_CODE(SQLiteSelect, SQLITE_SELECT),
    DRIVER_CODE(SQLiteTransaction, SQLITE_TRANSACTION),
    DRIVER_CODE(SQLiteUpdate, SQLITE_UPDATE),
    DRIVER_CODE(SQLiteAttach, SQLITE_ATTACH),
    DRIVER_CODE(SQLiteDetach, SQLITE_DETACH),
    DRIVER_CODE(SQLiteAlterTable, SQLITE_ALTER_TABLE),
    DRIVER_CODE(SQLiteReindex, SQLITE_REINDEX),
    DRIVER_CODE(SQLiteAnalyze, SQLITE_ANALYZE),
    DRIVER_CODE(SQLiteCreateVTable, SQLITE_CREATE_VTABLE),
    DRIVER_CODE(SQLiteDropVTable, SQLITE_DROP_VTABLE),
    DRIVER_CODE(SQLiteFunction, SQLITE_FUNCTION),
};

#undef DRIVER_CODE

// Goes through the whole table with EXPECT_EQ, which does not stop at a mismatch, so one run names
// every constant that differs.
TEST(DriverCodesTest, EveryNameHoldsSQLitesValue)
{
    for (const TNamedNumber &number : NamedNumbers)
        EXPECT_EQ(number.Ours, number.SQLites) << number.SQLitesName;
}

// These two are kept out of the table because SQLite defines them as function pointers, cast from
// 0 and -1, which do not fit its int fields.
TEST(DriverCodesTest, DestructorArgumentsAreSQLites)
{
    // Tells SQLite that the buffer stays valid and unchanged for as long as it is needed, so no
    // copy is made and nothing is freed.
    EXPECT_EQ(SQLiteStatic, SQLITE_STATIC);
    // Tells SQLite to make its own copy before the call returns. Any value other than these two is
    // taken for a real destructor and called, so a mistyped one would jump to a wrong address.
    EXPECT_EQ(SQLiteTransient, SQLITE_TRANSIENT);
}

// An extended code keeps its primary code in the low eight bits and a detail number above them.
// SQLITE_CONSTRAINT_UNIQUE is 2067, or 8 * 256 + 19, and 19 is SQLITE_CONSTRAINT. The final check
// on -1 tells a bit mask from a remainder: -1 & 255 is 255, whereas -1 % 256 is -1 in C++ and
// would pass for a primary code.
TEST(DriverCodesTest, PrimaryCodeIsTheLowByteAndAPrimaryCodeIsItsOwn)
{
    // The first four are primary codes and must come back unchanged, among them SQLITE_ROW and
    // SQLITE_DONE, which at 100 and 101 still fit in the low byte. The others are extended codes,
    // two of them sharing SQLITE_CONSTRAINT to show that different details lead to the same
    // primary code.
    const struct
    {
        int Code;
        int Primary;
    } cases[] = {
        {SQLITE_OK, SQLITE_OK},
        {SQLITE_NOTADB, SQLITE_NOTADB},
        {SQLITE_ROW, SQLITE_ROW},
        {SQLITE_DONE, SQLITE_DONE},
        {SQLITE_BUSY_TIMEOUT, SQLITE_BUSY},
        {SQLITE_CORRUPT_INDEX, SQLITE_CORRUPT},
        {SQLITE_CONSTRAINT_UNIQUE, SQLITE_CONSTRAINT},
        {SQLITE_CONSTRAINT_DATATYPE, SQLITE_CONSTRAINT},
        {SQLITE_IOERR_SHORT_READ, SQLITE_IOERR},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SQLitePrimaryCode(c.Code), c.Primary) << c.Code;
    // The texts of the result codes take a code that is its own primary code for a
    // primary one: no negative number may pass.
    EXPECT_NE(SQLitePrimaryCode(-1), -1);
}

} // namespace
