#pragma once

// What the grammar tests ask of a parse: the codes of its errors and its first
// statement as the class it should be.

#include "Data/SQLite3/BaseParser.h"

#include <vector>

namespace BaseParserTest {

inline std::vector<int> ErrorCodes(const Jorv::SQLite3::TSQLiteBaseParser &Parser)
{
    std::vector<int> codes;
    for (const Jorv::SQLite3::TCocoError &error : Parser.ErrorList())
        codes.push_back(error.ErrorCode);
    return codes;
}

// The first statement, or null when there is none or it is of another class.
template <class T>
T *First(const Jorv::SQLite3::TSQLiteBaseParser &Parser)
{
    return Parser.SQLList().IsEmpty() ? nullptr : dynamic_cast<T *>(Parser.SQLList()[0]);
}

} // namespace BaseParserTest
