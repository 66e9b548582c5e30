#include "Data/SQLite3/Query.h"

#include "Data/SQLite3/Parser.h"
#include "System/Platform/Exception.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QCoreApplication>

namespace Jorv::SQLite3 {

using namespace System;

// A query is what most callers make for one result: the SQL page, the value
// selectors, the copy and transfer tools. Its parameters carry SQLite's own names
// (":id", "@id", "$id", "?3", "" for a bare "?"), so they bind by name whatever the
// statement's order. A master (DataSource) fills the parameters nobody set from its
// fields of the same names, and TDLDataLink re-opens the query whenever the master
// moves.

namespace {

const QString QueryLineBreak = QStringLiteral("\r\n");

QString QueryMasterFieldName(const QString &ParamName)
{
    return ParamName.startsWith(u':') ? ParamName.mid(1) : ParamName;
}

} // namespace

TDLQuery::TDLQuery(QObject *AOwner)
    : TDLSQLDataSet(AOwner)
    , FDataLink(std::make_unique<TDLDataLink>(this))
{
    connect(FDataLink.get(), &TDLDataLink::MasterSourceGone, this, [this] { ResetFilterShape(); });
    ResetFilterShape();
}

TDLQuery::~TDLQuery()
{
    // Closed here, while the parameters and the link still exist; the SQL dataset's
    // own destruction then finds nothing open.
    try {
        Close();
    } catch (...) {
    }
    FDataLink->SetMasterSource(nullptr);
}

// ---- the SQL text

void TDLQuery::SetSQL(const QStringList &Lines)
{
    FSQL = Lines;
    SQLChanged();
}

QString TDLQuery::SQLText() const
{
    return FSQL.join(u'\n');
}

void TDLQuery::SetSQLText(const QString &Text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = Text.split(lineBreak);
    // A text that ends with a line break has no empty last line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    if (Text.isEmpty())
        lines.clear();
    SetSQL(lines);
}

void TDLQuery::SQLChanged()
{
    Close();
    const QString text = SQLText();
    // The parameters of an earlier text never belong to this one: a select lists its
    // own at once, any other text on first use (it may name a table that a statement
    // before it creates, so it need not prepare yet).
    if (Database() && Database()->IsSelectSQL(text))
        ParseParams(text);
    else
        FParams.Clear();
    DataEvent(dePropertyChange, 0);
    SetSQLStr(text);
}

// ---- parameters

void TDLQuery::ParseParams(const QString &Text)
{
    if (Database())
        Database()->CreateParams(Text, FParams);
}

TParams &TDLQuery::Params()
{
    if (FParams.Count() == 0)
        ParseParams(SQLText());
    return FParams;
}

void TDLQuery::SetParams(const TParams &Value)
{
    FParams.AssignValues(Value);
}

int TDLQuery::ParamCount()
{
    return Params().Count();
}

TParam *TDLQuery::ParamByName(const QString &Name)
{
    return Params().ParamByName(Name);
}

QVariantList TDLQuery::ParamData() const
{
    QVariantList items;
    for (int i = 0; i < FParams.Count(); ++i) {
        const TParam *param = FParams[i];
        QVariantMap item{{QStringLiteral("Name"), param->Name()},
                         {QStringLiteral("DataType"), int(param->DataType())}};
        if (param->Bound())
            item.insert(QStringLiteral("Value"), param->Value().ToQVariant());
        items.append(item);
    }
    return items;
}

void TDLQuery::SetParamData(const QVariantList &Value)
{
    FParams.Clear();
    for (const QVariant &entry : Value) {
        const QVariantMap item = entry.toMap();
        TParam *param = FParams.AddParam();
        param->SetName(item.value(QStringLiteral("Name")).toString());
        param->SetDataType(TFieldType(item.value(QStringLiteral("DataType")).toInt()));
        if (item.contains(QStringLiteral("Value")))
            param->SetValue(Variant::FromQVariant(item.value(QStringLiteral("Value"))));
    }
}

void TDLQuery::CheckParams(bool RaiseUnset)
{
    if (TSQLiteParser::GetParser(SQLText())->IsExplainSQL())
        return;
    TDataSource *source = DataSource();
    if (source && source->DataSet()) {
        // An open follows the master only while the master has a record; ExecSQL
        // insists on the master's fields.
        if (RaiseUnset || source->DataSet()->Active())
            FillParamsFromMaster();
        return;
    }
    if (!RaiseUnset)
        return;
    for (int i = 0; i < FParams.Count(); ++i)
        if (!FParams[i]->Bound())
            throw Exception(QCoreApplication::translate("Stelvane", "Required param not set: ") + FParams[i]->Name());
}

void TDLQuery::FillParamsFromMaster()
{
    TDataSet *master = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!master)
        return;
    TParams &params = Params();
    for (int i = 0; i < params.Count(); ++i) {
        TParam *param = params[i];
        if (param->Bound())
            continue;
        AssignFieldValueToParam(master->FieldByName(QueryMasterFieldName(param->Name())), param);
        // Unbound again, so that the next run takes the master's value anew.
        param->SetBound(false);
    }
}

// ---- the master

void TDLQuery::SetDataSource(TDataSource *Value)
{
    if (Value && IsLinkedTo(Value))
        throw Exception(QCoreApplication::translate("Stelvane", "Circular reference"));
    FDataLink->SetMasterSource(Value);
    ResetFilterShape();
}

// ---- statements without rows

void TDLQuery::EnsureConnected()
{
    if (!Database())
        throw Exception(QCoreApplication::translate("Stelvane", "Database not assigned."));
    Database()->SetConnected(true);
}

void TDLQuery::ExecSQL()
{
    EnsureConnected();
    SetAborted(false);
    const std::unique_ptr<TSQLHandle> handle = Database()->CreateSQLHandle(SQLStr());
    const QScopedValueRollback executing(FExecuting, true);
    while (!handle->Complete() && !Aborted()) {
        Database()->Prepare(*handle);
        if (!handle->Prepared())
            continue; // empty text or a comment
        BindStatementParams(*handle);
        Database()->ExecuteNext(*handle);
    }
}

// ---- the SQL dataset's slots

void TDLQuery::BindStatementParams(TSQLHandle &SQLHandle)
{
    if (FParams.Count() == 0)
        ParseParams(SQLHandle.CurrentStatement());
    // Opening binds what the parameters hold, NULL for those nobody set; only a
    // statement run for its effect refuses to run without them.
    CheckParams(FExecuting);
    if (Database())
        Database()->BindParams(&SQLHandle, FParams);
}

TParams *TDLQuery::GetPagerParams()
{
    return FParams.Count() > 0 ? &FParams : nullptr;
}

void TDLQuery::SetSQLStr(const QString &Value)
{
    TDLSQLDataSet::SetSQLStr(Value);
    ResetFilterShape();
}

QString TDLQuery::GetBaseSQL()
{
    return SQLText();
}

// ---- opening

void TDLQuery::SetActive(bool Value)
{
    if (Value == Active())
        return;
    if (Value) {
        // The filter shape is a question to SQLite; without a connection the open
        // itself says what is missing.
        if (Database())
            Database()->SetConnected(true);
        QString sql = SQLText();
        if (Filtered() && !Filter().isEmpty() && GetServerFilter())
            sql = GetFilteredSQL();
        SetSQLStr(sql);
        // The pager binds the parameters as they stand, so a detail takes the
        // master's current values here; a closed master leaves them as they are.
        CheckParams(false);
    }
    TDLSQLDataSet::SetActive(Value);
}

// ---- the filter in SQL

void TDLQuery::ResetFilterShape()
{
    FFilterShape.reset();
    FFilteredSQL.clear();
    FFilteredSQLFor.clear();
    FFilteredSQLKnown = false;
}

QString TDLQuery::WrappedSQL(const QString &Base, const QString &Condition)
{
    const QString sql = QStringLiteral("SELECT * FROM (") + Base + QueryLineBreak
                        + QStringLiteral(") WHERE ") + Condition;
    return Database()->IsPreparableSQL(sql) ? sql : QString();
}

QString TDLQuery::AppendedSQL(const QString &Base, const QString &Condition)
{
    const QString sql = Base + QueryLineBreak + QStringLiteral(" WHERE ") + Condition;
    return Database()->IsPreparableSQL(sql) ? sql : QString();
}

TQueryFilterShape TDLQuery::GetFilterShape()
{
    if (FFilterShape)
        return *FFilterShape;
    // Asked again once connected: the answer comes from SQLite.
    if (!Database() || !Database()->GetConnected())
        return qfsNone;
    const QString text = SQLText().trimmed();
    const qsizetype semicolon = text.indexOf(u';');
    TQueryFilterShape shape = qfsNone;
    if (semicolon < 0 || semicolon == text.size() - 1) {
        const QString base = StripTrailingSemicolons(text);
        const auto parser = TSQLiteParser::GetParser(text);
        const QString always = QStringLiteral("1=1");
        if (parser->IsExplainSQL())
            shape = qfsNone;
        else if (parser->IsCompoundSelect())
            shape = WrappedSQL(base, always).isEmpty() ? qfsNone : qfsWrap;
        else if (!AppendedSQL(base, always).isEmpty())
            shape = qfsAppendWhere;
        // A select with its own WHERE, GROUP BY, ORDER BY or LIMIT takes no second
        // WHERE after it, but filters as well in an outer select.
        else if (!WrappedSQL(base, always).isEmpty())
            shape = qfsWrap;
    }
    FFilterShape = shape;
    return shape;
}

QString TDLQuery::GetFilteredSQL()
{
    const QString filter = FilterOptions().testFlag(System::foCaseInsensitive)
                               ? QStringLiteral("I:") + Filter()
                               : QStringLiteral("S:") + Filter();
    if (FFilteredSQLKnown && FFilteredSQLFor == filter)
        return FFilteredSQL;
    if (!Database() || !Database()->GetConnected())
        return QString();
    QString sql;
    const QString condition = GetServerFilterExpression();
    if (!condition.isEmpty()) {
        const QString base = StripTrailingSemicolons(SQLText());
        switch (GetFilterShape()) {
        case qfsAppendWhere:
            sql = AppendedSQL(base, condition);
            if (sql.isEmpty())
                sql = WrappedSQL(base, condition);
            break;
        case qfsWrap: sql = WrappedSQL(base, condition); break;
        case qfsNone: break;
        }
    }
    FFilteredSQL = sql;
    FFilteredSQLFor = filter;
    FFilteredSQLKnown = true;
    return sql;
}

bool TDLQuery::GetServerFilter()
{
    if (Filtered() && !Filter().isEmpty())
        return !GetFilteredSQL().isEmpty();
    return GetFilterShape() != qfsNone;
}

} // namespace Jorv::SQLite3
