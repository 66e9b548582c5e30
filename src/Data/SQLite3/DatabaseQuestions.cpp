#include "Data/SQLite3/Database.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"
#include "System/Platform/TextRoutines.h"
#include "System/UnicodeTools.h"

#include <QFileInfo>

namespace Jorv::SQLite3 {

namespace {
constexpr int QuestionOkCode = 0;
constexpr int QuestionRowCode = 100;  // SQLITE_ROW
constexpr int QuestionDoneCode = 101; // SQLITE_DONE

// Finalizes a statement that a question prepared, also when the question raises.
class TQuestionStatement
{
public:
    explicit TQuestionStatement(const TSQLite3Driver &Driver) : FDriver(Driver) {}
    ~TQuestionStatement()
    {
        if (FStmt)
            FDriver.sqlite3_finalize(FStmt);
    }
    TQuestionStatement(const TQuestionStatement &) = delete;
    TQuestionStatement &operator=(const TQuestionStatement &) = delete;

    sqlite3_stmt *&Stmt() { return FStmt; }

private:
    const TSQLite3Driver &FDriver;
    sqlite3_stmt *FStmt = nullptr;
};

// SQLite's reading of a number in a pragma value: decimal or 0x hexadecimal digits
// after leading zeros, as a 32-bit integer; 0 when it does not fit.
qint64 PragmaValueNumber(const QString &Value)
{
    const bool hexadecimal = Value.size() > 2 && Value[0] == u'0'
                             && (Value[1] == u'x' || Value[1] == u'X')
                             && System::HexDigitOf(Value[2]) >= 0;
    const int base = hexadecimal ? 16 : 10;
    qsizetype i = hexadecimal ? 2 : 0;
    while (i < Value.size() && Value[i] == u'0')
        ++i;
    const auto digitAt = [&](qsizetype at) {
        const int digit = at < Value.size() ? System::HexDigitOf(Value[at]) : -1;
        return digit < base ? digit : -1;
    };
    qint64 number = 0;
    int digits = 0;
    for (; digitAt(i) >= 0; ++i, ++digits) {
        if (digits == (hexadecimal ? 8 : 10))
            return 0;
        number = number * base + digitAt(i);
    }
    return number > 2147483647 ? 0 : number;
}

// Whether SQLite takes a pragma's value as true: a number when its low byte is not 0
// (SQLite keeps only that byte), a word only when it is on, yes or true.
bool PragmaValueTurnsOn(const QString &Written)
{
    const QString value = Data::DequoteIdentifier(Written);
    if (value.isEmpty())
        return false;
    if (value.front() >= u'0' && value.front() <= u'9')
        return (PragmaValueNumber(value) & 0xFF) != 0;
    return System::SameTextFast(value, QStringLiteral("on"))
           || System::SameTextFast(value, QStringLiteral("yes"))
           || System::SameTextFast(value, QStringLiteral("true"));
}
} // namespace

bool IsWritableSchemaPragma(const QString &SQL, bool &TurnsOn)
{
    TurnsOn = false;
    // Most statements are answered here, without a trip through the parser.
    if (!SQL.contains(QLatin1StringView("writable_schema"), Qt::CaseInsensitive))
        return false;
    const auto parser = TSQLiteParser::GetParser(SQL);
    if (parser->GetMainSQLCommand() != scPragma || parser->GetSQLList().IsEmpty())
        return false;
    const auto *pragma = dynamic_cast<const TPragmaStmt *>(parser->GetSQLList().Items(0));
    if (!pragma || !System::SameTextFast(pragma->PragmaName(), QStringLiteral("writable_schema")))
        return false;
    TurnsOn = PragmaValueTurnsOn(pragma->Value());
    return true;
}

bool TDLSQLiteDatabase::IsPreparableSQL(const QString &SQL)
{
    CheckConnected();
    TQuestionStatement statement(*FSQLite3Driver);
    return PrepareStatement(SQL, statement.Stmt()) == QuestionOkCode;
}

bool TDLSQLiteDatabase::IsValidSQL(const QString &SQL)
{
    CheckConnected();
    TQuestionStatement statement(*FSQLite3Driver);
    bool valid = PrepareStatement(SQL, statement.Stmt()) == QuestionOkCode;
    // A select can still fail on its first row (a missing collation, a bad function
    // argument), so one step is part of the answer.
    if (valid && statement.Stmt() && IsSelectSQL(SQL)) {
        const int code = FSQLite3Driver->sqlite3_step(statement.Stmt());
        valid = code == QuestionOkCode || code == QuestionRowCode || code == QuestionDoneCode;
    }
    return valid;
}

void TDLSQLiteDatabase::CheckValidSQL(const QString &SQL)
{
    CheckConnected();
    TQuestionStatement statement(*FSQLite3Driver);
    PrepareChecked(SQL, statement.Stmt());
}

// The table editor tells SQL that the library in use does not understand from SQL
// that is merely wrong for this database (a missing table, say), which is no syntax
// error.
QString TDLSQLiteDatabase::SyntaxErrorMessage(const QString &SQL)
{
    CheckConnected();
    int code;
    {
        TQuestionStatement statement(*FSQLite3Driver);
        code = PrepareStatement(SQL, statement.Stmt());
    }
    if (code == QuestionOkCode)
        return {};
    const QString message = FSQLite3Driver->sqlite3drv_get_error_msg(FDB.load(), code);
    return message.toLower().contains(QLatin1StringView("syntax error")) ? message : QString();
}

bool TDLSQLiteDatabase::IsUnsupportedSyntax(const QString &SQL)
{
    return !SyntaxErrorMessage(SQL).isEmpty();
}

QString TDLSQLiteDatabase::IntegrityCheck()
{
    CheckConnected();
    QStringList lines;
    ReadColumnValues(QStringLiteral("pragma integrity_check"), lines, 0);
    QString result;
    for (const QString &line : std::as_const(lines))
        result += line + QLatin1StringView("\r\n");
    return result;
}

int TDLSQLiteDatabase::GetRecordCount(const QString &SQL)
{
    return HasSQLCursor(SQL) ? CountSQLRows(SQL) : 0;
}

// A select is counted by SQLite itself, which can often answer from an index without
// reading the rows; whatever that wrapping cannot take (a trailing semicolon or
// comment, a statement that is no plain select) is stepped through instead.
int TDLSQLiteDatabase::CountSQLRows(const QString &SQL)
{
    CheckConnected();
    if (TSQLiteParser::GetParser(SQL)->GetMainSQLCommand() == scSelect) {
        QString answer;
        try {
            answer = GetStringValue(QStringLiteral("select count(*) from (%1)").arg(SQL));
        } catch (const std::exception &) {
            answer.clear();
        }
        if (!answer.isEmpty()) {
            bool isNumber = false;
            const int count = answer.toInt(&isNumber);
            if (isNumber && count >= 0)
                return count;
        }
    }

    TQuestionStatement statement(*FSQLite3Driver);
    PrepareChecked(SQL, statement.Stmt());
    int count = 0;
    if (!statement.Stmt())
        return count;
    while (CheckResult(FSQLite3Driver->sqlite3_step(statement.Stmt()), SQL) == QuestionRowCode)
        ++count;
    return count;
}

TDatabaseStatus TDLSQLiteDatabase::GetStatus() const
{
    if (GetConnected())
        return dsConnected;
    if (!QFileInfo::exists(FFileName))
        return dsUnavailable;
    return FCorruptedFile ? dsAccessError : dsDisconnected;
}

bool TDLSQLiteDatabase::SupportsDataType(System::TFieldType DataType) const
{
    return FTypeMappings.SupportsDataType(DataType);
}

namespace {
// Types whose stored form an SQL comparison cannot match with the filter's value.
bool QuestionFilterUnusableType(System::TFieldType Type)
{
    using namespace System;
    return Type == ftDate || Type == ftTime || Type == ftDateTime || Type == ftGuid;
}
} // namespace

QString TDLSQLiteDatabase::FixFilterExpression(const QString &FilterExpression,
                                               System::TDataSet *DataSet, const QString &BaseSQL)
{
    QStringList unusable;
    if (DataSet) {
        for (int i = 0; i < DataSet->FieldCount(); ++i) {
            const System::TField *field = DataSet->Fields()[i];
            if (QuestionFilterUnusableType(field->DataType()) || FieldOriginDiffers(field))
                unusable.append(field->FieldName());
        }
    }
    if (!BaseSQL.isEmpty()) {
        TFieldRecordArray records;
        try {
            const std::unique_ptr<TSQLHandle> handle = CreateSQLHandle(BaseSQL);
            Prepare(*handle);
            if (handle->Prepared())
                GetFieldRecs(DataSet, *handle, records);
        } catch (const std::exception &) {
            // Without the statement's columns only the dataset's fields decide.
            records.clear();
        }
        for (const TFieldRecord &record : std::as_const(records)) {
            if (QuestionFilterUnusableType(record.DataType)
                || record.FieldName.compare(record.OriginalFieldName, Qt::CaseInsensitive) != 0)
                unusable.append(record.FieldName);
        }
    }
    return ConvertFilterExpressionToSQLite(FilterExpression, unusable);
}

void TDLSQLiteDatabase::DataSetStatementRan(const QString &SQL)
{
    if (SQL.toLower().contains(QStringLiteral("icu_load_collation")))
        FOnRoutinesChanged(this);
}

} // namespace Jorv::SQLite3
