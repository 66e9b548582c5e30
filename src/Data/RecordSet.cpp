#include "Data/RecordSet.h"

#include "System/Platform/Exception.h"
#include "System/UnicodeTools.h"

// The connection hands out one of these for every short one-shot query (pragma
// answers, name lists, check results). It is not a dataset: no cursor, no types, no
// editing beyond setting strings. Table data goes through the datasets instead.

namespace Jorv::Data {

namespace {
const QString RecordSetAssertionFailure = QStringLiteral("Assertion failure");
}

void TRecordSet::Clear()
{
    FRecs.clear();
    FNames.clear();
}

void TRecordSet::AddField(const QString &Name)
{
    // Rows hold one string per column; a column added later would leave them short.
    if (!FRecs.isEmpty())
        throw System::EAssertionFailed(
            QStringLiteral("TRecordSet: Adding column is not allowed if result set not empty."));
    FNames.append(Name);
}

void TRecordSet::Append()
{
    FRecs.append(QStringList(FNames.size(), QString()));
}

int TRecordSet::FieldIndex(const QString &FieldName) const
{
    for (qsizetype i = 0; i < FNames.size(); ++i) {
        if (System::SameTextByLocale(FNames.at(i), FieldName))
            return int(i);
    }
    throw System::EAssertionFailed(RecordSetAssertionFailure);
}

void TRecordSet::CheckCell(int RecNo, int FieldNo) const
{
    if (RecNo < 0 || RecNo >= FRecs.size() || FieldNo < 0 || FieldNo >= FNames.size())
        throw System::EAssertionFailed(RecordSetAssertionFailure);
}

QString TRecordSet::GetValueByName(int RecNo, const QString &FieldName) const
{
    return GetValue(RecNo, FieldIndex(FieldName));
}

void TRecordSet::SetValueByName(int RecNo, const QString &FieldName, const QString &Value)
{
    SetValue(RecNo, FieldIndex(FieldName), Value);
}

QString TRecordSet::GetValue(int RecNo, int FieldNo) const
{
    CheckCell(RecNo, FieldNo);
    return FRecs.at(RecNo).at(FieldNo);
}

void TRecordSet::SetValue(int RecNo, int FieldNo, const QString &Value)
{
    CheckCell(RecNo, FieldNo);
    FRecs[RecNo][FieldNo] = Value;
}

std::shared_ptr<IRecordSet> NewRecordSet()
{
    return std::make_shared<TRecordSet>();
}

} // namespace Jorv::Data
