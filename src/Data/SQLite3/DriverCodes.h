#pragma once

// The numbers SQLite's entry points take and answer, under SQLite's own names. The
// program loads SQLite at run time and never includes SQLite's header, so these are
// the one place the program writes them; each must equal SQLite's value, which does
// not change between SQLite's versions.

namespace Jorv::SQLite3 {

// Result codes.
constexpr int SQLiteOk = 0;
constexpr int SQLiteError = 1;
constexpr int SQLiteInternal = 2;
constexpr int SQLitePerm = 3;
constexpr int SQLiteAbort = 4;
constexpr int SQLiteBusy = 5;
constexpr int SQLiteLocked = 6;
constexpr int SQLiteNoMem = 7;
constexpr int SQLiteReadOnly = 8;
constexpr int SQLiteInterrupt = 9;
constexpr int SQLiteIOErr = 10;
constexpr int SQLiteCorrupt = 11;
constexpr int SQLiteNotFound = 12;
constexpr int SQLiteFull = 13;
constexpr int SQLiteCantOpen = 14;
constexpr int SQLiteProtocol = 15;
constexpr int SQLiteEmpty = 16;
constexpr int SQLiteSchema = 17;
constexpr int SQLiteTooBig = 18;
constexpr int SQLiteConstraint = 19;
constexpr int SQLiteMismatch = 20;
constexpr int SQLiteMisuse = 21;
constexpr int SQLiteNoLFS = 22;
constexpr int SQLiteAuth = 23;
constexpr int SQLiteFormat = 24;
constexpr int SQLiteRange = 25;
constexpr int SQLiteNotADB = 26;
constexpr int SQLiteNotice = 27;
constexpr int SQLiteRow = 100;
constexpr int SQLiteDone = 101;

// Extended result codes: the primary code in the low byte, the kind above it.
constexpr int SQLiteBusyRecovery = SQLiteBusy | (1 << 8);
constexpr int SQLiteBusySnapshot = SQLiteBusy | (2 << 8);
constexpr int SQLiteBusyTimeout = SQLiteBusy | (3 << 8);
constexpr int SQLiteReadOnlyRecovery = SQLiteReadOnly | (1 << 8);
constexpr int SQLiteReadOnlyDBMoved = SQLiteReadOnly | (4 << 8);
constexpr int SQLiteReadOnlyDirectory = SQLiteReadOnly | (6 << 8);
constexpr int SQLiteCorruptVTab = SQLiteCorrupt | (1 << 8);
constexpr int SQLiteCorruptIndex = SQLiteCorrupt | (3 << 8);
constexpr int SQLiteCantOpenIsDir = SQLiteCantOpen | (2 << 8);
constexpr int SQLiteCantOpenFullPath = SQLiteCantOpen | (3 << 8);
constexpr int SQLiteConstraintCheck = SQLiteConstraint | (1 << 8);
constexpr int SQLiteConstraintForeignKey = SQLiteConstraint | (3 << 8);
constexpr int SQLiteConstraintNotNull = SQLiteConstraint | (5 << 8);
constexpr int SQLiteConstraintPrimaryKey = SQLiteConstraint | (6 << 8);
constexpr int SQLiteConstraintTrigger = SQLiteConstraint | (7 << 8);
constexpr int SQLiteConstraintUnique = SQLiteConstraint | (8 << 8);
constexpr int SQLiteConstraintRowID = SQLiteConstraint | (10 << 8);
constexpr int SQLiteConstraintDataType = SQLiteConstraint | (12 << 8);
constexpr int SQLiteNoticeRecoverWAL = SQLiteNotice | (1 << 8);
constexpr int SQLiteNoticeRecoverRollback = SQLiteNotice | (2 << 8);

// The primary code an extended code belongs to; a primary code is its own.
constexpr int SQLitePrimaryCode(int Code)
{
    return Code & 0xFF;
}

// Storage classes, as sqlite3_column_type and sqlite3_value_type report them.
constexpr int SQLiteInteger = 1;
constexpr int SQLiteFloat = 2;
constexpr int SQLiteText = 3;
constexpr int SQLiteBlob = 4;
constexpr int SQLiteNull = 5;

// Text representations of functions and collations, and the flags a function is
// registered or listed with beside them.
constexpr int SQLiteUTF8 = 1;
constexpr int SQLiteUTF16LE = 2;
constexpr int SQLiteUTF16BE = 3;
constexpr int SQLiteUTF16 = 4;
constexpr int SQLiteAny = 5;
constexpr int SQLiteUTF16Aligned = 8;
constexpr int SQLiteDeterministic = 0x000000800;
constexpr int SQLiteDirectOnly = 0x000080000;
constexpr int SQLiteSubtype = 0x000100000;
constexpr int SQLiteInnocuous = 0x000200000;
constexpr int SQLiteResultSubtype = 0x001000000;
constexpr int SQLiteSelfOrder1 = 0x002000000;

// What a bound text or BLOB's destructor argument tells SQLite: that the value stays
// put until the statement is done with it, or that SQLite must copy it at once.
inline void (*const SQLiteStatic)(void *) = nullptr;
inline void (*const SQLiteTransient)(void *) = reinterpret_cast<void (*)(void *)>(-1);

// sqlite3_open_v2's flags.
constexpr int SQLiteOpenReadOnly = 0x00000001;
constexpr int SQLiteOpenReadWrite = 0x00000002;
constexpr int SQLiteOpenCreate = 0x00000004;
constexpr int SQLiteOpenFullMutex = 0x00010000;

// sqlite3_db_config's options.
constexpr int SQLiteDBConfigDefensive = 1010;

// sqlite3_txn_state's answers.
constexpr int SQLiteTxnNone = 0;

// An authorizer's answers, beside SQLiteOk.
constexpr int SQLiteDeny = 1;
constexpr int SQLiteIgnore = 2;

// The actions an authorizer is asked about.
constexpr int SQLiteCreateIndex = 1;
constexpr int SQLiteCreateTable = 2;
constexpr int SQLiteCreateTempIndex = 3;
constexpr int SQLiteCreateTempTable = 4;
constexpr int SQLiteCreateTempTrigger = 5;
constexpr int SQLiteCreateTempView = 6;
constexpr int SQLiteCreateTrigger = 7;
constexpr int SQLiteCreateView = 8;
constexpr int SQLiteDelete = 9;
constexpr int SQLiteDropIndex = 10;
constexpr int SQLiteDropTable = 11;
constexpr int SQLiteDropTempIndex = 12;
constexpr int SQLiteDropTempTable = 13;
constexpr int SQLiteDropTempTrigger = 14;
constexpr int SQLiteDropTempView = 15;
constexpr int SQLiteDropTrigger = 16;
constexpr int SQLiteDropView = 17;
constexpr int SQLiteInsert = 18;
constexpr int SQLitePragma = 19;
constexpr int SQLiteRead = 20;
constexpr int SQLiteSelect = 21;
constexpr int SQLiteTransaction = 22;
constexpr int SQLiteUpdate = 23;
constexpr int SQLiteAttach = 24;
constexpr int SQLiteDetach = 25;
constexpr int SQLiteAlterTable = 26;
constexpr int SQLiteReindex = 27;
constexpr int SQLiteAnalyze = 28;
constexpr int SQLiteCreateVTable = 29;
constexpr int SQLiteDropVTable = 30;
constexpr int SQLiteFunction = 31;

// sqlite3_recover_config's options.
constexpr int SQLiteRecoverLostAndFound = 1;
constexpr int SQLiteRecoverFreelistCorrupt = 2;
constexpr int SQLiteRecoverRowIDs = 3;

// The index advisor's option and the reports it gives on each statement.
constexpr int ExpertConfigSample = 1;
constexpr int ExpertReportSQL = 1;
constexpr int ExpertReportIndexes = 2;
constexpr int ExpertReportPlan = 3;

} // namespace Jorv::SQLite3
