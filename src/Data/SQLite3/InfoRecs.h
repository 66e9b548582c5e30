#pragma once

#include "System/Platform/FieldType.h"

#include <QList>
#include <QString>

namespace Jorv::SQLite3 {

// One result column of a query. The parser fills TableIndex, FieldName and
// FieldAlias; the connection fills the rest from what SQLite reports.
struct TFieldInfoRec
{
    int TableIndex = 0; // into the query's table records; -1 when none matches
    QString FieldName;
    QString OriginalFieldName;
    QString FieldAlias;
    QString FinalName;
    QString DeclaredType;
    System::TFieldType DataType = System::ftUnknown;
    bool Hidden = false;
    bool Generated = false;
};
using TFieldInfoRecs = QList<TFieldInfoRec>;

// One table a query reads. The parser fills the three names; the connection the rest.
struct TTableInfoRec
{
    QString DatabaseName;
    QString TableName;
    QString TableAlias;
    int RowIDIndex = 0;
    QString RowIDField;
    QString KeyFieldNames;
    QString OriginKeyFieldNames;
};
using TTableInfoRecs = QList<TTableInfoRec>;

// Appends an empty record and gives its index.
qsizetype AddFieldInfoRec(TFieldInfoRecs &Recs);

} // namespace Jorv::SQLite3
