// The query history window and the SQL log page of the main view model.

#include "Common/MainViewModel.h"

#include "Common/DataWindows.h"
#include "Common/LogViewModel.h"

namespace Stelvane {

void TStelvaneMainViewModel::QueryHistoryExecute(QObject *)
{
    if (!DataWindows().ShowQueryHistory)
        DataWindowMissing("query history window");
    DataWindows().ShowQueryHistory(
        [this](QObject *sender, const QString &sql) { NewSQLTabWithSQL(sender, sql); });
}

void TStelvaneMainViewModel::SQLLogExecute(QObject *)
{
    // Made on first use, so that no connection is hooked before the log is asked for;
    // it goes with the other pages.
    auto *log = qobject_cast<TStelvaneLogViewModel *>(SelectPageOfClass(&TStelvaneLogViewModel::staticMetaObject));
    if (log)
        log->SetMetadataList(FMetadataList);
}

} // namespace Stelvane
