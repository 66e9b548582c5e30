#include "QtPrinters.h"

#include "System/DataCompare.h"
#include "System/DataConversion.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <random>

namespace ByteFormsOracleTests {

using namespace Jorv::System;

// Byte forms handed to SQLite as bound values, so that SQLite says what they hold.
class BoundValueQuery
{
public:
    explicit BoundValueQuery(const char *setUp = nullptr)
    {
        sqlite3_open(":memory:", &m_db);
        if (setUp)
            sqlite3_exec(m_db, setUp, nullptr, nullptr, nullptr);
    }
    ~BoundValueQuery() { sqlite3_close(m_db); }
    BoundValueQuery(const BoundValueQuery &) = delete;
    BoundValueQuery &operator=(const BoundValueQuery &) = delete;

    // The first column of SQL's one row, as text, with the parameters bound as BLOBs.
    QString WithBlobs(const char *sql, const QList<QByteArray> &blobs)
    {
        return run(sql, [&](sqlite3_stmt *stmt) {
            for (int i = 0; i < blobs.size(); ++i)
                sqlite3_bind_blob(stmt, i + 1, blobs[i].constData(), int(blobs[i].size()),
                                  SQLITE_TRANSIENT);
        });
    }

    QString WithText(const char *sql, const QString &text)
    {
        return run(sql, [&](sqlite3_stmt *stmt) {
            sqlite3_bind_text16(stmt, 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        });
    }

private:
    template <typename Bind>
    QString run(const char *sql, Bind bind)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(stmt,
                                                                               &sqlite3_finalize);
        bind(stmt);
        if (sqlite3_step(stmt) != SQLITE_ROW)
            return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        // Not QString::fromUtf16, which would drop a leading U+FEFF as a byte-order mark.
        return QString(static_cast<const QChar *>(sqlite3_column_text16(stmt, 0)),
                       sqlite3_column_bytes16(stmt, 0) / 2);
    }

    sqlite3 *m_db = nullptr;
};

TEST(ByteFormsOracleTest, GuidBytesBoundAsABlobAreTheRecordLayout)
{
    BoundValueQuery sqlite;
    const QUuid guid(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    EXPECT_EQ(sqlite.WithBlobs("select hex(?1)", {GuidToBytes(guid)}),
              QStringLiteral("33221100554477668899AABBCCDDEEFF"));
    const QString stored = sqlite.WithBlobs("select quote(?1)", {GuidToBytes(guid)});
    EXPECT_EQ(BytesToGuid(QByteArray::fromHex(stored.mid(2, 32).toLatin1())), guid);
}

// A UTF-16LE database's hex() of a text gives its stored code units, and a BLOB literal
// cast to text there reads its bytes as such units. (SQLite drops a leading U+FEFF of
// bound text, so none is here.)
TEST(ByteFormsOracleTest, UTF16BytesAreWhatAUTF16LEDatabaseStores)
{
    BoundValueQuery sqlite("pragma encoding = 'UTF-16le'");
    for (const QString &text : {QStringLiteral("AB"), QStringLiteral("Grüße €"),
                                QString::fromUtf8("\xF0\x9F\x98\x80 smile")}) {
        const QByteArray hex = UTF16StringToBytes(text).toHex().toUpper();
        EXPECT_EQ(sqlite.WithText("select hex(?1)", text), QString::fromLatin1(hex))
            << text.toStdString();
        const QByteArray cast = "select cast(x'" + hex + "' as text)";
        EXPECT_EQ(BytesToUTF16String(QByteArray::fromHex(hex)),
                  sqlite.WithBlobs(cast.constData(), {}))
            << text.toStdString();
    }
}

// SQLite orders BLOBs as CompareBytes does, except that it puts the empty BLOB first;
// CompareBytes ranks it last.
TEST(ByteFormsOracleTest, CompareBytesOrdersAsSQLiteExceptForTheEmptyArray)
{
    BoundValueQuery sqlite;
    std::mt19937 random(21);
    const char alphabet[] = {'\x00', '\x01', '\x7F', '\x80', '\xFF'};
    const auto randomBytes = [&] {
        QByteArray bytes;
        for (int n = int(random() % 4); n > 0; --n)
            bytes += alphabet[random() % std::size(alphabet)];
        return bytes;
    };
    for (int i = 0; i < 400; ++i) {
        const QByteArray a = randomBytes();
        const QByteArray b = randomBytes();
        int expected = sqlite.WithBlobs("select (?1 > ?2) - (?1 < ?2)", {a, b}).toInt();
        if (a.isEmpty() != b.isEmpty())
            expected = -expected;
        EXPECT_EQ(CompareBytes(a, b), expected) << a.toHex().toStdString() << " / "
                                                << b.toHex().toStdString();
    }
}

} // namespace ByteFormsOracleTests
