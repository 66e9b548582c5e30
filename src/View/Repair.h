#pragma once

// The repair window of the database page: copies what can still be read from the
// database through SQL into a new file, or into the same file by way of a copy beside
// it (the shared window: RescueWindow.h).

#include "System/Platform/Method.h"
#include "View/RescueWindow.h"

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

class TfrmRepair : public TRescueWindow
{
    Q_OBJECT

public:
    explicit TfrmRepair(QWidget *Owner = nullptr);

protected:
    void RunEngine(const QString &Source, const QString &Dest, const QByteArray &Key, bool InPlace) override;
};

// Shows the window modally for the connection's database. Before runs ahead of an
// in-place swap of the file, After once it is done.
void ShowRepairWindow(Jorv::SQLite3::TDLSQLiteDatabase *database, const Jorv::System::TNotifyEvent &before,
                     const Jorv::System::TNotifyEvent &after);

} // namespace Stelvane
