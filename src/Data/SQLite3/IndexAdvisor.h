#pragma once

// SQLite's index advisor ("ext/expert") asked which new indexes would help a script,
// with the advisor's machine-made index names turned into readable ones that clash
// with nothing in the main schema. It only reads the database.

#include "System/Platform/Exception.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;
class TSQLite3Driver;

class ESQLiteIndexAdvisor : public System::Exception
{
public:
    using Exception::Exception;
};

// The advice on one statement.
class TIndexAdvice
{
public:
    // The statement as the advisor reports it, trimmed.
    const QString &SQL() const { return FSQL; }
    // The plan with the suggested indexes, under their new names.
    const QString &Plan() const { return FPlan; }
    // The suggested CREATE INDEX statements, rewritten; empty when none would help.
    const QStringList &Indexes() const { return FIndexes; }

private:
    friend class TSQLiteIndexAdvisor;

    QString FSQL;
    QString FPlan;
    QStringList FIndexes;
};

class TSQLiteIndexAdvisor
{
public:
    // Database is not owned.
    explicit TSQLiteIndexAdvisor(TDLSQLiteDatabase &Database);
    ~TSQLiteIndexAdvisor();
    TSQLiteIndexAdvisor(const TSQLiteIndexAdvisor &) = delete;
    TSQLiteIndexAdvisor &operator=(const TSQLiteIndexAdvisor &) = delete;

    // Whether the library has all seven entry points of the advisor.
    static bool Supported(const TSQLite3Driver *Driver);

    int SamplePercent() const { return FSamplePercent; }
    void SetSamplePercent(int Value) { FSamplePercent = Value; }
    // Of the last Analyze, in statement order; owned.
    const std::vector<std::unique_ptr<TIndexAdvice>> &Advice() const { return FAdvice; }

    // Raises ESQLiteIndexAdvisor; the advice collected before a failure stays.
    void Analyze(const QString &SQL);
    // Every suggested statement of every advice, each text once.
    void GetAllIndexes(QStringList &List) const;

    // The pieces of the rewriting, public for their tests.

    // One suggested CREATE INDEX line under its new name; AdvisorName gets the name the
    // advisor gave it. A line of another form comes back trimmed, without its ";".
    QString NormalizeIndexSQL(const QString &Line, QString &AdvisorName);
    // Every advisor name in Text replaced by its new one.
    QString ApplyRenames(const QString &Text) const;
    // "idx_" + table + "_" + the columns' names joined by "_", made unique against the
    // main schema's names and the names given before.
    QString MakeIndexName(const QString &Table, const QStringList &Columns);
    // The names the main schema has (tables, indexes, views, triggers).
    void LoadUsedNames();
    // Reads one name at Position (0-based, moved past it): quoted by '"', "'", "`" or
    // "[...]", or bare up to a blank, "(", ")", "," or ";". The name comes back raw.
    static QString ReadNameToken(const QString &Text, qsizetype &Position);
    // The parts of Text between commas that stand outside quotes, each trimmed.
    static QStringList SplitTopLevelCommas(const QString &Text);

private:
    void ClearResults();

    TDLSQLiteDatabase &FDatabase; // Not owned.
    int FSamplePercent{100};
    std::vector<std::unique_ptr<TIndexAdvice>> FAdvice;
    QHash<QString, QString> FRenamed;  // the advisor's name to the new one
    QHash<QString, QString> FIndexSQL; // the new name to its statement
    QStringList FUsedNames;            // compared without regard to case
};

} // namespace Jorv::SQLite3
