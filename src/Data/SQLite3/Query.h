#pragma once

#include "Data/SQLite3/DataLink.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Params.h"

#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace Jorv::SQLite3 {

// How a filter can go into the query's SQL.
enum TQueryFilterShape {
    qfsNone = 0,        // not at all: the dataset filters the rows it reads
    qfsAppendWhere = 1, // a WHERE clause after the text
    qfsWrap = 2,        // the text wrapped in an outer SELECT with the WHERE clause
};

// The SQL dataset as a query: an SQL text in lines, its parameters named as SQLite
// names them, a master whose fields fill the parameters nobody set, statements that
// return no rows (ExecSQL), and a filter pushed into the SQL where the text allows it.
class TDLQuery : public TDLSQLDataSet
{
    Q_OBJECT
    Q_PROPERTY(QStringList SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(Jorv::System::TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(bool ParamCheck READ ParamCheck WRITE SetParamCheck)
    // The parameters as a list of maps with "Name", "DataType" (a TFieldType) and,
    // for a parameter that has one, "Value"; writing it replaces the parameters.
    Q_PROPERTY(QVariantList ParamData READ ParamData WRITE SetParamData)

public:
    Q_INVOKABLE explicit TDLQuery(QObject *AOwner = nullptr);
    ~TDLQuery() override;

    // ---- the SQL text
    const QStringList &SQL() const { return FSQL; }
    // Closes, lists the parameters anew for a select and makes the text the one opened.
    void SetSQL(const QStringList &Lines);
    // The lines joined by line breaks.
    QString SQLText() const;
    void SetSQLText(const QString &Text);

    // ---- parameters; the list is made from the SQL text on first use
    System::TParams &Params();
    // Values of the parameters of the same names.
    void SetParams(const System::TParams &Value);
    int ParamCount();
    // EDatabaseError for a name no parameter has.
    System::TParam *ParamByName(const QString &Name);
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value) { FParamCheck = Value; }
    QVariantList ParamData() const;
    void SetParamData(const QVariantList &Value);

    // ---- the master
    System::TDataSource *DataSource() const { return FDataLink->DataSource(); }
    // "Circular reference" when the source's dataset leads back to this query.
    void SetDataSource(System::TDataSource *Value);
    System::TDataSource *GetDataSource() const override { return DataSource(); }
    TDLDataLink &DataLink() const { return *FDataLink; }

    // Runs every statement of the text in order, with the parameters bound to each.
    void ExecSQL();

    // ---- the filter in SQL
    // Computed once per SQL text and master.
    TQueryFilterShape GetFilterShape();
    // The SQL text with the filter as its WHERE clause; empty when the filter cannot
    // go into the SQL. Computed once per filter text.
    QString GetFilteredSQL();
    void ResetFilterShape();

    void SetActive(bool Value) override;

    // ---- the SQL dataset's slots
    void BindStatementParams(TSQLHandle &SQLHandle) override;
    System::TParams *GetPagerParams() override;
    void SetSQLStr(const QString &Value) override;
    QString GetBaseSQL() override;

protected:
    bool GetServerFilter() override;

private:
    void SQLChanged();
    void ParseParams(const QString &Text);
    // Fills each parameter nobody set from the master's field of its name (on an open
    // only while the master is open); without a master, RaiseUnset names the first
    // such parameter.
    void CheckParams(bool RaiseUnset);
    void FillParamsFromMaster();
    // The wrapped and the appended forms, when they prepare.
    QString WrappedSQL(const QString &Base, const QString &Condition);
    QString AppendedSQL(const QString &Base, const QString &Condition);
    void EnsureConnected();

    QStringList FSQL;
    System::TParams FParams;
    std::unique_ptr<TDLDataLink> FDataLink; // Owned.
    bool FParamCheck = true;
    std::optional<TQueryFilterShape> FFilterShape; // unset: not yet known
    QString FFilteredSQL;
    QString FFilteredSQLFor;
    bool FFilteredSQLKnown = false;
    bool FExecuting = false; // ExecSQL runs
};

} // namespace Jorv::SQLite3
