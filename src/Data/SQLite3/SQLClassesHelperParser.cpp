#include "Data/SQLite3/SQLClassesHelperParser.h"

// Kept apart from the parser facade: the syntax tree parses its own fragments with it
// and needs none of the facade's questions, its compacted retry or its token record.
// Setting the text it holds already keeps the results of that parse.
//
// The tree's writers that take SQL text call it directly rather than through a hook
// that the facade would install: both live in the same library, and a hook set by a
// static initializer can be dropped by the linker together with its object file.
//
// Example:
//     TSQLiteHelperParser parser;
//     parser.SetSQL(u"insert into t values (1); delete from u"_s);
//     parser.Successful();   // the two statements are in parser.SQLList()
//
//     QString error;
//     ParseSingleStatement(u"select from"_s, error);   // null, error "    1  select from ..."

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

std::unique_ptr<TSQLStmt> ParseSingleStatement(const QString &Text, QString &ErrorMessage)
{
    ErrorMessage.clear();
    TSQLiteHelperParser parser;
    parser.SetSQL(Text);
    if (parser.Successful() && parser.SQLList().Count() == 1)
        return parser.SQLList().Extract(0);
    ErrorMessage = parser.FriendlyErrorMessage();
    return nullptr;
}

} // namespace Jorv::SQLite3
