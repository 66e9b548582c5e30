#include "Data/SQLite3/Driver.h"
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
//         if (e.GetParam(u"ExtendedErrorCode"_s) == u"2067"_s) ...;  // UNIQUE failed
//     }
//
// The position routines turn SQLite's byte offset into the statement into a position
// in the program's UTF-16 text and show the user the line around it.

namespace Jorv::SQLite3 {

namespace {

constexpr int ResultRow = 100;
constexpr int ResultDone = 101;

QString unknownResultText(int code)
{
    return QCoreApplication::translate("Stelvane", "Unknown error, code %1").arg(code);
}

QString primaryResultText(int code)
{
    switch (code) {
    case 0: return {};
    case 1: return QCoreApplication::translate("Stelvane", "SQL error or missing database");
    case 2: return QCoreApplication::translate("Stelvane", "An internal logic error in SQLite");
    case 3: return QCoreApplication::translate("Stelvane", "Access permission denied");
    case 4: return QCoreApplication::translate("Stelvane", "Callback routine requested an abort");
    case 5: return QCoreApplication::translate("Stelvane", "The database file is locked");
    case 6: return QCoreApplication::translate("Stelvane", "A table in the database is locked");
    case 7: return QCoreApplication::translate("Stelvane", "A malloc() failed");
    case 8: return QCoreApplication::translate("Stelvane", "Attempt to write a readonly database");
    case 9: return QCoreApplication::translate("Stelvane", "Operation terminated by sqlite_interrupt()");
    case 10: return QCoreApplication::translate("Stelvane", "Some kind of disk I/O error occurred");
    case 11: return QCoreApplication::translate("Stelvane", "The database disk image is malformed");
    case 12: return QCoreApplication::translate("Stelvane", "Table or record not found");
    case 13: return QCoreApplication::translate("Stelvane", "Insertion failed because database is full");
    case 14: return QCoreApplication::translate("Stelvane", "Unable to open the database file");
    case 15: return QCoreApplication::translate("Stelvane", "Database lock protocol error");
    case 16: return QCoreApplication::translate("Stelvane", "Database is empty");
    case 17: return QCoreApplication::translate("Stelvane", "The database schema changed");
    case 18: return QCoreApplication::translate("Stelvane", "String or BLOB exceeds size limit");
    case 19: return QCoreApplication::translate("Stelvane", "Abort due to constraint violation");
    case 20: return QCoreApplication::translate("Stelvane", "Data type mismatch");
    case 21: return QCoreApplication::translate("Stelvane", "Library used incorrectly");
    case 22: return QCoreApplication::translate("Stelvane", "Uses OS features not supported on host");
    case 23: return QCoreApplication::translate("Stelvane", "Authorization denied");
    case 24: return QCoreApplication::translate("Stelvane", "Auxiliary database format error");
    case 25: return QCoreApplication::translate("Stelvane", "Second parameter to sqlite3_bind out of range");
    case 26: return QCoreApplication::translate("Stelvane", "File is encrypted or not a database");
    default: return unknownResultText(code);
    }
}

// The extended codes worth a text of their own; the others read as their primary code.
QString extendedResultText(int code)
{
    switch (code) {
    case 261: return QCoreApplication::translate("Stelvane", "Another connection is recovering the database");
    case 264: return QCoreApplication::translate("Stelvane", "The database needs recovery and cannot be opened for writing");
    case 267: return QCoreApplication::translate("Stelvane", "The content of a virtual table is malformed");
    case 275: return QCoreApplication::translate("Stelvane", "A CHECK constraint was violated");
    case 283: return QCoreApplication::translate("Stelvane", "The write-ahead log was recovered");
    case 517: return QCoreApplication::translate("Stelvane", "The database was changed by another connection since this one read it");
    case 526: return QCoreApplication::translate("Stelvane", "That path is a directory, not a database file");
    case 539: return QCoreApplication::translate("Stelvane", "The database was rolled back after a crash");
    case 773: return QCoreApplication::translate("Stelvane", "Timed out waiting for another connection to release the database");
    case 779: return QCoreApplication::translate("Stelvane", "An index does not match the table it covers");
    case 782: return QCoreApplication::translate("Stelvane", "The full path of the database file could not be worked out");
    case 787: return QCoreApplication::translate("Stelvane", "A FOREIGN KEY constraint was violated");
    case 1032: return QCoreApplication::translate("Stelvane", "The database file was moved or deleted after it was opened");
    case 1299: return QCoreApplication::translate("Stelvane", "A NOT NULL constraint was violated");
    case 1544: return QCoreApplication::translate("Stelvane", "The directory holding the database cannot be written to");
    case 1555: return QCoreApplication::translate("Stelvane", "A PRIMARY KEY constraint was violated");
    case 1811: return QCoreApplication::translate("Stelvane", "A trigger raised an error");
    case 2067: return QCoreApplication::translate("Stelvane", "A UNIQUE constraint was violated");
    case 2579: return QCoreApplication::translate("Stelvane", "A row with that rowid already exists");
    case 3091: return QCoreApplication::translate("Stelvane", "A value does not fit the column type of a STRICT table");
    default: return primaryResultText(code & 0xFF);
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
    return c >= 0x20AC;
}

bool startsTokenWord(char16_t c)
{
    return c == u'$' || c == u'_' || isAsciiAlphanumeric(c) || isWideWordCharacter(c);
}

bool continuesTokenWord(char16_t c)
{
    return startsTokenWord(c) || c == u'.';
}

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

QString SQLiteResultText(int Code)
{
    if (Code >= 0 && Code <= 255)
        return primaryResultText(Code);
    return extendedResultText(Code);
}

int TSQLite3Driver::sqlite3drv_get_extended_error_code(TSQLiteDB db, int ErrorCode) const
{
    if (!db || !sqlite3_extended_errcode)
        return ErrorCode;
    const int extended = sqlite3_extended_errcode(db);
    // A code left over from an earlier failure of another kind says nothing here.
    if (extended != ErrorCode && (extended & 0xFF) == ErrorCode)
        return extended;
    return ErrorCode;
}

int TSQLite3Driver::sqlite3drv_get_error_byte_offset(TSQLiteDB db) const
{
    if (!db || !sqlite3_error_offset)
        return -1;
    return sqlite3_error_offset(db);
}

QString TSQLite3Driver::sqlite3drv_get_error_msg(TSQLiteDB db, int ErrorCode) const
{
    if (ErrorCode == ResultRow || ErrorCode == ResultDone)
        return {};
    QString message;
    if (db && sqlite3_errmsg16) {
        if (const void *text = sqlite3_errmsg16(db))
            message = QString::fromUtf16(static_cast<const char16_t *>(text));
    }
    if (message.compare(QLatin1StringView("not an error"), Qt::CaseInsensitive) == 0)
        message.clear();
    message = withoutTrailingControls(message);
    if (message.isEmpty())
        return SQLiteResultText(sqlite3drv_get_extended_error_code(db, ErrorCode));
    if (message.endsWith(u':'))
        return message + u' ' + SQLiteResultText(sqlite3drv_get_extended_error_code(db, ErrorCode));
    return message;
}

void TSQLite3Driver::sqlite3drv_check_error_msg(TSQLiteDB db, int ErrorCode, char *ErrorMessage) const
{
    if (ErrorCode == 0 || ErrorCode == ResultRow || ErrorCode == ResultDone) {
        if (ErrorMessage && sqlite3_free)
            sqlite3_free(ErrorMessage);
        return;
    }
    QString message;
    if (ErrorMessage) {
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
    if (message.isEmpty())
        message = unknownResultText(ErrorCode);

    ESQLiteException error(message);
    error.SetParam(QStringLiteral("ErrorCode"), QString::number(ErrorCode));
    if (extended != ErrorCode)
        error.SetParam(QStringLiteral("ExtendedErrorCode"), QString::number(extended));
    throw error;
}

int SQLByteOffsetToCharPos(const QString &SQL, int ByteOffset)
{
    if (ByteOffset < 0 || SQL.isEmpty())
        return 0;
    const QByteArray utf8 = SQL.toUtf8();
    if (utf8.size() < ByteOffset)
        return 0;
    return int(QString::fromUtf8(utf8.left(ByteOffset)).size()) + 1;
}

int SQLTokenLength(const QString &SQL, int Pos)
{
    if (Pos < 1 || Pos > SQL.size())
        return 0;
    const qsizetype start = Pos - 1;
    const char16_t first = SQL[start].unicode();
    if (const char16_t closing = closingQuoteOf(first)) {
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
    const qsizetype column = Pos - lineStart + 1;

    // Start the excerpt at most 16 characters before the error, on a word boundary.
    qsizetype first = lineStart;
    QString prefix;
    if (Pos - lineStart > 16) {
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
        last = first + 39;
        while (last - 1 > Pos && !isExcerptBlank(at(last)))
            --last;
        if (isExcerptBlank(at(last)) && last > Pos)
            --last;
        suffix = QStringLiteral("...");
    }

    QString excerpt = SQL.mid(first - 1, last - first + 1).trimmed();
    for (QChar &c : excerpt) {
        if (c == u'\t' || isPositionLineBreak(c))
            c = u' ';
    }
    QString text = QCoreApplication::translate("Stelvane", "Error at line %1, column %2 of the statement:").arg(line).arg(column);
    if (!excerpt.isEmpty())
        text += QStringLiteral("\r\n    ") + prefix + excerpt + suffix;
    return text;
}

} // namespace Jorv::SQLite3
