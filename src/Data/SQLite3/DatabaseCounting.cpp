/*
 * Counts the rows a statement returns and carries its bound parameter values over to another
 * connection. Counting first wraps a select in an outer count(*), so that a single step gives the
 * answer, and steps through the original statement when the wrapping does not work out. For the
 * transfer, BoundParamValues has SQLite echo the parameters as columns of one row and lists them
 * in number order; BindBoundParamValues then binds that list by position. The statements prepared
 * here belong to a scope object, so early returns and exceptions finalize them too.
 */
#include "Data/SQLite3/Database.h"

#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/Parser.h"
#include "System/Platform/Params.h"

namespace Jorv::SQLite3 {

namespace {

// Finalizes what a count prepared, also when the count raises.
class TCountingStatement
{
public:
    explicit TCountingStatement(const TSQLite3Driver &Driver) : FDriver(Driver) {}
    ~TCountingStatement()
    {
        if (FStmt)
            FDriver.sqlite3_finalize(FStmt);
    }
    // A copy would hold the same handle, and the second destructor would finalize it again.
    TCountingStatement(const TCountingStatement &) = delete;
    TCountingStatement &operator=(const TCountingStatement &) = delete;

    // Returned by reference so that a prepare call writes the handle straight into the member the
    // destructor looks at.
    sqlite3_stmt *&Stmt() { return FStmt; }

private:
    const TSQLite3Driver &FDriver;
    sqlite3_stmt *FStmt = nullptr;
};

bool HasParams(const System::TParams *Params)
{
    return Params && Params->Count() > 0;
}
} // namespace

QString TDLSQLiteDatabase::CountStatementText(const QString &SQL)
{
    // A trailing semicolon or line comment in the SQL breaks the wrapping: "select a from t;"
    // becomes "select count(*) from (select a from t;)", which SQLite rejects. Callers must
    // therefore be ready for this text not to prepare.
    return QStringLiteral("select count(*) from (%1)").arg(SQL);
}

// As GetRecordCount: SQLite counts a plain select itself; anything else is stepped
// through. A count that fails or is interrupted raises, so that no partial count is
// taken for the whole.
qint64 TDLSQLiteDatabase::GetRecordCount64(const QString &SQL)
{
    if (!HasSQLCursor(SQL))
        return 0;
    CheckConnected();
    const TSQLite3Driver &driver = *SQLite3Driver();
    if (TSQLiteParser::GetParser(SQL)->GetMainSQLCommand() == scSelect) {
        const QString countSQL = CountStatementText(SQL);
        TCountingStatement statement(driver);
        bool prepared = false;
        try {
            // Only the preparation is guarded: a failure here leads to the stepping below, while a
            // failure of the later step raises to the caller.
            PrepareChecked(countSQL, statement.Stmt());
            prepared = statement.Stmt() != nullptr;
        } catch (const std::exception &) {
            prepared = false;
        }
        if (prepared && CheckResult(driver.sqlite3_step(statement.Stmt()), countSQL) == SQLiteRow) {
            const qint64 count = driver.sqlite3_column_int64(statement.Stmt(), 0);
            if (count >= 0)
                return count;
        }
    }

    TCountingStatement statement(driver);
    PrepareChecked(SQL, statement.Stmt());
    qint64 count = 0;
    // Text holding nothing but blanks or comments prepares without error to a null statement,
    // which counts as no rows.
    if (!statement.Stmt())
        return count;
    // Three rows give the row code three times and then a different code, which ends the loop at
    // 3; an error leaves through CheckResult instead.
    while (CheckResult(driver.sqlite3_step(statement.Stmt()), SQL) == SQLiteRow)
        ++count;
    return count;
}

int TDLSQLiteDatabase::GetRecordCount(const QString &SQL, const System::TParams *Params)
{
    if (!HasParams(Params))
        return GetRecordCount(SQL);
    if (!HasSQLCursor(SQL))
        return 0;
    const TSQLite3Driver &driver = *SQLite3Driver();
    // As without parameters: SQLite counts a select itself where it can, and whatever
    // the wrapping cannot take is stepped through.
    if (TSQLiteParser::GetParser(SQL)->GetMainSQLCommand() == scSelect) {
        const QString countSQL = CountStatementText(SQL);
        try {
            TCountingStatement statement(driver);
            PrepareChecked(countSQL, statement.Stmt());
            if (statement.Stmt()) {
                // The wrapping adds no parameters of its own, so names and numbers are those of
                // the original statement.
                BindParamsToStatement(statement.Stmt(), Params, countSQL);
                if (CheckResult(driver.sqlite3_step(statement.Stmt()), countSQL) == SQLiteRow) {
                    const qint64 count = driver.sqlite3_column_int64(statement.Stmt(), 0);
                    if (count >= 0 && count <= std::numeric_limits<int>::max())
                        return int(count);
                }
            }
        } catch (const std::exception &) {
        }
    }

    // This pass stands outside the try, so a failure here does reach the caller.
    TCountingStatement statement(driver);
    PrepareChecked(SQL, statement.Stmt());
    int count = 0;
    if (!statement.Stmt())
        return count;
    BindParamsToStatement(statement.Stmt(), Params, SQL);
    while (CheckResult(driver.sqlite3_step(statement.Stmt()), SQL) == SQLiteRow)
        ++count;
    return count;
}

// The values are read back from SQLite rather than converted here, so that the other
// connection binds exactly what BindParamsToStatement would have bound, whatever the
// parameters' types.
TDLSQLiteDatabase::TBoundParamValues TDLSQLiteDatabase::BoundParamValues(
    const QString &SQL, const System::TParams *Params)
{
    TBoundParamValues values;
    if (!HasParams(Params) || !GetConnected())
        return values;
    const TSQLite3Driver &driver = *SQLite3Driver();
    QStringList names;
    {
        TCountingStatement count(driver);
        // PrepareStatement hands back a code instead of raising, so SQL that cannot be wrapped
        // yields an empty list, just as SQL without parameters does.
        if (PrepareStatement(CountStatementText(SQL), count.Stmt()) != SQLiteOk || !count.Stmt())
            return values;
        // This is the highest parameter number, not how many are written. For ":a, ?, :b" it is 3
        // and the echo reads "select :a, ?2, :b"; for a lone "?5" it is 5, and the unused numbers
        // 1 to 4 are echoed as well.
        const int paramCount = driver.sqlite3_bind_parameter_count(count.Stmt());
        for (int i = 1; i <= paramCount; ++i) {
            // SQLite includes the prefix character in the name, so it can go into the echo
            // unchanged. The pointer lives only as long as the statement, hence the copy.
            const char *name = driver.sqlite3_bind_parameter_name(count.Stmt(), i);
            // A nameless "?" is written with its number, so that it keeps its place.
            names.append(name ? QString::fromUtf8(name) : u'?' + QString::number(i));
        }
    }
    if (names.isEmpty())
        return values;

    // Written in number order, each name takes the number it had in the count.
    const QString echo = QStringLiteral("select ") + names.join(QStringLiteral(", "));
    TCountingStatement statement(driver);
    PrepareChecked(echo, statement.Stmt());
    if (!statement.Stmt())
        return values;
    BindParamsToStatement(statement.Stmt(), Params, echo);
    if (CheckResult(driver.sqlite3_step(statement.Stmt()), echo) != SQLiteRow)
        return values;
    for (int column = 0; column < names.size(); ++column) {
        TBoundParamValue value;
        // The type is read before any value, because SQLite leaves it undefined once a column has
        // been converted.
        value.StorageClass = driver.sqlite3_column_type(statement.Stmt(), column);
        switch (value.StorageClass) {
        case SQLiteInteger:
            value.Integer = driver.sqlite3_column_int64(statement.Stmt(), column);
            break;
        case SQLiteFloat:
            value.Float = driver.sqlite3_column_double(statement.Stmt(), column);
            break;
        case SQLiteText: {
            const auto *text = reinterpret_cast<const char *>(
                driver.sqlite3_column_text(statement.Stmt(), column));
            // The explicit length keeps zero bytes inside the text, and the copy outlives the
            // statement.
            value.Bytes = QByteArray(text ? text : "",
                                     driver.sqlite3_column_bytes(statement.Stmt(), column));
            break;
        }
        case SQLiteBlob: {
            const auto *bytes = static_cast<const char *>(
                driver.sqlite3_column_blob(statement.Stmt(), column));
            // SQLite returns a null pointer for a BLOB of length zero.
            value.Bytes = QByteArray(bytes ? bytes : "",
                                     driver.sqlite3_column_bytes(statement.Stmt(), column));
            break;
        }
        default: break;
        }
        // NULL is appended too; skipping it would shift each later value to the wrong parameter.
        values.append(value);
    }
    return values;
}

// Stops at the first bind that fails and returns its code without raising; values bound before it
// stay bound.
int TDLSQLiteDatabase::BindBoundParamValues(const TSQLite3Driver &Driver, sqlite3_stmt *Stmt,
                                            const TBoundParamValues &Values)
{
    // A null pointer would bind NULL instead of the empty text or BLOB.
    static const char noBytes = 0;
    for (int i = 0; i < Values.size(); ++i) {
        const TBoundParamValue &value = Values[i];
        // SQLite numbers parameters from 1, the list starts at 0.
        const int index = i + 1;
        const char *bytes = value.Bytes.isEmpty() ? &noBytes : value.Bytes.constData();
        int code;
        switch (value.StorageClass) {
        case SQLiteInteger: code = Driver.sqlite3_bind_int64(Stmt, index, value.Integer); break;
        case SQLiteFloat: code = Driver.sqlite3_bind_double(Stmt, index, value.Float); break;
        case SQLiteText:
            // SQLiteTransient makes SQLite take its own copy, so the list may go away before the
            // statement runs.
            code = Driver.sqlite3_bind_text(Stmt, index, bytes, int(value.Bytes.size()),
                                            SQLiteTransient);
            break;
        case SQLiteBlob:
            code = Driver.sqlite3_bind_blob(Stmt, index, bytes, int(value.Bytes.size()),
                                            SQLiteTransient);
            break;
        default: code = Driver.sqlite3_bind_null(Stmt, index); break;
        }
        if (code != SQLiteOk)
            return code;
    }
    return SQLiteOk;
}

} // namespace Jorv::SQLite3
