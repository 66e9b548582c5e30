/*
 * Does the wizard's work: examines the tables, lets the user choose column types, previews the SQL
 * and runs it. Examine builds one plan per table it can read, and FillMapping shows the plans as a
 * tree whose rows point back at them. A choice in a "Becomes" cell travels from the delegate
 * through the tree's model to MappingItemChanged, which updates the plan and refreshes the counts.
 * BuildSummary and Convert then each generate SQL from the same plans. The long steps report
 * through Log, which lets events through, and hold FBusy meanwhile.
 */
#include "View/StrictWizard.h"

#include "Common/ProgressEstimate.h"
#include "Common/TableDesignViewModel.h"
#include "Controls/Labels.h"
#include "Controls/Memo.h"
#include "Controls/ProgressBar.h"
#include "Controls/TreeList.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/SQLGen.h"
#include "Data/SQLite3/StrictConversion.h"
#include "System/Platform/Exception.h"
#include "UI/Scaling.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <exception>

namespace Stelvane {

using namespace Jorv::SQLite3;
using Jorv::Controls::TJorvMemo;

// Defined in StrictWizard.cpp.
QString StrictWizardText(const char *Text);

namespace {

// Column 0 of a row keeps a plain pointer under this role: a table plan on top-level rows, a
// column plan on their children. FPlans owns the objects, so FillMapping has to rebuild the rows
// whenever FPlans is filled anew.
constexpr int PlanRole = Qt::UserRole + 1;

// The savepoint that Convert rolls back to and releases when a table's script fails.
const QString &ApplySavepoint()
{
    static const QString name = QStringLiteral("stelvane_apply_design_transaction");
    return name;
}

// The order here is the order in the drop-down list. MappingItemChanged matches the cell's text
// against the same types.
const std::array<TSQLiteStrictType, 5> &OfferedTypes()
{
    static const std::array<TSQLiteStrictType, 5> types{stInt, stReal, stText, stBlob, stAny};
    return types;
}

// The stored void pointer carries no type, so the caller must pass a top-level row; ColumnPlanOf
// must likewise be given a child row.
TStrictTablePlan *TablePlanOf(const QTreeWidgetItem *Row)
{
    return static_cast<TStrictTablePlan *>(Row->data(0, PlanRole).value<void *>());
}

TStrictColumnPlan *ColumnPlanOf(const QTreeWidgetItem *Row)
{
    return static_cast<TStrictColumnPlan *>(Row->data(0, PlanRole).value<void *>());
}

// The "Becomes" cell of a column row: a drop-down of the five STRICT types that hands
// each choice over at once, so the counts follow while the list is still open.
class TBecomesDelegate : public QStyledItemDelegate
{
public:
    // The form is the parent and so the owner, since a view does not take ownership of its
    // delegate.
    explicit TBecomesDelegate(TStrictWizardForm *Form) : QStyledItemDelegate(Form), FForm(Form) {}

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &Index) const override
    {
        // Table rows have no valid parent index and get no editor, nor do the other columns.
        if (Index.column() != TStrictWizardForm::mcBecomes || !Index.parent().isValid())
            return nullptr;
        auto *combo = new QComboBox(Parent);
        combo->setObjectName(QStringLiteral("BecomesEditor"));
        for (TSQLiteStrictType type : OfferedTypes())
            combo->addItem(StrictTypeToSQL(type));
        // Connected after the items are added, because adding the first one already changes the
        // current index. The const_cast is needed as this method is const and the signal is not.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
            if (!FSettingUp)
                emit const_cast<TBecomesDelegate *>(this)->commitData(combo);
        });
        FForm->SetEditingCell(true);
        return combo;
    }

    void destroyEditor(QWidget *Editor, const QModelIndex &Index) const override
    {
        FForm->SetEditingCell(false);
        QStyledItemDelegate::destroyEditor(Editor, Index);
    }

    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        auto *combo = static_cast<QComboBox *>(Editor);
        // Showing the cell's present value changes the index too; the flag keeps that from being
        // committed as a choice.
        FSettingUp = true;
        combo->setCurrentIndex(combo->findText(Index.data(Qt::EditRole).toString(), Qt::MatchFixedString));
        FSettingUp = false;
    }

    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override
    {
        const QString text = static_cast<QComboBox *>(Editor)->currentText();
        // An unchanged text is not written, so closing the editor after a choice was already
        // handed over causes no second change.
        if (text != Index.data(Qt::EditRole).toString())
            Model->setData(Index, text, Qt::EditRole);
    }

private:
    TStrictWizardForm *FForm;
    // Mutable because the delegate's const methods set it.
    mutable bool FSettingUp = false;
};

} // namespace

// ---- examining

void TStrictWizardForm::UpdateProgress(int Done, int Total)
{
    // The label shows the elapsed time, followed by "  --  " and the remaining time when there is
    // an estimate. A total of 0 is passed on as 1.
    FAnalysingProgress->SetPosition(Done);
    FEstimate->SetKnownProgress(Done, std::max(Total, 1));
    QString text = FEstimate->ElapsedText();
    const QString remaining = FEstimate->RemainingText();
    if (!remaining.isEmpty())
        text += QStringLiteral("  --  ") + remaining;
    FAnalysingTimeLabel->setText(text);
}

bool TStrictWizardForm::ForeignKeyStopApplies(const TStrictTablePlan &Plan) const
{
    // SQLite ignores a change of foreign_keys inside a transaction, so the question arises only
    // with a transaction open and the keys on. A table's references to itself do not count, nor do
    // empty referring tables. If A is referenced by A and by B, the answer is true when B holds
    // rows and false when it is empty.
    TDLSQLiteDatabase *db = FMetadata ? FMetadata->Database() : nullptr;
    if (!db || !db->InTransaction())
        return false;
    const TSQLitePragmaOption *keys = db->PragmaByName(QStringLiteral("foreign_keys"));
    if (!keys || keys->GetValue({}).compare(QStringLiteral("on"), Qt::CaseInsensitive) != 0)
        return false;
    QList<TDLSQLiteMetadata::TReference> references;
    FMetadata->GetReferences(Plan.TableName(), QString(), references);
    for (const TDLSQLiteMetadata::TReference &reference : std::as_const(references)) {
        if (Jorv::Data::SameObjectName(reference.TableName, Plan.TableName()))
            continue;
        if (!TableIsEmpty(*db, reference.TableName))
            return true;
    }
    return false;
}

void TStrictWizardForm::Examine()
{
    FBusy = true;
    SetButtonsBusy(true, false);
    // The destructor clears the busy state on every way out, including an exception; without it
    // the wizard could no longer be left. FillMapping at the end still runs as part of the busy
    // time.
    struct TDone
    {
        TStrictWizardForm *Form;
        ~TDone()
        {
            Form->FBusy = false;
            Form->SetButtonsBusy(false, false);
        }
    } done{this};

    FPlans.clear();
    FAnalysingLog->clear();
    FAnalysingTimeLabel->clear();
    const int total = FScopeTree->topLevelItemCount();
    FAnalysingProgress->SetPosition(0);
    FAnalysingProgress->SetMax(std::max(total, 1));
    FEstimate = std::make_unique<TProgressEstimate>(0);
    TDLSQLiteDatabase *db = FMetadata ? FMetadata->Database() : nullptr;
    for (int i = 0; i < total; ++i) {
        const QTreeWidgetItem *row = FScopeTree->topLevelItem(i);
        const QString name = row->text(0);
        const QString status = row->text(1);
        // FillScope wrote a status for tables that cannot be converted; they are logged and get no
        // plan, so they do not appear in the mapping tree.
        if (!status.isEmpty()) {
            Log(FAnalysingLog, QStringLiteral("%1: %2").arg(name, status));
            UpdateProgress(i + 1, total);
            continue;
        }
        Log(FAnalysingLog, StrictWizardText("Examining %1...").arg(name));
        std::unique_ptr<TStrictTablePlan> plan;
        try {
            // Thrown inside the try block, so a missing connection is logged for the table like
            // any other failure and the loop goes on.
            if (!db)
                throw Jorv::System::Exception(StrictWizardText("Database not connected."));
            plan = BuildStrictTablePlan(*db, QString(), name);
        } catch (...) {
            Log(FAnalysingLog, StrictWizardText("  %1 could not be examined: %2")
                                   .arg(name, Jorv::System::ExceptionMessage(std::current_exception())));
            continue;
        }
        // Refers to the plan itself and not to the unique_ptr, so it stays valid after the move
        // into FPlans.
        TStrictTablePlan &added = *plan;
        FPlans.push_back(std::move(plan));
        if (added.CanConvert()) {
            bool stopped = false;
            try {
                stopped = ForeignKeyStopApplies(added);
            } catch (...) {
                // A referring table that cannot be read counts as holding rows.
                stopped = true;
            }
            // The stopper holds the table back and supplies the reason to show, which is why
            // CanConvert is asked again below.
            if (stopped)
                added.SetStopper(StrictWizardText("Other tables reference this one, and foreign keys cannot be "
                                                  "turned off while a transaction is open. Commit or roll it "
                                                  "back, then convert."));
        }
        if (added.CanConvert())
            Log(FAnalysingLog,
                StrictWizardText("  %1 row(s), and every column has a type that fits.").arg(added.Rows()));
        else
            Log(FAnalysingLog, QStringLiteral("  ") + added.Reason());
        UpdateProgress(i + 1, total);
    }
    Log(FAnalysingLog, QString());
    Log(FAnalysingLog, StrictWizardText("Done."));
    FEstimate->Finish();
    FAnalysingTimeLabel->setText(StrictWizardText("Total time: %1").arg(FEstimate->ElapsedText()));
    FillMapping();
}

// ---- the mapping tree

void TStrictWizardForm::SetUpMappingTree()
{
    // The headings and widths follow the order of TMappingColumn; a new column has to be added in
    // all three places and in the count.
    FMappingTree->setColumnCount(7);
    FMappingTree->setHeaderHidden(false);
        FMappingTree->setHeaderLabels({StrictWizardText("Column"), StrictWizardText("Now"),
                                   StrictWizardText("Becomes"), StrictWizardText("Refused"),
                                   StrictWizardText("Converted"), StrictWizardText("Damaged"),
                                   StrictWizardText("Note")});
    const int widths[] = {200, 115, 100, 95, 110, 100, 335};
    for (int c = 0; c < 7; ++c)
        FMappingTree->setColumnWidth(c, Jorv::UI::ScaleByDpi(widths[c]));
    FMappingTree->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The "Becomes" cell of a column row opens its editor as soon as it is reached or
    // clicked; no other cell has one.
    FMappingTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const auto editBecomes = [this](const QModelIndex &Index) {
        if (Index.column() == mcBecomes && Index.parent().isValid())
            FMappingTree->edit(Index);
    };
    // Two signals are needed: currentChanged covers arriving by keyboard or mouse, clicked covers
    // a click on the cell that is already current.
    connect(FMappingTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [editBecomes](const QModelIndex &Current) { editBecomes(Current); });
    connect(FMappingTree, &QAbstractItemView::clicked, this, editBecomes);
    FMappingTree->setItemDelegate(new TBecomesDelegate(this));
    connect(FMappingTree, &QTreeWidget::itemChanged, this, &TStrictWizardForm::MappingItemChanged);
}

void TStrictWizardForm::FillMapping()
{
    // Filling the cells would emit itemChanged and run MappingItemChanged for them. The tree's
    // model is a separate object and is not blocked, so the view still updates.
    const QSignalBlocker blocker(FMappingTree);
    FMappingTree->clear();
    for (const auto &plan : FPlans) {
        auto *root = new QTreeWidgetItem(FMappingTree);
        root->setData(0, PlanRole, QVariant::fromValue<void *>(plan.get()));
        root->setText(mcColumn, plan->TableName());
        root->setText(mcNow, StrictWizardText("%1 row(s)").arg(plan->Rows()));
        root->setText(mcNote, plan->Reason());
        for (qsizetype i = 0; i < plan->Columns().Count(); ++i) {
            TStrictColumnPlan *column = plan->Columns()[i];
            auto *child = new QTreeWidgetItem(root);
            // Tree items are not editable by default, and the view opens no editor without this
            // flag. Table rows go without it.
            child->setFlags(child->flags() | Qt::ItemIsEditable);
            child->setData(0, PlanRole, QVariant::fromValue<void *>(column));
            child->setText(mcColumn, column->ColumnName());
            child->setText(mcNow, column->DeclaredType().isEmpty() ? StrictWizardText("(none)")
                                                                   : column->DeclaredType());
            RefreshColumnRow(child);
        }
        // Tables with a stopper start collapsed; the others are open, with their types ready to be
        // changed.
        root->setExpanded(plan->Stopper().isEmpty());
    }
}

void TStrictWizardForm::RefreshColumnRow(QTreeWidgetItem *Row)
{
    const TStrictColumnPlan *column = ColumnPlanOf(Row);
    TStrictOutcome outcome;
    try {
        outcome = column->Outcome();
    } catch (...) {
        // Counts beyond 64 bits: shown as none rather than as a wrong number.
    }
    // Writing the "Becomes" cell would otherwise call MappingItemChanged, which calls this method
    // again.
    const QSignalBlocker blocker(FMappingTree);
    Row->setText(mcBecomes, StrictTypeToSQL(column->Proposed()));
    Row->setText(mcRefused, QString::number(outcome.Refused));
    Row->setText(mcConverted, QString::number(outcome.Converted));
    Row->setText(mcDamaged, QString::number(outcome.Damaged));
    QString note;
    // One note is shown, the gravest first: with 2 values refused and 5 damaged, it speaks of the
    // refused rows, and the damaged ones appear in their count alone.
    if (outcome.Refused > 0)
        note = StrictWizardText("Rows refused - cannot convert");
    else if (outcome.Damaged > 0)
        note = StrictWizardText("Integers too large for REAL");
    else if (outcome.Converted > 0)
        note = StrictWizardText("Kept, but stored as another type");
    Row->setText(mcNote, note);
}

void TStrictWizardForm::MappingItemChanged(QTreeWidgetItem *Item, int Column)
{
    // Other cells and table rows carry no choice of type.
    if (Column != mcBecomes || !Item->parent())
        return;
    const QString text = Item->text(mcBecomes).trimmed();
    TStrictColumnPlan *column = ColumnPlanOf(Item);
    // A text that matches no offered type leaves the plan as it was, and the refresh below puts
    // the plan's type back into the cell.
    for (TSQLiteStrictType type : OfferedTypes())
        if (text.compare(StrictTypeToSQL(type), Qt::CaseInsensitive) == 0)
            column->SetProposed(type);
    RefreshColumnRow(Item);
    const QSignalBlocker blocker(FMappingTree);
    // The table's reason is read again, since one column's new type can settle or raise an
    // objection to the whole table.
    Item->parent()->setText(mcNote, TablePlanOf(Item->parent())->Reason());
}

bool TStrictWizardForm::CanAnyConvert() const
{
    for (const auto &plan : FPlans)
        if (plan->CanConvert())
            return true;
    return false;
}

// ---- the ready summary

void TStrictWizardForm::BuildSummary()
{
    // Rebuilt from nothing on each arrival, so types changed after going back are taken in. Each
    // table contributes a comment line with its name, its statements and a blank line; tables that
    // cannot convert are just counted.
    FScript.clear();
    FReadySummary->clear();
    int leftAlone = 0;
    TDLSQLiteDatabase *db = FMetadata ? FMetadata->Database() : nullptr;
    for (const auto &plan : FPlans) {
        if (!plan->CanConvert()) {
            ++leftAlone;
            continue;
        }
        QStringList sql;
        if (!db || !GetStrictConversionSQL(*db, *FMetadata->Tables(), *plan, sql))
            continue;
        FScript << QStringLiteral("-- ") + plan->TableName();
        // The statements are joined and then cut at their line ends. "A;\r\nB;\r\n" gives "A;",
        // "B;" and an empty last piece, which is dropped so that one blank line separates the
        // tables.
        QStringList lines = sql.join(QString()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        FScript << lines << QString();
    }
    QStringList summary;
    if (leftAlone > 0)
        summary << StrictWizardText("-- %1 table(s) will be left alone; see the previous page for why.").arg(leftAlone);
    summary << FScript;
    FReadySummary->setPlainText(summary.join(u'\n'));
}

// ---- converting

void TStrictWizardForm::Convert()
{
    // Converts table by table, each with its own script, so a failure leaves the earlier
    // conversions in place and the loop goes on. Cancel is disabled too, and a close request from
    // elsewhere is answered by reject.
    FBusy = true;
    SetButtonsBusy(true, true);
    FConvertingLog->clear();
    TDLSQLiteDatabase *db = FMetadata ? FMetadata->Database() : nullptr;
    // For clean-up statements, whose own failure must not hide the first error or end the loop. It
    // uses db unchecked, so call it only where db is known to be set.
    const auto quietly = [db](const QString &SQL) {
        try {
            db->Execute(SQL);
        } catch (...) {
            // Putting the connection back is the best that can be done here.
        }
    };
    QString foreignKeys;
    if (db)
        if (const TSQLitePragmaOption *keys = db->PragmaByName(QStringLiteral("foreign_keys")))
            foreignKeys = keys->GetValue({});
    int converted = 0;
    int failed = 0;
    for (const auto &plan : FPlans) {
        if (!plan->CanConvert())
            continue;
        Log(FConvertingLog, StrictWizardText("Converting %1...").arg(plan->TableName()));
        QStringList sql;
        if (!db || !GetStrictConversionSQL(*db, *FMetadata->Tables(), *plan, sql)) {
            Log(FConvertingLog, StrictWizardText("  no script could be generated; left alone."));
            ++failed;
            continue;
        }
        try {
            // The whole script goes to the database in one call; an error in any statement ends it
            // and leads to the rollback below.
            db->Execute(sql.join(QString()));
            Log(FConvertingLog, StrictWizardText("  done."));
            ++converted;
            FConverted = true;
        } catch (...) {
            const QString message = Jorv::System::ExceptionMessage(std::current_exception());
            // The order matters: rolling back undoes the partial work but leaves the savepoint
            // open, and releasing then removes it. Releasing first would keep the partial work. If
            // the script failed before a savepoint existed, both statements fail quietly.
            quietly(GetRollbackToSQL(ApplySavepoint()) + u';');
            quietly(GetReleaseSQL(ApplySavepoint()) + u';');
            Log(FConvertingLog, StrictWizardText("  failed, and the table was left as it was: ") + message);
            ++failed;
        }
    }
    if (db) {
        // A script that broke off may have left these settings changed, so they are put back
        // whether or not a table failed.
        quietly(GetPragmaSQL({}, QStringLiteral("writable_schema"), QStringLiteral("off")) + u';');
        if (!foreignKeys.isEmpty())
            quietly(GetPragmaSQL({}, QStringLiteral("foreign_keys"), foreignKeys) + u';');
    }
    // Cleared before the refused cancel is answered, so the wizard can be closed again from then
    // on.
    FBusy = false;
    // SetButtonsBusy would enable Back as well, which has to stay off after a conversion.
    for (WizardButton which : {NextButton, CommitButton, CancelButton})
        if (QAbstractButton *b = button(which))
            b->setEnabled(true);
    AnswerRefusedCancel();

    // With 3 tables converted and 1 failed the report has a line for each count, a blank line and
    // then the full log. It is put on the finish page now, before the user gets there.
    QStringList report{StrictWizardText("%1 table(s) converted.").arg(converted)};
    if (failed > 0)
        report << StrictWizardText("%1 table(s) failed and were left as they were.").arg(failed);
    report << QString() << FConvertingLog->toPlainText();
    FFinishLog->setPlainText(report.join(u'\n'));
}

} // namespace Stelvane
