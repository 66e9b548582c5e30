/*
 * Turns the result codes and error offsets of SQLite calls into exceptions and readable text. A
 * failing code enters at sqlite3drv_check_error_msg, which takes the message from the caller's
 * buffer or else from the connection, narrows the code to its extended form where the connection
 * knows one, and throws; successful codes simply return. The message and the extended code live in
 * the connection, so they must be read before another call on the same handle replaces them. The
 * free functions for positions work on the statement text alone and pass 0 along to mean "no
 * position".
 */
#include "Data/SQLite3/Driver.h"

#include "Data/SQLite3/DriverCodes.h"

#include <QCoreApplication>

// Every failure SQLite reports becomes one ESQLiteException. Its message is SQLite's
// own text when there is one, since that names the table, column or token at fault;
// the built-in texts below stand in when SQLite says nothing (no handle, or a handle
// whose message was already overwritten). Callers read the code back from the
// exception's parameters rather than from the message:
//
//     try {
//         driver.sqlite3drv_check_error_msg(db, driver.sqlite3_step(stmt), nullptr);
//     } catch (const ESQLiteException &e) {
//         if (e.GetParam(u"ExtendedErrorCode"_s) == QString::number(SQLiteConstraintUnique)) ...;
//     }
//
// The position routines turn SQLite's byte offset into the statement into a position
// in the program's UTF-16 text and show the user the line around it.

namespace Jorv::SQLite3 {

namespace {

QString unknownResultText(int code)
{
    return QCoreApplication::translate("Stelvane", "Unknown error, code %1").arg(code);
}

// Only SQLiteOk gives an empty text, and sqlite3drv_check_error_msg relies on that to notice a
// code that has no words. A code without a case, SQLiteRow and SQLiteDone among them, gives the
// numbered fallback.
QString primaryResultText(int code)
{
    switch (code) {
    case SQLiteOk: return {};
    case SQLiteError: return QCoreApplication::translate("Stelvane", "SQL error or missing database");
    case SQLiteInternal: return QCoreApplication::translate("Stelvane", "An internal logic error in SQLite");
    case SQLitePerm: return QCoreApplication::translate("Stelvane", "Access permission denied");
    case SQLiteAbort: return QCoreApplication::translate("Stelvane", "Callback routine requested an abort");
    case SQLiteBusy: return QCoreApplication::translate("Stelvane", "The database file is locked");
    case SQLiteLocked: return QCoreApplication::translate("Stelvane", "A table in the database is locked");
    case SQLiteNoMem: return QCoreApplication::translate("Stelvane", "A malloc() failed");
    case SQLiteReadOnly: return QCoreApplication::translate("Stelvane", "Attempt to write a readonly database");
    case SQLiteInterrupt: return QCoreApplication::translate("Stelvane", "Operation terminated by sqlite_interrupt()");
    case SQLiteIOErr: return QCoreApplication::translate("Stelvane", "Some kind of disk I/O error occurred");
    case SQLiteCorrupt: return QCoreApplication::translate("Stelvane", "The database disk image is malformed");
    case SQLiteNotFound: return QCoreApplication::translate("Stelvane", "Table or record not found");
    case SQLiteFull: return QCoreApplication::translate("Stelvane", "Insertion failed because database is full");
    case SQLiteCantOpen: return QCoreApplication::translate("Stelvane", "Unable to open the database file");
    case SQLiteProtocol: return QCoreApplication::translate("Stelvane", "Database lock protocol error");
    case SQLiteEmpty: return QCoreApplication::translate("Stelvane", "Database is empty");
    case SQLiteSchema: return QCoreApplication::translate("Stelvane", "The database schema changed");
    case SQLiteTooBig: return QCoreApplication::translate("Stelvane", "String or BLOB exceeds size limit");
    case SQLiteConstraint: return QCoreApplication::translate("Stelvane", "Abort due to constraint violation");
    case SQLiteMismatch: return QCoreApplication::translate("Stelvane", "Data type mismatch");
    case SQLiteMisuse: return QCoreApplication::translate("Stelvane", "Library used incorrectly");
    case SQLiteNoLFS: return QCoreApplication::translate("Stelvane", "Uses OS features not supported on host");
    case SQLiteAuth: return QCoreApplication::translate("Stelvane", "Authorization denied");
    case SQLiteFormat: return QCoreApplication::translate("Stelvane", "Auxiliary database format error");
    case SQLiteRange: return QCoreApplication::translate("Stelvane", "Second parameter to sqlite3_bind out of range");
    case SQLiteNotADB: return QCoreApplication::translate("Stelvane", "File is encrypted or not a database");
    default: return unknownResultText(code);
    }
}

// The extended codes worth a text of their own; the others read as their primary code.
QString extendedResultText(int code)
{
    // The cases match the whole code, not the low byte. A code with no case here loses its upper
    // bits: 778, which is 10 | (3 << 8), is looked up as 10 and reads as the disk I/O text.
    switch (code) {
    case SQLiteBusyRecovery: return QCoreApplication::translate("Stelvane", "Another connection is recovering the database");
    case SQLiteReadOnlyRecovery: return QCoreApplication::translate("Stelvane", "The database needs recovery and cannot be opened for writing");
    case SQLiteCorruptVTab: return QCoreApplication::translate("Stelvane", "The content of a virtual table is malformed");
    case SQLiteConstraintCheck: return QCoreApplication::translate("Stelvane", "A CHECK constraint was violated");
    case SQLiteNoticeRecoverWAL: return QCoreApplication::translate("Stelvane", "The write-ahead log was recovered");
    case SQLiteBusySnapshot: return QCoreApplication::translate("Stelvane", "The database was changed by another connection since this one read it");
    case SQLiteCantOpenIsDir: return QCoreApplication::translate("Stelvane", "That path is a directory, not a database file");
    case SQLiteNoticeRecoverRollback: return QCoreApplication::translate("Stelvane", "The database was rolled back after a crash");
    case SQLiteBusyTimeout: return QCoreApplication::translate("Stelvane", "Timed out waiting for another connection to release the database");
    case SQLiteCorruptIndex: return QCoreApplication::translate("Stelvane", "An index does not match the table it covers");
    case SQLiteCantOpenFullPath: return QCoreApplication::translate("Stelvane", "The full path of the database file could not be worked out");
    case SQLiteConstraintForeignKey: return QCoreApplication::translate("Stelvane", "A FOREIGN KEY constraint was violated");
    case SQLiteReadOnlyDBMoved: return QCoreApplication::translate("Stelvane", "The database file was moved or deleted after it was opened");
    case SQLiteConstraintNotNull: return QCoreApplication::translate("Stelvane", "A NOT NULL constraint was violated");
    case SQLiteReadOnlyDirectory: return QCoreApplication::translate("Stelvane", "The directory holding the database cannot be written to");
    case SQLiteConstraintPrimaryKey: return QCoreApplication::translate("Stelvane", "A PRIMARY KEY constraint was violated");
    case SQLiteConstraintTrigger: return QCoreApplication::translate("Stelvane", "A trigger raised an error");
    case SQLiteConstraintUnique: return QCoreApplication::translate("Stelvane", "A UNIQUE constraint was violated");
    case SQLiteConstraintRowID: return QCoreApplication::translate("Stelvane", "A row with that rowid already exists");
    case SQLiteConstraintDataType: return QCoreApplication::translate("Stelvane", "A value does not fit the column type of a STRICT table");
    default: return primaryResultText(SQLitePrimaryCode(code));
    }
}

bool isPositionLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

bool isExcerptBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isAsciiAlphanumeric(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Letters beyond Latin-1 and the symbols around the euro sign, as a word may hold them.
bool isWideWordCharacter(char16_t c)
{
    // Both halves of a surrogate pair lie above this bound, so a word is not cut in the middle of
    // such a character.
    return c >= 0x20AC;
}

bool startsTokenWord(char16_t c)
{
    return c == u'$' || c == u'_' || isAsciiAlphanumeric(c) || isWideWordCharacter(c);
}

// A dot may continue a word but not start one, so main.t1 and 12.5 are each one token while a lone
// dot is a token of length 1.
bool continuesTokenWord(char16_t c)
{
    return startsTokenWord(c) || c == u'.';
}

// Returns 0 for a character that opens no quoted token, which SQLTokenLength uses directly as its
// test. Only the square bracket closes with a character other than itself.
char16_t closingQuoteOf(char16_t opening)
{
    switch (opening) {
    case u'"': return u'"';
    case u'\'': return u'\'';
    case u'[': return u']';
    case u'`': return u'`';
    default: return 0;
    }
}

// Trailing blanks and control characters go; a message of SQLite ends in neither.
QString withoutTrailingControls(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() <= u' ')
        --end;
    text.truncate(end);
    return text;
}

} // namespace

// A code equal to its own low byte is primary. For example, 19 goes to the primary texts, while
// 2067, which is 19 | (8 << 8), goes to the extended ones and reads as a UNIQUE violation.
QString SQLiteResultText(int Code)
{
    if (SQLitePrimaryCode(Code) == Code)
        return primaryResultText(Code);
    return extendedResultText(Code);
}

// Refines ErrorCode with what the connection remembers, and gives it back unchanged when there is
// no handle, no such entry point or no matching detail. With ErrorCode 19 and 2067 stored in the
// connection the answer is 2067; with 5 and 2067 it stays 5, since the low bytes differ.
int TSQLite3Driver::sqlite3drv_get_extended_error_code(TSQLiteDB db, int ErrorCode) const
{
    if (!db || !sqlite3_extended_errcode)
        return ErrorCode;
    const int extended = sqlite3_extended_errcode(db);
    // A code left over from an earlier failure of another kind says nothing here.
    if (extended != ErrorCode && SQLitePrimaryCode(extended) == ErrorCode)
        return extended;
    return ErrorCode;
}

int TSQLite3Driver::sqlite3drv_get_error_byte_offset(TSQLiteDB db) const
{
    // The answer -1 is also SQLite's own for "no offset", so callers have one case to handle, and
    // SQLByteOffsetToCharPos turns it into position 0.
    if (!db || !sqlite3_error_offset)
        return -1;
    return sqlite3_error_offset(db);
}

QString TSQLite3Driver::sqlite3drv_get_error_msg(TSQLiteDB db, int ErrorCode) const
{
    // Both codes report progress of a statement, not failure, so whatever text the connection
    // holds is not fetched for them.
    if (ErrorCode == SQLiteRow || ErrorCode == SQLiteDone)
        return {};
    QString message;
    if (db && sqlite3_errmsg16) {
        // The text belongs to SQLite and can change with the next call on the handle, so it is
        // copied into the QString here. A null answer leaves the message empty and leads to the
        // built-in text.
        if (const void *text = sqlite3_errmsg16(db))
            message = QString::fromUtf16(static_cast<const char16_t *>(text));
    }
    // This is SQLite's wording for success. It would mislead beside a failing code, so it is
    // dropped and the built-in text takes its place.
    if (message.compare(QLatin1StringView("not an error"), Qt::CaseInsensitive) == 0)
        message.clear();
    message = withoutTrailingControls(message);
    if (message.isEmpty())
        return SQLiteResultText(sqlite3drv_get_extended_error_code(db, ErrorCode));
    // A message ending in a colon announces a detail that did not follow, so the text for the code
    // completes it.
    if (message.endsWith(u':'))
        return message + u' ' + SQLiteResultText(sqlite3drv_get_extended_error_code(db, ErrorCode));
    return message;
}

// Takes ownership of ErrorMessage: it is released through sqlite3_free on the success path as well
// as before the throw, so the caller must not use or free it afterwards. A null ErrorMessage means
// the text comes from the connection.
void TSQLite3Driver::sqlite3drv_check_error_msg(TSQLiteDB db, int ErrorCode, char *ErrorMessage) const
{
    // Row and Done are nonzero yet successful, so a plain comparison with SQLiteOk would throw on
    // every row a statement delivers.
    if (ErrorCode == SQLiteOk || ErrorCode == SQLiteRow || ErrorCode == SQLiteDone) {
        if (ErrorMessage && sqlite3_free)
            sqlite3_free(ErrorMessage);
        return;
    }
    QString message;
    if (ErrorMessage) {
        // The copy has to come before the release, as the buffer is gone after sqlite3_free.
        message = QString::fromUtf8(ErrorMessage);
        if (sqlite3_free)
            sqlite3_free(ErrorMessage);
    } else {
        message = sqlite3drv_get_error_msg(db, ErrorCode);
    }
    const int extended = sqlite3drv_get_extended_error_code(db, ErrorCode);
    // A failure must never pass as success for want of words.
    if (message.trimmed().isEmpty())
        message = SQLiteResultText(extended);
    // Still empty when the low byte is 0: for code 256 the lookup ends at the empty text of
    // SQLiteOk, and the message becomes the numbered one.
    if (message.isEmpty())
        message = unknownResultText(ErrorCode);

    ESQLiteException error(message);
    error.SetParam(QStringLiteral("ErrorCode"), QString::number(ErrorCode));
    // The parameter is set only when it adds something to ErrorCode, so a reader must allow for
    // its absence.
    if (extended != ErrorCode)
        error.SetParam(QStringLiteral("ExtendedErrorCode"), QString::number(extended));
    throw error;
}

// Gives a 1-based position in UTF-16 units, or 0 when the offset is negative, lies past the end or
// the statement is empty. The bytes before the offset are decoded and counted: in "SELECT é, x"
// the comma is at byte 9, since é takes two bytes, and the 8 characters before it make the
// position 9. An offset equal to the byte length gives one past the last character, which
// SQLTokenLength and SQLErrorPositionText reject.
int SQLByteOffsetToCharPos(const QString &SQL, int ByteOffset)
{
    if (ByteOffset < 0 || SQL.isEmpty())
        return 0;
    const QByteArray utf8 = SQL.toUtf8();
    if (utf8.size() < ByteOffset)
        return 0;
    return int(QString::fromUtf8(utf8.left(ByteOffset)).size()) + 1;
}

// Measures the token starting at the 1-based Pos, giving 0 when Pos is outside the statement and
// at least 1 otherwise.
int SQLTokenLength(const QString &SQL, int Pos)
{
    if (Pos < 1 || Pos > SQL.size())
        return 0;
    const qsizetype start = Pos - 1;
    const char16_t first = SQL[start].unicode();
    if (const char16_t closing = closingQuoteOf(first)) {
        // The search starts after the opening character, because most quotes close with the same
        // one. An unclosed quote runs to the end of the statement; [a b] measures 5, both brackets
        // included.
        const qsizetype close = SQL.indexOf(QChar(closing), start + 1);
        const qsizetype end = close < 0 ? SQL.size() : close + 1;
        return int(end - start);
    }
    if (startsTokenWord(first)) {
        qsizetype end = start + 1;
        while (end < SQL.size() && continuesTokenWord(SQL[end].unicode()))
            ++end;
        return int(end - start);
    }
    return 1;
}

QString SQLErrorPositionText(const QString &SQL, int Pos)
{
    if (Pos < 1 || Pos > SQL.size())
        return {};
    // 1-based positions, as the user counts lines and columns.
    const auto at = [&SQL](qsizetype pos) { return SQL[pos - 1]; };
    const qsizetype length = SQL.size();

    // Both scans stop beside a line break, so lineStart and lineEnd are the first and last
    // positions of the line, inclusive. The tests against 1 and length come first to keep at()
    // within the text.
    qsizetype lineStart = Pos;
    while (lineStart > 1 && !isPositionLineBreak(at(lineStart - 1)))
        --lineStart;
    qsizetype lineEnd = Pos;
    while (lineEnd < length && !isPositionLineBreak(at(lineEnd + 1)))
        ++lineEnd;

    int line = 1;
    for (qsizetype i = 1; i < lineStart; ++i) {
        // CR LF is one break, and so is a CR or an LF alone.
        if (at(i) == u'\n' || (at(i) == u'\r' && (i == length || at(i + 1) != u'\n')))
            ++line;
    }
    // Counted in UTF-16 units from 1, with a tab as one, and before any shortening, so it refers
    // to the full line and not to the excerpt.
    const qsizetype column = Pos - lineStart + 1;

    // Start the excerpt at most 16 characters before the error, on a word boundary.
    qsizetype first = lineStart;
    QString prefix;
    if (Pos - lineStart > 16) {
        // Skips the rest of the word found here and the blanks after it, never going beyond Pos.
        // In "SELECT name, price FORM t" with Pos 20, first starts at 4, moves to the blank at 7
        // and ends at 8, giving "...name, price FORM t".
        first = Pos - 16;
        while (first < Pos && !isExcerptBlank(at(first)))
            ++first;
        while (first < Pos && isExcerptBlank(at(first)))
            ++first;
        prefix = QStringLiteral("...");
    }
    // End it after 40 characters at most, before a blank after the error.
    qsizetype last = lineEnd;
    QString suffix;
    if (last - first + 1 > 40) {
        // Since first is at least Pos - 16, this end is at least Pos + 23, and the walk back stops
        // before reaching Pos, so the character at fault stays in the excerpt.
        last = first + 39;
        while (last - 1 > Pos && !isExcerptBlank(at(last)))
            --last;
        if (isExcerptBlank(at(last)) && last > Pos)
            --last;
        suffix = QStringLiteral("...");
    }

    QString excerpt = SQL.mid(first - 1, last - first + 1).trimmed();
    // Keeps the excerpt on one line. A break can be inside it only when Pos itself stands on one,
    // as the scans stop at the others.
    for (QChar &c : excerpt) {
        if (c == u'\t' || isPositionLineBreak(c))
            c = u' ';
    }
    QString text = QCoreApplication::translate("Stelvane", "Error at line %1, column %2 of the statement:").arg(line).arg(column);
    // On a blank line nothing is left after trimming, and the line and column stand alone.
    if (!excerpt.isEmpty())
        text += QStringLiteral("\r\n    ") + prefix + excerpt + suffix;
    return text;
}

} // namespace Jorv::SQLite3
