/*
 * Runs a seven-page wizard around a table conversion and offers it as a service. The service
 * passes metadata and table names to a form it keeps for its whole life, shows it modally and then
 * copies the result. The form builds its pages once; arriving at the examining, ready and
 * converting pages starts the work of that page through PageChanged. That work runs on the main
 * thread and lets events through while it logs, so FBusy guards against leaving or closing the
 * wizard meanwhile.
 */
#include "View/StrictWizard.h"

#include "Common/ProgressEstimate.h"
#include "Controls/Labels.h"
#include "Controls/Memo.h"
#include "Controls/MessageDlg.h"
#include "Controls/ProgressBar.h"
#include "Controls/TreeList.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/StrictConversion.h"
#include "UI/FormPlacement.h"
#include "UI/MessagePump.h"
#include "UI/Scaling.h"
#include "UI/UxGuideIntf.h"
#include "View/WizardStyle.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWizardPage>

#include <utility>

namespace Stelvane {

using namespace Jorv::Controls;

// Looks a text up in the translation context "Stelvane"; without a translation the English source
// comes back. StrictWizardSteps.cpp declares this function itself, so a changed signature has to
// be changed there too.
QString StrictWizardText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// ---- the service

TStrictWizard::TStrictWizard()
    : FForm(std::make_unique<TStrictWizardForm>())
{
}

TStrictWizard::~TStrictWizard() = default;

Jorv::SQLite3::TDLSQLiteMetadata *TStrictWizard::GetMetadata() const
{
    return FForm->Metadata();
}

void TStrictWizard::SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value)
{
    FForm->SetMetadata(Value);
}

const QStringList &TStrictWizard::GetTables() const
{
    return FForm->Tables();
}

void TStrictWizard::SetTables(const QStringList &Value)
{
    FForm->SetTables(Value);
}

void TStrictWizard::Execute()
{
    // Metadata and tables must be set before this call, since their setters merely store them and
    // FillScope reads them here. The form is reused, so restart takes it back to the first page;
    // exec returns when the wizard closes.
    FForm->FillScope();
    FForm->restart();
    FForm->exec();
    FConverted = FForm->Converted();
}

void RegisterStrictWizard()
{
    // The static's initializer runs on the first call alone, so calling again registers nothing
    // twice.
    static const bool registered = [] {
        Jorv::System::RegisterServiceFactory<TStrictWizardFactory>();
        return true;
    }();
    (void)registered;
}

// ---- the form

TStrictWizardForm::TStrictWizardForm(QWidget *Owner)
    : QWizard(Owner, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("StrictWizard"));
    auto guide = Jorv::UI::UxGuide();
    setFont(guide->GetMainFont());
    setWindowTitle(StrictWizardText("Convert to STRICT"));
    setSizeGripEnabled(true);
    // The pages come first, and the page change signal is connected last, so no page's work can
    // start during construction.
    BuildPages();
    SetUpWizardLook(*this);
    // The conversion cannot be taken back: no way leads back to it or past it.
    setButtonText(CommitButton, buttonText(NextButton));
    // The size follows the base units of the main font, with at least one pixel per unit. Units of
    // 6 by 13 give a minimum of 600 by 338 and a starting size of 690 by 416.
    const int h = std::max(1, guide->GetHorzBaseUnits());
    const int v = std::max(1, guide->GetVertBaseUnits());
    setMinimumSize(100 * h, 26 * v);
    resize(115 * h, 32 * v);
    FPlacement = std::make_unique<Jorv::UI::TFormPlacement>(this, QStringLiteral("StrictWizard"));
    FPlacement->Restore();
    connect(this, &QWizard::currentIdChanged, this, &TStrictWizardForm::PageChanged);
}

TStrictWizardForm::~TStrictWizardForm() = default;

QWizardPage *TStrictWizardForm::AddPage(int Id, const char *Title)
{
    auto *page = new QWizardPage(this);
    page->setTitle(StrictWizardText(Title));
    // The label and memo helpers add to this layout, and BuildPages casts it to QVBoxLayout, so a
    // page must keep a vertical box.
    new QVBoxLayout(page);
    setPage(Id, page);
    return page;
}

namespace {

TJorvLabel *StrictWizardLabel(QWizardPage *Page, const QString &Text)
{
    // Widgets are appended to the page's layout, so the order of the calls in BuildPages is the
    // order from top to bottom.
    auto *label = new TJorvLabel(Page);
    label->setText(Text);
    label->setWordWrap(true);
    Page->layout()->addWidget(label);
    return label;
}

TJorvMemo *StrictWizardMemo(QWizardPage *Page, bool WordWrap)
{
    auto *memo = new TJorvMemo(Page);
    memo->setReadOnly(true);
    memo->SetWordWrap(WordWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Page->layout()->addWidget(memo);
    return memo;
}

} // namespace

void TStrictWizardForm::BuildPages()
{
    FWelcomePage = AddPage(pgWelcome, "Convert tables to STRICT");
    FWelcomeText = StrictWizardLabel(
        FWelcomePage,
        StrictWizardText("A STRICT table enforces the types its columns are declared with: a value that does not "
                         "fit is refused, not converted.")
            + QStringLiteral("\n\n")
            + StrictWizardText("The wizard examines the selected tables first and reports, column by column, what "
                               "each could become and what that would do to the rows already there. Only then does "
                               "it offer to convert, showing you the SQL before it runs.")
            + QStringLiteral("\n\n") + StrictWizardText("Nothing is changed until the final step."));
    // The stretch takes up the free height and pushes the line about Next to the bottom of the
    // page.
    qobject_cast<QVBoxLayout *>(FWelcomePage->layout())->addStretch(1);
    FWelcomeNext = StrictWizardLabel(FWelcomePage, StrictWizardText("Click Next to continue."));

    FScopePage = AddPage(pgScope, "Tables to convert");
    FScopeIntro = StrictWizardLabel(
        FScopePage, StrictWizardText("A STRICT table refuses values that do not match its columns' declared types. "
                                     "These tables will be examined; nothing is changed until the last step."));
    // Column 0 holds the table name and column 1 the reason it is skipped. Examine reads both back
    // from the rows, so the tree is data here as well as display.
    FScopeTree = new TJorvTreeList(FScopePage);
    FScopeTree->setObjectName(QStringLiteral("ScopeTree"));
    FScopeTree->setColumnCount(2);
    FScopeTree->setHeaderHidden(false);
    FScopeTree->setHeaderLabels({StrictWizardText("Table"), StrictWizardText("Status")});
    FScopeTree->setColumnWidth(0, Jorv::UI::ScaleByDpi(220));
    FScopeTree->setRootIsDecorated(false);
    FScopeTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FScopePage->layout()->addWidget(FScopeTree);

    FAnalysingPage = AddPage(pgAnalysing, "Examining the data");
    FAnalysingLabel = StrictWizardLabel(FAnalysingPage,
                                        StrictWizardText("Reading every value to work out what a conversion would do."));
    FAnalysingProgress = new TJorvProgressBar(FAnalysingPage);
    FAnalysingProgress->SetPercentText(true);
    FAnalysingPage->layout()->addWidget(FAnalysingProgress);
    FAnalysingTimeLabel = StrictWizardLabel(FAnalysingPage, QString());
    FAnalysingLog = StrictWizardMemo(FAnalysingPage, false);
    FAnalysingLog->setObjectName(QStringLiteral("AnalysingLog"));

    FMappingPage = AddPage(pgMapping, "What each column would become");
    FMappingIntro = StrictWizardLabel(
        FMappingPage,
        StrictWizardText("Each column is offered the STRICT type its declaration implies - CHAR becomes TEXT, FLOAT "
                         "becomes REAL - where every value already suits it. Otherwise it is offered ANY, which keeps "
                         "every value and enforces nothing. Change a type to tighten it; the counts show what that "
                         "would cost."));
    FMappingTree = new TJorvTreeList(FMappingPage);
    FMappingTree->setObjectName(QStringLiteral("MappingTree"));
    FMappingPage->layout()->addWidget(FMappingTree);
    // Needs FMappingTree to exist; the columns, the cell editor and the change signal are set up
    // in StrictWizardSteps.cpp.
    SetUpMappingTree();

    FReadyPage = AddPage(pgReady, "Ready to convert");
    FReadyWarning = StrictWizardLabel(
        FReadyPage, StrictWizardText("Each table is rebuilt. This cannot be undone -- back up the database first."));
    FReadySummary = StrictWizardMemo(FReadyPage, false);
    FReadySummary->setObjectName(QStringLiteral("ReadySummary"));
    // Leaving a commit page bars the way back to it. The next page is one too, so once converting
    // has begun neither the summary nor the conversion can be reached again with Back.
    FReadyPage->setCommitPage(true);

    FConvertingPage = AddPage(pgConverting, "Converting");
    FConvertingLog = StrictWizardMemo(FConvertingPage, true);
    FConvertingLog->setObjectName(QStringLiteral("ConvertingLog"));
    FConvertingPage->setCommitPage(true);

    FFinishPage = AddPage(pgFinish, "Finished");
    FFinishLog = StrictWizardMemo(FFinishPage, true);
    FFinishLog->setObjectName(QStringLiteral("FinishLog"));
}

void TStrictWizardForm::FillScope()
{
    FScopeTree->clear();
    for (const QString &name : std::as_const(FTables)) {
        QString status;
        if (FMetadata) {
            // The temporary plan serves as the search key: it carries nothing but the table name.
            // A table that is not found keeps an empty status and is left for Examine to judge.
            const Jorv::SQLite3::TSQLiteTableInfo *table
                = Jorv::SQLite3::FindStrictTableInfo(*FMetadata->Tables(), Jorv::SQLite3::TStrictTablePlan({}, name));
            if (table && table->IsShadow())
                status = StrictWizardText("Shadow table of a virtual table - cannot be converted.");
        }
        new QTreeWidgetItem(FScopeTree, {name, status});
    }
}

void TStrictWizardForm::showEvent(QShowEvent *Event)
{
    // The form outlives a single run, so the placement saved by done is applied again when it is
    // shown.
    FPlacement->Restore();
    QWizard::showEvent(Event);
}

void TStrictWizardForm::done(int Result)
{
    // Accepting and rejecting both end here, so the placement is saved whichever way the wizard
    // closes.
    FPlacement->Save();
    QWizard::done(Result);
}

void TStrictWizardForm::ShowInformation(const QString &Text)
{
    JorvMessageDlg(Text, mtInformation, {mbOK}, 0);
}

bool TStrictWizardForm::validateCurrentPage()
{
    // While work runs, no page can be left, not even by a key press that gets past the disabled
    // buttons.
    if (FBusy)
        return false;
    if (currentId() == pgScope && FScopeTree->topLevelItemCount() == 0) {
        ShowInformation(StrictWizardText("Select at least one table."));
        return false;
    }
    // Stops at the mapping page when no plan can convert; the reasons stand in the Note column,
    // and choosing other types there may change the answer.
    if (currentId() == pgMapping && !CanAnyConvert()) {
        ShowInformation(StrictWizardText("None of the selected tables can be converted. See the reasons above."));
        return false;
    }
    return QWizard::validateCurrentPage();
}

void TStrictWizardForm::reject()
{
    if (FBusy) {
        // Asked while the work processes events: the message waits until that pass is
        // over, since input meanwhile reaches only the wizard, not a message over it.
        FCancelRefused = true;
        return;
    }
    QWizard::reject();
}

void TStrictWizardForm::AnswerRefusedCancel()
{
    // The flag is cleared before the message opens, so one refused request, or several during the
    // same pass, gives a single message.
    if (!std::exchange(FCancelRefused, false))
        return;
    ShowInformation(StrictWizardText("The conversion cannot be stopped part way. Wait for it to finish."));
}

void TStrictWizardForm::keyPressEvent(QKeyEvent *Event)
{
    // Enter in an open cell editor only ends the edit; it must not press Next.
    if (FEditingCell && currentId() == pgMapping
        && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)) {
        Event->accept();
        // Taking the focus from the editor makes the delegate commit and close it; the tree then
        // gets the focus, so the arrow keys work on the cells again.
        if (QWidget *editor = FMappingTree->indexWidget(FMappingTree->currentIndex()))
            editor->clearFocus();
        FMappingTree->setFocus();
        return;
    }
    QWizard::keyPressEvent(Event);
}

void TStrictWizardForm::PageChanged(int Id)
{
    // Runs for Back as well as Next. Returning to the examining page therefore examines anew and
    // drops the types chosen on the mapping page, while the summary is rebuilt from the current
    // choices each time it is reached.
    switch (Id) {
    case pgAnalysing: Examine(); break;
    case pgReady: BuildSummary(); break;
    case pgConverting: Convert(); break;
    default: break;
    }
}

void TStrictWizardForm::SetButtonsBusy(bool Busy, bool CancelToo)
{
    for (WizardButton which : {NextButton, BackButton, CommitButton})
        if (QAbstractButton *b = button(which))
            b->setEnabled(!Busy);
    // Examining leaves Cancel enabled, so that pressing it is answered with a message; converting
    // disables it as well.
    if (CancelToo)
        if (QAbstractButton *b = button(CancelButton))
            b->setEnabled(!Busy);
}

void TStrictWizardForm::Log(TJorvMemo *Memo, const QString &Line)
{
    // Each logged line also lets input through, so callers must have set FBusy first; otherwise a
    // click handled here could change the page in the middle of their loop.
    Memo->appendPlainText(Line);
    // The work runs on the main thread: the window repaints and Cancel answers.
    Jorv::UI::PumpEventsFor(this, Jorv::UI::TPumpInputTarget::WindowAndChildren);
    // Comes after the pump has returned, when a message box can take input again.
    AnswerRefusedCancel();
}

} // namespace Stelvane
