#include "Common/ForeignKeyCheck.h"

#include "Common/SchemaCheck.h"
#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "System/Platform/Exception.h"

namespace Stelvane {

using Jorv::Data::QuoteIdentifierAlways;

bool TForeignKeyChecker::DoProgress(const QString &Name)
{
    // Once cancelled, the event is no longer raised and the answer stays false until Execute
    // resets the flag.
    if (!FCancelled && FOnProgress) {
        bool cancel = false;
        FOnProgress(*this, Name, cancel);
        if (cancel)
            FCancelled = true;
    }
    return !FCancelled;
}

void TForeignKeyChecker::Execute()
{
    FProblems.clear();
    FCancelled = false;
    for (const QString &schema : SchemaCheckSupport::SchemaNames(*FDatabase)) {
        if (FCancelled)
            break;
        CheckSchema(schema);
    }
}

void TForeignKeyChecker::CheckSchema(const QString &DatabaseName)
{
    // CheckSchema does not clear FProblems, so calling it directly adds to earlier findings.
    if (!DoProgress(DatabaseName))
        return;
    // The cache is keyed by table name alone, so answers from another schema must not survive.
    FParents.clear();
    QString schemaError;
    try {
        // The schema name comes from the connection's list as it is stored: quoted always.
        const auto rows =
            FDatabase->GetRecordSet(QStringLiteral("pragma %1.foreign_key_check").arg(QuoteIdentifierAlways(DatabaseName)));
        AddViolations(DatabaseName, *rows);
        return;
    } catch (const Jorv::System::Exception &e) {
        // Held back for now: it is reported only if the tables checked singly do not explain it.
        schemaError = FirstErrorLine(e.Message());
    }
    Jorv::SQLite3::TDLSQLiteDatabase::TMarkedNames tables;
    FDatabase->GetTableNames(DatabaseName, tables, false, false, false);
    for (const auto &table : tables) {
        // A cancel here also drops the held schema error.
        if (!DoProgress(table.Name))
            return;
        if (table.Marked)
            continue;
        // One failing table has already recorded its own error, so the schema's error is dropped.
        // If all tables pass singly, it is kept and reported with an empty table name.
        if (!CheckOneTable(DatabaseName, table.Name))
            schemaError.clear();
    }
    if (!schemaError.isEmpty())
        FProblems.push_back(
            std::make_unique<TForeignKeyProblem>(fkpNotChecked, DatabaseName, QString(), QString(), QString(), schemaError));
}

bool TForeignKeyChecker::CheckOneTable(const QString &Schema, const QString &Table)
{
    // The list gives each name quoted only where SQLite needs it.
    const QString name = Jorv::Data::DequoteIdentifier(Table);
    try {
        const auto rows = FDatabase->GetRecordSet(QStringLiteral("pragma %1.foreign_key_check(%2)")
                                                      .arg(QuoteIdentifierAlways(Schema), QuoteIdentifierAlways(name)));
        AddViolations(Schema, *rows);
        return true;
    } catch (const Jorv::System::Exception &e) {
        // Records the failure and lets the caller go on with the next table.
        FProblems.push_back(
            std::make_unique<TForeignKeyProblem>(fkpNotChecked, Schema, name, QString(), QString(), FirstErrorLine(e.Message())));
        return false;
    }
}

void TForeignKeyChecker::AddViolations(const QString &Schema, const Jorv::Data::IRecordSet &Rows)
{
    for (int i = 0; i < Rows.RecordCount(); ++i) {
        const QString parent = Rows.GetValueByName(i, QStringLiteral("parent"));
        FProblems.push_back(std::make_unique<TForeignKeyProblem>(
            ParentExists(Schema, parent) ? fkpViolation : fkpParentMissing, Schema,
            Rows.GetValueByName(i, QStringLiteral("table")), Rows.GetValueByName(i, QStringLiteral("rowid")), parent,
            QString()));
    }
}

bool TForeignKeyChecker::ParentExists(const QString &Schema, const QString &Parent)
{
    // Folding the case makes "Orders" and "orders" share one entry, so many violations against one
    // parent cost a single lookup.
    const QString key = Parent.toLower();
    if (const auto found = FParents.constFind(key); found != FParents.constEnd())
        return *found;
    // The parent is named as the foreign key stores it: a raw name.
    const bool exists = FDatabase->TableExists(Jorv::Data::QuoteRawQualifiedName(Schema, Parent));
    FParents.insert(key, exists);
    return exists;
}

} // namespace Stelvane
