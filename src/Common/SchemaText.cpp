/*
 * Builds the schema report as a list of lines and joins them into one string at the end.
 * GetSchemaText drives the work: it checks the model and its connection, writes the header, then
 * walks the tables, views and virtual tables in that order, reporting progress before each object.
 * The Add functions append to the same list, so the order of their calls is the order of the
 * report. What they print comes from the metadata model, apart from the header, which also asks
 * the connection and the file system.
 */
#include "Common/SchemaText.h"

#include "Binding/UI/Progress.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Metadata.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "System/Platform/TextRoutines.h"

#include <QFileInfo>
#include <QStringList>

namespace Stelvane {

namespace {

using namespace Jorv::SQLite3;
using Jorv::Data::QuoteIdentifier;
using Jorv::Data::RequoteQualifiedName;
using Jorv::System::QuotedStr;

// Closes the header and each object's block, so a report that has any lines also ends with this
// rule.
const QString Separator(60, u'-');

// Position and total stay 0 for the opening and closing messages, which belong to no single
// object.
void Progress(const QString &message, int position = 0, int total = 0)
{
    Jorv::UI::GetProgressService()->DoProgress(message, position, total);
}

// A name as the report shows it: without a "main" prefix, requoted.
QString DisplayName(const QString &name)
{
    return RequoteQualifiedName(Jorv::Data::RemoveMainSchema(name));
}

// For plain names such as those of fields, indexes, triggers and constraints. Table, view, parent
// table and module names go through RequoteQualifiedName instead.
QString Quoted(const QString &name)
{
    return QuoteIdentifier(name);
}

// The quoted names joined by the separator.
template <class List, class NameOf>
QString JoinQuoted(const List &list, const QString &separator, NameOf nameOf)
{
    // The list type only needs Count() and Items(i); nameOf takes the name from an item, so one
    // template serves lists of different classes. Two fields a and b with the separator ";" give
    // a;b, each quoted, and an empty list gives an empty string.
    QStringList names;
    for (qsizetype i = 0; i < list.Count(); ++i)
        names << Quoted(nameOf(list.Items(i)));
    return names.join(separator);
}

// The counterpart of JoinQuoted for names that are already strings, as the key columns of a
// foreign key are.
QString JoinQuotedNames(const QStringList &names, const QString &separator)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << Quoted(name);
    return quoted.join(separator);
}

// The quoted constraint name and ": " for a named constraint, nothing otherwise.
QString NamePrefix(const QString &constraintName)
{
    return constraintName.isEmpty() ? QString() : Quoted(constraintName) + QStringLiteral(": ");
}

// Serves views and virtual tables, whose fields are listed without constraints. AddTable has its
// own loop because it puts further lines between the fields. An empty list still yields the line
// with the count 0.
void AddFields(QStringList &lines, const Jorv::DbCommon::TBaseFieldInfoList &fields)
{
    lines << QStringLiteral("    Fields: %1").arg(fields.Count());
    for (qsizetype i = 0; i < fields.Count(); ++i) {
        const auto *field = fields.Items(i);
        lines << QStringLiteral("        ") + Quoted(field->FieldName()) + QStringLiteral(": ") + field->FullSQLType();
    }
}

// Writes up to four lines, one for each constraint the field has, indented by 12 so that they sit
// below the field's own 8. A UNIQUE constraint named u1 with the conflict clause REPLACE becomes
// the quoted u1, then ": UNIQUE ON CONFLICT REPLACE"; without a name and a clause only "UNIQUE" is
// left.
void AddColumnConstraints(QStringList &lines, const TSQLiteFieldInfo &field)
{
    const QString indent(12, u' ');
    const auto onConflict = [](const QString &clause) {
        return clause.isEmpty() ? QString() : QStringLiteral(" ON CONFLICT ") + clause;
    };
    if (field.Unique())
        lines << indent + NamePrefix(field.UniqueConstraintName()) + QStringLiteral("UNIQUE")
                + onConflict(field.UniqueConflictClause());
    if (field.NotNull())
        lines << indent + NamePrefix(field.NotNullConstraintName()) + QStringLiteral("NOT NULL")
                + onConflict(field.NotNullConflictClause());
    if (!field.DefaultValue().isEmpty())
        lines << indent + NamePrefix(field.DefaultConstraintName()) + QStringLiteral("DEFAULT ")
                + QuotedStr(field.DefaultValue());
    if (!field.CollateValue().isEmpty())
        lines << indent + NamePrefix(field.CollateConstraintName()) + QStringLiteral("COLLATE ")
                + QuotedStr(field.CollateValue());
}

// Rebuilds the constraint in the word order of SQL and leaves out each clause whose text is empty.
// Child columns a and b, parent t and the delete action CASCADE give (a, b) REFERENCES t ON DELETE
// CASCADE after the constraint name, with the names quoted.
QString ForeignKeyText(const TSQLiteForeignKeyInfo &key)
{
    QString text = Quoted(key.ConstraintName()) + QStringLiteral(" (") + JoinQuotedNames(key.ChildKey(), QStringLiteral(", "))
        + QStringLiteral(") REFERENCES ") + RequoteQualifiedName(key.ParentTableName());
    // SQL allows the parent columns to be left out, which refers to the parent's primary key; the
    // report then shows none either.
    if (!key.ParentKey().isEmpty())
        text += u'(' + JoinQuotedNames(key.ParentKey(), QStringLiteral(", ")) + u')';
    if (!key.OnDeleteAction().isEmpty())
        text += QStringLiteral(" ON DELETE ") + key.OnDeleteAction();
    if (!key.OnUpdateAction().isEmpty())
        text += QStringLiteral(" ON UPDATE ") + key.OnUpdateAction();
    if (!key.MatchIdentifier().isEmpty())
        text += QStringLiteral(" MATCH ") + key.MatchIdentifier();
    // INITIALLY is only valid after DEFERRABLE in SQLite's grammar, so it is looked at only inside
    // this branch.
    if (!key.Deferrable().isEmpty()) {
        text += u' ' + key.Deferrable();
        if (!key.Initially().isEmpty())
            text += u' ' + key.Initially();
    }
    // Should the quoted constraint name come out empty, the text would start with the blank before
    // the bracket; trimming removes it.
    return text.trimmed();
}

// The table's lists are dereferenced without a check, so the model must supply each of them, even
// if empty. An empty list shows as a count of 0 with nothing below it.
void AddTable(QStringList &lines, const TSQLiteTableInfo &table)
{
    const QString name = DisplayName(table.TableName());
    lines << QStringLiteral("Table ") + name;
    const auto &fields = *table.Fields();
    // The constraint lines follow their field's line.
    lines << QStringLiteral("    Fields: %1").arg(fields.Count());
    for (qsizetype i = 0; i < fields.Count(); ++i) {
        const auto *field = fields.Items(i);
        lines << QStringLiteral("        ") + Quoted(field->FieldName()) + QStringLiteral(": ") + field->FullSQLType();
        // The list hands out a general field type, and the constraints exist only on the SQLite
        // one. A field of another class keeps its single line.
        if (const auto *sqliteField = dynamic_cast<const TSQLiteFieldInfo *>(field))
            AddColumnConstraints(lines, *sqliteField);
    }

    const auto &indexes = *table.Indexes();
    lines << QStringLiteral("    Indexes: %1").arg(indexes.Count());
    for (qsizetype i = 0; i < indexes.Count(); ++i) {
        const auto *index = indexes.Items(i);
        // Uniqueness is known only to the SQLite index class; if the cast gives null, the index is
        // listed without the UNIQUE mark.
        const auto *sqliteIndex = dynamic_cast<const TSQLiteIndexInfo *>(index);
        lines << QStringLiteral("        ") + Quoted(index->IndexName())
                + (sqliteIndex && sqliteIndex->Unique() ? QStringLiteral(" UNIQUE") : QString());
        const auto &columns = *index->IndexFields();
        for (qsizetype c = 0; c < columns.Count(); ++c) {
            const auto *column = columns.Items(c);
            const auto *sqliteColumn = dynamic_cast<const TSQLiteIndexFieldInfo *>(column);
            const QString collation = sqliteColumn ? sqliteColumn->Collate() : QString();
            lines << QStringLiteral("            ") + Quoted(column->FieldName()) + u' '
                    + (collation.isEmpty() ? QString() : QStringLiteral(" COLLATE ") + collation);
        }
    }

    const auto &triggers = *table.Triggers();
    lines << QStringLiteral("    Triggers: %1").arg(triggers.Count());
    for (qsizetype i = 0; i < triggers.Count(); ++i)
        lines << QStringLiteral("        ") + Quoted(triggers.Items(i)->TriggerName());

    lines << QStringLiteral("    Table constraints: ");
    // The primary key's three lines are written without a condition, so an empty name, column list
    // or conflict clause leaves just the label.
    lines << QStringLiteral("        Primary Key: ") + table.PrimaryKeyConstraintName();
    lines << QStringLiteral("            Fields: ")
            + JoinQuoted(*table.PrimaryKeyColumns(), QStringLiteral(";"),
                         [](const TSQLitePrimaryKeyFieldInfo *f) { return f->FieldName(); });
    lines << QStringLiteral("            On Conflict: ") + table.PrimaryKeyConflictClause();

    const auto &keys = *table.ForeignKeys();
    lines << QStringLiteral("        Foreign Keys: %1").arg(keys.Count());
    for (qsizetype i = 0; i < keys.Count(); ++i)
        lines << QStringLiteral("          ") + ForeignKeyText(*keys.Items(i));

    // The table's own list of unique constraints, read separately from the Unique() flag that
    // AddColumnConstraints prints under a field. Fields a and b with the clause IGNORE end in
    // "Fields: a;b ON CONFLICT IGNORE", the names quoted.
    const auto &uniques = *table.UniqueConstraints();
    lines << QStringLiteral("        Unique constraints: %1").arg(uniques.Count());
    for (qsizetype i = 0; i < uniques.Count(); ++i) {
        const auto *unique = uniques.Items(i);
        lines << QStringLiteral("            ") + Quoted(unique->ConstraintName()) + QStringLiteral(" Fields: ")
                + JoinQuoted(*unique->Fields(), QStringLiteral(";"),
                             [](const TSQLiteIndexFieldInfo *f) { return f->FieldName(); })
                + (unique->ConflictClause().isEmpty() ? QString() : QStringLiteral(" ON CONFLICT ") + unique->ConflictClause());
    }

    const auto &checks = *table.CheckConstraints();
    lines << QStringLiteral("        Check constraints: %1").arg(checks.Count());
    for (qsizetype i = 0; i < checks.Count(); ++i) {
        const auto *check = checks.Items(i);
        lines << QStringLiteral("            ") + Quoted(check->ConstraintName()) + QStringLiteral(" Expression: ")
                + QuotedStr(check->Expression());
    }
    lines << QStringLiteral("Table ") + name + QStringLiteral(" end");
}

void AddView(QStringList &lines, const TSQLiteViewInfo &view)
{
    const QString name = DisplayName(view.ViewName());
    lines << QStringLiteral("View  ") + name;
    AddFields(lines, *view.Fields());
    const auto &triggers = *view.Triggers();
    lines << QStringLiteral("    Triggers: %1").arg(triggers.Count());
    for (qsizetype i = 0; i < triggers.Count(); ++i)
        lines << QStringLiteral("        ") + Quoted(triggers.Items(i)->TriggerName());
    lines << QStringLiteral("View  ") + name + QStringLiteral(" end");
}

void AddVirtualTable(QStringList &lines, const TSQLiteVirtualTableInfo &table)
{
    const QString name = DisplayName(table.TableName());
    lines << QStringLiteral("Virtual Table ") + name;
    lines << QStringLiteral("    Module Name: ") + RequoteQualifiedName(table.ModuleName());
    AddFields(lines, *table.Fields());
    lines << QStringLiteral("Virtual Table ") + name + QStringLiteral(" end");
}

void AddHeader(QStringList &lines, TDLSQLiteMetadata &metadata, TDLSQLiteDatabase &connection)
{
    const QString main = QStringLiteral("main");
    const QFileInfo file(connection.FileName());
    lines << QStringLiteral("Database: ") + Quoted(metadata.AliasName());
    lines << (connection.GetDatabaseReadOnly(main) ? QStringLiteral("    Connection: read-only")
                                                   : QStringLiteral("    Connection: read-write"));
    lines << QStringLiteral("    File name: ") + connection.FileName();
    // A name that is not an existing regular file, as with a database in memory, counts as 0
    // bytes.
    lines << QStringLiteral("    File size: %1 bytes").arg(file.exists() && file.isFile() ? file.size() : 0);
    lines << QStringLiteral("    Page size: %1").arg(connection.PageSize());
    lines << QStringLiteral("    Encoding: ") + connection.GetStringValue(QStringLiteral("pragma main.encoding"));
    lines << QStringLiteral("    Auto vacuum: ") + connection.GetStringValue(QStringLiteral("pragma main.auto_vacuum"));
    lines << QStringLiteral("    Tables: %1").arg(metadata.Tables()->Count());
    lines << QStringLiteral("    Views: %1").arg(metadata.Views()->Count());
    lines << QStringLiteral("    Virtual Tables: %1").arg(metadata.VirtualTables()->Count());
    lines << Separator;
}

} // namespace

QString GetSchemaText(TDLSQLiteMetadata *metadata)
{
    Progress(QStringLiteral("Refreshing schema"));
    QStringList lines;
    TDLSQLiteDatabase *connection = metadata ? metadata->Database() : nullptr;
    // Without a model or an open connection the list stays empty, which makes the result an empty
    // string further down.
    if (connection && connection->GetConnected()) {
        AddHeader(lines, *metadata, *connection);
        const auto &tables = *metadata->Tables();
        for (qsizetype i = 0; i < tables.Count(); ++i) {
            // Positions count from 1, so three tables report 1, 2 and 3 of 3. Views and virtual
            // tables each start again at 1 with their own total.
            Progress(QStringLiteral("Refreshing table schema"), int(i + 1), int(tables.Count()));
            if (const auto *table = dynamic_cast<const TSQLiteTableInfo *>(tables.Items(i)))
                AddTable(lines, *table);
            // Stands outside the cast's condition, so an entry of another class adds no text but
            // still adds its rule.
            lines << Separator;
        }
        const auto &views = *metadata->Views();
        for (qsizetype i = 0; i < views.Count(); ++i) {
            Progress(QStringLiteral("Refreshing view schema"), int(i + 1), int(views.Count()));
            if (const auto *view = dynamic_cast<const TSQLiteViewInfo *>(views.Items(i)))
                AddView(lines, *view);
            lines << Separator;
        }
        const auto &virtualTables = *metadata->VirtualTables();
        for (qsizetype i = 0; i < virtualTables.Count(); ++i) {
            Progress(QStringLiteral("Refreshing virtual table schema"), int(i + 1), int(virtualTables.Count()));
            // No cast is needed here, since the items of this list already fit the parameter type.
            AddVirtualTable(lines, *virtualTables.Items(i));
            lines << Separator;
        }
    }
    // Each line ends with a break, as a string list's text does.
    const QString text = lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
    // Sent on the empty path too, so the opening message is followed by a closing one there as
    // well.
    Progress(QStringLiteral("Finished refreshing schema"));
    return text;
}

} // namespace Stelvane
