#pragma once

// The explained plan of a script: SQLite's "explain query plan" rows of every statement
// as a tree, each step classified, and plain-language findings on the costly steps,
// with a ready CREATE INDEX statement where SQLite had to build a temporary index.
// Nothing here changes the database.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
} // namespace Jorv::SQLite3

namespace Stelvane {

enum TQueryPlanNodeKind {
    pnkScan,
    pnkSearch,
    pnkAutomaticIndex,
    pnkTempBTree,
    pnkSubquery,
    pnkMaterialize,
    pnkCompound,
    pnkOther,
};

enum TQueryPlanFindingKind {
    pfkAutomaticIndex,
    pfkTempBTree,
    pfkCorrelatedSubquery,
    pfkFullScan,
};

// One plan step.
class TQueryPlanNode
{
public:
    TQueryPlanNode(int ID, int ParentID, const QString &Detail);

    TQueryPlanNodeKind Kind() const { return FKind; }
    void SetKind(TQueryPlanNodeKind Value) { FKind = Value; }
    int ID() const { return FID; }
    int ParentID() const { return FParentID; }
    const QString &Detail() const { return FDetail; }
    const QString &ObjectName() const { return FObjectName; }
    const QString &IndexName() const { return FIndexName; }
    const QString &Note() const { return FNote; }
    // Owned.
    const std::vector<std::unique_ptr<TQueryPlanNode>> &Children() const { return FChildren; }
    void AddChild(std::unique_ptr<TQueryPlanNode> Child) { FChildren.push_back(std::move(Child)); }

private:
    friend class TQueryPlanBuilder;

    TQueryPlanNodeKind FKind = pnkOther;
    int FID = 0;
    int FParentID = 0;
    QString FDetail;
    QString FObjectName;
    QString FIndexName;
    QString FNote;
    std::vector<std::unique_ptr<TQueryPlanNode>> FChildren;
};

class TQueryPlanFinding
{
public:
    TQueryPlanFinding(TQueryPlanFindingKind Kind, const QString &Text, const QString &SQL, int Line);

    TQueryPlanFindingKind Kind() const { return FKind; }
    const QString &Text() const { return FText; }
    // A CREATE INDEX statement, or empty.
    const QString &SQL() const { return FSQL; }
    int Line() const { return FLine; }
    bool IsWarning() const { return FKind != pfkFullScan; }

private:
    TQueryPlanFindingKind FKind;
    QString FText;
    QString FSQL;
    int FLine;
};

class TQueryPlanStatement
{
public:
    TQueryPlanStatement(const QString &SQL, int Line);

    // As split from the script, untrimmed.
    const QString &SQL() const { return FSQL; }
    // The line of the statement's first non-blank character.
    int Line() const { return FLine; }
    const QString &ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const QString &Value) { FErrorMessage = Value; }
    // Owned: the top-level steps.
    const std::vector<std::unique_ptr<TQueryPlanNode>> &Roots() const { return FRoots; }
    // The trimmed text; of a text of several lines, the first line and " ...".
    QString Caption() const;

private:
    friend class TQueryPlanBuilder;

    QString FSQL;
    int FLine;
    QString FErrorMessage;
    std::vector<std::unique_ptr<TQueryPlanNode>> FRoots;
};

class TQueryPlan
{
public:
    // Owned, in script order.
    const std::vector<std::unique_ptr<TQueryPlanStatement>> &Statements() const { return FStatements; }
    // Owned, in the order found.
    const std::vector<std::unique_ptr<TQueryPlanFinding>> &Findings() const { return FFindings; }
    bool HasPlan() const;
    // The first statement's error, else empty.
    QString ErrorMessage() const;
    // Appends the plan as text: captions (of two or more statements), steps indented by
    // two blanks a level, then the findings.
    void GetText(QStringList &Lines) const;

private:
    friend class TQueryPlanBuilder;

    std::vector<std::unique_ptr<TQueryPlanStatement>> FStatements;
    std::vector<std::unique_ptr<TQueryPlanFinding>> FFindings;
};

class TQueryPlanBuilder
{
public:
    // Explains every statement of SQL on Database; FirstLine is the line of the text's
    // first line. Errors of single statements are kept in the statement.
    static std::unique_ptr<TQueryPlan> Build(Jorv::SQLite3::TDLSQLiteDatabase &Database,
                                             const QString &SQL, int FirstLine);

    // Sets the kind, object, index and note of a node from its detail.
    static void Classify(TQueryPlanNode &Node);
    static bool IsFullTableScan(const TQueryPlanNode &Node);

    // The CREATE INDEX statement that would spare SQLite the automatic index the
    // detail tells of, or empty when one cannot be made safely.
    static QString SuggestIndexSQL(Jorv::SQLite3::TDLSQLiteDatabase &Database,
                                   const QString &ObjectName, const QString &Detail);
};

} // namespace Stelvane
