#pragma once

// Whether a text is JSON, whether a BLOB is JSONB, and the conversions between them,
// each answered by the SQLite library the connection runs on (the program never
// decodes JSONB itself); JSON text re-indented for display; and the grid's cache of
// JSONB verdicts.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace Jorv::System {
class TField;
}

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;

// Whether the connection's library reads and writes JSONB (SQLite 3.45 and later).
// Older ones raise on json_valid's second argument and on jsonb(), so on them no
// BLOB is JSONB and no question about JSONB is put to SQLite.
bool SupportsJsonb(const TDLSQLiteDatabase *Connection);

// Each is one query on the open connection; SQLite's errors reach the caller. No
// connection (or an unopened one) means no, or an empty answer.
bool IsJsonText(TDLSQLiteDatabase *Connection, const QString &Text);
bool IsJsonbBlob(TDLSQLiteDatabase *Connection, const QByteArray &Bytes);
QString JsonbToText(TDLSQLiteDatabase *Connection, const QByteArray &Bytes);
QByteArray TextToJsonb(TDLSQLiteDatabase *Connection, const QString &Text);

// For fields of an SQL dataset, on the dataset's connection; any other field is no.
bool TryFieldJsonbToText(System::TField *Field, QString &Text);
bool TryJsonbBytesToText(System::TField *Field, const QByteArray &Bytes, QString &Text);
QString FieldJsonbToTextOr(System::TField *Field, const QString &Default);
QString JsonbBytesToTextOr(System::TField *Field, const QByteArray &Bytes,
                           const QString &Default);

// Re-indents JSON text, one member or element per line; works on the characters
// alone and does not validate.
QString FormatJsonText(const QString &Text, int IndentWidth);

// What the grid learned of the BLOBs it shows: whether they are JSONB, and their JSON
// text, kept by a hash of the bytes so that painting a cell again asks SQLite nothing.
class TJsonbVerdictCache
{
public:
    struct TVerdict
    {
        bool IsJsonb = false;
        bool HasText = false;
        bool Formatted = false;
        QString Text;
    };

    static constexpr int MaxVerdicts = 1024;
    static constexpr qsizetype MaxCachedBytes = 1048576;
    static constexpr qsizetype MaxCachedText = 65536;

    TJsonbVerdictCache() = default;

    void Clear() { FVerdicts.clear(); }
    int Count() const { return int(FVerdicts.size()); }
    // Whether the bytes are JSONB; when NeedText and they are, Text is their JSON text
    // (re-indented when Formatted). Without a connection or bytes: false, Text untouched.
    bool Lookup(TDLSQLiteDatabase *Connection, const QByteArray &Bytes, bool NeedText,
                bool Formatted, QString &Text);

    // FNV-1a of the bytes, combined once more with their count.
    static quint64 KeyOf(const QByteArray &Bytes);

private:
    QHash<quint64, TVerdict> FVerdicts;
    qint32 FGeneration = -1;
};

} // namespace Jorv::SQLite3
