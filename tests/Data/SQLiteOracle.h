#pragma once

// An in-memory SQLite database that tests hand generated SQL to, so that what SQLite
// makes of it is the judge rather than the text the test expected.

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <optional>
#include <stdexcept>

class SQLiteOracle
{
public:
    // One column of one row, as SQLite gave it.
    struct Value
    {
        int Type = SQLITE_NULL; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, ...
        double Real = 0;
        qint64 Integer = 0;
        QString Text;
        QByteArray Blob;
    };

    SQLiteOracle()
    {
        if (sqlite3_open(":memory:", &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open an in-memory SQLite database");
    }
    ~SQLiteOracle() { sqlite3_close(m_db); }
    SQLiteOracle(const SQLiteOracle &) = delete;
    SQLiteOracle &operator=(const SQLiteOracle &) = delete;

    // Runs one statement; the error message, or nothing when it succeeded.
    std::optional<QString> Exec(const QString &sql)
    {
        sqlite3_stmt *stmt = Prepare(sql);
        if (!stmt)
            return LastError();
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            return LastError();
        return std::nullopt;
    }

    // The first column of the first row of a query; nothing when it fails or is empty.
    std::optional<Value> Query(const QString &sql)
    {
        sqlite3_stmt *stmt = Prepare(sql);
        if (!stmt)
            return std::nullopt;
        std::optional<Value> result;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            Value v;
            v.Type = sqlite3_column_type(stmt, 0);
            v.Real = sqlite3_column_double(stmt, 0);
            v.Integer = sqlite3_column_int64(stmt, 0);
            if (v.Type == SQLITE_BLOB) {
                const void *data = sqlite3_column_blob(stmt, 0);
                v.Blob = QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(stmt, 0));
            } else if (v.Type == SQLITE_TEXT) {
                const void *data = sqlite3_column_text16(stmt, 0);
                v.Text = QString::fromUtf16(static_cast<const char16_t *>(data),
                                            sqlite3_column_bytes16(stmt, 0) / 2);
            }
            result = v;
        }
        sqlite3_finalize(stmt);
        return result;
    }

    QString LastError() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3_stmt *Prepare(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        const void *tail = nullptr;
        if (sqlite3_prepare16_v2(m_db, sql.utf16(), int(sql.size() * 2), &stmt, &tail) != SQLITE_OK)
            return nullptr;
        // A statement that does not end where the text ends was not read as one.
        if (stmt && tail != sql.utf16() + sql.size()) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        return stmt;
    }

    sqlite3 *m_db = nullptr; // Owned.
};
