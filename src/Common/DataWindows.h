#pragma once

// The windows that edit one value, one row or many rows live in the View library, which
// the main view model, below it, cannot name. The program's start puts each window's
// entry here; an entry left empty says that the window is not in this build.

#include "Common/SearchTarget.h"

#include <QString>

class QObject;

#include <functional>

namespace Jorv::System {
class TDataSet;
class TField;
} // namespace Jorv::System

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
} // namespace Jorv::SQLite3

namespace Jorv::Controls {
class TDataSearch;
} // namespace Jorv::Controls

namespace Stelvane {
class TMetadataList;
} // namespace Stelvane

namespace Stelvane {

struct TDataWindows
{
    using TField = Jorv::System::TField;
    using TDataSet = Jorv::System::TDataSet;
    using TDatabase = Jorv::SQLite3::TDLSQLiteDatabase;

    std::function<void(TField *Field)> EditText;
    // Whether the JSON editor may open on the cell; when not, the caller says why.
    std::function<bool(TField *Field, TDatabase *Database)> CanEditJson;
    std::function<void(TField *Field, TDatabase *Database)> EditJson;
    std::function<bool(TField *Field)> IsNumericField;
    std::function<void(TField *Field)> EditNumber;
    std::function<void(TField *Field, TDatabase *Database)> Inspect;
    std::function<void(TField *Field)> EditBlob;
    std::function<void(TField *Field)> EditImage;
    std::function<void(TDataSet *DataSet)> EditRecord;
    // Runs the generator on the table; RecordCount goes in and comes back as the user left
    // it. The answer is whether rows were written.
    std::function<bool(int &RecordCount, const QString &TableName, TDatabase *Database)> GenerateRandomData;
    // The one query history window: shown, made on first use, with what its "Open in New
    // Tab" calls; freed when the main window closes.
    using TOpenSQL = std::function<void(QObject *Sender, const QString &SQL)>;
    std::function<void(const TOpenSQL &OpenSQL)> ShowQueryHistory;
    std::function<void()> CloseQueryHistory;
    // The one Find window: made on first use, shown with the target (kept while a search
    // runs), the grid find controller it continues and the way back to a hit's row.
    std::function<void(TMetadataList *List, const TSearchTarget &Target, Jorv::Controls::TDataSearch *DataSearch,
                       const TSearchNavigateEvent &Navigate)>
        ShowDatabaseSearch;
    std::function<void()> FreeDatabaseSearch;
    // Whether the grid is the Find window's own result grid.
    std::function<bool(const QObject *Grid)> IsDatabaseSearchGrid;
};

TDataWindows &DataWindows();

// Raised when the slot of the named window ("hex editor") was never filled.
[[noreturn]] void DataWindowMissing(const char *Window);

} // namespace Stelvane
