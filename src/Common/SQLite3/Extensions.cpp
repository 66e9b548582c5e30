/*
 * Keeps a displayed list of extensions in step with the driver and one connection. Update gathers
 * the present state in a temporary list, removes entries that are gone, copies changed flags and
 * captures the registrations of new entries through the capture driver. FindExtension decides in
 * each of these steps whether two entries are the same.
 */
#include "Common/SQLite3/Extensions.h"

#include "Common/SQLite3/DriverHackExtensionDetail.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>

namespace Stelvane {

namespace {

// Prefers the connection's own driver and falls back to the process-wide one when there is no
// connection or its driver is of another class.
TSQLite3DriverHackExtensionDetail &captureDriver(Jorv::SQLite3::TDLSQLiteDatabaseExt *database)
{
    if (database) {
        if (auto *own = dynamic_cast<TSQLite3DriverHackExtensionDetail *>(database->SQLite3Driver()))
            return *own;
    }
    auto *process = dynamic_cast<TSQLite3DriverHackExtensionDetail *>(&Jorv::SQLite3::SQLite3Driver());
    if (!process)
        throw Jorv::System::EInvalidCast(
            QCoreApplication::translate("Stelvane", "Invalid class typecast: the SQLite driver cannot list "
                                                    "what extensions register"));
    return *process;
}

// An automatic extension the connection records as well is one entry, as the
// connection has it: a second entry for it would flip the first one's flags back and
// forth, so that every update would report a change.
void appendInfos(TExtensionList &list, const Jorv::SQLite3::TExtensionList &source, bool loaded)
{
    for (qsizetype i = 0; i < source.Count(); ++i) {
        const Jorv::SQLite3::TSQLiteExtension *item = source.Items(i);
        // The driver's list holds automatic extensions by definition; for a connection the item
        // itself says.
        const bool isAuto = loaded ? item->Auto() : true;
        if (TSQLiteExtensionInfo *listed = list.FindExtension(item->FileName(), item->EntryPoint())) {
            listed->SetAuto(isAuto);
            // Loaded is only ever raised here: an extension added from the driver's list as not
            // loaded becomes loaded when the connection has it too, and no later duplicate takes
            // that back.
            listed->SetLoaded(listed->Loaded() || loaded);
            continue;
        }
        list.Add(new TSQLiteExtensionInfo(item->FileName(), item->EntryPoint(), isAuto, loaded));
    }
}

} // namespace

TSQLiteExtensionInfo *TExtensionList::FindExtension(const QString &fileName, const QString &entryPoint) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        TSQLiteExtensionInfo *info = Items(i);
        if (info->FileName() == fileName && info->EntryPoint().compare(entryPoint, Qt::CaseInsensitive) == 0)
            return info;
    }
    return nullptr;
}

bool TExtensionList::Update(Jorv::SQLite3::TDLSQLiteDatabaseExt *database)
{
    // Comes before any change, so that a driver of the wrong class leaves the list as it was.
    TSQLite3DriverHackExtensionDetail &driver = captureDriver(database);
    TExtensionList current;
    appendInfos(current, driver.AutoExtensions(), false);
    if (database)
        appendInfos(current, database->Extensions(), true);

    bool changed = false;
    // Backwards, because a deletion moves the later entries down, and these have been looked at
    // already.
    for (qsizetype i = Count() - 1; i >= 0; --i) {
        if (!current.FindExtension(Items(i)->FileName(), Items(i)->EntryPoint())) {
            Delete(i);
            changed = true;
        }
    }
    for (qsizetype i = 0; i < current.Count(); ++i) {
        const TSQLiteExtensionInfo *wanted = current.Items(i);
        if (TSQLiteExtensionInfo *listed = FindExtension(wanted->FileName(), wanted->EntryPoint())) {
            if (listed->Auto() != wanted->Auto()) {
                listed->SetAuto(wanted->Auto());
                changed = true;
            }
            if (listed->Loaded() != wanted->Loaded()) {
                listed->SetLoaded(wanted->Loaded());
                changed = true;
            }
            continue;
        }
        auto *added = new TSQLiteExtensionInfo(wanted->FileName(), wanted->EntryPoint(), wanted->Auto(),
                                               wanted->Loaded());
        // The entry joins the list after its capture succeeds. On an error it is freed and stays
        // unlisted, so the next update tries it again; changes made to the list before that
        // remain.
        try {
            driver.UpdateExtensionInfo(*added);
        } catch (...) {
            delete added;
            throw;
        }
        Add(added);
        changed = true;
    }
    return changed;
}

} // namespace Stelvane
