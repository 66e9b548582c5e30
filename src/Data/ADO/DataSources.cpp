/*
 * Lists what the ODBC driver manager has registered and converts connection strings to and from
 * key=value pairs. Both listings run through ListEntries, which owns a temporary environment
 * handle and leaves the particular driver manager call to a lambda. Parsing and joining share the
 * brace rules, so a value that JoinConnectionString wraps is restored by ParseConnectionString.
 * Pairs are kept in a list, which preserves their order and repeated keys.
 */
#include "Data/ADO/DataSources.h"

#include "Data/ADO/ADO.h"

#include <QCoreApplication>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

// The folder of file data sources as unixODBC's own tools find it (odbcinst.ini's
// FileDSNPath, else the built-in folder under ODBCSYSINI's). Exported by libodbcinst
// but declared only in a header of unixODBC's own sources; it writes at most
// ODBC_FILENAME_MAX (4096) characters and the terminating zero.
extern "C" BOOL _odbcinst_FileINI(char *pszPath);

namespace Jorv::ADO {

namespace {

// Calls Next (SQLDrivers or SQLDataSources) from the first entry to the last.
template <class TNext>
QStringList ListEntries(const TNext &Next)
{
    // Problems are not reported: without an environment the list is empty, and a failing call ends
    // it with the names gathered so far.
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // The driver manager needs the version before it accepts a call that lists entries.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // The position is kept in the environment handle, so only the first call asks for the start
    // and later ones continue from there.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN code = Next(env, direction, name, SQLSMALLINT(std::size(name)), &length);
        if (!SQL_SUCCEEDED(code))
            break;
        names << QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                    std::min<qsizetype>(length, qsizetype(std::size(name)) - 1));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

// Blanks at either end need braces because a reader of the string may trim a bare value.
bool NeedsBraces(const QString &Value)
{
    return Value.contains(u';') || Value.contains(u'{') || Value.contains(u'}') || Value.contains(u'=')
           || (!Value.isEmpty() && (Value.front().isSpace() || Value.back().isSpace()));
}

} // namespace

QStringList ListODBCDrivers()
{
    return ListEntries([](SQLHENV env, SQLUSMALLINT direction, SQLWCHAR *name, SQLSMALLINT size, SQLSMALLINT *length) {
        // The call delivers the driver's attributes as well; they are received here and dropped.
        SQLWCHAR attributes[2048];
        SQLSMALLINT attributesLength = 0;
        return SQLDriversW(env, direction, name, size, length, attributes, SQLSMALLINT(std::size(attributes)),
                           &attributesLength);
    });
}

QStringList ListODBCDataSources()
{
    return ListEntries([](SQLHENV env, SQLUSMALLINT direction, SQLWCHAR *name, SQLSMALLINT size, SQLSMALLINT *length) {
        SQLWCHAR description[1024];
        SQLSMALLINT descriptionLength = 0;
        return SQLDataSourcesW(env, direction, name, size, length, description,
                               SQLSMALLINT(std::size(description)), &descriptionLength);
    });
}

QString ODBCFileDataSourceFolder()
{
    char path[4096 + 1] = {};
    if (!_odbcinst_FileINI(path))
        return {};
    return QString::fromLocal8Bit(path);
}

// "DSN=a;;Flag;Key={x;}}y}" gives DSN with "a", Flag with an empty value and Key with "x;}y"; the
// empty part between the semicolons is skipped.
TConnectionStringPairs ParseConnectionString(const QString &Text)
{
    TConnectionStringPairs pairs;
    qsizetype i = 0;
    while (i < Text.size()) {
        const qsizetype equals = Text.indexOf(u'=', i);
        const qsizetype semicolon = Text.indexOf(u';', i);
        // The nearest "=" lies beyond the next semicolon, or there is none, so this part is a key
        // alone.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            const qsizetype end = semicolon < 0 ? Text.size() : semicolon;
            const QString key = Text.mid(i, end - i).trimmed();
            if (!key.isEmpty())
                pairs.append({key, QString()});
            i = end + 1;
            continue;
        }
        const QString key = Text.mid(i, equals - i).trimmed();
        qsizetype j = equals + 1;
        QString value;
        // Braces count only directly after the "="; in "a= {b}" they stay part of the value.
        if (j < Text.size() && Text.at(j) == u'{') {
            ++j;
            while (j < Text.size()) {
                if (Text.at(j) == u'}') {
                    // A doubled brace must be tested before a single one, or the value would end
                    // at its first half.
                    if (j + 1 < Text.size() && Text.at(j + 1) == u'}') {
                        value += u'}';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += Text.at(j++);
            }
            // Anything between the closing brace and the next semicolon is dropped. If the closing
            // brace is missing, the value extends to the end of the text.
            const qsizetype end = Text.indexOf(u';', j);
            i = end < 0 ? Text.size() : end + 1;
        } else {
            const qsizetype end = Text.indexOf(u';', j);
            // A bare value keeps its blanks, whereas keys are trimmed.
            value = Text.mid(j, (end < 0 ? Text.size() : end) - j);
            i = end < 0 ? Text.size() : end + 1;
        }
        if (!key.isEmpty())
            pairs.append({key, value});
    }
    return pairs;
}

QString JoinConnectionString(const TConnectionStringPairs &Pairs)
{
    QStringList parts;
    for (const TConnectionStringPair &pair : Pairs) {
        // The value "a;}b" is written as "{a;}}b}". Keys are written as they are, and a key with
        // an empty value becomes "Flag=", which parses back to the same pair.
        const QString value
            = NeedsBraces(pair.second) ? u'{' + QString(pair.second).replace(u'}', QStringLiteral("}}")) + u'}' : pair.second;
        parts << pair.first + u'=' + value;
    }
    return parts.join(u';');
}

} // namespace Jorv::ADO
