#include "Data/SQLite3/SQLDataSet.h"

namespace Jorv::SQLite3 {

// Editing arrives with the editable results; until then every result is read-only.

bool TDLSQLDataSet::RefreshCurrentRow() { return false; }
System::Variant TDLSQLDataSet::GetActualOldValue(System::TField *) { return System::Variant(); }
bool TDLSQLDataSet::TryGetFieldAsStoredText(System::TField *, QString &Text)
{
    Text.clear();
    return false;
}
void TDLSQLDataSet::SetFieldAsStoredText(System::TField *, const QString &) {}
QString TDLSQLDataSet::GetDeclaredType(System::TField *) { return QString(); }
bool TDLSQLDataSet::RelocateAfterPost() { return TDLDataSet::RelocateAfterPost(); }
void TDLSQLDataSet::InternalDelete() { TDLDataSet::InternalDelete(); }
void TDLSQLDataSet::InternalPost() { TDLDataSet::InternalPost(); }
void TDLSQLDataSet::AddHiddenKeyColumns(QString &) {}
void TDLSQLDataSet::AnalyseKeys()
{
    FCannotModifyReason.clear();
    FCanModify = false;
}
void TDLSQLDataSet::NoteWrittenRow(int) {}
void TDLSQLDataSet::MarkPostedRowLost() {}
bool TDLSQLDataSet::KeyOfActiveRecord(qint64 &Key)
{
    Key = 0;
    return false;
}

} // namespace Jorv::SQLite3
