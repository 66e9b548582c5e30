#include "QtPrinters.h"

#include "SQLGenerator.h"
#include "SQLiteOracle.h"

#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLClassesHelperParser.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <dlfcn.h>
#include <mutex>
#include <random>
#include <vector>

// Generated expressions and definitions against the SQLite the program bundles: for
// every text SQLite takes, the parser must take it too, and the text it writes back
// must mean the same to SQLite: the same rows and storage classes for an expression,
// the same effect on a database for a definition (rows a CHECK lets in, defaults and
// generated values, the rows a partial index holds, a view's columns and rows, what a
// trigger does and refuses). Writing back the written-back text changes nothing.
//
// The seeds are STELVANE_SEED when set; otherwise three fixed ones.
// Every failure names its seed and text number, so STELVANE_SEED=<seed> repeats it.

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;
using SQLGenerator::TDefinition;
using SQLGenerator::TDefinitionKind;

namespace {

// --- The bundled SQLite, through its own entry points ---------------------------------

struct TBundledApi
{
    decltype(&sqlite3_open_v2) open_v2 = nullptr;
    decltype(&sqlite3_close) close = nullptr;
    decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_column_count) column_count = nullptr;
    decltype(&sqlite3_column_type) column_type = nullptr;
    decltype(&sqlite3_column_int64) column_int64 = nullptr;
    decltype(&sqlite3_column_double) column_double = nullptr;
    decltype(&sqlite3_column_text) column_text = nullptr;
    decltype(&sqlite3_column_blob) column_blob = nullptr;
    decltype(&sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_vfs_find) vfs_find = nullptr;
    decltype(&sqlite3_vfs_register) vfs_register = nullptr;
};

template <typename F>
void BindBundled(void *Handle, F &Pointer, const char *Name)
{
    Pointer = reinterpret_cast<F>(dlsym(Handle, Name));
    if (!Pointer)
        throw std::runtime_error(std::string("the bundled SQLite does not export ") + Name);
}

// Dates and times read a clock that stands still, so that CURRENT_TIME and the like
// give the same value to both texts of a pair.
sqlite3_int64 FixedClock = 212544043200000; // 2023-02-24 00:00:00, in ms of the Julian day

int FixedCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *Now)
{
    *Now = FixedClock;
    return SQLITE_OK;
}

int FixedCurrentTime(sqlite3_vfs *, double *Now)
{
    *Now = double(FixedClock) / 86400000.0;
    return SQLITE_OK;
}

const char *const FixedClockVfs = "stelvane_fixed_clock";

const TBundledApi &BundledApi()
{
    static const TBundledApi api = [] {
        void *handle = SQLiteOracle::LibraryHandle(SQLiteOracle::Source::Bundled);
        TBundledApi bound;
        BindBundled(handle, bound.open_v2, "sqlite3_open_v2");
        BindBundled(handle, bound.close, "sqlite3_close");
        BindBundled(handle, bound.prepare_v2, "sqlite3_prepare_v2");
        BindBundled(handle, bound.step, "sqlite3_step");
        BindBundled(handle, bound.finalize, "sqlite3_finalize");
        BindBundled(handle, bound.column_count, "sqlite3_column_count");
        BindBundled(handle, bound.column_type, "sqlite3_column_type");
        BindBundled(handle, bound.column_int64, "sqlite3_column_int64");
        BindBundled(handle, bound.column_double, "sqlite3_column_double");
        BindBundled(handle, bound.column_text, "sqlite3_column_text");
        BindBundled(handle, bound.column_blob, "sqlite3_column_blob");
        BindBundled(handle, bound.column_bytes, "sqlite3_column_bytes");
        BindBundled(handle, bound.errmsg, "sqlite3_errmsg");
        BindBundled(handle, bound.vfs_find, "sqlite3_vfs_find");
        BindBundled(handle, bound.vfs_register, "sqlite3_vfs_register");
        // The plain unix VFS with another clock; in-memory databases use no file of it.
        static sqlite3_vfs clock = *bound.vfs_find("unix");
        clock.zName = FixedClockVfs;
        clock.pNext = nullptr;
        clock.xCurrentTime = &FixedCurrentTime;
        if (clock.iVersion >= 2)
            clock.xCurrentTimeInt64 = &FixedCurrentTimeInt64;
        bound.vfs_register(&clock, 0);
        return bound;
    }();
    return api;
}

// What one statement did: its prepare error, or its rows (each value with its storage
// class) and the error that ended its steps.
struct TOutcome
{
    QString PrepareError;
    QStringList Rows;
    QString StepError;

    bool operator==(const TOutcome &) const = default;
    QString Text() const
    {
        if (!PrepareError.isEmpty())
            return u"prepare: "_s + PrepareError;
        return Rows.join(u'\n') + (StepError.isEmpty() ? QString() : u"\nerror: "_s + StepError);
    }
};

// A fresh in-memory database of the bundled library holding the generator's fixture.
class TFixtureDatabase
{
public:
    TFixtureDatabase()
        : FApi(BundledApi())
    {
        if (FApi.open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, FixedClockVfs) != SQLITE_OK)
            throw std::runtime_error("cannot open an in-memory database of the bundled SQLite");
        if (const QString error = Exec(QString::fromUtf8(SQLGenerator::FixtureSQL)); !error.isEmpty())
            throw std::runtime_error("the fixture does not build: " + error.toStdString());
    }
    ~TFixtureDatabase() { FApi.close(FDb); }
    TFixtureDatabase(const TFixtureDatabase &) = delete;
    TFixtureDatabase &operator=(const TFixtureDatabase &) = delete;

    // Runs one statement; only blanks may follow it.
    TOutcome Run(const QString &SQL)
    {
        TOutcome outcome;
        const QByteArray utf8 = SQL.toUtf8();
        sqlite3_stmt *statement = nullptr;
        const char *tail = nullptr;
        if (FApi.prepare_v2(FDb, utf8.constData(), int(utf8.size()), &statement, &tail) != SQLITE_OK) {
            // Only the kind of refusal: what follows the ":" quotes the text as written.
            outcome.PrepareError = QString::fromUtf8(FApi.errmsg(FDb)).section(u':', 0, 0);
            return outcome;
        }
        if (!statement || !QByteArray(tail).trimmed().isEmpty()) {
            FApi.finalize(statement);
            outcome.PrepareError = u"not one statement"_s;
            return outcome;
        }
        int rc;
        while ((rc = FApi.step(statement)) == SQLITE_ROW)
            outcome.Rows << Row(statement);
        if (rc != SQLITE_DONE)
            outcome.StepError = QString::fromUtf8(FApi.errmsg(FDb));
        FApi.finalize(statement);
        return outcome;
    }

    // Runs a script; empty when every statement ran, else the first error.
    QString Exec(const QString &Script)
    {
        const QByteArray utf8 = Script.toUtf8();
        const char *next = utf8.constData();
        while (*next) {
            sqlite3_stmt *statement = nullptr;
            if (FApi.prepare_v2(FDb, next, -1, &statement, &next) != SQLITE_OK)
                return QString::fromUtf8(FApi.errmsg(FDb));
            if (!statement)
                continue;
            int rc;
            while ((rc = FApi.step(statement)) == SQLITE_ROW) {}
            FApi.finalize(statement);
            if (rc != SQLITE_DONE)
                return QString::fromUtf8(FApi.errmsg(FDb));
        }
        return {};
    }

private:
    QString Row(sqlite3_stmt *Statement) const
    {
        QStringList values;
        for (int n = 0; n < FApi.column_count(Statement); ++n) {
            switch (FApi.column_type(Statement, n)) {
            case SQLITE_INTEGER:
                values << u"int:"_s + QString::number(FApi.column_int64(Statement, n));
                break;
            case SQLITE_FLOAT:
                values << u"real:"_s + QString::number(FApi.column_double(Statement, n), 'g', 17);
                break;
            case SQLITE_TEXT:
                values << u"text:"_s
                              + QString::fromUtf8(reinterpret_cast<const char *>(FApi.column_text(Statement, n)),
                                                  FApi.column_bytes(Statement, n));
                break;
            case SQLITE_BLOB:
                values << u"blob:"_s
                              + QString::fromLatin1(QByteArray(static_cast<const char *>(FApi.column_blob(Statement, n)),
                                                               FApi.column_bytes(Statement, n))
                                                        .toHex());
                break;
            default:
                values << u"null"_s;
                break;
            }
        }
        return values.join(u'|');
    }

    const TBundledApi &FApi;
    sqlite3 *FDb = nullptr; // Owned.
};

// --- What the parser makes of a text --------------------------------------------------

struct TWrittenBack
{
    QString Text;  // empty when the parser refused the text
    QString Error; // the parser's message then
};

TWrittenBack WriteBack(TSQLiteParser &Parser, const QString &SQL)
{
    Parser.SetSQL(SQL);
    if (!Parser.Successful()) {
        // The facade's message belongs to its second try on the compacted text; the
        // first try on the text itself says where the grammar stopped.
        TSQLiteHelperParser first;
        first.SetSQL(SQL);
        return {QString(), first.FriendlyErrorMessage().trimmed()};
    }
    if (Parser.SQLList().Count() != 1)
        return {QString(), u"%1 statements"_s.arg(Parser.SQLList().Count())};
    return {Parser.SQLList()[0]->GetText(), QString()};
}

// --- Failures, by seed and text --------------------------------------------------------

class TGeneratorFindings
{
public:
    void Add(std::uint64_t Seed, int Number, const QString &What, const QString &Original,
             const QString &Written, const QString &Detail)
    {
        ++FCount;
        if (FCount > MaxShown)
            return;
        ADD_FAILURE() << What.toStdString() << " (STELVANE_SEED=" << Seed << ", text " << Number << ")\n"
                      << "  original: " << Original.toStdString() << "\n"
                      << "  written:  " << Written.toStdString() << "\n"
                      << Detail.toStdString();
    }
    int Count() const { return FCount; }

private:
    static constexpr int MaxShown = 12;
    int FCount = 0;
};

std::vector<std::uint64_t> Seeds()
{
    if (const char *fixed = std::getenv("STELVANE_SEED"); fixed && *fixed)
        return {std::strtoull(fixed, nullptr, 10)};
    // Fixed, so that a run fails only for a change of the code; STELVANE_SEED explores.
    return {20250611, 4127, 91813};
}

// Sanitized builds run the same checks over fewer texts.
#ifdef STELVANE_SANITIZED
constexpr int TextsPerSeed = 120;
#else
constexpr int TextsPerSeed = 600;
#endif

// The parser takes what SQLite takes, and writing back again changes nothing.
// Returns the written text, or empty after a failure was recorded.
QString CheckWriteBack(TSQLiteParser &Parser, TGeneratorFindings &Findings, std::uint64_t Seed, int Number,
                       const QString &What, const QString &Original)
{
    const TWrittenBack written = WriteBack(Parser, Original);
    if (written.Text.isEmpty()) {
        Findings.Add(Seed, Number, What + u": SQLite takes it, the parser does not"_s, Original, QString(),
                     written.Error);
        return {};
    }
    const TWrittenBack again = WriteBack(Parser, written.Text);
    if (again.Text != written.Text)
        Findings.Add(Seed, Number, What + u": writing back the written text changes it"_s, Original, written.Text,
                     u"  again:    "_s + (again.Text.isEmpty() ? again.Error : again.Text));
    return written.Text;
}

// --- Expressions -----------------------------------------------------------------------

QString ExpressionQuery(const QString &Expression)
{
    return u"SELECT "_s + Expression + u", typeof("_s + Expression + u") FROM t WINDOW w AS (ORDER BY id)"_s;
}

TEST(ParserGeneratorOracleTest, GeneratedExpressionsMeanTheSameWrittenBack)
{
    TFixtureDatabase database;
    TSQLiteParser parser;
    TGeneratorFindings findings;
    int taken = 0;
    int generated = 0;
    for (const std::uint64_t seed : Seeds()) {
        SQLGenerator::TSQLGenerator generator(seed);
        for (int number = 0; number < TextsPerSeed * 2; ++number) {
            ++generated;
            const QString original = ExpressionQuery(generator.Expression());
            const TOutcome expected = database.Run(original);
            if (!expected.PrepareError.isEmpty())
                continue;
            ++taken;
            const QString written = CheckWriteBack(parser, findings, seed, number, u"expression"_s, original);
            if (written.isEmpty())
                continue;
            const TOutcome actual = database.Run(written);
            if (actual != expected)
                findings.Add(seed, number, u"expression: the written text means something else"_s, original, written,
                             u"  SQLite on the original:\n"_s + expected.Text() + u"\n  on the written text:\n"_s
                                 + actual.Text());
        }
    }
    // Most texts must be ones SQLite takes, or the check says little.
    EXPECT_GT(taken, generated / 2);
    RecordProperty("TakenBySQLite", taken);
    EXPECT_EQ(findings.Count(), 0) << "failures in all, the first ones above";
}

// --- Definitions -----------------------------------------------------------------------

// What a definition does, run in a fresh fixture: one line per statement's outcome.
// Constraint messages name the constraint by its text when it has no name, so only
// the kind of refusal before the ":" is kept.
QStringList Effect(const TDefinition &Definition, const QString &SQL, QString &CreateError)
{
    TFixtureDatabase database;
    QStringList lines;
    const auto run = [&](const QString &Statement, bool KeepMessage = false) {
        TOutcome outcome = database.Run(Statement);
        if (!KeepMessage)
            outcome.StepError = outcome.StepError.section(u':', 0, 0);
        lines << outcome.Text();
    };
    const auto describe = [&](const QString &Pragma) {
        run(Pragma);
        lines.last().remove(u' ');
    };
    if (Definition.Kind == TDefinitionKind::PartialIndex)
        database.Exec(u"CREATE TABLE p (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB, n, j TEXT, "_s
                      "c TEXT COLLATE NOCASE, \"x y\" NUMERIC, k INTEGER)"_s);
    CreateError = database.Exec(SQL);
    if (!CreateError.isEmpty())
        return {};
    switch (Definition.Kind) {
    case TDefinitionKind::Check:
    case TDefinitionKind::Default:
    case TDefinitionKind::Generated:
        for (int id = 1; id <= SQLGenerator::FixtureRows; ++id)
            run(u"INSERT INTO d (id, i, r, s, b, n, j, c, \"x y\") SELECT * FROM t WHERE id = %1"_s.arg(id));
        run(u"INSERT INTO d DEFAULT VALUES"_s);
        run(u"SELECT * FROM d ORDER BY id"_s);
        describe(u"SELECT name, type, \"notnull\", pk, hidden FROM pragma_table_xinfo('d')"_s);
        break;
    case TDefinitionKind::PartialIndex:
        // A second copy of a row is refused exactly when the row is in the index.
        for (int id = 1; id <= SQLGenerator::FixtureRows; ++id) {
            database.Exec(u"DELETE FROM p"_s);
            run(u"INSERT INTO p SELECT *, 0 FROM t WHERE id = %1"_s.arg(id));
            run(u"INSERT INTO p SELECT id + 100, i, r, s, b, n, j, c, \"x y\", 0 FROM t WHERE id = %1"_s.arg(id));
        }
        run(u"SELECT seqno, cid, name, \"desc\", coll, key FROM pragma_index_xinfo('ix')"_s);
        run(u"SELECT \"unique\", origin, partial FROM pragma_index_list('p')"_s);
        break;
    case TDefinitionKind::View:
        describe(u"SELECT cid, name, type FROM pragma_table_xinfo('v')"_s);
        run(u"SELECT * FROM v"_s, true);
        break;
    case TDefinitionKind::Trigger:
        for (int id = 1; id <= SQLGenerator::FixtureRows; ++id)
            run(u"INSERT INTO w SELECT * FROM t WHERE id = %1"_s.arg(id), true);
        run(u"UPDATE w SET i = i + 1, s = s || 'x', \"x y\" = 1 WHERE id % 2 = 1"_s, true);
        run(u"UPDATE w SET c = upper(c)"_s, true);
        run(u"SELECT * FROM w ORDER BY id"_s);
        run(u"DELETE FROM w WHERE id > 3"_s, true);
        run(u"SELECT * FROM log ORDER BY rowid"_s);
        run(u"SELECT * FROM w ORDER BY id"_s);
        break;
    }
    return lines;
}

const char *KindName(TDefinitionKind Kind)
{
    switch (Kind) {
    case TDefinitionKind::Check: return "CHECK";
    case TDefinitionKind::Default: return "DEFAULT";
    case TDefinitionKind::Generated: return "generated column";
    case TDefinitionKind::PartialIndex: return "partial index";
    case TDefinitionKind::View: return "view";
    case TDefinitionKind::Trigger: return "trigger";
    }
    return "definition";
}

TEST(ParserGeneratorOracleTest, GeneratedDefinitionsBuildTheSameSchemaWrittenBack)
{
    TSQLiteParser parser;
    TGeneratorFindings findings;
    int taken = 0;
    int generated = 0;
    for (const std::uint64_t seed : Seeds()) {
        // Another stream than the expressions', so that each test stands alone.
        SQLGenerator::TSQLGenerator generator(seed ^ 0x9E3779B97F4A7C15ull);
        for (int number = 0; number < TextsPerSeed; ++number) {
            ++generated;
            const TDefinition definition = generator.Definition();
            QString createError;
            const QStringList expected = Effect(definition, definition.SQL, createError);
            if (!createError.isEmpty())
                continue;
            ++taken;
            const QString what = QString::fromLatin1(KindName(definition.Kind));
            const QString written = CheckWriteBack(parser, findings, seed, number, what, definition.SQL);
            if (written.isEmpty())
                continue;
            const QStringList actual = Effect(definition, written, createError);
            if (!createError.isEmpty())
                findings.Add(seed, number, what + u": SQLite refuses the written text"_s, definition.SQL, written,
                             u"  "_s + createError);
            else if (actual != expected)
                findings.Add(seed, number, what + u": the written text does something else"_s, definition.SQL, written,
                             u"  on the original:\n"_s + expected.join(u'\n') + u"\n  on the written text:\n"_s
                                 + actual.join(u'\n'));
        }
    }
    EXPECT_GT(taken, generated / 2);
    RecordProperty("TakenBySQLite", taken);
    EXPECT_EQ(findings.Count(), 0) << "failures in all, the first ones above";
}

} // namespace
