#include "Data/SQLite3/SQLClassesHelperParser.h"

// Kept apart from the parser facade: the syntax tree parses its own fragments with it
// and needs none of the facade's questions, its compacted retry or its token record.
// Setting the text it holds already keeps the results of that parse.
//
// Example:
//     TSQLiteHelperParser parser;
//     parser.SetSQL(u"insert into t values (1); delete from u"_s);
//     parser.Successful();   // the two statements are in parser.SQLList()

namespace Jorv::SQLite3 {

TSQLiteHelperParser::TSQLiteHelperParser(QObject *AOwner)
    : TSQLiteBaseParser(AOwner)
{}

void TSQLiteHelperParser::SetSQL(const QString &Value)
{
    if (Value == FSQL)
        return;
    FSQL = Value;
    SourceStream() = Value;
    Execute();
}

} // namespace Jorv::SQLite3
