#include "Data/SQLite3/Database.h"

#include "Data/Expr.h"
#include "Data/ExprSQL.h"
#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"
#include "System/Platform/TextRoutines.h"
#include "System/UnicodeTools.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace Jorv::SQLite3 {

namespace {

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
    if (!System::ContainsAsciiWordNoCase(SQL, QLatin1StringView("writable_schema")))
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
    return PrepareStatement(SQL, statement.Stmt()) == SQLiteOk;
}

bool TDLSQLiteDatabase::IsValidSQL(const QString &SQL)
{
    CheckConnected();
    TQuestionStatement statement(*FSQLite3Driver);
    bool valid = PrepareStatement(SQL, statement.Stmt()) == SQLiteOk;
    // A select can still fail on its first row (a missing collation, a bad function
    // argument), so one step is part of the answer.
    if (valid && statement.Stmt() && IsSelectSQL(SQL)) {
        const int code = FSQLite3Driver->sqlite3_step(statement.Stmt());
        valid = code == SQLiteOk || code == SQLiteRow || code == SQLiteDone;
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
    if (code == SQLiteOk)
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
// Opening a table asks the stored schema the same dozen questions each time; on a file
// of thousands of tables each answer is a scan of the schema table.
QStringList TDLSQLiteDatabase::SchemaAnswer(const QString &SQL)
{
    CheckConnected();
    if (const auto it = FSchemaAnswers.constFind(SQL); it != FSchemaAnswers.constEnd())
        return *it;
    QStringList answer;
    ReadColumnValues(SQL, answer, 0);
    FSchemaAnswers.insert(SQL, answer);
    return answer;
}

std::shared_ptr<const Data::IRecordSet> TDLSQLiteDatabase::SchemaRecordSet(const QString &SQL)
{
    CheckConnected();
    if (const auto it = FSchemaRecordSets.constFind(SQL); it != FSchemaRecordSets.constEnd())
        return *it;
    std::shared_ptr<const Data::IRecordSet> answer = GetRecordSet(SQL);
    FSchemaRecordSets.insert(SQL, answer);
    return answer;
}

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
    while (CheckResult(FSQLite3Driver->sqlite3_step(statement.Stmt()), SQL) == SQLiteRow)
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

// The kind of value a field of the type hands the evaluator, and the storage class
// SQLite must hold for it to be the same value; Unknown for the types whose values the
// field turns into something SQLite does not see (Booleans, dates, BLOBs, single
// precision, unsigned or blank-padded values, ...). Limit bounds the magnitude of the
// integers the field holds unchanged.
Data::TFilterValueKind QuestionFilterKind(System::TFieldType Type, double &Limit)
{
    using namespace System;
    using Data::TFilterValueKind;
    Limit = std::numeric_limits<double>::infinity();
    switch (Type) {
    case ftShortint: Limit = 127; return TFilterValueKind::Integer;
    case ftSmallint: Limit = 32767; return TFilterValueKind::Integer;
    case ftInteger:
    case ftAutoInc: Limit = 2147483647; return TFilterValueKind::Integer;
    case ftLargeint: return TFilterValueKind::Integer;
    case ftFloat: return TFilterValueKind::Real;
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: return TFilterValueKind::Text;
    default: return TFilterValueKind::Unknown;
    }
}

// The field name a filter's identifier stands for, as the dataset reads it.
QString QuestionFilterFieldName(const QString &Ident)
{
    if (Ident.size() >= 2
        && ((Ident.front() == u'[' && Ident.back() == u']')
            || (Ident.front() == u'"' && Ident.back() == u'"')))
        return Ident.sliced(1, Ident.size() - 2);
    return Ident;
}

QString QuestionFilterBase(QString SQL)
{
    SQL = SQL.trimmed();
    while (SQL.endsWith(u';'))
        SQL = SQL.chopped(1).trimmed();
    return SQL;
}

// One pass over the rows of BaseSQL tells, for each column the filter names, whether
// SQLite holds every value in the storage class the field hands the evaluator, how
// large its numbers get and whether its texts are ASCII. A statement with parameters
// cannot be read without them and tells nothing.
QHash<QString, Data::TFilterColumnFacts>
QuestionFilterColumnFacts(TDLSQLiteDatabase &Database, const QString &FilterExpression,
                          System::TDataSet *DataSet, const TFieldRecordArray &Records,
                          const QString &BaseSQL)
{
    using Data::TFilterValueKind;
    QStringList identifiers;
    Data::FilterExpressionToSQL(FilterExpression, &identifiers);
    struct TCensusColumn
    {
        QString Key;
        TFilterValueKind Kind;
        double Limit; // of a number's magnitude, or of a text's length
    };
    QList<TCensusColumn> columns;
    QStringList parts;
    for (const QString &identifier : std::as_const(identifiers)) {
        const QString name = QuestionFilterFieldName(identifier);
        const QString key = name.toLower();
        if (name.isEmpty() || std::any_of(columns.cbegin(), columns.cend(),
                                          [&key](const TCensusColumn &c) { return c.Key == key; }))
            continue;
        System::TFieldType type = System::ftUnknown;
        int size = 0;
        const System::TField *field = DataSet ? DataSet->FindField(name) : nullptr;
        if (field) {
            type = field->DataType();
            size = field->Size();
        } else {
            for (const TFieldRecord &record : Records) {
                if (record.FieldName.compare(name, Qt::CaseInsensitive) == 0) {
                    type = record.DataType;
                    size = record.Size;
                    break;
                }
            }
        }
        double limit = 0;
        const TFilterValueKind kind = QuestionFilterKind(type, limit);
        if (kind == TFilterValueKind::Unknown)
            continue;
        // A text field of a fixed size holds no longer text unchanged.
        if (kind == TFilterValueKind::Text && type != System::ftMemo && type != System::ftWideMemo
            && size > 0)
            limit = size;
        const QString column = Data::QuoteIdentifierAlways(name);
        const QString storage = kind == TFilterValueKind::Integer ? QStringLiteral("'integer'")
                                : kind == TFilterValueKind::Real  ? QStringLiteral("'real'")
                                                                  : QStringLiteral("'text'");
        parts << QStringLiteral("total(typeof(%1) NOT IN ('null', %2))").arg(column, storage);
        if (kind == TFilterValueKind::Text) {
            parts << QStringLiteral("total(%1 GLOB '*[^' || char(1) || '-' || char(127) || ']*')")
                         .arg(column);
            parts << QStringLiteral("max(length(%1))").arg(column);
        } else {
            parts << QStringLiteral("max(abs(%1))").arg(column);
            parts << QStringLiteral("0");
        }
        columns.append({key, kind, limit});
    }
    QHash<QString, Data::TFilterColumnFacts> facts;
    if (columns.isEmpty() || !Database.GetConnected() || !Database.SQLite3Driver())
        return facts;
    const QString sql = QStringLiteral("SELECT ") + parts.join(QStringLiteral(", "))
                        + QStringLiteral(" FROM (") + QuestionFilterBase(BaseSQL)
                        + QStringLiteral("\n)");
    TSQLite3Driver &driver = *Database.SQLite3Driver();
    try {
        sqlite3_stmt *stmt = nullptr;
        Database.PrepareChecked(sql, stmt);
        if (!stmt)
            return facts;
        const bool answered = driver.sqlite3_bind_parameter_count(stmt) == 0
                              && driver.sqlite3_step(stmt) == SQLiteRow;
        if (answered) {
            for (int i = 0; i < columns.size(); ++i) {
                if (driver.sqlite3_column_double(stmt, 3 * i) != 0)
                    continue; // values of another storage class
                Data::TFilterColumnFacts column;
                column.Kind = columns[i].Kind;
                const double second = driver.sqlite3_column_double(stmt, 3 * i + 1);
                const double length = driver.sqlite3_column_double(stmt, 3 * i + 2);
                if (column.Kind == TFilterValueKind::Text) {
                    column.AsciiOnly = second == 0;
                    if (length > columns[i].Limit)
                        continue;
                } else {
                    column.Magnitude = second;
                    if (second > columns[i].Limit)
                        continue;
                }
                facts.insert(columns[i].Key, column);
            }
        }
        driver.sqlite3_finalize(stmt);
    } catch (const std::exception &) {
        facts.clear();
    }
    return facts;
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
        if (ConvertFilterExpressionToSQLite(FilterExpression, unusable).isEmpty())
            return QString();
        const bool caseInsensitive =
            DataSet && DataSet->FilterOptions().testFlag(System::foCaseInsensitive);
        const QHash<QString, Data::TFilterColumnFacts> facts =
            QuestionFilterColumnFacts(*this, FilterExpression, DataSet, records, BaseSQL);
        return Data::FilterExpressionToExactSQL(
            FilterExpression, caseInsensitive, [&facts](const QString &Ident) {
                return facts.value(QuestionFilterFieldName(Ident).toLower());
            });
    }
    // Without the statement nothing tells what its columns hold.
    return QString();
}

void TDLSQLiteDatabase::DataSetStatementRan(const QString &SQL)
{
    if (SQL.toLower().contains(QStringLiteral("icu_load_collation")))
        FOnRoutinesChanged(this);
}

} // namespace Jorv::SQLite3
