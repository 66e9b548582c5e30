/*
 * Writes the transfer as an SQL script instead of running it. Statements made by the base engine
 * arrive at ExecuteSQL, get their closing semicolon and pass through WriteLine and WriteText into
 * the destination stream in the chosen encoding; rows take the same way as complete INSERT
 * statements. The step overrides put a blank line and an optional comment ahead and then call the
 * base, which still decides what is written. Execute frames the result with the encoding preamble,
 * the foreign key switches and the optional transaction, so the stream and the encoding must be
 * set before it.
 */
#include "DataMigration/SQLiteToSQLiteScript.h"

#include "Data/DataSet.h"
#include "Data/QuoteTools.h"
#include "Data/SQLLiterals.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClasses.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

#include <cassert>

namespace Jorv::DataMigration {

TSQLiteToSQLiteScript::TSQLiteToSQLiteScript()
{
    // Runs after the base constructor and replaces the options object that one installed, as the
    // methods here also read script settings such as the encoding and the comments.
    ReplaceOptions(std::make_unique<TSQLiteToSQLiteScriptOptions>());
}

const TDataMigrationServiceClass &TSQLiteToSQLiteScript::Class()
{
    static const TDataMigrationServiceClass cls{
        "TSQLiteToSQLiteScript", [] { return std::make_unique<TSQLiteToSQLiteScript>(); },
        &SQLite3::TDLSQLiteDatabase::staticMetaObject, &QIODevice::staticMetaObject};
    return cls;
}

// --- Text output ----------------------------------------------------------------------

void TSQLiteToSQLiteScript::WriteText(const QString &Text)
{
    if (Text.isEmpty())
        return;
    const QByteArray bytes = Options().Encoding()->GetBytes(Text);
    // A write that takes fewer bytes than asked counts as a failure too, so a script with a gap in
    // it is not passed off as complete.
    if (DestStream()->write(bytes) != bytes.size())
        throw System::Exception(MigrationText("Cannot write the script: %1").arg(DestStream()->errorString()));
}

void TSQLiteToSQLiteScript::WriteLine(const QString &Text)
{
    // The line end is CR LF on every platform; line breaks inside the text stay as they are.
    WriteText(Text + QStringLiteral("\r\n"));
}

void TSQLiteToSQLiteScript::WriteComment(const QString &Text)
{
    // With comments off nothing is written, not even an empty line.
    if (Options().IncludeComments())
        WriteLine(QStringLiteral("/* ") + Text + QStringLiteral(" */"));
}

void TSQLiteToSQLiteScript::WritePreamble()
{
    // These are ready bytes and not text, so they bypass WriteText and its conversion. An encoding
    // without a preamble writes nothing.
    const QByteArray &preamble = Options().Encoding()->GetPreamble();
    if (!preamble.isEmpty() && DestStream()->write(preamble) != preamble.size())
        throw System::Exception(MigrationText("Cannot write the script: %1").arg(DestStream()->errorString()));
}

void TSQLiteToSQLiteScript::WriteSectionHead(const QString &Label, const QString &Name)
{
    // The blank line does not depend on IncludeComments, so sections stay apart in a script
    // without comments. The label Drop table and the name t give a comment reading Drop table t.
    WriteLine(QString());
    WriteComment(Name.isEmpty() ? Label : Label + u' ' + Data::RequoteQualifiedName(Name));
}

// --- The steps as text ----------------------------------------------------------------

void TSQLiteToSQLiteScript::ExecuteSQL(const QString &SQL)
{
    WriteLine(SQLite3::AddTrailingSemicolon(SQL));
}

void TSQLiteToSQLiteScript::CopyRecord(Data::TDLDataSet &DataSet, const QString &TableName)
{
    QList<System::TField *> fields;
    // The column list and the values both run over this one list of visible fields, so they match
    // position by position.
    for (int i = 0; i < DataSet.FieldCount(); ++i)
        if (DataSet.Fields()[i]->Visible())
            fields.append(DataSet.Fields()[i]);
    SQLite3::TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("INSERT INTO "));
    builder.AppendObject(TableName);
    // With the row id selected, a row can have one value more than the table has columns. A bare
    // VALUES list would then not fit, so the names are written even when IncludeColumnList is off.
    if (Options().PreserveRowID() || Options().IncludeColumnList()) {
        builder.Append(QStringLiteral("("));
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                builder.Append(QStringLiteral(", "));
            // A field's name is the raw column name: a column called [x] is not x.
            builder.Append(Data::QuoteIdentifierAlways(fields[i]->FieldName()));
        }
        builder.Append(QStringLiteral(")"));
    }
    builder.AppendKeyword(QStringLiteral(" VALUES("));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            builder.Append(QStringLiteral(", "));
        // Has to come before the literal is formed, which is built from what the field holds at
        // that moment.
        DataSet.RequestFullData(fields[i]);
        QString literal;
        // Nothing of the row has reached the stream yet, because the builder is written only when
        // it is complete; a failing value leaves no half statement behind.
        if (!Data::FieldToSQLLiteral(Data::TFieldSQLLiteral(*fields[i]), literal))
            throw System::Exception(MigrationText("The value of %1 has no SQL literal form")
                                        .arg(Data::QuoteIdentifierAlways(fields[i]->FieldName())));
        builder.Append(literal);
    }
    builder.Append(QStringLiteral(");"));
    ExecuteSQL(builder.ToString());
}

void TSQLiteToSQLiteScript::WriteDatabaseProperties()
{
    WriteSectionHead(MigrationText("Database properties"), QString());
    TSQLiteToSQLite::WriteDatabaseProperties();
}

void TSQLiteToSQLiteScript::EmptyTable(const SQLite3::TSQLiteTableInfo &Table)
{
    // The base tests the same option. It is repeated here so that no heading stands above an empty
    // section, and the drop steps and the virtual table steps do likewise.
    if (Options().EmptyDestination())
        WriteSectionHead(MigrationText("Empty table"), Table.Name());
    TSQLiteToSQLite::EmptyTable(Table);
}

void TSQLiteToSQLiteScript::DropTable(const SQLite3::TSQLiteTableInfo &Table)
{
    if (Options().DropDestination())
        WriteSectionHead(MigrationText("Drop table"), Table.Name());
    TSQLiteToSQLite::DropTable(Table);
}

void TSQLiteToSQLiteScript::DropColumnsOnlyTable(const SQLite3::TSQLiteTableInfo &Table)
{
    // Needs no test, since the base drops this table whatever DropDestination says.
    WriteSectionHead(MigrationText("Drop table"), Table.Name());
    TSQLiteToSQLite::DropColumnsOnlyTable(Table);
}

void TSQLiteToSQLiteScript::CreateTable(const SQLite3::TSQLiteTableInfo &Table, bool ColumnsOnly)
{
    // In a run without an order a table can get two of these sections, one for its columns-only
    // form and one for the full definition.
    WriteSectionHead(MigrationText("Table structure"), Table.Name());
    TSQLiteToSQLite::CreateTable(Table, ColumnsOnly);
}

void TSQLiteToSQLiteScript::CreateTableTriggers(const SQLite3::TSQLiteTableInfo &Table)
{
    // Matches the early return of the base, which writes nothing for a table without triggers.
    if (Table.Triggers()->Count() > 0)
        WriteSectionHead(MigrationText("Table triggers"), Table.Name());
    TSQLiteToSQLite::CreateTableTriggers(Table);
}

void TSQLiteToSQLiteScript::DropView(const SQLite3::TSQLiteViewInfo &View)
{
    if (Options().DropDestination())
        WriteSectionHead(MigrationText("Drop view"), View.Name());
    TSQLiteToSQLite::DropView(View);
}

void TSQLiteToSQLiteScript::CreateView(const SQLite3::TSQLiteViewInfo &View)
{
    WriteSectionHead(MigrationText("View structure"), View.Name());
    TSQLiteToSQLite::CreateView(View);
}

void TSQLiteToSQLiteScript::CreateViewTriggers(const SQLite3::TSQLiteViewInfo &View)
{
    if (View.Triggers()->Count() > 0)
        WriteSectionHead(MigrationText("View triggers"), View.Name());
    TSQLiteToSQLite::CreateViewTriggers(View);
}

void TSQLiteToSQLiteScript::EmptyVirtualTable(const SQLite3::TSQLiteVirtualTableInfo &Table)
{
    if (Options().EmptyDestination())
        WriteSectionHead(MigrationText("Empty virtual table"), Table.Name());
    TSQLiteToSQLite::EmptyVirtualTable(Table);
}

void TSQLiteToSQLiteScript::DropVirtualTable(const SQLite3::TSQLiteVirtualTableInfo &Table)
{
    if (Options().DropDestination())
        WriteSectionHead(MigrationText("Drop virtual table"), Table.Name());
    TSQLiteToSQLite::DropVirtualTable(Table);
}

void TSQLiteToSQLiteScript::CreateVirtualTable(const SQLite3::TSQLiteVirtualTableInfo &Table)
{
    WriteSectionHead(MigrationText("Virtual table structure"), Table.Name());
    TSQLiteToSQLite::CreateVirtualTable(Table);
}

void TSQLiteToSQLiteScript::CopyData(const QString &SourceName, const QString &DestName)
{
    WriteLine(QString());
    // The count costs a query of its own on the source, so it is made only when the comment that
    // shows it is wanted. It reads the source name, while the comment names the destination.
    if (Options().IncludeComments()) {
        const int count = SourceDatabase()->GetRecordCount(QStringLiteral("select * from ")
                                                           + Data::RequoteQualifiedName(SourceName));
        WriteComment(MigrationText("Table data") + u' ' + Data::RequoteQualifiedName(DestName) + u' '
                     + MigrationText("Record count") + QStringLiteral(": ") + QString::number(count));
    }
    // The base counts the rows for its progress display independently of the comment above.
    TSQLiteToSQLite::CopyData(SourceName, DestName);
}

// --- The run --------------------------------------------------------------------------

void TSQLiteToSQLiteScript::Execute()
{
    // WriteText dereferences the encoding for each piece of text, and the options supply none by
    // themselves.
    assert(Options().Encoding().has_value());
    const bool ordered = SortObjectOptions();
    ClearAborted();
    ReportRunError(Options().HideExceptions(), [&] {
        // The preamble has to be the first thing written, as readers look for it only at the start
        // of the stream.
        if (Options().WriteEncodingPreamble())
            WritePreamble();
        WriteComment(MigrationText("Disable foreign keys"));
        ExecuteSQL(SQLite3::GetPragmaSQL({}, QStringLiteral("foreign_keys"), QStringLiteral("off")));
        // Shared by both ways out, so that the script of a failed run ends with the same lines as
        // that of a complete one.
        const auto closing = [this] {
            WriteLine(QString());
            WriteComment(MigrationText("Enable foreign keys"));
            ExecuteSQL(SQLite3::GetPragmaSQL({}, QStringLiteral("foreign_keys"), QStringLiteral("on")));
        };
        try {
            if (Options().UseTransaction()) {
                WriteLine(QString());
                WriteComment(MigrationText("Begin transaction"));
                ExecuteSQL(SQLite3::GetBeginSQL());
            }
            RunTransfer(ordered);
            // An abort lets RunTransfer return normally, so the commit is still written and closes
            // over the objects done up to then; an exception passes it by.
            if (Options().UseTransaction()) {
                WriteLine(QString());
                WriteComment(MigrationText("Commit transaction"));
                ExecuteSQL(SQLite3::GetCommitSQL());
            }
        } catch (...) {
            closing();
            throw;
        }
        closing();
        // Reached only when no error ended the run; objects that failed and were skipped are
        // summed up here.
        LogSkippedSummary();
        DoTransferComplete();
    });
}

} // namespace Jorv::DataMigration
