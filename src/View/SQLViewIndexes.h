#pragma once

// The SQL page's Indexes tab: which new indexes SQLite's index advisor would suggest
// for the statement at the caret (or the selection), with the plan they would give,
// new SQL tabs for the suggested statements, and the advice as text for the clipboard.

#include "Data/SQLite3/IndexAdvisor.h"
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

class TStelvaneSQLIndexesPane : public QWidget
{
    Q_OBJECT

public:
    // Fills Sheet (its parent) from top to bottom.
    TStelvaneSQLIndexesPane(QWidget *Sheet, TSQLViewTabHost Host);
    ~TStelvaneSQLIndexesPane() override;

    // Ignored while an analysis runs.
    void AdviseIndexes();
    // The header, an empty line and the tree's nodes, two blanks a level below the top.
    QString CopyText() const;
    void CopyAdvice(QObject *Sender);

    bool Advising() const { return FAdvising; }
    const Jorv::SQLite3::TSQLiteIndexAdvisor *Advisor() const { return FAdvisor.get(); }
    Jorv::Controls::TJorvLabel *Header() const { return FAdviceHeader; }
    Jorv::Controls::TJorvTreeList *AdviceTree() const { return FAdviceTree; }
    QWidget *EmptyPanel() const { return FAdviceEmptyPanel; }
    Jorv::Controls::TJorvLabel *EmptyLabel() const { return FAdviceEmptyLabel; }
    QWidget *ButtonPanel() const { return FAdviceButtonPanel; }
    Jorv::Controls::TJorvButton *CreateIndexesButton() const { return FCreateIndexesButton; }

private:
    void ClearAdvice();
    void ShowAdvice();
    void AnalysisProgress(QObject *Sender, bool &Continue);
    void NodeFocused(QObject *Sender, QTreeWidgetItem *Previous, QTreeWidgetItem *Focused);
    void CreateIndexesClicked(QObject *Sender);
    void NodeDoubleClicked(QObject *Sender);

    TSQLViewTabHost FHost;
    // All owned as children.
    QWidget *FAdviceHeaderPanel;
    Jorv::Controls::TJorvLabel *FAdviceHeader;
    Jorv::Controls::TJorvButton *FAdviceCopyButton;
    Jorv::Controls::TJorvTreeList *FAdviceTree;
    QWidget *FAdviceEmptyPanel;
    Jorv::Controls::TJorvLabel *FAdviceEmptyLabel;
    QWidget *FAdviceButtonPanel;
    Jorv::Controls::TJorvButton *FCreateIndexesButton;
    std::unique_ptr<Jorv::SQLite3::TSQLiteIndexAdvisor> FAdvisor; // Owned: the last advisor.
    bool FAdvising = false;
};

} // namespace Stelvane
