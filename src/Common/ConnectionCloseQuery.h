#pragma once

#include <QList>

#include <functional>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

class IDatabaseCommandPrompts;

// Asks before connections close, as closing the program does: first whether pending
// edits of the pages on them are applied, then whether their open transactions are
// committed or rolled back. A connection never closes with a transaction open, which
// SQLite would roll back without a word.
class TConnectionCloseQuery
{
public:
    using TConnections = QList<Jorv::SQLite3::TDLSQLiteDatabase *>;

    explicit TConnectionCloseQuery(IDatabaseCommandPrompts &prompts);

    // The pages' edits, answered by whoever owns the pages; none without them.
    std::function<bool(const TConnections &)> HasPendingEdits;
    std::function<void(const TConnections &)> ApplyPendingEdits;

    // False when the user chose Cancel: nothing may close then.
    bool CanClose(const TConnections &connections) const;

private:
    IDatabaseCommandPrompts &FPrompts;
};

} // namespace Stelvane
