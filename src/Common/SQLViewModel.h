#pragma once

// The SQL page: one editor's text, the script file it belongs to and its results.
// This form keeps the text and its file; running SQL comes with the page itself.

#include "Common/SQLViewModelEvents.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "UI/ViewModel.h"
#include "System/Platform/Method.h"

#include <QPointer>
#include <QString>

namespace Stelvane {

class TStelvaneSQLViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(QString SelectedSQL READ SelectedSQL WRITE SetSelectedSQL)
    Q_PROPERTY(QString CurrentSQLLine READ CurrentSQLLine WRITE SetCurrentSQLLine)
    Q_PROPERTY(QString FileName READ FileName)
    Q_PROPERTY(bool Saved READ Saved WRITE SetSaved)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLDataSet *DataSet READ DataSet)
    Q_PROPERTY(QString FileNameCaption READ FileNameCaption)
    Q_PROPERTY(QString FileNameHint READ FileNameHint)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *Metadata READ Metadata WRITE SetMetadata)
    Q_PROPERTY(QString QueryStatus READ QueryStatus WRITE SetQueryStatus)
    Q_PROPERTY(QString RecordNumberStatus READ RecordNumberStatus WRITE SetRecordNumberStatus)
    Q_PROPERTY(QString RowsAffectedStatus READ RowsAffectedStatus WRITE SetRowsAffectedStatus)
    Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
    Q_PROPERTY(int NumTimeType READ NumTimeType WRITE SetNumTimeType)
    Q_PROPERTY(QString BooleanValues READ BooleanValues WRITE SetBooleanValues)
    Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
    Q_PROPERTY(bool ShowRecordNumbers READ ShowRecordNumbers WRITE SetShowRecordNumbers)
    Q_PROPERTY(bool ShowRecordCount READ ShowRecordCount WRITE SetShowRecordCount)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnQueryStarted READ OnQueryStarted WRITE SetOnQueryStarted)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnQueryStopped READ OnQueryStopped WRITE SetOnQueryStopped)
    Q_PROPERTY(Stelvane::TGetSQLEvent OnGetCurrentSQLStatement READ OnGetCurrentSQLStatement WRITE SetOnGetCurrentSQLStatement)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnShowSQLResults READ OnShowSQLResults WRITE SetOnShowSQLResults)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnExplainQueryPlan READ OnExplainQueryPlan WRITE SetOnExplainQueryPlan)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnAdviseIndexes READ OnAdviseIndexes WRITE SetOnAdviseIndexes)
    Q_PROPERTY(Stelvane::TSQLErrorPositionEvent OnSQLErrorPosition READ OnSQLErrorPosition WRITE SetOnSQLErrorPosition)

public:
    Q_INVOKABLE TStelvaneSQLViewModel();
    ~TStelvaneSQLViewModel() override;

    QString SQL() const { return FSQL; }
    // A change of text marks the page unsaved.
    void SetSQL(const QString &value);
    QString SelectedSQL() const { return FSelectedSQL; }
    void SetSelectedSQL(const QString &value)
    {
        if (FSelectedSQL == value)
            return;
        FSelectedSQL = value;
        NotifyPropertyChanged(QStringLiteral("SelectedSQL"));
    }
    QString CurrentSQLLine() const { return FCurrentSQLLine; }
    void SetCurrentSQLLine(const QString &value)
    {
        if (FCurrentSQLLine == value)
            return;
        FCurrentSQLLine = value;
        NotifyPropertyChanged(QStringLiteral("CurrentSQLLine"));
    }
    // Empty for a tab that has no script file of its own, also while its text is kept
    // in one of the program's tab files.
    QString FileName() const { return FFileName; }
    bool Saved() const { return FSaved; }
    void SetSaved(bool value);
    Jorv::SQLite3::TDLSQLDataSet *DataSet() const { return FDataSet; }
    QString FileNameCaption() const;
    QString FileNameHint() const { return FFileName; }
    Jorv::SQLite3::TDLSQLiteMetadata *Metadata() const { return FMetadata; }
    void SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value)
    {
        if (FMetadata == value)
            return;
        FMetadata = value;
        NotifyPropertyChanged(QStringLiteral("Metadata"));
    }
    QString QueryStatus() const { return FQueryStatus; }
    void SetQueryStatus(const QString &value);
    QString RecordNumberStatus() const { return FRecordNumberStatus; }
    void SetRecordNumberStatus(const QString &value)
    {
        if (FRecordNumberStatus == value)
            return;
        FRecordNumberStatus = value;
        NotifyPropertyChanged(QStringLiteral("RecordNumberStatus"));
    }
    QString RowsAffectedStatus() const { return FRowsAffectedStatus; }
    void SetRowsAffectedStatus(const QString &value)
    {
        if (FRowsAffectedStatus == value)
            return;
        FRowsAffectedStatus = value;
        NotifyPropertyChanged(QStringLiteral("RowsAffectedStatus"));
    }
    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool value)
    {
        if (FShowImages == value)
            return;
        FShowImages = value;
        NotifyPropertyChanged(QStringLiteral("ShowImages"));
    }
    int NumTimeType() const { return FNumTimeType; }
    void SetNumTimeType(int value)
    {
        if (FNumTimeType == value)
            return;
        FNumTimeType = value;
        NotifyPropertyChanged(QStringLiteral("NumTimeType"));
    }
    QString BooleanValues() const { return FBooleanValues; }
    void SetBooleanValues(const QString &value)
    {
        if (FBooleanValues == value)
            return;
        FBooleanValues = value;
        NotifyPropertyChanged(QStringLiteral("BooleanValues"));
    }
    int MaxBlobSize() const { return FMaxBlobSize; }
    void SetMaxBlobSize(int value)
    {
        if (FMaxBlobSize == value)
            return;
        FMaxBlobSize = value;
        NotifyPropertyChanged(QStringLiteral("MaxBlobSize"));
    }
    bool ShowRecordNumbers() const { return FShowRecordNumbers; }
    void SetShowRecordNumbers(bool value)
    {
        if (FShowRecordNumbers == value)
            return;
        FShowRecordNumbers = value;
        NotifyPropertyChanged(QStringLiteral("ShowRecordNumbers"));
    }
    bool ShowRecordCount() const { return FShowRecordCount; }
    void SetShowRecordCount(bool value)
    {
        if (FShowRecordCount == value)
            return;
        FShowRecordCount = value;
        NotifyPropertyChanged(QStringLiteral("ShowRecordCount"));
    }

    // Reads the script (UTF-8) into the editor; the page is saved afterwards. A tab
    // file of the program gives its text only: the tab stays one without a file.
    void Open(const QString &fileName);
    // Writes the text to the page's file, or asks for one when it has none.
    bool Save();
    // Writes the text to FileName, or to a file the user chooses when it is empty
    // (false when cancelled). A tab file of the program keeps the tab one without file.
    bool SaveAs(const QString &fileName = {});
    // Whether the page may go.
    virtual bool CanClose();
    // The script file dialog, starting in the key-value folder "LastSQLScriptFolder"
    // and remembering the chosen one; true with the chosen file.
    static bool PromptSQLScriptFileName(bool forSaving, QString &fileName);

    void FormatSQL() {}
    void ExecuteSQL() {}
    void ExecuteSQLCurrentLine() {}
    void ExecuteSQLCurrentStatement() {}
    void ExplainQueryPlan() {}
    void AdviseIndexes() {}
    void ShowSQLResults() {}
    Q_INVOKABLE void MetadataChange(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void TypeMappingsChanged(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void DropFile(QObject *sender, const QString &fileName);
    Q_INVOKABLE void QueryAborted(QObject *sender);

    Jorv::System::TNotifyEvent OnQueryStarted() const { return FOnQueryStarted; }
    void SetOnQueryStarted(const Jorv::System::TNotifyEvent &value) { FOnQueryStarted = value; }
    Jorv::System::TNotifyEvent OnQueryStopped() const { return FOnQueryStopped; }
    void SetOnQueryStopped(const Jorv::System::TNotifyEvent &value) { FOnQueryStopped = value; }
    TGetSQLEvent OnGetCurrentSQLStatement() const { return FOnGetCurrentSQLStatement; }
    void SetOnGetCurrentSQLStatement(const TGetSQLEvent &value) { FOnGetCurrentSQLStatement = value; }
    Jorv::System::TNotifyEvent OnShowSQLResults() const { return FOnShowSQLResults; }
    void SetOnShowSQLResults(const Jorv::System::TNotifyEvent &value) { FOnShowSQLResults = value; }
    Jorv::System::TNotifyEvent OnExplainQueryPlan() const { return FOnExplainQueryPlan; }
    void SetOnExplainQueryPlan(const Jorv::System::TNotifyEvent &value) { FOnExplainQueryPlan = value; }
    Jorv::System::TNotifyEvent OnAdviseIndexes() const { return FOnAdviseIndexes; }
    void SetOnAdviseIndexes(const Jorv::System::TNotifyEvent &value) { FOnAdviseIndexes = value; }
    TSQLErrorPositionEvent OnSQLErrorPosition() const { return FOnSQLErrorPosition; }
    void SetOnSQLErrorPosition(const TSQLErrorPositionEvent &value) { FOnSQLErrorPosition = value; }

private:
    void SetFileName(const QString &value);
    void WriteTo(const QString &fileName);

    QString FSQL;
    QString FSelectedSQL;
    QString FCurrentSQLLine;
    QString FFileName;
    bool FSaved = true;
    Jorv::SQLite3::TDLSQLDataSet *FDataSet; // Owned.
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FMetadata; // Not owned.
    QString FQueryStatus;
    QString FRecordNumberStatus;
    QString FRowsAffectedStatus;
    bool FShowImages = false;
    int FNumTimeType = 0;
    QString FBooleanValues;
    int FMaxBlobSize = 0;
    bool FShowRecordNumbers = false;
    bool FShowRecordCount = false;
    Jorv::System::TNotifyEvent FOnQueryStarted;
    Jorv::System::TNotifyEvent FOnQueryStopped;
    TGetSQLEvent FOnGetCurrentSQLStatement;
    Jorv::System::TNotifyEvent FOnShowSQLResults;
    Jorv::System::TNotifyEvent FOnExplainQueryPlan;
    Jorv::System::TNotifyEvent FOnAdviseIndexes;
    TSQLErrorPositionEvent FOnSQLErrorPosition;
};

} // namespace Stelvane
