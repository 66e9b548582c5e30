#pragma once

#include "Data/SQLite3/BaseParser.h"

#include <memory>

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

// The one statement of Text, handed to the caller; null when the text does not parse
// (ErrorMessage is then the short listing of the first error) or when it holds no
// statement or more than one (ErrorMessage is then empty).
std::unique_ptr<TSQLStmt> ParseSingleStatement(const QString &Text, QString &ErrorMessage);

} // namespace Jorv::SQLite3
