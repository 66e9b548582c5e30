#pragma once

// The SQL page's Plan tab: SQLite's query plan of the statement at the caret (or of
// the selection) as a tree, the findings on its costly steps below it, a new SQL tab
// for a finding's CREATE INDEX statement, and the plan as text for the clipboard.

#include "Common/QueryPlan.h"
#include "View/SQLViewTabHost.h"

#include <QString>
#include <QWidget>

#include <memory>

class QTreeWidgetItem;

namespace Jorv::Controls {
class TJorvButton;
class TJorvLabel;
class TJorvTreeList;
} // namespace Jorv::Controls

namespace Stelvane {

class TStelvaneSQLPlanPane : public QWidget
{
    Q_OBJECT

public:
    // Fills Sheet (its parent) from top to bottom.
    TStelvaneSQLPlanPane(QWidget *Sheet, TSQLViewTabHost Host);
    ~TStelvaneSQLPlanPane() override;

    void ExplainQueryPlan();
    // The header, an empty line and the plan's text; empty without a plan.
    QString CopyText() const;
    void CopyPlan(QObject *Sender);

    const TQueryPlan *Plan() const { return FPlan.get(); }
    Jorv::Controls::TJorvLabel *Header() const { return FPlanHeader; }
    Jorv::Controls::TJorvTreeList *PlanTree() const { return FPlanTree; }
    Jorv::Controls::TJorvLabel *EmptyLabel() const { return FPlanEmptyLabel; }
    QWidget *EmptyPanel() const { return FPlanEmptyPanel; }
    QWidget *ExplainPanel() const { return FPlanExplainPanel; }
    QWidget *FindingsPanel() const { return FFindingsPanel; }
    Jorv::Controls::TJorvTreeList *FindingsTree() const { return FFindingsTree; }
    QWidget *FindingsButtonPanel() const { return FFindingsButtonPanel; }
    Jorv::Controls::TJorvButton *CreateIndexButton() const { return FCreateIndexButton; }

private:
    void ClearPlan();
    void ShowPlan();
    void ShowFindings();
    void AddPlanNode(const TQueryPlanNode &Node, QTreeWidgetItem *Parent);
    const TQueryPlanFinding *FindingOf(const QTreeWidgetItem *Item) const;
    void ExplainClicked(QObject *Sender);
    void FindingFocused(QObject *Sender, QTreeWidgetItem *Previous, QTreeWidgetItem *Focused);
    void CreateIndexClicked(QObject *Sender);

    TSQLViewTabHost FHost;
    // All owned as children.
    QWidget *FPlanHeaderPanel;
    Jorv::Controls::TJorvLabel *FPlanHeader;
    Jorv::Controls::TJorvButton *FPlanCopyButton;
    Jorv::Controls::TJorvTreeList *FPlanTree;
    QWidget *FPlanEmptyPanel;
    Jorv::Controls::TJorvLabel *FPlanEmptyLabel;
    QWidget *FPlanExplainPanel;
    Jorv::Controls::TJorvButton *FPlanExplainButton;
    QWidget *FFindingsPanel;
    Jorv::Controls::TJorvTreeList *FFindingsTree;
    QWidget *FFindingsButtonPanel;
    Jorv::Controls::TJorvButton *FCreateIndexButton;
    std::unique_ptr<TQueryPlan> FPlan; // Owned: the last plan.
};

// The settings the three trees of the two tabs share: read-only, hints on, no sorting,
// columns neither moved nor customized.
void SetUpSQLViewTree(Jorv::Controls::TJorvTreeList &Tree);

} // namespace Stelvane
