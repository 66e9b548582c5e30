#include "Data/SQLite3/Json.h"

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

#include <QVersionNumber>

namespace Jorv::SQLite3 {

namespace {

// The first release whose json_valid takes flags and that has jsonb().
const QVersionNumber FirstJsonbRelease(3, 45, 0);

bool JsonConnectionOpen(const TDLSQLiteDatabase *Connection)
{
    return Connection && Connection->GetConnected() && Connection->SQLite3Driver();
}

// One statement of one parameter and one result column. The connection keeps it
// prepared: these questions are asked per BLOB cell, and preparing took most of the
// time of an export of BLOB columns. Reset after each use, so that it holds no read
// transaction.
class TJsonQuestion
{
public:
    TJsonQuestion(TDLSQLiteDatabase &Connection, const QString &SQL)
        : FConnection(Connection), FDriver(*Connection.SQLite3Driver()), FSQL(SQL)
    {
        FStmt = Connection.KeptQuestion(SQL);
    }
    ~TJsonQuestion()
    {
        if (!FStmt)
            return;
        FDriver.sqlite3_reset(FStmt);
        // Nothing of the value (a copy of a text, the address of bytes) is kept until
        // the next question.
        FDriver.sqlite3_bind_null(FStmt, 1);
    }
    TJsonQuestion(const TJsonQuestion &) = delete;
    TJsonQuestion &operator=(const TJsonQuestion &) = delete;

    void BindText(const QString &Text)
    {
        check(FDriver.sqlite3_bind_text16(FStmt, 1, Text.utf16(), int(Text.size() * 2),
                                          SQLiteTransient));
    }
    // The bytes are not copied: they outlive the question, which binds NULL in their
    // place before it ends.
    void BindBytes(const QByteArray &Bytes)
    {
        check(FDriver.sqlite3_bind_blob(FStmt, 1, Bytes.constData(), int(Bytes.size()),
                                        SQLiteStatic));
    }
    // False when the statement gave no row or a NULL.
    bool Step()
    {
        if (!FStmt)
            return false;
        const int code = FDriver.sqlite3_step(FStmt);
        if (code == SQLiteDone)
            return false;
        if (code != SQLiteRow)
            check(code);
        // The answer's value object is read without the connection's lock, which each
        // sqlite3_column_* call takes: a question is asked per BLOB cell of an export.
        if (FDriver.sqlite3_column_value && FDriver.sqlite3_value_type && FDriver.sqlite3_value_int64) {
            FValue = FDriver.sqlite3_column_value(FStmt, 0);
            return FDriver.sqlite3_value_type(FValue) != SQLiteNull;
        }
        return FDriver.sqlite3_column_type(FStmt, 0) != SQLiteNull;
    }
    qint64 Integer()
    {
        return FValue ? FDriver.sqlite3_value_int64(FValue) : FDriver.sqlite3_column_int64(FStmt, 0);
    }
    QString Text()
    {
        const void *data = FDriver.sqlite3_column_text16(FStmt, 0);
        return QString::fromUtf16(static_cast<const char16_t *>(data),
                                  FDriver.sqlite3_column_bytes16(FStmt, 0) / 2);
    }
    QByteArray Bytes()
    {
        const void *data = FDriver.sqlite3_column_blob(FStmt, 0);
        return QByteArray(static_cast<const char *>(data), FDriver.sqlite3_column_bytes(FStmt, 0));
    }

private:
    void check(int Code)
    {
        if (Code != SQLiteOk && Code != SQLiteRow && Code != SQLiteDone)
            FDriver.sqlite3drv_check_error_msg(FConnection.Handle(), Code, nullptr);
    }

    TDLSQLiteDatabase &FConnection;
    TSQLite3Driver &FDriver;
    QString FSQL;
    sqlite3_stmt *FStmt = nullptr;
    sqlite3_value *FValue = nullptr; // the answer of the last step, until the next
};

TDLSQLiteDatabase *ConnectionOfField(System::TField *Field)
{
    if (!Field)
        return nullptr;
    auto *dataSet = qobject_cast<TDLSQLDataSet *>(Field->DataSet());
    return dataSet ? dataSet->Database() : nullptr;
}

bool IsJsonBlank(QChar C)
{
    return C == u'\t' || C == u'\n' || C == u'\r' || C == u' ';
}

} // namespace

bool SupportsJsonb(const TDLSQLiteDatabase *Connection)
{
    if (!Connection || !Connection->SQLite3Driver())
        return false;
    const TSQLite3Driver &driver = *Connection->SQLite3Driver();
    const char *text = driver.sqlite3_libversion ? driver.sqlite3_libversion() : nullptr;
    if (!text)
        return false;
    // Asked per BLOB cell of an export: reading the version took longer than the
    // question itself. The verdict is kept for the last version text seen, so another
    // library (a reload) is read again.
    thread_local QByteArray seenText;
    thread_local bool seenVerdict = false;
    if (seenText.isNull() || seenText != text) {
        const QVersionNumber version = QVersionNumber::fromString(QString::fromUtf8(text));
        seenVerdict = !version.isNull() && version >= FirstJsonbRelease;
        seenText = QByteArray(text);
    }
    return seenVerdict;
}

bool IsJsonText(TDLSQLiteDatabase *Connection, const QString &Text)
{
    if (Text.isEmpty() || !JsonConnectionOpen(Connection))
        return false;
    // Before JSONB, json_valid took no flags and judged RFC 8259 text alone.
    TJsonQuestion question(*Connection, SupportsJsonb(Connection)
                                            ? QStringLiteral("select json_valid(:v, 1)")
                                            : QStringLiteral("select json_valid(:v)"));
    question.BindText(Text);
    return question.Step() && question.Integer() != 0;
}

bool IsJsonbBlob(TDLSQLiteDatabase *Connection, const QByteArray &Bytes)
{
    // The one byte 00 is the JSONB of null, and just as likely a BLOB of one zero byte:
    // shown as null it could not be told from a NULL, nor its bytes seen.
    if (Bytes.isEmpty() || (Bytes.size() == 1 && Bytes.at(0) == '\0'))
        return false;
    if (!JsonConnectionOpen(Connection) || !SupportsJsonb(Connection))
        return false;
    TJsonQuestion question(*Connection, QStringLiteral("select json_valid(:v, 8)"));
    question.BindBytes(Bytes);
    return question.Step() && question.Integer() != 0;
}

QString JsonbToText(TDLSQLiteDatabase *Connection, const QByteArray &Bytes)
{
    if (!JsonConnectionOpen(Connection) || !SupportsJsonb(Connection))
        return {};
    TJsonQuestion question(*Connection, QStringLiteral("select json(:v)"));
    question.BindBytes(Bytes);
    return question.Step() ? question.Text() : QString();
}

QByteArray TextToJsonb(TDLSQLiteDatabase *Connection, const QString &Text)
{
    if (!JsonConnectionOpen(Connection) || !SupportsJsonb(Connection))
        return {};
    TJsonQuestion question(*Connection, QStringLiteral("select jsonb(:v)"));
    question.BindText(Text);
    return question.Step() ? question.Bytes() : QByteArray();
}

bool TryJsonbBytesToText(System::TField *Field, const QByteArray &Bytes, QString &Text)
{
    TDLSQLiteDatabase *connection = ConnectionOfField(Field);
    if (!connection || !IsJsonbBlob(connection, Bytes))
        return false;
    Text = JsonbToText(connection, Bytes);
    return true;
}

bool TryFieldJsonbToText(System::TField *Field, QString &Text)
{
    if (!ConnectionOfField(Field))
        return false;
    return TryJsonbBytesToText(Field, Field->AsBytes(), Text);
}

QString FieldJsonbToTextOr(System::TField *Field, const QString &Default)
{
    QString text;
    return TryFieldJsonbToText(Field, text) ? text : Default;
}

QString JsonbBytesToTextOr(System::TField *Field, const QByteArray &Bytes, const QString &Default)
{
    QString text;
    return TryJsonbBytesToText(Field, Bytes, text) ? text : Default;
}

QString FormatJsonText(const QString &Text, int IndentWidth)
{
    QString out;
    if (Text.isEmpty())
        return out;
    out.reserve(Text.size() + Text.size() / 4);
    int level = 0;
    bool breakPending = false;
    const qsizetype n = Text.size();
    auto writeBreak = [&] {
        out += QLatin1String("\r\n");
        out += QString(qsizetype(level) * IndentWidth, u' ');
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text.at(i);
        if (IsJsonBlank(c)) {
            ++i;
            continue;
        }
        if (breakPending) {
            writeBreak();
            breakPending = false;
        }
        switch (c.unicode()) {
        case u'"': {
            qsizetype j = i + 1;
            while (j < n && Text.at(j) != u'"')
                j += Text.at(j) == u'\\' ? 2 : 1;
            j = qMin(j + 1, n);
            out += QStringView(Text).mid(i, j - i);
            i = j;
            break;
        }
        case u',':
            out += c;
            breakPending = true;
            ++i;
            break;
        case u':':
            out += QLatin1String(": ");
            ++i;
            break;
        case u'{':
        case u'[': {
            out += c;
            qsizetype j = i + 1;
            while (j < n && IsJsonBlank(Text.at(j)))
                ++j;
            if (j < n && (Text.at(j) == u'}' || Text.at(j) == u']')) {
                out += Text.at(j);
                i = j + 1;
            } else {
                ++level;
                breakPending = true;
                ++i;
            }
            break;
        }
        case u'}':
        case u']':
            level = qMax(0, level - 1);
            writeBreak();
            out += c;
            ++i;
            break;
        default: {
            qsizetype j = i;
            while (j < n) {
                const QChar d = Text.at(j);
                if (IsJsonBlank(d) || d == u'"' || d == u',' || d == u':' || d == u'[' || d == u']'
                    || d == u'{' || d == u'}')
                    break;
                ++j;
            }
            out += QStringView(Text).mid(i, j - i);
            i = j;
            break;
        }
        }
    }
    return out;
}

quint64 TJsonbVerdictCache::KeyOf(const QByteArray &Bytes)
{
    constexpr quint64 prime = 1099511628211ULL;
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : Bytes) {
        hash ^= quint8(byte);
        hash *= prime;
    }
    hash ^= quint64(Bytes.size());
    hash *= prime;
    return hash;
}

bool TJsonbVerdictCache::Lookup(TDLSQLiteDatabase *Connection, const QByteArray &Bytes,
                                bool NeedText, bool Formatted, QString &Text)
{
    if (!Connection || !Connection->SQLite3Driver() || Bytes.isEmpty())
        return false;
    const qint32 generation = qint32(Connection->SQLite3Driver()->LoadGeneration());
    if (generation != FGeneration) {
        FVerdicts.clear();
        FGeneration = generation;
    }
    const bool cacheable = Bytes.size() <= MaxCachedBytes;
    const quint64 key = cacheable ? KeyOf(Bytes) : 0;
    TVerdict computed;
    TVerdict *verdict = nullptr;
    if (cacheable) {
        auto found = FVerdicts.find(key);
        if (found != FVerdicts.end())
            verdict = &found.value();
    }
    if (!verdict) {
        computed.IsJsonb = IsJsonbBlob(Connection, Bytes);
        if (cacheable) {
            if (FVerdicts.size() >= MaxVerdicts)
                FVerdicts.clear();
            verdict = &FVerdicts.insert(key, computed).value();
        } else {
            verdict = &computed;
        }
    }
    if (NeedText && verdict->IsJsonb) {
        if (verdict->HasText && verdict->Formatted == Formatted) {
            Text = verdict->Text;
        } else {
            QString text = JsonbToText(Connection, Bytes);
            if (Formatted)
                text = FormatJsonText(text, 2);
            Text = text;
            if (cacheable && text.size() <= MaxCachedText) {
                verdict->Text = text;
                verdict->HasText = true;
                verdict->Formatted = Formatted;
            }
        }
    }
    return verdict->IsJsonb;
}

} // namespace Jorv::SQLite3
