/*
 * Declares the wizard form, the service that owns it and the factory for that service. The form
 * holds the state shared by its pages: table names fill the scope tree, examining turns that tree
 * into plans, the mapping page edits the plans, and the summary and the conversion read them.
 * Flags for running work, an open cell editor and a refused cancel tie the event handlers to the
 * long steps. The service forwards its inputs to the form and keeps its own copy of the result.
 */
#pragma once

// The STRICT conversion wizard: its seven pages, and the service that shows it. Its parts:
//   StrictWizard.cpp       the service, the form and its pages, the page changes and
//                          the refusals;
//   StrictWizardSteps.cpp  examining the tables, the mapping tree, the ready summary
//                          and the conversion.

#include "Common/StrictWizardIntf.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Services.h"

#include <QPointer>
#include <QStringList>
#include <QWizard>

#include <memory>
#include <vector>

class QTreeWidgetItem;
class QWizardPage;

namespace Jorv::SQLite3 {
class TStrictTablePlan;
class TStrictColumnPlan;
} // namespace Jorv::SQLite3
namespace Jorv::Controls {
class TJorvLabel;
class TJorvMemo;
class TJorvProgressBar;
class TJorvTreeList;
} // namespace Jorv::Controls
namespace Jorv::UI {
class TFormPlacement;
}
namespace Stelvane {

class TProgressEstimate;

class TStrictWizardForm : public QWizard
{
    Q_OBJECT

public:
    // The values serve as page ids, and QWizard goes from one id to the next higher one, so this
    // order is the order of the pages.
    enum TPage { pgWelcome, pgScope, pgAnalysing, pgMapping, pgReady, pgConverting, pgFinish };
    // The columns of the mapping tree.
    enum TMappingColumn { mcColumn, mcNow, mcBecomes, mcRefused, mcConverted, mcDamaged, mcNote };

    explicit TStrictWizardForm(QWidget *Owner = nullptr);
    // Defined in StrictWizard.cpp, where the plan, placement and estimate types are complete; the
    // unique_ptr members could not be destroyed with the forward declarations above.
    ~TStrictWizardForm() override;

    Jorv::SQLite3::TDLSQLiteMetadata *Metadata() const { return FMetadata; }
    // Takes effect in the scope tree at the next FillScope.
    void SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value) { FMetadata = Value; }
    const QStringList &Tables() const { return FTables; }
    void SetTables(const QStringList &Value) { FTables = Value; }
    bool Converted() const { return FConverted; }
    bool Busy() const { return FBusy; }

    // The scope tree from Tables, shadow tables marked.
    void FillScope();

    Jorv::Controls::TJorvTreeList *ScopeTree() const { return FScopeTree; }
    Jorv::Controls::TJorvTreeList *MappingTree() const { return FMappingTree; }
    Jorv::Controls::TJorvMemo *AnalysingLog() const { return FAnalysingLog; }
    Jorv::Controls::TJorvMemo *ReadySummary() const { return FReadySummary; }
    Jorv::Controls::TJorvMemo *ConvertingLog() const { return FConvertingLog; }
    Jorv::Controls::TJorvMemo *FinishLog() const { return FFinishLog; }
    Jorv::Controls::TJorvLabel *AnalysingTimeLabel() const { return FAnalysingTimeLabel; }
    bool EditingCell() const { return FEditingCell; }
    // Called by the mapping tree's delegate when it creates and destroys its editor; keyPressEvent
    // relies on it to tell Enter in a cell from Enter on the page.
    void SetEditingCell(bool Value) { FEditingCell = Value; }

    bool validateCurrentPage() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    QWizardPage *AddPage(int Id, const char *Title);
    void BuildPages();
    void PageChanged(int Id);
    void SetButtonsBusy(bool Busy, bool CancelToo);
    void Log(Jorv::Controls::TJorvMemo *Memo, const QString &Line);
    void ShowInformation(const QString &Text);
    void AnswerRefusedCancel();

    // StrictWizardSteps.cpp
    void Examine();
    // Needs FEstimate, which Examine creates before its loop.
    void UpdateProgress(int Done, int Total);
    // May throw when a referring table cannot be read; Examine takes that as a yes.
    bool ForeignKeyStopApplies(const Jorv::SQLite3::TStrictTablePlan &Plan) const;
    void SetUpMappingTree();
    void FillMapping();
    void RefreshColumnRow(QTreeWidgetItem *Row);
    void MappingItemChanged(QTreeWidgetItem *Item, int Column);
    void BuildSummary();
    void Convert();
    bool CanAnyConvert() const;

    // Becomes null when the metadata object is destroyed, so the steps check it before asking for
    // the database.
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FMetadata; // Not owned.
    std::unique_ptr<Jorv::UI::TFormPlacement> FPlacement;
    QWizardPage *FWelcomePage = nullptr;
    QWizardPage *FScopePage = nullptr;
    QWizardPage *FAnalysingPage = nullptr;
    QWizardPage *FMappingPage = nullptr;
    QWizardPage *FReadyPage = nullptr;
    QWizardPage *FConvertingPage = nullptr;
    QWizardPage *FFinishPage = nullptr;
    Jorv::Controls::TJorvLabel *FWelcomeText = nullptr;
    Jorv::Controls::TJorvLabel *FWelcomeNext = nullptr;
    Jorv::Controls::TJorvLabel *FScopeIntro = nullptr;
    Jorv::Controls::TJorvTreeList *FScopeTree = nullptr;
    Jorv::Controls::TJorvLabel *FAnalysingLabel = nullptr;
    Jorv::Controls::TJorvProgressBar *FAnalysingProgress = nullptr;
    Jorv::Controls::TJorvLabel *FAnalysingTimeLabel = nullptr;
    Jorv::Controls::TJorvMemo *FAnalysingLog = nullptr;
    Jorv::Controls::TJorvLabel *FMappingIntro = nullptr;
    Jorv::Controls::TJorvTreeList *FMappingTree = nullptr;
    Jorv::Controls::TJorvMemo *FReadySummary = nullptr;
    Jorv::Controls::TJorvLabel *FReadyWarning = nullptr;
    Jorv::Controls::TJorvMemo *FConvertingLog = nullptr;
    Jorv::Controls::TJorvMemo *FFinishLog = nullptr;
    QStringList FTables;
    // Held by pointer because the mapping tree's rows keep the plans' addresses, which must not
    // move when the vector grows.
    std::vector<std::unique_ptr<Jorv::SQLite3::TStrictTablePlan>> FPlans;
    // The text for the ready page; Convert generates its statements again from the plans and does
    // not read this.
    QStringList FScript;
    // Set once a table's script has run, even if others fail.
    bool FConverted = false;
    // True during Examine and Convert; validateCurrentPage and reject turn requests down
    // meanwhile.
    bool FBusy = false;
    std::unique_ptr<TProgressEstimate> FEstimate;
    bool FEditingCell = false;
    // A cancel came while busy and still has to be answered.
    bool FCancelRefused = false;
};

class TStrictWizard : public IStrictWizard
{
public:
    TStrictWizard();
    ~TStrictWizard() override;

    Jorv::SQLite3::TDLSQLiteMetadata *GetMetadata() const override;
    void SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value) override;
    const QStringList &GetTables() const override;
    void SetTables(const QStringList &Value) override;
    bool GetConverted() const override { return FConverted; }
    void Execute() override;

    TStrictWizardForm *Form() const { return FForm.get(); }

private:
    std::unique_ptr<TStrictWizardForm> FForm;
    // Copied from the form after Execute's dialog has closed, so it does not change while the
    // wizard is open.
    bool FConverted = false;
};

class TStrictWizardFactory : public Jorv::System::TServiceFactoryOf<TStrictWizard, IStrictWizard>
{
};

// Registers the factory once; the program calls it at its start.
void RegisterStrictWizard();

} // namespace Stelvane
