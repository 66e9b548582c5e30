// The key table: the key of each schema, and the format it was applied in, kept so
// that a reconnect and every further connection on the file can open it again. It is
// filled by the application before opening, changed by SetEncryptionKeys (which
// rekeys an open database) and kept in step with the ATTACH, DETACH and key pragmas
// that the user's SQL runs.
//
// A rekey rewrites the file in the format the handle uses: a file opened in an older
// SQLCipher format keeps that format under its new key, and a file that had no key
// gets the current one. The same holds for a key pragma run on the open connection.
#include "Data/SQLite3/Database.h"

#include "Data/QuoteTools.h"
#include "Data/SQLLiterals.h"
#include "Data/SQLite3/BaseParserScanner.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"
#include <QCoreApplication>

namespace Jorv::SQLite3 {

namespace {

const QString MainSchema = QStringLiteral("main");

// The pointer SQLite takes for a key: none for the empty key, which removes it.
const void *KeyPointer(const QByteArray &Key)
{
    return Key.isEmpty() ? nullptr : Key.constData();
}

// SQLite folds a pragma's name from A to Z only: another reading would record a key
// for a pragma the library passed over.
bool IsPragmaNamed(const TPragmaStmt &Pragma, std::initializer_list<const char *> Names)
{
    const QString name = Data::DequoteIdentifier(Pragma.PragmaName());
    for (const char *candidate : Names)
        if (Data::SameIdentifier(name, QString::fromLatin1(candidate)))
            return true;
    return false;
}

// The recorded key of a schema, its name folded as SQLite folds it.
QByteArray RecordedKeyOf(const QMap<QString, QByteArray> &Keys, const QString &Schema)
{
    for (auto it = Keys.cbegin(); it != Keys.cend(); ++it)
        if (Data::SameIdentifier(it.key(), Schema))
            return it.value();
    return {};
}

// Whether an ATTACH names its key by anything but one literal (a bound parameter, an
// expression): the grammar reads only a literal, so such a clause leaves the parse
// failed, and the key SQLite applied is known only to whoever bound or wrote it.
bool KeyClauseHoldsNoLiteral(const ISQLiteParser &Parser)
{
    if (Parser.Successful())
        return false;
    const TTokenInfoList &tokens = Parser.GetTokens();
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i)
        if (tokens.at(i).InputSymbol == symKEY)
            return true;
    return false;
}

} // namespace

void TDLSQLiteDatabase::SetEncryptionKeys(const QString &DatabaseName, const QByteArray &Value)
{
    const bool connected = GetConnected();
    if (connected)
        NoteKeyFormatAfterRekey(DatabaseName, Value);
    FEncryptionKeys[DatabaseName] = Value;
    if (!connected)
        return;
    TSQLiteDB db = FDB.load();
    const int length = int(Value.size());
    if (FSQLite3Driver->sqlite3_rekey_v2) {
        CheckResult(FSQLite3Driver->sqlite3_rekey_v2(db, DatabaseName.toUtf8().constData(),
                                                     KeyPointer(Value), length),
                    QString());
        return;
    }
    if (FSQLite3Driver->sqlite3_rekey) {
        if (!DatabaseName.isEmpty() && !Data::SameIdentifier(DatabaseName, MainSchema))
            throw CreateError(QCoreApplication::translate("Stelvane", "Encryption v2 is not supported by the SQLite library."),
                              true);
        CheckResult(FSQLite3Driver->sqlite3_rekey(db, KeyPointer(Value), length), QString());
        return;
    }
    throw CreateError(QCoreApplication::translate("Stelvane", "Encryption is not supported by the SQLite library."), true);
}

QByteArray TDLSQLiteDatabase::GetEncryptionKeys(const QString &DatabaseName) const
{
    return FEncryptionKeys.value(DatabaseName);
}

bool TDLSQLiteDatabase::HasEncryptionKeys() const
{
    for (const QByteArray &key : FEncryptionKeys)
        if (!key.isEmpty())
            return true;
    return false;
}

TKeyFormat TDLSQLiteDatabase::GetEncryptionKeyFormat(const QString &DatabaseName) const
{
    return FEncryptionKeyFormats.value(DatabaseName, TKeyFormat::Current);
}

void TDLSQLiteDatabase::SetEncryptionKeyFormat(const QString &DatabaseName, TKeyFormat Value)
{
    if (Value == TKeyFormat::Current)
        FEncryptionKeyFormats.remove(DatabaseName);
    else
        FEncryptionKeyFormats[DatabaseName] = Value;
}

// Called before the new key is recorded: whether the schema had a key until now tells
// whether the open handle reads it in the recorded format or as a file without key.
void TDLSQLiteDatabase::NoteKeyFormatAfterRekey(const QString &DatabaseName, const QByteArray &Value)
{
    if (Value.isEmpty() || GetEncryptionKeys(DatabaseName).isEmpty())
        SetEncryptionKeyFormat(DatabaseName, TKeyFormat::Current);
}

void TDLSQLiteDatabase::TrackEncryptionKeys(const QString &SQL)
{
    const std::shared_ptr<const ISQLiteParser> parser = TSQLiteParser::GetParser(SQL);
    const TSQLCommand command = parser->GetMainSQLCommand();
    if (command == scDetach) {
        const QString schema = Data::DequoteIdentifier(parser->GetDatabaseName());
        FEncryptionKeys.remove(schema);
        FEncryptionKeyFormats.remove(schema);
        return;
    }
    // A library without keys ignores them; a key recorded anyway would make every
    // further connection on the file fail for want of encryption.
    if (!FSQLite3Driver->sqlite3drv_supports_encryption()
        && !FSQLite3Driver->sqlite3drv_supports_encryption_v2())
        return;
    if (command == scAttach) {
        const QString schema = Data::DequoteIdentifier(parser->GetDatabaseName());
        std::optional<std::pair<QString, QByteArray>> bound;
        bound.swap(FBoundAttachKey);
        // A key bound to the KEY clause leaves the parse failed, as any key that is no
        // literal does; the bound one is known, what an expression gave is not.
        if (!bound || bound->first != SQL) {
            if (KeyClauseHoldsNoLiteral(*parser))
                return;
            bound.emplace(SQL, parser->GetEncryptionKey());
        }
        FEncryptionKeys[schema] = bound->second.isNull() ? QByteArray() : bound->second;
        FEncryptionKeyFormats.remove(schema);
        return;
    }
    if (command != scPragma)
        return;
    const auto *pragma = dynamic_cast<const TPragmaStmt *>(parser->GetMainStmt());
    if (!pragma || pragma->Value().isEmpty())
        return;
    QByteArray key;
    if (IsPragmaNamed(*pragma, {"key", "rekey"}))
        key = Data::SQLValueTextToBytes(pragma->Value());
    else if (IsPragmaNamed(*pragma, {"hexkey", "hexrekey"}))
        key = Data::HexToBytes(Data::DequoteIdentifier(pragma->Value()));
    else
        return;
    // The library applies the key to the schema the pragma names; recording it for
    // main instead would lock main out at the next open.
    const QString schema = pragma->DatabaseName().isEmpty()
                               ? MainSchema
                               : Data::DequoteIdentifier(pragma->DatabaseName());
    NoteKeyFormatAfterRekey(schema, key);
    FEncryptionKeys[schema] = key;
}

void TDLSQLiteDatabase::RefuseKeyOfPlainSchema(const QString &SQL)
{
    const TKeyPragmaUse pragma = KeyPragmaOf(SQL);
    // The library knows no text forms of the key pragma and passes over what it does
    // not know.
    if (pragma.Name != u"key" && pragma.Name != u"hexkey")
        return;
    if (!FSQLite3Driver->sqlite3drv_supports_encryption()
        && !FSQLite3Driver->sqlite3drv_supports_encryption_v2())
        return;
    const QString schema = pragma.Schema.isEmpty() ? MainSchema : pragma.Schema;
    if (!RecordedKeyOf(FEncryptionKeys, schema).isEmpty())
        return;
    const QString rekey = QStringLiteral("PRAGMA ")
                          + (pragma.Schema.isEmpty()
                                 ? QString()
                                 : Data::QuoteRawIdentifierIfNeeded(pragma.Schema) + u'.')
                          + (pragma.Name == u"hexkey" ? QStringLiteral("hexrekey")
                                                      : QStringLiteral("rekey"));
    ESQLiteException error(
        QCoreApplication::translate("Stelvane",
                                    "The database \"%1\" has no key: PRAGMA %2 only opens a "
                                    "database that has one, and on this file it would leave "
                                    "nothing readable. To encrypt the database, use %3 = "
                                    "'new key' instead.")
            .arg(schema, pragma.Name, rekey));
    FLastErrorByteOffset = -1;
    AddErrorContext(error, SQL);
    throw error;
}

} // namespace Jorv::SQLite3
