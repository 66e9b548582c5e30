#pragma once

// The SQL texts that the keyset pager wraps around its text, and where its own
// parameters start. The analysis itself (does a text qualify for seeking, which column
// is the key) is part of TKeysetCursorPager and lives in KeysetAnalysis.cpp.

#include "Data/SQLite3/Driver.h"

#include <QString>

namespace Jorv::SQLite3 {

// Every text names the key in brackets and reads the pager's text as a subquery; the
// pager's own parameters ("?") come last, after any of the text itself.
class TKeysetSQL
{
public:
    // Base: the pager's text; it is trimmed of blanks and trailing semicolons here.
    TKeysetSQL(const QString &Base, const QString &KeyColumn, bool Descending);

    // Rows from a key on (bound first), at most a limit of them (bound second).
    QString Seek() const;
    // Keys before a key (bound first), nearest first, at most a limit of them.
    QString KeyBefore() const;
    // Keys from the last one back, at most a limit of them.
    QString KeyLast() const;
    // Every key in key order.
    QString Ladder() const;
    QString Min() const;
    QString Max() const;
    // NamesKey: count the rows whose key is not null, so SQLite may count on its index.
    QString Count(bool NamesKey) const;
    // The number of rows before a key (bound).
    QString RowOfKey() const;
    static QString Plan(const QString &SeekSQL);

private:
    QString FBase;
    QString FKey;
    QString FOrder;   // "asc" or "desc"
    QString FReverse; // the other one
    QString FFrom;    // ">=" or "<="
    QString FBefore;  // "<" or ">"
};

// The bind index of the first of the N parameters the pager put at the end of Stmt.
int TrailingParamIndex(const TSQLite3Driver &Driver, sqlite3_stmt *Stmt, int N);

} // namespace Jorv::SQLite3
