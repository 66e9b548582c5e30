// The generators that need names only: transactions, pragmas, the statements on a
// table given by name, row copies and the schema table. Every schema and object name
// they take is raw and is quoted here.

#include "Data/SQLite3/SQLGen.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/SQLClassesDataChange.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"
#include "Data/SQLite3/SQLClassesTable.h"
#include "System/UnicodeTools.h"

namespace Jorv::SQLite3 {

using Data::QuoteIdentifierAlways;

namespace {

// Inner quotes are doubled before the outer ones are added; the other way round would double the
// delimiters too. O'Neil becomes 'O''Neil'. Backslashes stay as they are, since SQLite gives them
// no special meaning in a string.
QString SQLGenStringLiteral(const QString &Text)
{
    QString quoted = Text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// Writing main out matters: SQLite looks up an unqualified table name in temp first, so a
// temporary table of the same name would be hit instead.
QString QuotedSchemaOrMain(const QString &Schema)
{
    return QuoteIdentifierAlways(Data::SchemaOrMain(Schema));
}

} // namespace

QString GetBeginSQL()
{
    return TBeginStmt().GetText();
}

QString GetCommitSQL()
{
    return TCommitStmt().GetText();
}

QString GetSavepointSQL(const QString &SavepointName)
{
    TSavepointStmt statement;
    statement.SetSavepointName(QuoteIdentifierAlways(SavepointName));
    return statement.GetText();
}

// SQLite keeps the savepoint open after ROLLBACK TO, so GetReleaseSQL with the same name is still
// needed to end it.
QString GetRollbackToSQL(const QString &SavepointName)
{
    TRollbackStmt statement;
    statement.SetSavepointName(QuoteIdentifierAlways(SavepointName));
    return statement.GetText();
}

// Releasing the outermost savepoint commits when it was opened outside a BEGIN; an inner one only
// merges its changes into the enclosing level.
QString GetReleaseSQL(const QString &SavepointName)
{
    TReleaseStmt statement;
    statement.SetSavepointName(QuoteIdentifierAlways(SavepointName));
    return statement.GetText();
}

QString GetPragmaSQL(const QString &Schema, const QString &PragmaName, const QString &Value)
{
    TPragmaStmt statement;
    if (!Schema.isEmpty())
        statement.SetDatabaseName(QuoteIdentifierAlways(Schema));
    // Name and value go into the statement as given, without quoting, so a value that needs quotes
    // must arrive with them.
    statement.SetPragmaName(PragmaName);
    statement.SetValue(Value);
    return statement.GetText();
}

QString GetPragmaIntSQL(const QString &Schema, const QString &PragmaName, qint64 Value)
{
    return GetPragmaSQL(Schema, PragmaName, QString::number(Value));
}

// The statement has no WHERE part, so it empties the table and leaves its definition in place.
QString GetDeleteFromSQL(const QString &Schema, const QString &TableName)
{
    auto target = std::make_unique<TQualifiedTableName>();
    target->SetDatabaseName(QuotedSchemaOrMain(Schema));
    target->SetTableName(QuoteIdentifierAlways(TableName));
    TDeleteStmt statement;
    statement.SetQualifiedTableName(std::move(target));
    return statement.GetText();
}

QString GetDropTableSQLByName(const QString &Schema, const QString &TableName)
{
    TDropTableStmt statement;
    // With IF EXISTS, dropping a table that is already gone is not an error.
    statement.SetIfExists(true);
    statement.SetDatabaseName(QuotedSchemaOrMain(Schema));
    statement.SetTableName(QuoteIdentifierAlways(TableName));
    return statement.GetText();
}

QString GetRenameTableSQLByName(const QString &OldName, const QString &NewName)
{
    QString schema;
    QString oldTable;
    QString newSchema;
    QString newTable;
    Data::SplitQualifiedName(OldName, schema, oldTable);
    // The new name is split only to get rid of its schema, because SQLite cannot move a table to
    // another database by renaming it. Renaming aux.a to main.b therefore gives table b in aux.
    Data::SplitQualifiedName(NewName, newSchema, newTable);
    TAlterTableStmt statement;
    statement.SetIsRename(true);
    statement.SetDatabaseName(QuotedSchemaOrMain(schema));
    statement.SetTableName(QuoteIdentifierAlways(oldTable));
    statement.SetNewTableName(QuoteIdentifierAlways(newTable));
    return statement.GetText();
}

// Both loops walk the same list, so the source and destination of one mapping land at the same
// position, which is how INSERT..SELECT pairs them. At least one mapping is needed for a valid
// statement. IsRowID is not consulted; a rowid pair is written from its field names like the
// others.
QString GetInsertSelectSQL(const QString &SourceTableName, const QString &DestTableName,
                           const TColumnMappingList &Mappings)
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("INSERT INTO "));
    builder.AppendObject(Data::QualifyWithMainSchema(DestTableName));
    builder.AppendKeyword(QStringLiteral("("));
    for (qsizetype i = 0; i < Mappings.Count(); ++i) {
        if (i > 0)
            builder.AppendKeyword(QStringLiteral(", "));
        builder.AppendIdentifier(QuoteIdentifierAlways(Mappings[i]->DestField()));
    }
    builder.AppendKeyword(QStringLiteral(")"));
    builder.Append(QStringLiteral("\r\n"));
    builder.AppendKeyword(QStringLiteral("SELECT "));
    for (qsizetype i = 0; i < Mappings.Count(); ++i) {
        if (i > 0)
            builder.Append(QStringLiteral(", "));
        builder.AppendIdentifier(QuoteIdentifierAlways(Mappings[i]->SourceField()));
    }
    builder.Append(QStringLiteral("\r\n"));
    builder.AppendKeyword(QStringLiteral("FROM "));
    builder.AppendObject(Data::QualifyWithMainSchema(SourceTableName));
    return builder.ToString();
}

QString GetSchemaTableSQLName(const QString &Schema)
{
    TSQLBuilder builder;
    // The temp schema has its own table, whose name is already unambiguous without a prefix.
    if (System::SameTextFast(Schema, QStringLiteral("temp")))
        builder.Append(QuoteIdentifierAlways(QStringLiteral("sqlite_temp_master")));
    else
        builder.Append(QuotedSchemaOrMain(Schema) + u'.' + QuoteIdentifierAlways(QStringLiteral("sqlite_master")));
    return builder.ToString();
}

// The text begins with a space so that it can be put straight behind a table name or a SET part.
// Both arguments are compared as string values, hence literals and not quoted identifiers, and the
// object name must have the same letter case as the stored row.
QString GetSchemaRowWhereSQL(const QString &ObjectType, const QString &ObjectName)
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral(" WHERE "));
    builder.AppendIdentifier(QStringLiteral("type"));
    builder.Append(QStringLiteral(" = ") + SQLGenStringLiteral(ObjectType));
    builder.AppendKeyword(QStringLiteral(" AND "));
    builder.AppendIdentifier(QStringLiteral("name"));
    builder.Append(QStringLiteral(" = ") + SQLGenStringLiteral(ObjectName));
    return builder.ToString();
}

QString GetUpdateSchemaSQL(const QString &Schema, const QString &ObjectType, const QString &ObjectName,
                           const QString &NewSQL)
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("UPDATE "));
    builder.Append(GetSchemaTableSQLName(Schema));
    builder.AppendKeyword(QStringLiteral(" SET "));
    builder.AppendIdentifier(QStringLiteral("sql"));
    builder.Append(QStringLiteral(" = ") + SQLGenStringLiteral(NewSQL));
    builder.Append(GetSchemaRowWhereSQL(ObjectType, ObjectName));
    return builder.ToString();
}

// RestoreIdentifierQuoting searches for this exact form, and turns away names that contain a
// double quote before it relies on it.
QString DoubleQuoteIdentifier(const QString &Name)
{
    return u'"' + Name + u'"';
}

} // namespace Jorv::SQLite3
