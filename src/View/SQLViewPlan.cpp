#include "View/SQLViewPlan.h"

#include "Controls/Button.h"
#include "Controls/Labels.h"
#include "Controls/SynMemo.h"
#include "Controls/TreeList.h"
#include "UI/UxGuideIntf.h"
#include "View/SQLView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

using namespace Jorv;

namespace Stelvane {

namespace {

constexpr int PlanFindingRole = Qt::UserRole + 1; // the finding's index in the plan, plus one

QWidget *NewSQLViewRow(QWidget *Parent, QBoxLayout *&Layout)
{
    auto *row = new QWidget(Parent);
    Layout = new QHBoxLayout(row);
    Layout->setContentsMargins(0, 0, 0, 0);
    return row;
}

QTreeWidgetItem *NewPlanItem(Controls::TJorvTreeList *Tree, QTreeWidgetItem *Parent, const QStringList &Texts)
{
    auto *item = Parent ? new QTreeWidgetItem(Parent, Texts) : new QTreeWidgetItem(Tree, Texts);
    for (int column = 0; column < Texts.size(); ++column)
        item->setToolTip(column, Texts.at(column));
    return item;
}

} // namespace

void SetUpSQLViewTree(Controls::TJorvTreeList &Tree)
{
    Tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree.setSortingEnabled(false);
    Tree.setSelectionMode(QAbstractItemView::SingleSelection);
    Tree.header()->setSectionsMovable(false);
    Tree.header()->setStretchLastSection(true);
    Tree.setUniformRowHeights(false);
    Tree.setWordWrap(true);
}

TStelvaneSQLPlanPane::TStelvaneSQLPlanPane(QWidget *Sheet, TSQLViewTabHost Host)
    : QWidget(Sheet), FHost(std::move(Host))
{
    auto *sheetLayout = new QVBoxLayout(Sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QBoxLayout *row = nullptr;
    FPlanHeaderPanel = NewSQLViewRow(this, row);
    FPlanHeader = new Controls::TJorvLabel(FPlanHeaderPanel);
    FPlanCopyButton = new Controls::TJorvButton(FPlanHeaderPanel);
    FPlanCopyButton->SetCaption(tr("Copy"));
    FPlanCopyButton->SetOnClick(System::TNotifyEvent(this, &TStelvaneSQLPlanPane::CopyPlan));
    row->addWidget(FPlanHeader, 1);
    row->addWidget(FPlanCopyButton);
    layout->addWidget(FPlanHeaderPanel);

    FPlanTree = new Controls::TJorvTreeList(this);
    SetUpSQLViewTree(*FPlanTree);
    FPlanTree->setHeaderHidden(false);
    FPlanTree->setHeaderLabels({tr("Operation"), tr("Object"), tr("Notes")});
    FPlanTree->setColumnWidth(0, 500);
    FPlanTree->setColumnWidth(1, 160);
    FPlanTree->setColumnWidth(2, 120);
    layout->addWidget(FPlanTree, 1);

    FPlanEmptyPanel = new QWidget(this);
    auto *emptyLayout = new QVBoxLayout(FPlanEmptyPanel);
    FPlanEmptyLabel = new Controls::TJorvLabel(FPlanEmptyPanel);
    FPlanEmptyLabel->setWordWrap(true);
    emptyLayout->addWidget(FPlanEmptyLabel);
    FPlanExplainPanel = NewSQLViewRow(FPlanEmptyPanel, row);
    FPlanExplainButton = new Controls::TJorvButton(FPlanExplainPanel);
    FPlanExplainButton->SetCaption(tr("Explain"));
    FPlanExplainButton->SetOnClick(System::TNotifyEvent(this, &TStelvaneSQLPlanPane::ExplainClicked));
    row->addWidget(FPlanExplainButton);
    row->addStretch(1);
    emptyLayout->addWidget(FPlanExplainPanel);
    emptyLayout->addStretch(1);
    layout->addWidget(FPlanEmptyPanel, 1);

    FFindingsPanel = new QWidget(this);
    auto *findingsLayout = new QVBoxLayout(FFindingsPanel);
    findingsLayout->setContentsMargins(0, 0, 0, 0);
    findingsLayout->setSpacing(0);
    FFindingsTree = new Controls::TJorvTreeList(FFindingsPanel);
    SetUpSQLViewTree(*FFindingsTree);
    FFindingsTree->setHeaderHidden(true);
    FFindingsTree->setRootIsDecorated(false);
    FFindingsTree->setColumnCount(1);
    FFindingsTree->setColumnWidth(0, 600);
    FFindingsTree->SetOnFocusedNodeChanged(
        Controls::TFocusedNodeChangedEvent(this, &TStelvaneSQLPlanPane::FindingFocused));
    FFindingsTree->SetOnDblClick(System::TNotifyEvent(this, &TStelvaneSQLPlanPane::CreateIndexClicked));
    findingsLayout->addWidget(FFindingsTree, 1);
    FFindingsButtonPanel = NewSQLViewRow(FFindingsPanel, row);
    FCreateIndexButton = new Controls::TJorvButton(FFindingsButtonPanel);
    FCreateIndexButton->SetCaption(tr("Create Index..."));
    FCreateIndexButton->SetOnClick(System::TNotifyEvent(this, &TStelvaneSQLPlanPane::CreateIndexClicked));
    row->addWidget(FCreateIndexButton);
    row->addStretch(1);
    findingsLayout->addWidget(FFindingsButtonPanel);
    layout->addWidget(FFindingsPanel);

    ShowPlan();
}

TStelvaneSQLPlanPane::~TStelvaneSQLPlanPane() = default;

void TStelvaneSQLPlanPane::ClearPlan()
{
    FCreateIndexButton->setEnabled(false);
    FFindingsTree->clear();
    FFindingsPanel->hide();
    FPlanTree->clear();
}

void TStelvaneSQLPlanPane::ExplainClicked(QObject *)
{
    ExplainQueryPlan();
}

void TStelvaneSQLPlanPane::ExplainQueryPlan()
{
    SQLite3::TDLSQLiteDatabase *connection = FHost.Connection ? FHost.Connection() : nullptr;
    if (!connection)
        return;
    QString sql;
    int line = 1;
    bool isSelection = false;
    FHost.StatementAtCaret(sql, line, isSelection);
    if (sql.trimmed().isEmpty())
        return;
    ClearPlan();
    FPlan.reset();
    FPlan = TQueryPlanBuilder::Build(*connection, sql, line);
    const auto &statements = FPlan->Statements();
    if (statements.size() == 1)
        line = statements.front()->Line();
    QString header;
    if (statements.size() >= 2)
        header = tr("Plan for %1 statements, from line %2").arg(int(statements.size())).arg(line);
    else if (isSelection)
        header = tr("Plan for the selection, from line %1").arg(line);
    else
        header = tr("Plan for the statement at line %1").arg(line);
    FPlanHeader->setText(header);
    FPlanHeader->setToolTip(header);
    ShowPlan();
    if (FHost.RevealTab)
        FHost.RevealTab(parentWidget());
}

void TStelvaneSQLPlanPane::AddPlanNode(const TQueryPlanNode &Node, QTreeWidgetItem *Parent)
{
    QTreeWidgetItem *item = NewPlanItem(FPlanTree, Parent, {Node.Detail(), Node.ObjectName(), Node.Note()});
    for (const auto &child : Node.Children())
        AddPlanNode(*child, item);
}

void TStelvaneSQLPlanPane::ShowPlan()
{
    ClearPlan();
    const bool hasPlan = FPlan && FPlan->HasPlan();
    if (hasPlan) {
        const bool several = FPlan->Statements().size() >= 2;
        for (const auto &statement : FPlan->Statements()) {
            QTreeWidgetItem *parent = several ? NewPlanItem(FPlanTree, nullptr, {statement->Caption()}) : nullptr;
            if (!statement->ErrorMessage().isEmpty()) {
                NewPlanItem(FPlanTree, parent, {statement->ErrorMessage()});
                continue;
            }
            for (const auto &root : statement->Roots())
                AddPlanNode(*root, parent);
        }
        FPlanTree->expandAll();
    } else if (FPlan) {
        FPlanEmptyLabel->setText(
            !FPlan->ErrorMessage().isEmpty()
                ? FPlan->ErrorMessage()
                : tr("This statement has no query plan -- it does not scan or search any table."));
    } else {
        FPlanEmptyLabel->setText(tr("No plan yet. Explain the statement the cursor is in, or the selected text."));
    }
    FPlanTree->setVisible(hasPlan);
    FPlanEmptyPanel->setVisible(!hasPlan);
    FPlanExplainPanel->setVisible(!FPlan);
    ShowFindings();
}

const TQueryPlanFinding *TStelvaneSQLPlanPane::FindingOf(const QTreeWidgetItem *Item) const
{
    if (!Item || !FPlan)
        return nullptr;
    const int index = Item->data(0, PlanFindingRole).toInt() - 1;
    if (index < 0 || index >= int(FPlan->Findings().size()))
        return nullptr;
    return FPlan->Findings()[std::size_t(index)].get();
}

void TStelvaneSQLPlanPane::ShowFindings()
{
    if (!FPlan || FPlan->Findings().empty()) {
        FFindingsPanel->hide();
        return;
    }
    const auto &findings = FPlan->Findings();
    QTreeWidgetItem *withSQL = nullptr;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        QTreeWidgetItem *item = NewPlanItem(FFindingsTree, nullptr, {findings[i]->Text()});
        item->setData(0, PlanFindingRole, int(i) + 1);
        if (!withSQL && !findings[i]->SQL().isEmpty())
            withSQL = item;
    }
    const int lineHeight = QFontMetrics(FFindingsTree->font()).size(0, QStringLiteral("Wg")).height() + 4;
    const int shown = std::min(int(findings.size()), 3);
    FFindingsPanel->setFixedHeight(shown * 2 * lineHeight + FFindingsButtonPanel->sizeHint().height()
                                   + UI::UxGuide()->GetSpacingSmallestSpaceBetweenControlsVert());
    FFindingsPanel->show();
    FFindingsTree->setCurrentItem(FFindingsTree->topLevelItem(0));
    if (withSQL)
        FFindingsTree->setCurrentItem(withSQL);
}

void TStelvaneSQLPlanPane::FindingFocused(QObject *, QTreeWidgetItem *, QTreeWidgetItem *Focused)
{
    const TQueryPlanFinding *finding = FindingOf(Focused);
    FCreateIndexButton->setEnabled(finding && !finding->SQL().isEmpty());
}

void TStelvaneSQLPlanPane::CreateIndexClicked(QObject *)
{
    const TQueryPlanFinding *finding = FindingOf(FFindingsTree->currentItem());
    if (finding && !finding->SQL().isEmpty() && FHost.NewSQLTab)
        FHost.NewSQLTab(finding->SQL());
}

QString TStelvaneSQLPlanPane::CopyText() const
{
    if (!FPlan)
        return {};
    QStringList lines{FPlanHeader->text(), QString()};
    FPlan->GetText(lines);
    return lines.join(u'\n');
}

void TStelvaneSQLPlanPane::CopyPlan(QObject *)
{
    const QString text = CopyText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// ---- the view's Plan tab

// The pane belongs to FPlanTab as its child; the page only points at it.
struct TStelvaneSQLView::TPlanPage
{
    TStelvaneSQLPlanPane *Pane = nullptr;
};

void TStelvaneSQLView::CreatePlanPage()
{
    FPlanPage = new TPlanPage{new TStelvaneSQLPlanPane(FPlanTab, TabHost())};
    // The editor's own Ctrl+L (cut the line) would take the key from "Explain Query
    // Plan" and cut the statement that was to be explained.
    FSynMemo->SendScintilla(QsciScintillaBase::SCI_CLEARCMDKEY,
                            static_cast<unsigned long>('L' + (QsciScintillaBase::SCMOD_CTRL << 16)));
}

void TStelvaneSQLView::DestroyPlanPage()
{
    delete FPlanPage;
    FPlanPage = nullptr;
}

void TStelvaneSQLView::UpdatePlanLayoutMetrics() {}

void TStelvaneSQLView::ExplainQueryPlan(QObject *)
{
    if (FPlanPage && FPlanPage->Pane)
        FPlanPage->Pane->ExplainQueryPlan();
}

TStelvaneSQLPlanPane *TStelvaneSQLView::PlanPane() const
{
    return FPlanPage ? FPlanPage->Pane : nullptr;
}

} // namespace Stelvane
