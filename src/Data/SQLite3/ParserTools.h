#pragma once

#include "Data/SQLite3/SQLClasses.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

namespace Jorv::SQLite3 {

// The one statement of Text, handed to the caller; null when the text does not parse
// (ErrorMessage is then the full error listing) or holds no statement or several
// (ErrorMessage is then empty).
std::unique_ptr<TSQLStmt> ParseStatement(const QString &Text, QString &ErrorMessage);
std::unique_ptr<TSQLStmt> TryParseStatement(const QString &Text);
// Raises System::Exception "Parsing unsuccessful: " and the error listing when
// ParseStatement gives nothing.
std::unique_ptr<TSQLStmt> ParseStatementOrRaise(const QString &Text);

// Whether the character at Index (1-based) is ";"; false for an index outside Text.
bool EndsWithSemicolon(const QString &Text, int Index);
// Text ended by ";": unchanged when its last character is a ";" that ends a
// statement; a comment left open at the end is closed first.
QString AddTrailingSemicolon(const QString &Text);

// Every statement of the script regenerated in the configured style, each followed by
// ";" and an empty line. Raises System::Exception with the error listing when the
// script does not parse.
QString FormatSQLScript(const QString &Text);

// SQL with the value of every ATTACH ... KEY clause, of every key pragma (key,
// rekey, hexkey, hexrekey and their text forms) and of every key parameter of a URI
// filename (URIKeyValueSpans) replaced by as many asterisks as it has characters, so
// that positions in the text stay valid. For every place a
// statement's text goes to other than SQLite: error messages, events, logs.
QString MaskEncryptionKeys(const QString &SQL);
// The key pragma that the first statement of SQL sets (a value follows it; an
// EXPLAIN in front changes nothing, SQLite applies a key while it prepares): its name
// in lower case (key, rekey, hexkey, hexrekey, textkey, textrekey) and the schema it
// names, both read as SQLite reads them, dequoted and folded from A to Z only. Empty
// when the statement is no such pragma.
struct TKeyPragmaUse
{
    QString Name;
    QString Schema; // empty when the pragma names none
};
TKeyPragmaUse KeyPragmaOf(const QString &SQL);
// The bind parameter ("?", "?2", ":k") that alone makes up the KEY clause of the
// ATTACH that SQL starts with; empty when there is none or the clause holds more.
QString AttachKeyParameter(const QString &SQL);
// Where the values of the URI parameters that carry a key (key, hexkey, textkey, as
// SQLite3 Multiple Ciphers reads them; names in any case, percent escapes decoded) lie
// in Literal, a string literal or quoted name as written, quotes included, that holds a
// "file:" URI. Each span is an offset into Literal and a length; none for other texts.
struct TTextSpan
{
    qsizetype Pos = 0;
    qsizetype Len = 0;
};
QList<TTextSpan> URIKeyValueSpans(QStringView Literal);
// Message with every piece of a key of SQL masked: SQLite quotes the text around a
// fault in its messages ("unrecognized token: \"'secr\""), and that text can be a key.
QString MaskEncryptionKeysInMessage(const QString &Message, const QString &SQL);

} // namespace Jorv::SQLite3
