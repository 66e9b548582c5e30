#pragma once

// The search for a value in every table of one connection. SQLite decides which cells
// match, one SELECT per table; the program reads back only the match flags, the keys
// and the matching values, and places a short preview around each match:
//
//     TDatabaseSearch search(&db);
//     search.SetText(u"Smith"_s);
//     search.CollectTables({u"main"_s}, QString());
//     search.Run([&](std::unique_ptr<TSearchHit> hit) { hits.push_back(std::move(hit)); }, {});
//
// Regular expressions and whole words go through the SQL function
// "stelvane_find_regex", which exists on the connection only while Run works and finds
// its matcher through a slot of the calling thread.

#include "System/Platform/Exception.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

// Stored by its ordinal.
enum TSearchMode { smContains = 0, smWholeValue = 1, smStartsWith = 2, smRegex = 3 };

struct TSearchTable
{
    QString Schema;
    QString Table;
    bool IsVirtual = false;
    bool WithoutRowID = false;
    QStringList Columns;
    // One rowid name, or the primary-key columns in key order, or none.
    QStringList KeyColumns;
};

struct TSearchHit
{
    QString Schema; // empty for a grid hit
    QString Table;  // for a grid hit, the grid's caption
    QString Column; // for a grid hit, the field's display name
    QStringList KeyColumns;
    QStringList KeyValues; // a NULL key value is an empty text
    bool IsRowID = false;
    QString GridField;
    qint32 GridRecNo = 0;
    QString Preview;

    // "3", or "a=1, b=x" for primary-key columns.
    QString KeyText() const;
};

class ESearchPattern : public Jorv::System::Exception
{
public:
    using Exception::Exception;
};

// One search text compiled for matching values: positions and lengths count UTF-16
// units, and any case means full-Unicode upper-casing.
class TValueMatcher
{
public:
    // Throws ESearchPattern when the text is not a valid regular expression.
    TValueMatcher(const QString &AText, TSearchMode AMode, bool AMatchCase, bool AWholeWords);

    bool UseRegex() const { return FUseRegex; }
    // Index is 1-based; both stay 0 without a match.
    bool Find(const QString &Value, int &Index, int &Len) const;
    bool IsMatch(const QString &Value) const;

private:
    QString FText;
    QString FUpperText;
    TSearchMode FMode;
    bool FMatchCase;
    bool FWholeWords;
    bool FUseRegex;
    QRegularExpression FRegex;
};

// Names and texts as the search writes them into its SQL, whatever quoting style the
// user chose elsewhere: "name" with inner double quotes doubled, 'text' likewise.
QString SearchQuotedName(const QString &Name);
QString SearchQuotedText(const QString &Text);

// At most 200 units of Value around the match, "…" before and after where it goes on.
QString SearchPreview(const TValueMatcher &Matcher, const QString &Value);

// Index of the table about to be searched (0-based), the number of tables, its name;
// false stops the run.
using TSearchProgress = std::function<bool(int Index, int Count, const QString &Table)>;
using TSearchHitEvent = std::function<void(std::unique_ptr<TSearchHit> Hit)>;

class TDatabaseSearch
{
public:
    explicit TDatabaseSearch(Jorv::SQLite3::TDLSQLiteDatabase *Database);
    ~TDatabaseSearch();
    TDatabaseSearch(const TDatabaseSearch &) = delete;
    TDatabaseSearch &operator=(const TDatabaseSearch &) = delete;

    const std::vector<std::unique_ptr<TSearchTable>> &Tables() const { return FTables; }
    const QString &Text() const { return FText; }
    void SetText(const QString &Value) { FText = Value; }
    TSearchMode Mode() const { return FMode; }
    void SetMode(TSearchMode Value) { FMode = Value; }
    bool MatchCase() const { return FMatchCase; }
    void SetMatchCase(bool Value) { FMatchCase = Value; }
    bool WholeWords() const { return FWholeWords; }
    void SetWholeWords(bool Value) { FWholeWords = Value; }
    // 0 or less: no limit.
    int MaxHits() const { return FMaxHits; }
    void SetMaxHits(int Value) { FMaxHits = Value; }
    // When not empty, only columns of these names (any case) are searched.
    QStringList &OnlyColumns() { return FOnlyColumns; }

    int HitCount() const { return FHitCount; }
    // "schema.table: reason" for every table that was not searched.
    const QStringList &Skipped() const { return FSkipped; }
    bool LimitReached() const { return FLimitReached; }
    bool Stopped() const { return FStopped; }

    // OnlyTable empty: every table of the schemas, shadow tables left out.
    void CollectTables(const QStringList &Schemas, const QString &OnlyTable);
    // OnProgress may be empty. Throws ESearchPattern before any table is searched.
    void Run(const TSearchHitEvent &OnHit, const TSearchProgress &OnProgress);

private:
    void DescribeTable(const QString &Schema, const QString &Name, bool IsVirtual);
    void SearchTable(TSearchTable &Table, const TSearchHitEvent &OnHit);
    QString BuildStatement(const TSearchTable &Table, bool NumericWhole) const;
    QString Condition(const QString &Column, bool NumericWhole) const;
    bool CanPrepare(const QString &SQL) const;
    QString ErrorMessage() const;
    void Skip(const TSearchTable &Table, const QString &Reason);

    Jorv::SQLite3::TDLSQLiteDatabase *FDatabase; // Not owned.
    std::vector<std::unique_ptr<TSearchTable>> FTables;
    QString FText;
    TSearchMode FMode = smContains;
    bool FMatchCase = false;
    int FMaxHits = 1000;
    int FHitCount = 0;
    QStringList FSkipped;
    bool FLimitReached = false;
    bool FStopped = false;
    bool FJsonb = false;
    bool FWholeWords = false;
    QStringList FOnlyColumns;
    std::unique_ptr<TValueMatcher> FMatcher;
};

} // namespace Stelvane
