#pragma once

// The random data generator: a modal dialog that inserts a chosen number of rows of
// random values into one table, inside one savepoint on the user's connection, with a
// progress bar and a Cancel button. The value of each column follows from its field
// type alone; a row that fails is counted and skipped, and too many failures end the
// run. Rows inserted before a Cancel or a stop stay in the table.

#include "UI/ViewFormVcl.h"

#include <QString>

#include <functional>

namespace Jorv::Controls {
class TJorvButton;
class TJorvEdit;
class TJorvLabel;
class TJorvPanel;
class TJorvProgressBar;
} // namespace Jorv::Controls
namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

class TfrmGenerateRandomData : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmGenerateRandomData(QWidget *AOwner = nullptr);
    ~TfrmGenerateRandomData() override;

    // Shows the dialog for the table (a name that may carry its schema) on the
    // connection. RecordCount is the count shown first and, afterwards, the count the
    // user left in the box (0 when that is no number). Answers whether a row was
    // inserted.
    static bool Execute(int &RecordCount, const QString &TableName, Jorv::SQLite3::TDLSQLiteDatabase *Database);

    // Tests and window checks run the shown dialog themselves: the runner gets the
    // dialog in place of the modal loop and answers its modal result.
    using TModalRunner = std::function<int(TfrmGenerateRandomData &)>;
    static void SetModalRunner(TModalRunner Runner);

    // Inserts up to Count rows; the outcome is in DataModified and the progress label.
    void GenerateRandomRows(const QString &TableName, Jorv::SQLite3::TDLSQLiteDatabase *Database, int Count);
    // The box's text as a count; 0 when it is no integer.
    int RecordCountInBox() const;

    // --- the dialog's parts, for the tests and window checks
    Jorv::Controls::TJorvButton *StartButton() const { return FStartButton; }
    Jorv::Controls::TJorvButton *CloseButton() const { return FCloseButton; }
    Jorv::Controls::TJorvEdit *RecordCountEdit() const { return FRecordCountEdit; }
    Jorv::Controls::TJorvProgressBar *ProgressBar() const { return FProgressBar; }
    Jorv::Controls::TJorvLabel *ProgressLabel() const { return FProgressLabel; }
    bool Generating() const { return FGenerating; }
    bool DataModified() const { return FDataModified; }
    int RandomRecordCount() const { return FRandomRecordCount; }

    // The most failed attempts a run of Count rows tolerates, and the failures in a row
    // that end a run that has inserted nothing yet.
    static constexpr int FailuresPerRequestedRow = 3;
    static constexpr int FailuresWithoutAnyRow{100};
    static constexpr int ProgressStep{100};

    // Refused while a run is going on; otherwise hands back the box's count.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LayoutStep();
    void UpdateStartButton();
    void StartClick(QObject *sender);
    void ShowProgress(int Rows, int Count);

    Jorv::Controls::TJorvProgressBar *FProgressBar; // Owned, as a child.
    Jorv::Controls::TJorvLabel *FProgressLabel;     // Owned, as a child.
    Jorv::Controls::TJorvPanel *FBottomPanel;       // Owned, as a child.
    Jorv::Controls::TJorvButton *FCloseButton;      // Owned, as a child.
    Jorv::Controls::TJorvPanel *FTopPanel;          // Owned, as a child.
    Jorv::Controls::TJorvPanel *FMiddlePanel;       // Owned, as a child.
    Jorv::Controls::TJorvLabel *FNumberLabel;       // Owned, as a child.
    Jorv::Controls::TJorvEdit *FRecordCountEdit;    // Owned, as a child.
    Jorv::Controls::TJorvButton *FStartButton;      // Owned, as a child.
    bool FGenerating = false;
    QString FTableName;
    Jorv::SQLite3::TDLSQLiteDatabase *FDatabase = nullptr; // Not owned.
    int FRandomRecordCount{100};
    bool FDataModified = false;
    bool FInitialized = false;
};

} // namespace Stelvane
