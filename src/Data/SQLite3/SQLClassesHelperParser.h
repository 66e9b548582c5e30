#pragma once

#include "Data/SQLite3/BaseParser.h"

namespace Jorv::SQLite3 {

// The parser that the syntax tree uses for fragments (a trigger body, an expression
// text): one parse per text, no second attempt and no record of the tokens.
class TSQLiteHelperParser : public TSQLiteBaseParser
{
public:
    explicit TSQLiteHelperParser(QObject *AOwner = nullptr);

    const QString &SQL() const { return FSQL; }
    // Parses Value, unless it is exactly the text parsed last.
    void SetSQL(const QString &Value);

private:
    QString FSQL;
};

} // namespace Jorv::SQLite3
