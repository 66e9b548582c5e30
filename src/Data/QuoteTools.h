#pragma once

#include <QString>
#include <QStringList>

namespace Jorv::Data {

// How generated SQL quotes identifiers.
enum TQuoteChars : quint8 {
    qcDoubleQuotes,
    qcBrackets,
};

// The opening and the closing quote, "[]" until the shell sets the style. Safe to
// read on any thread while the main thread sets it.
QString IdentifierQuoteChars();
TQuoteChars GetIdentifierQuoteChars();
void SetIdentifierQuoteChars(TQuoteChars QuoteChars);

// Read by the table editor of the schema model; nothing here uses it.
bool RestoreQuotingStyle();
void SetRestoreQuotingStyle(bool Value);

// Quoting one name. A name "as SQL" is text that may already carry quotes; a raw name
// is one as the database stores it (sqlite_master, pragma results), where quote
// characters are part of the name.

// Letters, digits and underscores, not starting with a digit; keywords count too.
bool IsPlainIdentifier(const QString &Name);
bool IsQuotedIdentifier(const QString &Name);
// Quotes a raw name, whatever it looks like.
QString QuoteIdentifierAlways(const QString &Name);
// A raw name as SQL: bare where SQLite reads it bare as the same name, else quoted
// always, so that a table really called [t] stays apart from the table t.
QString QuoteRawIdentifierIfNeeded(const QString &Name);
// Quotes a name as SQL: one already quoted, and "*", stay as they are, except that a
// name in single quotes is quoted again in the configured style.
QString QuoteIdentifier(const QString &Name);
QString DequoteIdentifier(const QString &Name);
// A name as SQL, without quotes where SQLite reads it bare as the same name: a plain
// identifier that is none of SQLite's reserved or value words (null, true, select).
QString QuoteIdentifierIfNeeded(const QString &Name);
QString QuoteNonEmptyIdentifierIfNeeded(const QString &Name);

// Qualified names. Positions are 1-based and advance past what was read; the parts
// that come out are raw names.

QString ExtractNamePart(const QString &Text, qsizetype &Position);
void SplitQualifiedName(const QString &Text, QString &Schema, QString &Name);
void SplitThreePartName(const QString &Text, QString &First, QString &Second, QString &Third);
QString QuoteQualifiedName(const QString &Schema, const QString &Name);
QString QuoteObjectName(const QString &Schema, const QString &Name);
QString QuoteThreePartName(const QString &First, const QString &Second, const QString &Third);
QString QuoteQualifiedNameIfNeeded(const QString &Schema, const QString &Name);
// Raw parts (as sqlite_master or a pragma give them): quoted always, or only where
// SQLite needs it; no schema part when Schema is empty.
QString QuoteRawQualifiedName(const QString &Schema, const QString &Name);
QString QuoteRawQualifiedNameIfNeeded(const QString &Schema, const QString &Name);
QString RequoteQualifiedName(const QString &Text);
QString RequoteObjectName(const QString &Text);
QString RequoteQualifiedNameIfNeeded(const QString &Text);

// The main schema.

QString SchemaOrMain(const QString &Schema);
QString QualifyWithMainSchema(const QString &Text);
QString RemoveMainSchema(const QString &Text);
bool HasTableQualifier(const QString &Text);

// Comparison, folding only A to Z as SQLite does.

bool SameIdentifier(const QString &A, const QString &B);
bool SameObjectName(const QString &A, const QString &B);
bool SameQualifiedName(const QString &A, const QString &B, bool CaseSensitive);
bool ContainsIdentifier(const QStringList &List, const QString &Name);
bool ContainsObjectName(const QStringList &List, const QString &Name);
// A sort comparer over the dequoted lines Index1 and Index2 of List.
int CompareDequotedText(const QStringList &List, qsizetype Index1, qsizetype Index2);

// Lists of names.

QString ExtractListItem(const QString &Text, qsizetype &Position, QChar Separator);
void SplitIdentifierList(const QString &Text, QStringList &List, QChar Separator);
void QuoteStrings(QStringList &List);
void QuoteStringsIfNeeded(QStringList &List);
void DequoteStrings(QStringList &List);
QString JoinIdentifierList(const QStringList &List, bool QuoteAlways, QChar Separator);

} // namespace Jorv::Data
