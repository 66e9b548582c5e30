#include "Common/DDLViewModel.h"

#include "Data/DbCommon/BaseMetadata.h"
#include "Data/SQLite3/ParserTools.h"

namespace Stelvane {

// A text that does not parse cannot be reformatted: the parser's error goes to whoever
// changed the property (in the program, the application's handler) and the page keeps
// the text it showed.

TStelvaneDDLViewModel::TStelvaneDDLViewModel()
{
    SetTitle(tr("DDL"));
}

TStelvaneDDLViewModel::~TStelvaneDDLViewModel() = default;

void TStelvaneDDLViewModel::SetShowFormatted(bool value)
{
    if (FShowFormatted == value)
        return;
    FShowFormatted = value;
    UpdateDDL();
    NotifyPropertyChanged(QStringLiteral("ShowFormatted"));
}

void TStelvaneDDLViewModel::SetCurrentObject(QObject *value)
{
    if (FCurrentObject == value)
        return;
    FCurrentObject = value;
    NotifyPropertyChanged(QStringLiteral("CurrentObject"));
    UpdateDDL();
}

void TStelvaneDDLViewModel::SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value)
{
    if (FCurrentMetadata == value)
        return;
    FCurrentMetadata = value;
    NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
    UpdateDDL();
}

void TStelvaneDDLViewModel::MetadataAfterRefresh(QObject *)
{
    UpdateDDL();
}

void TStelvaneDDLViewModel::UpdateDDL()
{
    QString text;
    if (FCurrentMetadata) {
        if (const auto *item = qobject_cast<const Jorv::DbCommon::TMetadataBaseItem *>(FCurrentObject.data()))
            text = item->DDL();
        else
            text = FCurrentMetadata->DDL();
        if (FShowFormatted)
            text = Jorv::SQLite3::FormatSQLScript(text);
    }
    SetDDL(text);
}

} // namespace Stelvane
