#pragma once

// The data page: the rows of the table or view chosen in the schema tree, kept in step
// with the database while other statements change it, and brought back to the row
// that was current after every reload.

#include "Data/SQLite3/Table.h"
#include "System/Async.h"
#include "System/Platform/Method.h"
#include "System/Platform/Variant.h"
#include "UI/ViewModel.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Jorv::System {
class TField;
}

namespace Stelvane {

class TStelvaneDataViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TDLTable *DataSet READ DataSet)
    Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
    Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
    Q_PROPERTY(int NumTimeType READ NumTimeType WRITE SetNumTimeType)
    Q_PROPERTY(QString BooleanValues READ BooleanValues WRITE SetBooleanValues)
    Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
    Q_PROPERTY(bool ShowRecordNumbers READ ShowRecordNumbers WRITE SetShowRecordNumbers)
    Q_PROPERTY(bool ShowRecordCount READ ShowRecordCount WRITE SetShowRecordCount)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnBeforeRefresh READ OnBeforeRefresh WRITE SetOnBeforeRefresh)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnAfterRefresh READ OnAfterRefresh WRITE SetOnAfterRefresh)

public:
    // Whether the program's main window is the active one; reloads wait while it is not.
    using TMainWindowActiveTest = std::function<bool()>;

    Q_INVOKABLE TStelvaneDataViewModel();
    ~TStelvaneDataViewModel() override;

    Jorv::SQLite3::TDLTable *DataSet() const { return FDataSet; }
    QObject *CurrentObject() const { return FCurrentObject; }
    void SetCurrentObject(QObject *value);
    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool value);
    int NumTimeType() const { return FNumTimeType; }
    void SetNumTimeType(int value);
    const QString &BooleanValues() const { return FBooleanValues; }
    void SetBooleanValues(const QString &value);
    int MaxBlobSize() const { return FMaxBlobSize; }
    void SetMaxBlobSize(int value);
    bool ShowRecordNumbers() const { return FShowRecordNumbers; }
    void SetShowRecordNumbers(bool value);
    // The dataset's own switch; changing it reloads nothing.
    bool ShowRecordCount() const { return FDataSet->RecordCounting(); }
    void SetShowRecordCount(bool value) { FDataSet->SetRecordCounting(value); }
    Jorv::System::TNotifyEvent OnBeforeRefresh() const { return FOnBeforeRefresh; }
    void SetOnBeforeRefresh(const Jorv::System::TNotifyEvent &value) { FOnBeforeRefresh = value; }
    Jorv::System::TNotifyEvent OnAfterRefresh() const { return FOnAfterRefresh; }
    void SetOnAfterRefresh(const Jorv::System::TNotifyEvent &value) { FOnAfterRefresh = value; }

    // Sender: the schema model whose connection reported a change.
    Q_INVOKABLE void MetadataChange(QObject *sender);
    Q_INVOKABLE void TypeMappingsChanged(QObject *sender);
    // A refresh pass, now.
    Q_INVOKABLE void Refresh(QObject *sender);
    // Selects the row whose key fields hold these texts as soon as rows are loaded;
    // tried once.
    void LocateAfterLoad(const QStringList &keyFields, const QStringList &keyValues);

    bool RefreshPending() const { return FRefreshPending; }
    bool Refreshing() const { return FRefreshing; }

    // The key text as the field's type reads it: integers and reals in the invariant
    // format; anything else, and a text that does not read, as the text.
    static Jorv::System::Variant KeyTextToVariant(const Jorv::System::TField *field, const QString &text);

    // Replaces the test of the main window (the application's main form being the
    // active window, or no window of the program and no dialog being so, for a pass);
    // an empty test puts those back.
    static void SetMainWindowActiveTest(TMainWindowActiveTest test);

    // Says why the page could not open its object; by default the program's error
    // dialog, as the SQL page shows a failed statement. An empty one puts that back.
    using TErrorPresenter = std::function<void(const QString &message)>;
    static void SetErrorPresenter(TErrorPresenter presenter);

private:
    void OpenCurrentObject();
    // The shown table or view was freed (deleted, or its database detached or closed):
    // unless the tree hands the page its successor of the same name in the same turn, as
    // a schema refresh does, the page closes instead of showing what no longer exists.
    void ShownItemGone();
    void CloseIfShownItemGone();
    void OpenWithColumns();
    void ScheduleRefresh();
    void ScheduleRefreshRetry();
    void CheckForChanges();
    // The page's checks follow the connection it shows rows of.
    void FollowConnection(Jorv::SQLite3::TDLSQLiteDatabase *db);
    void EditEnded(Jorv::System::TDataSet *dataSet);
    void LookAgainIfHeldBack();
    void DoRefresh();
    void ApplyPendingLocate();
    void ReportOpenFailure(const QString &message);
    // Open, and neither editing nor inserting.
    bool DataSetBrowsing() const;
    // A display option changed: reload when the page shows rows, and announce it.
    void DisplayOptionChanged(const QString &name);
    void TakeSnapshots();
    static bool MainWindowActive();
    // Whether a pass may run now: the main window is active, or no window of the program
    // is (it is in the background, or no window manager gave any the focus) and no modal
    // dialog is open. Only another window of the program, or a dialog, holds a pass back.
    static bool PassMayRun();

    Jorv::SQLite3::TDLTable *FDataSet; // Owned, as a child.
    QPointer<QObject> FCurrentObject;  // Not owned.
    QMetaObject::Connection FShownItemGoneConnection;
    bool FShownItemGone = false;
    bool FShowImages = false;
    bool FRefreshPending = false;
    bool FPassQueued = false;
    bool FRefreshing = false;
    Jorv::System::TNotifyEvent FOnBeforeRefresh;
    Jorv::System::TNotifyEvent FOnAfterRefresh;
    bool FShowRecordNumbers = false;
    QString FLastSchemaVersion;
    QString FLastDataVersion;
    qint64 FLastChanges = 0;
    // The counters moved while something held the pass back.
    bool FChangeHeldBack = false;
    QPointer<Jorv::SQLite3::TDLSQLiteDatabase> FFollowedConnection;
    QMetaObject::Connection FChangesNotedConnection;
    int FMaxBlobSize = 0;
    int FNumTimeType = 0;
    QString FBooleanValues;
    bool FTypeMappingsChanged = false;
    std::shared_ptr<Jorv::System::IAsync> FAsync;
    bool FShowRecordNumbersChanged = false;
    QStringList FPendingKeyFields;
    QStringList FPendingKeyValues;
    QString FReportedFailure; // the object and the error last said
};

} // namespace Stelvane
