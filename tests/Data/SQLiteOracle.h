#pragma once

// An SQLite database (in memory unless named) that tests hand generated SQL to, so
// that what SQLite makes of it is the judge rather than the text the test expected.
//
// By default the judge is Debian's library, linked into the test program. SQL that
// needs a newer SQLite (digit separators, JSONB, ORDER BY inside aggregates, newer
// ALTER TABLE forms) goes to the library the program bundles instead; the library
// the tests keep as the "old" one answers what SQLite 3.34 made of it. Those two are
// loaded once from the build tree and never unloaded: tests that load and unload a
// library through the driver load copies of their own, so no shutdown of theirs
// reaches an oracle's SQLite.

#include "BuildTree.h"

#include <QByteArray>
#include <QString>

#include <dlfcn.h>
#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <string>

class SQLiteOracle
{
public:
    enum class Source
    {
        Debian,  // the SQLite the test program links (3.40)
        Bundled, // the program's own library (libsqlite3mc.so)
        Old,     // SQLite 3.34.0, built for the tests
    };

    // One column of one row, as SQLite gave it.
    struct Value
    {
        int Type = SQLITE_NULL; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, ...
        double Real = 0;
        qint64 Integer = 0;
        QString Text;
        QByteArray Blob;
    };

    // A URI names the database too (the bundled library takes its key settings so).
    explicit SQLiteOracle(Source source = Source::Debian,
                          const QString &fileName = QStringLiteral(":memory:"))
        : m_api(ApiOf(source))
    {
        if (m_api.open(fileName.toUtf8().constData(), &m_db) != SQLITE_OK) {
            const std::string error = m_db ? m_api.errmsg(m_db) : "out of memory";
            m_api.close(m_db);
            throw std::runtime_error("cannot open the SQLite database " +
                                     fileName.toStdString() + ": " + error);
        }
    }
    ~SQLiteOracle() { m_api.close(m_db); }
    SQLiteOracle(const SQLiteOracle &) = delete;
    SQLiteOracle &operator=(const SQLiteOracle &) = delete;

    // Runs one statement; the error message, or nothing when it succeeded.
    std::optional<QString> Exec(const QString &sql)
    {
        sqlite3_stmt *stmt = Prepare(sql);
        if (!stmt)
            return LastError();
        const int rc = m_api.step(stmt);
        m_api.finalize(stmt);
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
        if (m_api.step(stmt) == SQLITE_ROW) {
            Value v;
            v.Type = m_api.column_type(stmt, 0);
            v.Real = m_api.column_double(stmt, 0);
            v.Integer = m_api.column_int64(stmt, 0);
            if (v.Type == SQLITE_BLOB) {
                const void *data = m_api.column_blob(stmt, 0);
                v.Blob = QByteArray(static_cast<const char *>(data), m_api.column_bytes(stmt, 0));
            } else if (v.Type == SQLITE_TEXT) {
                const void *data = m_api.column_text16(stmt, 0);
                v.Text = QString::fromUtf16(static_cast<const char16_t *>(data),
                                            m_api.column_bytes16(stmt, 0) / 2);
            }
            result = v;
        }
        m_api.finalize(stmt);
        return result;
    }

    QString LastError() const { return QString::fromUtf8(m_api.errmsg(m_db)); }

    // The version text of the library answering (sqlite3_libversion).
    QString Version() const { return QString::fromUtf8(m_api.libversion()); }

    // The loaded library file of a source, to look further functions up in; null for
    // Debian's, which is linked.
    static void *LibraryHandle(Source source) { return ApiOf(source).handle; }

    // The `sqlite3` command-line shell that goes with a source: Debian's own, or the
    // 3.52 shell built for the tests (the bundled library has none of its own).
    static QString Shell(Source source)
    {
        if (source == Source::Debian)
            return QStringLiteral("sqlite3");
#ifdef SQLITE_SHELL_352_PATH
        return BuildTreePath(SQLITE_SHELL_352_PATH);
#else
        throw std::logic_error("this test program was built without SQLITE_SHELL_352_PATH");
#endif
    }

private:
    struct Api
    {
        void *handle = nullptr;
        decltype(&sqlite3_open) open = nullptr;
        decltype(&sqlite3_close) close = nullptr;
        decltype(&sqlite3_prepare16_v2) prepare16_v2 = nullptr;
        decltype(&sqlite3_step) step = nullptr;
        decltype(&sqlite3_finalize) finalize = nullptr;
        decltype(&sqlite3_column_type) column_type = nullptr;
        decltype(&sqlite3_column_double) column_double = nullptr;
        decltype(&sqlite3_column_int64) column_int64 = nullptr;
        decltype(&sqlite3_column_blob) column_blob = nullptr;
        decltype(&sqlite3_column_bytes) column_bytes = nullptr;
        decltype(&sqlite3_column_text16) column_text16 = nullptr;
        decltype(&sqlite3_column_bytes16) column_bytes16 = nullptr;
        decltype(&sqlite3_errmsg) errmsg = nullptr;
        decltype(&sqlite3_libversion) libversion = nullptr;
    };

    static Api LinkedApi()
    {
        return {nullptr, &sqlite3_open, &sqlite3_close, &sqlite3_prepare16_v2, &sqlite3_step,
                &sqlite3_finalize, &sqlite3_column_type, &sqlite3_column_double,
                &sqlite3_column_int64, &sqlite3_column_blob, &sqlite3_column_bytes,
                &sqlite3_column_text16, &sqlite3_column_bytes16, &sqlite3_errmsg,
                &sqlite3_libversion};
    }

    template <typename F>
    static void Bind(void *handle, F &pointer, const char *name, const char *path)
    {
        pointer = reinterpret_cast<F>(dlsym(handle, name));
        if (!pointer)
            throw std::runtime_error(std::string(path) + " does not export " + name);
    }

    // Loads the library once for the whole test program and keeps it.
    static Api LoadedApi(const char *path)
    {
        Api api;
        // Local, so that its functions never stand in for the linked library's.
        api.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!api.handle)
            throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror() +
                                     " (build the SQLite targets first)");
        Bind(api.handle, api.open, "sqlite3_open", path);
        Bind(api.handle, api.close, "sqlite3_close", path);
        Bind(api.handle, api.prepare16_v2, "sqlite3_prepare16_v2", path);
        Bind(api.handle, api.step, "sqlite3_step", path);
        Bind(api.handle, api.finalize, "sqlite3_finalize", path);
        Bind(api.handle, api.column_type, "sqlite3_column_type", path);
        Bind(api.handle, api.column_double, "sqlite3_column_double", path);
        Bind(api.handle, api.column_int64, "sqlite3_column_int64", path);
        Bind(api.handle, api.column_blob, "sqlite3_column_blob", path);
        Bind(api.handle, api.column_bytes, "sqlite3_column_bytes", path);
        Bind(api.handle, api.column_text16, "sqlite3_column_text16", path);
        Bind(api.handle, api.column_bytes16, "sqlite3_column_bytes16", path);
        Bind(api.handle, api.errmsg, "sqlite3_errmsg", path);
        Bind(api.handle, api.libversion, "sqlite3_libversion", path);
        return api;
    }

    static const Api &ApiOf(Source source)
    {
        switch (source) {
        case Source::Bundled: {
#ifdef BUNDLED_SQLITE_PATH
            static const Api api = LoadedApi(BuildTreePath(BUNDLED_SQLITE_PATH).toUtf8().constData());
            return api;
#else
            throw std::logic_error("this test program was built without BUNDLED_SQLITE_PATH");
#endif
        }
        case Source::Old: {
#ifdef OLD_SQLITE_PATH
            static const Api api = LoadedApi(BuildTreePath(OLD_SQLITE_PATH).toUtf8().constData());
            return api;
#else
            throw std::logic_error("this test program was built without OLD_SQLITE_PATH");
#endif
        }
        case Source::Debian:
            break;
        }
        static const Api api = LinkedApi();
        return api;
    }

    sqlite3_stmt *Prepare(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        const void *tail = nullptr;
        if (m_api.prepare16_v2(m_db, sql.utf16(), int(sql.size() * 2), &stmt, &tail) != SQLITE_OK)
            return nullptr;
        // A statement that does not end where the text ends was not read as one.
        if (stmt && tail != sql.utf16() + sql.size()) {
            m_api.finalize(stmt);
            return nullptr;
        }
        return stmt;
    }

    const Api &m_api;
    sqlite3 *m_db = nullptr; // Owned.
};
