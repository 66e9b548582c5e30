#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The exact SQL text of a filter: the part of the filter language's SQL writer
// (ExprSQL.cpp) that the connection asks before it hands a filter to SQLite.

namespace Jorv::Data {

// What a filter's value can be, as far as its SQL text must know.
enum class TFilterValueKind : quint8 {
    Unknown, // anything, or a name SQLite cannot use in the evaluator's sense
    Null,
    Boolean,
    Integer,
    Real,
    Text,
};

// What a dataset knows of one column that a filter names: the kind every value of it
// has (or Null), the largest magnitude of a number column, and whether every text of a
// text column is ASCII.
struct TFilterColumnFacts
{
    TFilterValueKind Kind = TFilterValueKind::Unknown;
    double Magnitude = 0;
    bool AsciiOnly = false;
};

// Answers the facts of a name as the filter writes it (brackets and quotes included).
using TFilterColumnLookup = std::function<TFilterColumnFacts(const QString &Ident)>;

// The filter in SQLite's words only where SQLite gives every row the evaluator's
// answer, with the case-insensitive option as given; empty otherwise, so that the
// filter stays with the evaluator. The two languages part where a filter adds texts,
// divides integers, takes NOT, AND or OR of numbers, orders texts, mixes kinds or
// leaves the 53 bits that both count integers in exactly; such a filter stays.
QString FilterExpressionToExactSQL(const QString &Filter, bool CaseInsensitive,
                                   const TFilterColumnLookup &Columns);

// The LIKE pattern as a GLOB pattern: the same match with letter case kept.
QString LikePatternToGlob(const QString &Pattern);

} // namespace Jorv::Data
