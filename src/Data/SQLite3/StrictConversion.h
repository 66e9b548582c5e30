#pragma once

// Converting tables to STRICT tables: a census of a table's values, the STRICT type
// each column could take, what the values would do under it, and the table changed
// accordingly. StrictConversion.cpp holds the outcomes, suggestions and reasons,
// StrictConversionCensus.cpp the queries that fill a plan.

#include "Data/SQLite3/ValueInfo.h"
#include "System/Collections.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace Jorv::DbCommon {
class TBaseTableInfoList;
} // namespace Jorv::DbCommon

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;
class TSQLiteTableInfo;

// What a column's values would do under one STRICT type.
struct TStrictOutcome
{
    qint64 Refused = 0;   // values the type rejects
    qint64 Converted = 0; // values SQLite stores in another storage class
    qint64 Damaged = 0;   // values that convert with a loss of precision

    bool IsEmpty() const { return Refused == 0 && Converted == 0 && Damaged == 0; }
    bool operator==(const TStrictOutcome &) const = default;
};

// The census of one column: how many rows hold a value of each kind.
struct TStrictColumnCounts
{
    qint64 Rows = 0;
    qint64 Nulls = 0;
    qint64 Integers = 0;
    qint64 BigIntegers = 0;   // integers beyond plus or minus 2^53
    qint64 Reals = 0;
    qint64 WholeReals = 0;    // reals equal to their integer cast
    qint64 Texts = 0;
    qint64 NumericTexts = 0;  // texts a REAL column takes as a number
    qint64 IntegralTexts = 0; // texts an INTEGER column takes as an integer
    qint64 Blobs = 0;

    bool operator==(const TStrictColumnCounts &) const = default;
};

class TStrictColumnPlan : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ColumnName READ ColumnName)
    Q_PROPERTY(QString DeclaredType READ DeclaredType)
    Q_PROPERTY(bool IsPrimaryKey READ IsPrimaryKey)

public:
    Q_INVOKABLE TStrictColumnPlan() = default;
    // DeclaredType is trimmed; the affinity follows from it.
    TStrictColumnPlan(const QString &ColumnName, const QString &DeclaredType, bool IsPrimaryKey);

    const QString &ColumnName() const { return FColumnName; }
    const QString &DeclaredType() const { return FDeclaredType; }
    TSQLiteAffinity Affinity() const { return FAffinity; }
    bool IsPrimaryKey() const { return FIsPrimaryKey; }
    const TStrictColumnCounts &Counts() const { return FCounts; }
    void SetCounts(const TStrictColumnCounts &Value) { FCounts = Value; }
    TSQLiteStrictType Proposed() const { return FProposed; }
    void SetProposed(TSQLiteStrictType Value) { FProposed = Value; }
    TStrictOutcome Outcome() const { return OutcomeFor(FProposed); }

    // EIntOverflow when a sum of counts leaves 64 bits.
    TStrictOutcome OutcomeFor(TSQLiteStrictType Type) const;
    // The type the declared type names, or its affinity's, when no value would be
    // refused or changed under it; ANY otherwise.
    TSQLiteStrictType SuggestedType() const;

private:
    QString FColumnName;
    QString FDeclaredType;
    TSQLiteAffinity FAffinity = afBlob;
    bool FIsPrimaryKey = false;
    TStrictColumnCounts FCounts;
    TSQLiteStrictType FProposed = stNone;
};

using TStrictColumnPlanList = System::TJorvObjectList<TStrictColumnPlan>;

// The analysis of converting one table. Names are raw, as the file stores them.
class TStrictTablePlan : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName)
    Q_PROPERTY(QString TableName READ TableName)
    Q_PROPERTY(qint64 Rows READ Rows)
    Q_PROPERTY(bool AlreadyStrict READ AlreadyStrict)
    Q_PROPERTY(QString Stopper READ Stopper WRITE SetStopper)

public:
    Q_INVOKABLE TStrictTablePlan() = default;
    // An empty DatabaseName lets SQLite find the table in its schema search order.
    TStrictTablePlan(const QString &DatabaseName, const QString &TableName);

    const QString &DatabaseName() const { return FDatabaseName; }
    const QString &TableName() const { return FTableName; }
    // One entry per ordinary column, in table order. Owned.
    TStrictColumnPlanList &Columns() { return FColumns; }
    const TStrictColumnPlanList &Columns() const { return FColumns; }
    qint64 Rows() const { return FRows; }
    void SetRows(qint64 Value) { FRows = Value; }
    bool AlreadyStrict() const { return FAlreadyStrict; }
    void SetAlreadyStrict(bool Value) { FAlreadyStrict = Value; }
    // Why the table cannot be converted whatever the types; set while building.
    const QString &Stopper() const { return FStopper; }
    void SetStopper(const QString &Value) { FStopper = Value; }

    // Empty when the table can be converted with the proposed types.
    QString Reason() const;
    bool CanConvert() const { return Reason().isEmpty(); }
    // Sums over the columns' outcomes under their proposed types.
    qint64 ConvertedRows() const;
    qint64 DamagedRows() const;

private:
    QString FDatabaseName;
    QString FTableName;
    TStrictColumnPlanList FColumns;
    qint64 FRows = 0;
    bool FAlreadyStrict = false;
    QString FStopper;
};

// "ANY", "INTEGER", "REAL", "TEXT" or "BLOB"; empty for stNone.
QString StrictTypeToSQL(TSQLiteStrictType Type);

// Reads the table's STRICT flag, its columns and the census of its values. A library
// without STRICT tables gets a plan with a Stopper and no census. Errors of the
// queries pass on.
std::unique_ptr<TStrictTablePlan> BuildStrictTablePlan(TDLSQLiteDatabase &Database, const QString &DatabaseName,
                                                       const QString &TableName);

// The table of the plan among Tables, by schema and raw name (letter case of A to Z
// ignored); an empty plan schema stands for main. Null when there is none.
TSQLiteTableInfo *FindStrictTableInfo(const DbCommon::TBaseTableInfoList &Tables, const TStrictTablePlan &Plan);
// Makes Table STRICT and gives each planned column its proposed type, without size,
// precision or scale.
void ApplyStrictPlan(TSQLiteTableInfo &Table, const TStrictTablePlan &Plan);
// Appends the script that rebuilds the plan's table as a STRICT table with the proposed
// types, copying its rows. Tables are those of the schemas of Database. False, with
// nothing appended, when the plan's table is not among them.
bool GetStrictConversionSQL(TDLSQLiteDatabase &Database, const DbCommon::TBaseTableInfoList &Tables,
                            const TStrictTablePlan &Plan, QStringList &SQL);

} // namespace Jorv::SQLite3
