/*
 * Gives the shared rescue window its repair captions and its engine, and adds no options of its
 * own. The base class settles the destination and then calls RunEngine, whose callbacks feed the
 * base class's log, progress bar and swap events. ShowRepairWindow sets the database and the
 * events before showing, because the proposed file name comes from the database's path.
 */
#include "View/Repair.h"

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/Repair.h"

#include <QCoreApplication>

#include <memory>

namespace Stelvane {

TfrmRepair::TfrmRepair(QWidget *Owner)
    : TRescueWindow(Owner, {QCoreApplication::translate("Stelvane", "Repair database"), QStringLiteral("Repair"),
                            QStringLiteral("Repair"), QStringLiteral("_repaired"),
                            QCoreApplication::translate("Stelvane", "Stop repair?"), 33})
{
}

void TfrmRepair::RunEngine(const QString &Source, const QString &Dest, const QByteArray &Key, bool InPlace)
{
    Jorv::SQLite3::TSQLiteRepair engine;
    // Continue goes back to the engine through this reference; LogLine sets it to false after a
    // confirmed Stop.
    engine.SetCallback([this](const QString &Text, bool &Continue) { LogLine(Text, Continue); });
    engine.SetOnProgress([this](qint64 Position) { Progress(Position); });
    engine.SetOnTotal([this](qint64 Records) { Total(Records); });
    engine.SetPreserveRowID(true);
    engine.SetBeforeRepair([this] { BeforeSwap(); });
    engine.SetAfterRepair([this] { AfterSwap(); });
    // The connection's library is the process's; a connection made on another one (a
    // test's) is repaired with its own.
    Jorv::SQLite3::TSQLite3Driver *driver = Driver() ? Driver() : &Jorv::SQLite3::SQLite3Driver();
    // Last, as the engine works with what was set above.
    engine.SQLiteRepair(driver, Source, Dest, Key, InPlace);
}

void ShowRepairWindow(Jorv::SQLite3::TDLSQLiteDatabase *database, const Jorv::System::TNotifyEvent &before,
                     const Jorv::System::TNotifyEvent &after)
{
    auto form = std::make_unique<TfrmRepair>();
    form->SetDatabase(database);
    form->SetSwapEvents(before, after);
    form->ShowModal();
}

} // namespace Stelvane
