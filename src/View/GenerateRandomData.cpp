/*
 * Fills a table with random rows from a modal dialog. Execute sets up the form, runs it and hands
 * back the count and whether rows went in. The Start button both starts and cancels: the insert
 * loop runs inside the click handler and pumps events now and then, so a second click can clear
 * FGenerating, which the loop then checks. Each row is built in a one-row memory data set whose
 * fields come from an empty query on the table, and is then inserted through the database object.
 * The same flag blocks closing the dialog during a run.
 */
#include "View/GenerateRandomData.h"

#include "Common/HiresTimer.h"
#include "Controls/Button.h"
#include "Controls/Edit.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "Controls/ProgressBar.h"
#include "Data/MemDataSet.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Query.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Fields.h"
#include "UI/MessagePump.h"
#include "UI/UxGuideIntf.h"
#include "View/ValueEditorTools.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <random>

namespace Stelvane {

using Jorv::System::TField;

namespace {

// An empty runner, the initial state, makes Execute use the normal modal loop.
TfrmGenerateRandomData::TModalRunner &generateRandomDataModalRunner()
{
    static TfrmGenerateRandomData::TModalRunner runner;
    return runner;
}

QString GenerateRandomDataText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// The savepoint and release statements must use the same name, so both take it from here.
const QString generateRandomDataSavepoint = QStringLiteral("stelvane_generate_random_data");

// Uniform draws over the ranges the column types take.
class TRandomValues
{
public:
    // Clock and random device are mixed into the seed so that runs differ from each other.
    TRandomValues() : FEngine(std::uint64_t(QDateTime::currentMSecsSinceEpoch()) ^ std::random_device{}()) {}

    // 0 to N - 1.
    qint64 R(qint64 N) { return std::uniform_int_distribution<qint64>(0, N - 1)(FEngine); }

    QString Letters(int Count)
    {
        QString text(Count, Qt::Uninitialized);
        // R(26) gives 0 to 25, which maps to 'a' to 'z'.
        for (QChar &c : text)
            c = QChar(u'a' + char16_t(R(26)));
        return text;
    }

    // A new value for the field by its type; false for a type that gets none.
    bool Fill(TField *Field, Jorv::System::TDateTime Today)
    {
        using namespace Jorv::System;
        switch (Field->DataType()) {
        case ftString:
        case ftWideString:
            // Text fills the declared size completely: size 20 gives 20 letters. A field without a
            // size gets 50.
            Field->SetAsString(Letters(Field->Size() > 0 ? Field->Size() : 50));
            return true;
        case ftMemo:
        case ftWideMemo:
            Field->SetAsString(Letters(100));
            return true;
        case ftBlob:
        case ftGraphic:
            // Binary fields also receive plain letters, set through the string accessor.
            Field->SetAsString(Letters(10000));
            return true;
        case ftBoolean:
            Field->SetAsBoolean(R(2) == 1);
            return true;
        // The draw counts hundredths, and Scale / 100 is the number of scaled units in one of
        // them, so a draw of 123456 becomes 1234.56.
        case ftFloat:
        case ftCurrency:
            // Hundredths from 0 to 9999.99.
            Field->SetAsCurrency(TCurrency::FromScaled(R(1000000) * (TCurrency::Scale / 100)));
            return true;
        case ftLargeint:
            Field->SetAsLargeInt(R(1000000));
            return true;
        case ftDate:
            // Date values count days, so this goes back 0 to 29999 whole days, about 82 years at
            // most.
            Field->SetAsDateTime(Today - double(R(30000)));
            return true;
        case ftTime:
            // The time is a fraction of a day: second 43200 gives 0.5, which is noon.
            Field->SetAsDateTime(double(R(86400)) / 86400.0);
            return true;
        case ftDateTime:
            // A draw of 0 days keeps today's date, so the value can lie later today than the
            // present moment.
            Field->SetAsDateTime(Today - double(R(30000)) + double(R(86400)) / 86400.0);
            return true;
        case ftGuid:
            Field->SetAsGuid(QUuid::createUuid());
            return true;
        default:
            // The field is left untouched here, and GenerateRandomRows goes on with the next one
            // without looking at the result.
            return false;
        }
    }

private:
    std::mt19937_64 FEngine;
};

} // namespace

TfrmGenerateRandomData::TfrmGenerateRandomData(QWidget *AOwner) : TViewForm(AOwner)
{
    setObjectName(QStringLiteral("GenerateRandomData"));
    setWindowTitle(GenerateRandomDataText("Generate Random Data"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    SetPersistPlacement(false);

    FTopPanel = new Jorv::Controls::TJorvPanel(this);
    FTopPanel->setObjectName(QStringLiteral("TopPanel"));
    FNumberLabel = new Jorv::Controls::TJorvLabel(FTopPanel);
    FNumberLabel->setObjectName(QStringLiteral("NumberLabel"));
    FNumberLabel->setText(GenerateRandomDataText("Number of records to generate") + u':');
    FRecordCountEdit = new Jorv::Controls::TJorvEdit(FTopPanel);
    FRecordCountEdit->setObjectName(QStringLiteral("RecordCountEdit"));
    FRecordCountEdit->setText(QStringLiteral("100"));
    FNumberLabel->setBuddy(FRecordCountEdit);
    // Connected only after the first text is set, because UpdateStartButton uses FStartButton,
    // which is created further down.
    connect(FRecordCountEdit, &QLineEdit::textChanged, this, [this] { UpdateStartButton(); });

    FMiddlePanel = new Jorv::Controls::TJorvPanel(this);
    FMiddlePanel->setObjectName(QStringLiteral("MiddlePanel"));
    // Height 0 keeps the progress area out of sight until ShowProgress opens it.
    FMiddlePanel->setFixedHeight(0);
    FProgressBar = new Jorv::Controls::TJorvProgressBar(FMiddlePanel);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->SetPercentText(true);
    FProgressLabel = new Jorv::Controls::TJorvLabel(FMiddlePanel);
    FProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));

    FBottomPanel = new Jorv::Controls::TJorvPanel(this);
    FBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    FStartButton = new Jorv::Controls::TJorvButton(FBottomPanel);
    FStartButton->setObjectName(QStringLiteral("StartButton"));
    FStartButton->SetCaption(GenerateRandomDataText("Start"));
    FStartButton->SetDefault(true);
    FStartButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmGenerateRandomData::StartClick));
    FCloseButton = new Jorv::Controls::TJorvButton(FBottomPanel);
    FCloseButton->setObjectName(QStringLiteral("CloseButton"));
    FCloseButton->SetCaption(GenerateRandomDataText("Close"));
    FCloseButton->SetModalResult(Jorv::UI::mrCancel);
    FCloseButton->SetCancel(true);

    // LayoutStep does nothing until this is set, because it uses the controls created above.
    FInitialized = true;
    LayoutStep();
}

TfrmGenerateRandomData::~TfrmGenerateRandomData() = default;

void TfrmGenerateRandomData::SetModalRunner(TModalRunner Runner)
{
    generateRandomDataModalRunner() = std::move(Runner);
}

// Builds the layouts anew from the current style guide, or from fixed fallback sizes when there is
// none. It runs at construction and at each showing, so changed guide values take effect the next
// time the dialog opens.
void TfrmGenerateRandomData::LayoutStep()
{
    if (!FInitialized)
        return;
    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    const int marginH = guide ? guide->GetSpacingDialogBoxMarginHorz() : 11;
    const int marginV = guide ? guide->GetSpacingDialogBoxMarginVert() : 11;
    const int related = guide ? guide->GetSpacingRelatedControlsVert() : 6;
    const int buttonWidth = guide ? guide->GetCommandButtonWidth() : 75;
    const int buttonHeight = guide ? guide->GetCommandButtonHeight() : 23;
    const int textHeight = guide ? guide->GetTextBoxHeight() : 21;
    const int barHeight = guide ? guide->GetProgressBarHeight() : 15;

    // A widget can hold only one layout, so the old one has to go before a new one is installed.
    // Deleting a layout leaves its widgets alive.
    delete layout();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The dialog keeps to its size hint: it grows when the progress area opens, and the user
    // cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    delete FTopPanel->layout();
    auto *top = new QVBoxLayout(FTopPanel);
    top->setContentsMargins(marginH, marginV, marginH, 0);
    top->setSpacing(guide ? guide->GetSpacingTextLabelVert() : 3);
    top->addWidget(FNumberLabel);
    FRecordCountEdit->setFixedHeight(textHeight);
    top->addWidget(FRecordCountEdit);

    delete FMiddlePanel->layout();
    auto *middle = new QVBoxLayout(FMiddlePanel);
    middle->setContentsMargins(marginH, related, marginH, 0);
    middle->setSpacing(related);
    FProgressBar->setFixedHeight(barHeight);
    middle->addWidget(FProgressBar);
    middle->addWidget(FProgressLabel);

    delete FBottomPanel->layout();
    auto *bottom = new QHBoxLayout(FBottomPanel);
    bottom->setContentsMargins(marginH, marginV, marginH, marginV);
    FStartButton->setFixedSize(buttonWidth, buttonHeight);
    FCloseButton->setFixedSize(buttonWidth, buttonHeight);
    bottom->addWidget(FStartButton);
    bottom->addStretch(1);
    bottom->addWidget(FCloseButton);

    outer->addWidget(FTopPanel);
    outer->addWidget(FMiddlePanel);
    outer->addWidget(FBottomPanel);
    // Room for the progress text of large counts, however narrow the prompt.
    const int minimumWidth = 4 * FStartButton->width();
    // With the fallback button width of 75 the panels are at least 300 wide.
    FTopPanel->setMinimumWidth(minimumWidth);
    FBottomPanel->setMinimumWidth(minimumWidth);
}

void TfrmGenerateRandomData::showEvent(QShowEvent *event)
{
    // State of an earlier showing is cleared, so DataModified speaks only of the current one.
    FGenerating = false;
    FDataModified = false;
    LayoutStep();
    FRecordCountEdit->setText(QString::number(FRandomRecordCount));
    // Setting a text the box already holds sends no textChanged, so the button is updated
    // explicitly.
    UpdateStartButton();
    TViewForm::showEvent(event);
}

void TfrmGenerateRandomData::done(int result)
{
    // The close box is no way out of a run; Close is disabled meanwhile.
    if (FGenerating)
        return;
    // Stored before the form closes, because Execute reads it once the modal loop has ended.
    FRandomRecordCount = RecordCountInBox();
    TViewForm::done(result);
}

int TfrmGenerateRandomData::RecordCountInBox() const
{
    bool isNumber = false;
    // Surrounding spaces are ignored. A number too large for int, such as 3000000000, counts as 0,
    // while "-5" comes back as -5; the callers therefore test for more than 0.
    const int count = FRecordCountEdit->text().trimmed().toInt(&isNumber);
    return isNumber ? count : 0;
}

void TfrmGenerateRandomData::UpdateStartButton()
{
    // During a run the button is Cancel and has to stay enabled whatever is typed in the box.
    if (!FGenerating)
        FStartButton->setEnabled(RecordCountInBox() > 0);
}

void TfrmGenerateRandomData::StartClick(QObject *)
{
    // A click during a run arrives while GenerateRandomRows is still on the call stack. Clearing
    // the flag is enough, as the loop reads it after pumping events.
    if (FGenerating) {
        FGenerating = false;
        return;
    }
    GenerateRandomRows(FTableName, FDatabase, RecordCountInBox());
}

void TfrmGenerateRandomData::ShowProgress(int Rows, int Count)
{
    // True only until the area has been opened once, since the constructor fixed its height at 0.
    if (FMiddlePanel->maximumHeight() == 0) {
        FMiddlePanel->setMinimumHeight(0);
        FMiddlePanel->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    FProgressBar->SetMin(0);
    FProgressBar->SetMax(Count);
    FProgressBar->SetPosition(Rows);
    FProgressLabel->setText(GenerateRandomDataText("Generating... %1/%2").arg(Rows).arg(Count));
    // The insert loop does not return to the event loop between steps, so both controls are
    // painted at once.
    FProgressBar->repaint();
    FProgressLabel->repaint();
}

void TfrmGenerateRandomData::GenerateRandomRows(const QString &TableName, Jorv::SQLite3::TDLSQLiteDatabase *Database,
                                                int Count)
{
    if (!Database || Count <= 0)
        return;
    FGenerating = true;
    THiresTimer timer;
    timer.Start();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    FStartButton->SetCaption(GenerateRandomDataText("Cancel"));
    // The method can also be called directly, when the box may have left the button disabled;
    // Cancel needs it enabled.
    FStartButton->setEnabled(true);
    FCloseButton->setEnabled(false);
    TRandomValues random;
    // Declared before the guard, which reads it by reference when the method is left.
    int rows = 0;
    // Runs on every way out from here, exceptions included. FGenerating must be cleared before
    // UpdateStartButton, which does nothing while a run is on.
    const auto restore = qScopeGuard([&] {
        FStartButton->SetCaption(GenerateRandomDataText("Start"));
        FCloseButton->setEnabled(true);
        FGenerating = false;
        UpdateStartButton();
        QGuiApplication::restoreOverrideCursor();
        if (rows == 0)
            FProgressLabel->setText(GenerateRandomDataText("Unable to generate random data."));
        else
            FProgressLabel->setText(FProgressLabel->text() + GenerateRandomDataText("  Time: ")
                                    + FormatElapsedMs(timer.Total()));
    });

    // The limit of zero rows makes the query return no data, only the table's fields with their
    // types.
    auto probe = std::make_unique<Jorv::SQLite3::TDLQuery>();
    probe->SetDatabase(Database);
    probe->SetSQLText(QStringLiteral("select * from ") + Jorv::Data::RequoteQualifiedName(TableName)
                      + QStringLiteral(" limit 0, 0"));
    probe->Open();
    QList<TField *> probeFields;
    for (int i = 0; i < probe->FieldCount(); ++i)
        probeFields << probe->Fields()[i];
    auto record = std::make_unique<Jorv::Data::TDLMemDataSet>();
    record->AssignFields(probeFields);
    record->Open();

    // In SQLite a savepoint outside a transaction opens one, so the rows are committed together at
    // the release instead of one by one. Inside a transaction of the user it nests, and the rows
    // stay subject to that transaction's end.
    Database->Execute(QStringLiteral("savepoint ") + generateRandomDataSavepoint);
    // No rollback: what a cancelled or stopped run inserted stays.
    const auto release = [Database] {
        // SQLite ends the transaction by itself on some errors. The savepoint is then gone, and
        // releasing it would fail.
        if (Database->GetInTransaction())
            Database->Execute(QStringLiteral("release savepoint ") + generateRandomDataSavepoint);
    };
    try {
        // Dropping the time of day leaves a whole day number, to which the random dates add their
        // own time.
        const Jorv::System::TDateTime today = std::floor(Jorv::System::Now());
        int errors = 0;
        for (;;) {
            try {
                // One record is reused for the whole run: it is appended once and then
                // overwritten, so memory use does not grow with Count.
                if (record->RecordCount() == 0)
                    record->Append();
                else
                    record->Edit();
                for (int i = 0; i < record->FieldCount(); ++i)
                    random.Fill(record->Fields()[i], today);
                record->Post();
                Database->InsertCurrentRecord(record.get(), TableName, false);
                FDataModified = true;
                // Reached only when the insert did not throw, so failed attempts are not counted
                // as rows.
                ++rows;
                // For 250 rows progress is shown at 100, 200 and 250. A click on Cancel also takes
                // effect only at these points.
                if (rows % ProgressStep == 0 || rows == Count) {
                    ShowProgress(rows, Count);
                    Jorv::UI::PumpEventsFor(FStartButton, Jorv::UI::TPumpInputTarget::Control);
                    if (!FGenerating)
                        break;
                }
            } catch (const std::exception &) {
                ++errors;
                // A failure while filling or posting leaves the record in an edit state, which the
                // next round could not start from. A failed insert comes after Post, when there is
                // nothing to cancel.
                if (record->State() != Jorv::System::dsBrowse)
                    record->Cancel();
            }
            // Errors are counted over the whole run. With Count 10 the 31st failure ends it; with
            // Count 1000 and no row inserted, the 100th already does.
            if (rows == Count || errors > FailuresPerRequestedRow * Count
                || (errors == FailuresWithoutAnyRow && rows == 0))
                break;
        }
    } catch (...) {
        // The first error is the one reported; the release is only tried.
        try {
            release();
        } catch (...) {
        }
        throw;
    }
    // Complete, cancelled and stopped runs all pass here, so their rows are kept alike. An error
    // in this release goes to the caller.
    release();
}

bool TfrmGenerateRandomData::Execute(int &RecordCount, const QString &TableName,
                                     Jorv::SQLite3::TDLSQLiteDatabase *Database)
{
    std::unique_ptr<TfrmGenerateRandomData> form(new TfrmGenerateRandomData(nullptr));
    form->setFont(ValueEditorApplicationFont());
    // Set before the form is shown, because showEvent copies the count into the box.
    form->FRandomRecordCount = RecordCount;
    form->FTableName = TableName;
    form->FDatabase = Database;
    const TModalRunner &runner = generateRandomDataModalRunner();
    (void)(runner ? runner(*form) : form->exec());
    // The modal result is ignored: done has stored the count, and FDataModified alone tells
    // whether rows were inserted.
    RecordCount = form->FRandomRecordCount;
    return form->FDataModified;
}

} // namespace Stelvane
