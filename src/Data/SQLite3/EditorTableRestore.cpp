#include "Data/SQLite3/EditorTable.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"

// Renaming a table or a column makes SQLite rewrite every CREATE text that mentions
// it, with the new name in double quotes. The texts of the schema are captured before
// the change script runs; afterwards each changed text is compared with its capture
// and the configured quoting is put back where SQLite substituted the name, by
// updating the schema table.
//
// Writing the schema table is checked by nobody but SQLite, and only when it reads the
// schema again: so every block of such updates ends by making it reload and read the
// schema while the savepoint is still open. A text it cannot read then fails the
// script and is rolled back instead of leaving a file that no longer opens.

namespace Jorv::SQLite3 {

namespace {

const QChar RestoreKeySeparator(1);

QString RestoreItem(const QString &Statement)
{
    return Statement + QStringLiteral(";\r\n");
}

// Keys and CREATE texts of the schema, then of temp, index-aligned.
void RestoreReadSchemaImages(TDLSQLiteDatabase &Database, const QString &Schema, QStringList &Keys,
                             QStringList &Texts)
{
    QStringList schemas{Schema};
    if (Schema.compare(QStringLiteral("temp"), Qt::CaseInsensitive) != 0)
        schemas << QStringLiteral("temp");
    for (const QString &schema : std::as_const(schemas)) {
        const bool temp = schema.compare(QStringLiteral("temp"), Qt::CaseInsensitive) == 0;
        const QString table = temp ? Data::RequoteQualifiedName(QStringLiteral("sqlite_temp_master"))
                                   : Data::QuoteRawQualifiedName(schema, QStringLiteral("sqlite_master"));
        const QString tail = QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE sql IS NOT NULL ORDER BY type, name");
        const qsizetype first = Keys.size();
        Database.GetValues(QStringLiteral("SELECT type || char(1) || name") + tail, Keys);
        Database.GetValues(QStringLiteral("SELECT sql") + tail, Texts);
        const QString prefix = schema.toLower() + RestoreKeySeparator;
        for (qsizetype i = first; i < Keys.size(); ++i)
            Keys[i].prepend(prefix);
    }
}

qsizetype RestoreFindKey(const QStringList &Keys, const QString &Key)
{
    for (qsizetype i = 0; i < Keys.size(); ++i)
        if (Keys.at(i).compare(Key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

QString QuotingRestoreSavepointName()
{
    return QStringLiteral("stelvane_restore_quoting_transaction");
}

QString GetQuotingRestoreComment()
{
    static const char *const lines[] = {
        "-- Renaming a table or a column makes SQLite rewrite every CREATE statement",
        "-- that mentions it, always double-quoting the new name. Stelvane puts the",
        "-- configured quoting style back in the names SQLite substituted -- and only",
        "-- those: a name already present in the text, one inside a string literal",
        "-- included, is left exactly as it stands. Nothing it does changes what any",
        "-- object means.",
        "-- It runs as a second transaction once the rename above has been applied,",
        "-- because what it patches depends on the schema as it stands afterwards.",
        "-- Turn it off under Tools > Options > Code generation > Quote identifiers.",
    };
    QString comment;
    for (const char *line : lines)
        comment += QString::fromLatin1(line) + QStringLiteral("\r\n");
    return comment;
}

std::unique_ptr<TDLSQLiteDatabase> OpenScratchDatabase(const TDLSQLiteDatabase &Like)
{
    auto scratch = std::make_unique<TDLSQLiteDatabase>();
    scratch->SetSQLite3Driver(Like.SQLite3Driver());
    scratch->SetFileName(QStringLiteral(":memory:"));
    scratch->Open();
    return scratch;
}

// Older libraries take RESET for a plain off and keep the schema they had read, so a
// broken text would pass unseen; they are told by doing exactly that to a scratch
// table.
bool SchemaResetReloads(const TDLSQLiteDatabase &Database)
{
    if (!Database.SQLite3Driver())
        return false;
    try {
        const auto scratch = OpenScratchDatabase(Database);
        scratch->Execute(QStringLiteral("CREATE TABLE probe (a)"));
        scratch->Execute(GetPragmaSQL({}, QStringLiteral("writable_schema"), QStringLiteral("on")));
        scratch->Execute(QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE TABLE probe (' WHERE name = 'probe'"));
        scratch->Execute(GetPragmaSQL({}, QStringLiteral("writable_schema"), QStringLiteral("RESET")));
        scratch->GetStringValue(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const std::exception &) {
        return true;
    }
    return false;
}

void AddWritableSchemaBlock(TDLSQLiteDatabase &Database, QStringList &SQL, const QString &Schema,
                            const QStringList &Patches)
{
    if (Patches.isEmpty() || !SchemaResetReloads(Database))
        return;
    SQL << RestoreItem(GetPragmaSQL({}, QStringLiteral("writable_schema"), QStringLiteral("on")));
    for (const QString &patch : Patches)
        SQL << RestoreItem(patch);
    SQL << RestoreItem(GetPragmaSQL({}, QStringLiteral("writable_schema"), QStringLiteral("RESET")));
    SQL << RestoreItem(QStringLiteral("SELECT count(*) FROM ") + GetSchemaTableSQLName(Schema));
}

QString TSQLiteTableEditor::GetSchemaName() const
{
    const TSQLiteTableInfo *dest = FDestTableInfo.data();
    if (!dest)
        return QStringLiteral("main");
    QString schema;
    QString name;
    Data::SplitQualifiedName(dest->TableName(), schema, name);
    return Data::SchemaOrMain(schema);
}

void TSQLiteTableEditor::CapturePreImages()
{
    FPreImageKeys.clear();
    FPreImageTexts.clear();
    TDLSQLiteDatabase *database = Database();
    // Without a way to write the restore safely there is nothing to capture for.
    if (!database || !database->GetConnected() || !FDestTableInfo || !SchemaResetReloads(*database))
        return;
    RestoreReadSchemaImages(*database, GetSchemaName(), FPreImageKeys, FPreImageTexts);
    if (FPreImageKeys.size() != FPreImageTexts.size()) {
        FPreImageKeys.clear();
        FPreImageTexts.clear();
    }
}

void TSQLiteTableEditor::GetPostApplySQL(QStringList &SQL)
{
    TDLSQLiteDatabase *database = Database();
    if (FRenamedFrom.isEmpty() || FRenamedTo.isEmpty() || FPreImageKeys.isEmpty() || !Data::RestoreQuotingStyle()
        || !database || !database->GetConnected() || !FDestTableInfo)
        return;
    const QString schemaName = GetSchemaName();
    QStringList keys;
    QStringList texts;
    RestoreReadSchemaImages(*database, schemaName, keys, texts);
    if (keys.size() != texts.size())
        return;

    QStringList patches;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QStringList parts = keys.at(i).split(RestoreKeySeparator);
        if (parts.size() != 3)
            continue;
        const QString &schema = parts.at(0);
        const QString &type = parts.at(1);
        const QString &name = parts.at(2);
        qsizetype found = RestoreFindKey(FPreImageKeys, keys.at(i));
        // The renamed table's own text was captured under its old name.
        if (found < 0 && FRenamedIsTable && type.compare(QStringLiteral("table"), Qt::CaseInsensitive) == 0
            && name.compare(FRenamedTo, Qt::CaseInsensitive) == 0)
            found = RestoreFindKey(FPreImageKeys, schema + RestoreKeySeparator + type + RestoreKeySeparator + FRenamedFrom);
        if (found < 0)
            continue;
        QString restored;
        if (RestoreIdentifierQuoting(FPreImageTexts.at(found), texts.at(i), FRenamedFrom, FRenamedTo, restored))
            patches << GetUpdateSchemaSQL(schema, type, name, restored);
    }
    if (patches.isEmpty())
        return;
    QStringList block;
    AddWritableSchemaBlock(*database, block, schemaName, patches);
    if (block.isEmpty())
        return;
    SQL << RestoreItem(GetSavepointSQL(QuotingRestoreSavepointName()));
    SQL << block;
    SQL << RestoreItem(GetReleaseSQL(QuotingRestoreSavepointName()));
}

} // namespace Jorv::SQLite3
