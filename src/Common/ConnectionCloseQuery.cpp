/*
 * Settles pending edits and open transactions before connections close, and tells the caller
 * whether closing may go on. CanClose asks about edits first, through callbacks that may be left
 * unset, and then about transactions, so that one left open by applying the edits is still found.
 * Cancel in either question stops the closing.
 */
#include "Common/ConnectionCloseQuery.h"

#include "Common/DatabaseCommandPrompts.h"
#include "Data/SQLite3/Database.h"

#include <QCoreApplication>

namespace Stelvane {

TConnectionCloseQuery::TConnectionCloseQuery(IDatabaseCommandPrompts &prompts)
    : FPrompts(prompts)
{}

bool TConnectionCloseQuery::CanClose(const TConnections &connections) const
{
    if (HasPendingEdits && HasPendingEdits(connections)) {
        const int answer = FPrompts.AskOption(
            QCoreApplication::translate("Stelvane", "Pending changes"),
            QCoreApplication::translate("Stelvane", "Apply pending changes?"),
            {QCoreApplication::translate("Stelvane", "Apply"),
             QCoreApplication::translate("Stelvane", "Do not apply"),
             QCoreApplication::translate("Stelvane", "Cancel")},
            0, 2);
        // The answer is the index of the chosen option: 2 stops here, 1 goes on with the edits
        // left unapplied.
        if (answer == 2)
            return false;
        if (answer == 0 && ApplyPendingEdits)
            ApplyPendingEdits(connections);
    }
    TConnections inTransaction;
    for (Jorv::SQLite3::TDLSQLiteDatabase *connection : connections) {
        if (connection && connection->InTransaction())
            inTransaction.append(connection);
    }
    if (inTransaction.isEmpty())
        return true;
    const int answer = FPrompts.AskOption(
        QCoreApplication::translate("Stelvane", "Active transaction"),
        QCoreApplication::translate("Stelvane", "Commit or rollback active transactions?"),
        {QCoreApplication::translate("Stelvane", "Commit"), QCoreApplication::translate("Stelvane", "Rollback"),
         QCoreApplication::translate("Stelvane", "Cancel")},
        0, 2);
    // Cancel leaves the transactions open, but edits applied above are not undone.
    if (answer == 2)
        return false;
    for (Jorv::SQLite3::TDLSQLiteDatabase *connection : inTransaction) {
        if (answer == 0)
            connection->Commit();
        else
            connection->Rollback();
    }
    return true;
}

} // namespace Stelvane
