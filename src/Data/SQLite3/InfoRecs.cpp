#include "Data/SQLite3/InfoRecs.h"

// The records in which a query's result columns and tables travel from the parser to
// the connection: plain values, so that the two can fill them in turn.

namespace Jorv::SQLite3 {

qsizetype AddFieldInfoRec(TFieldInfoRecs &Recs)
{
    Recs.append(TFieldInfoRec());
    return Recs.size() - 1;
}

} // namespace Jorv::SQLite3
