#pragma once

// The database page: the schemas of the selected database's connection, the pragma
// values of one schema and of the connection, the routines the library and the loaded
// extensions offer, and the maintenance commands.
//
// The unit is kept in several files by subject:
//   DbPropertiesViewModel.cpp          construction, the schema list, the pragma lists,
//                                      editing and applying pragmas, change tracking
//   DbPropertiesViewModelRoutines.cpp  the functions, collations and modules lists and
//                                      where each routine comes from
//   DbPropertiesViewModelColumns.cpp   the row classes' column titles
//   DbPropertiesViewModelPrompts.cpp   the program's prompts and the default extension
//                                      list
//   DbPropertiesViewModelMaintenance.cpp  the maintenance commands
//   DbPropertiesViewModelVacuumInto.cpp   the compacted copy and the checks of its
//                                      target file

#include "Common/DatabaseTaskIntf.h"
#include "Data/SQLite3/MetadataModel.h"
#include "ObjectEditor/ObjectDataSetGeneric.h"
#include "ObjectEditor/ViewModel.h"
#include "System/Async.h"
#include "System/Collections.h"
#include "UI/ViewModel.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
class TDLSQLiteDatabaseExt;
class TSQLitePragmaOption;
} // namespace Jorv::SQLite3

namespace Stelvane {

class TDatabaseCommands;

// The row classes of the page's lists, in a namespace of their own: the database cache
// has a TDbItem of its own.
namespace DbPropertiesPage {

// One schema of the connection.
class TDbItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Database READ Database)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QString FileName READ FileName)
    Q_PROPERTY(qint64 FileSize READ FileSize)
    Q_PROPERTY(int Tables READ Tables)
    Q_PROPERTY(int Views READ Views)
    Q_PROPERTY(int Indexes READ Indexes)
    Q_PROPERTY(int Triggers READ Triggers)

public:
    Q_INVOKABLE explicit TDbItem(QObject *owner = nullptr) : QObject(owner) {}

    const QString &Database() const { return FDatabase; }
    const QString &Status() const { return FStatus; }
    const QString &FileName() const { return FFileName; }
    qint64 FileSize() const { return FFileSize; }
    int Tables() const { return FTables; }
    int Views() const { return FViews; }
    int Indexes() const { return FIndexes; }
    int Triggers() const { return FTriggers; }

    void SetDatabase(const QString &value) { FDatabase = value; }
    void SetStatus(const QString &value) { FStatus = value; }
    void SetFileName(const QString &value) { FFileName = value; }
    void SetFileSize(qint64 value) { FFileSize = value; }
    void SetTables(int value) { FTables = value; }
    void SetViews(int value) { FViews = value; }
    void SetIndexes(int value) { FIndexes = value; }
    void SetTriggers(int value) { FTriggers = value; }

private:
    QString FFileName;
    qint32 FTriggers = 0;
    QString FDatabase;
    qint32 FIndexes = 0;
    qint64 FFileSize = 0;
    qint32 FTables = 0;
    qint32 FViews = 0;
    QString FStatus;
};

// One pragma and its value as text.
class TPragmaProperty : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString Value READ Value WRITE SetValue)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)

public:
    Q_INVOKABLE explicit TPragmaProperty(QObject *owner = nullptr) : QObject(owner) {}

    const QString &Name() const { return FName; }
    void SetName(const QString &value) { FName = value; }
    const QString &Value() const { return FValue; }
    void SetValue(const QString &value) { FValue = value; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }

private:
    QString FName;
    QString FValue;
    bool FModified = false;
};

// One SQL function with its overloads folded.
class TSQLiteRoutineItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Kind READ Kind)
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString Arguments READ Arguments)
    Q_PROPERTY(QString Encoding READ Encoding)
    Q_PROPERTY(bool BuiltIn READ BuiltIn)
    Q_PROPERTY(QString Source READ Source)
    Q_PROPERTY(bool Deterministic READ Deterministic)
    Q_PROPERTY(bool DirectOnly READ DirectOnly)
    Q_PROPERTY(bool Innocuous READ Innocuous)
    Q_PROPERTY(bool Subtype READ Subtype)
    Q_PROPERTY(bool ResultSubtype READ ResultSubtype)
    Q_PROPERTY(bool SelfOrder READ SelfOrder)

public:
    Q_INVOKABLE explicit TSQLiteRoutineItem(QObject *owner = nullptr) : QObject(owner) {}

    const QString &Kind() const { return FKind; }
    const QString &Name() const { return FName; }
    const QString &Arguments() const { return FArguments; }
    const QString &Encoding() const { return FEncoding; }
    bool BuiltIn() const { return FBuiltIn; }
    const QString &Source() const { return FSource; }
    bool Deterministic() const { return FDeterministic; }
    bool DirectOnly() const { return FDirectOnly; }
    bool Innocuous() const { return FInnocuous; }
    bool Subtype() const { return FSubtype; }
    bool ResultSubtype() const { return FResultSubtype; }
    bool SelfOrder() const { return FSelfOrder; }

    QString FKind;
    QString FName;
    QString FArguments;
    QString FEncoding;
    bool FBuiltIn = false;
    QString FSource;
    bool FDeterministic = false;
    bool FDirectOnly = false;
    bool FInnocuous = false;
    bool FSubtype = false;
    bool FResultSubtype = false;
    bool FSelfOrder = false;
};

// One virtual-table module.
class TSQLiteNameItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name)

public:
    Q_INVOKABLE explicit TSQLiteNameItem(QObject *owner = nullptr) : QObject(owner) {}

    const QString &Name() const { return FName; }
    void SetName(const QString &value) { FName = value; }

private:
    QString FName;
};

// One collation and where it comes from.
class TSQLiteCollationItem : public TSQLiteNameItem
{
    Q_OBJECT
    Q_PROPERTY(QString Source READ Source)

public:
    Q_INVOKABLE explicit TSQLiteCollationItem(QObject *owner = nullptr) : TSQLiteNameItem(owner) {}

    const QString &Source() const { return FSource; }
    void SetSource(const QString &value) { FSource = value; }

private:
    QString FSource;
};

// The column titles of the five row classes, one object view model each.
class TDbItemViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TDbItemViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TPragmaPropertyViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TPragmaPropertyViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteRoutineItemViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteRoutineItemViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteNameItemViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteNameItemViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteCollationItemViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteCollationItemViewModel();
    const QMetaObject *SourceClassType() const override;
};

// Registers the five in the order above; later calls do nothing.
void RegisterColumnViewModels();

// One loaded extension: its file and the functions and collations it registered when
// it was loaded.
struct TExtensionRoutines
{
    QString FileName;
    QStringList Functions;
    QStringList Collations;
};

// What the page needs of the application's list of loaded extensions.
class IExtensionRoutineList
{
public:
    virtual ~IExtensionRoutineList() = default;
    // Rebuilds the list from the driver's automatic extensions and those loaded into
    // the connection; raises on error and then keeps what it had.
    virtual void Update(Jorv::SQLite3::TDLSQLiteDatabaseExt *connection) = 0;
    virtual void Clear() = 0;
    virtual QList<TExtensionRoutines> Extensions() const = 0;
};

// The loaded extensions of the connection by file alone: what each registered is not
// known to it, so none of them is named as a routine's source.
class TConnectionExtensionList : public IExtensionRoutineList
{
public:
    void Update(Jorv::SQLite3::TDLSQLiteDatabaseExt *connection) override;
    void Clear() override { FExtensions.clear(); }
    QList<TExtensionRoutines> Extensions() const override { return FExtensions; }

private:
    QList<TExtensionRoutines> FExtensions;
};

// Everything the page asks the user or shows, so that it runs the same with the
// program's windows and with a test's answers.
class IDbPropertiesPrompts
{
public:
    virtual ~IDbPropertiesPrompts() = default;
    // Values, when not empty, is a fixed list to choose from. True on OK.
    virtual bool AskText(const QString &caption, const QString &prompt, const QStringList &values,
                         QString &value) = 0;
    // A read-only text window.
    virtual void ViewText(const QString &caption, const QString &text) = 0;
    // The report of an error that is not raised further.
    virtual void ShowError(const QString &message) = 0;
    // Why a typed value was not taken.
    virtual void ShowWarning(const QString &message) = 0;
};

// The program's own dialogs; the page's view replaces the text window by the text
// editor.
class TDbPropertiesPrompts : public IDbPropertiesPrompts
{
public:
    bool AskText(const QString &caption, const QString &prompt, const QStringList &values,
                 QString &value) override;
    void ViewText(const QString &caption, const QString &text) override;
    void ShowError(const QString &message) override;
    void ShowWarning(const QString &message) override;
};

// What the maintenance commands ask the user, show and open, so that they run the same
// with the program's windows and with a test's answers.
class IDbMaintenanceDialogs
{
public:
    virtual ~IDbMaintenanceDialogs() = default;
    // The save dialog for the compacted copy, starting in InitialDir; false on Cancel.
    virtual bool ChooseVacuumTarget(const QString &initialDir, QString &fileName) = 0;
    virtual void ShowInformation(const QString &message) = 0;
    virtual void ShowWarning(const QString &message) = 0;
    virtual void ShowError(const QString &message) = 0;
    virtual IDatabaseTaskWindow &TaskWindow() = 0;
    virtual IDatabaseCheckWindow &CheckWindow() = 0;
    virtual IDatabaseRepairWindows &RepairWindows() = 0;
};

// The program's dialogs, with the windows the view gives it. A page made without them
// (no view) has none: asking for one is a programming error.
class TDbMaintenanceDialogs : public IDbMaintenanceDialogs
{
public:
    TDbMaintenanceDialogs();
    TDbMaintenanceDialogs(std::unique_ptr<IDatabaseTaskWindow> taskWindow,
                          std::unique_ptr<IDatabaseCheckWindow> checkWindow,
                          std::unique_ptr<IDatabaseRepairWindows> repairWindows);
    ~TDbMaintenanceDialogs() override;
    bool ChooseVacuumTarget(const QString &initialDir, QString &fileName) override;
    void ShowInformation(const QString &message) override;
    void ShowWarning(const QString &message) override;
    void ShowError(const QString &message) override;
    IDatabaseTaskWindow &TaskWindow() override;
    IDatabaseCheckWindow &CheckWindow() override;
    IDatabaseRepairWindows &RepairWindows() override;

private:
    std::unique_ptr<IDatabaseTaskWindow> FTaskWindow;
    std::unique_ptr<IDatabaseCheckWindow> FCheckWindow;
    std::unique_ptr<IDatabaseRepairWindows> FRepairWindows;
};

} // namespace DbPropertiesPage

class TStelvaneDbPropertiesViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *Metadata READ Metadata WRITE SetMetadata)
    Q_PROPERTY(Jorv::ObjectEditor::TBaseObjectDataSet *DbDataSet READ DbDataSet)
    Q_PROPERTY(Jorv::ObjectEditor::TBaseObjectDataSet *DbPropertiesDataSet READ DbPropertiesDataSet)
    Q_PROPERTY(Jorv::ObjectEditor::TBaseObjectDataSet *FunctionsDataSet READ FunctionsDataSet)
    Q_PROPERTY(Jorv::ObjectEditor::TBaseObjectDataSet *CollationsDataSet READ CollationsDataSet)
    Q_PROPERTY(Jorv::ObjectEditor::TBaseObjectDataSet *ModulesDataSet READ ModulesDataSet)
    Q_PROPERTY(Jorv::ObjectEditor::TBaseObjectDataSet *LibPropertiesDataSet READ LibPropertiesDataSet)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
    Q_PROPERTY(bool CanIncrementalVacuum READ CanIncrementalVacuum WRITE SetCanIncrementalVacuum)
    Q_PROPERTY(bool CanCheckpoint READ CanCheckpoint WRITE SetCanCheckpoint)
    Q_PROPERTY(Jorv::System::TNotifyEvent BeforeRepair READ BeforeRepair WRITE SetBeforeRepair)
    Q_PROPERTY(Jorv::System::TNotifyEvent AfterRepair READ AfterRepair WRITE SetAfterRepair)

public:
    // Why a file may not be replaced by a copy of the connection's database: it is a
    // schema file (or a -wal, -shm or -journal of one) that the program has open, or
    // another process holds it locked.
    enum class TCopyTargetProblem { None, OpenAsDatabase, LockedElsewhere };
    static TCopyTargetProblem CopyTargetProblem(Jorv::SQLite3::TDLSQLiteDatabase &connection, const QString &target);

    using TDbItem = DbPropertiesPage::TDbItem;
    using TPragmaProperty = DbPropertiesPage::TPragmaProperty;
    using TSQLiteRoutineItem = DbPropertiesPage::TSQLiteRoutineItem;
    using TSQLiteNameItem = DbPropertiesPage::TSQLiteNameItem;
    using TSQLiteCollationItem = DbPropertiesPage::TSQLiteCollationItem;

    Q_INVOKABLE TStelvaneDbPropertiesViewModel();
    ~TStelvaneDbPropertiesViewModel() override;

    Jorv::SQLite3::TDLSQLiteMetadata *Metadata() const { return FMetadata; }
    void SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value);

    Jorv::ObjectEditor::TBaseObjectDataSet *DbDataSet() const { return FDbDataSet.get(); }
    Jorv::ObjectEditor::TBaseObjectDataSet *DbPropertiesDataSet() const { return FDbPropertiesDataSet.get(); }
    Jorv::ObjectEditor::TBaseObjectDataSet *FunctionsDataSet() const { return FFunctionsDataSet.get(); }
    Jorv::ObjectEditor::TBaseObjectDataSet *CollationsDataSet() const { return FCollationsDataSet.get(); }
    Jorv::ObjectEditor::TBaseObjectDataSet *ModulesDataSet() const { return FModulesDataSet.get(); }
    Jorv::ObjectEditor::TBaseObjectDataSet *LibPropertiesDataSet() const { return FLibPropertiesDataSet.get(); }

    bool Modified() const { return FModified; }
    void SetModified(bool value);
    bool CanIncrementalVacuum() const { return FCanIncrementalVacuum; }
    void SetCanIncrementalVacuum(bool value);
    bool CanCheckpoint() const { return FCanCheckpoint; }
    void SetCanCheckpoint(bool value);
    Jorv::System::TNotifyEvent BeforeRepair() const { return FBeforeRepair; }
    void SetBeforeRepair(const Jorv::System::TNotifyEvent &value) { FBeforeRepair = value; }
    Jorv::System::TNotifyEvent AfterRepair() const { return FAfterRepair; }
    void SetAfterRepair(const Jorv::System::TNotifyEvent &value) { FAfterRepair = value; }

    const Jorv::System::TJorvObjectList<TDbItem> &DbItems() const { return FDbItems; }
    const Jorv::System::TJorvObjectList<TPragmaProperty> &DbProperties() const { return FDbProperties; }
    const Jorv::System::TJorvObjectList<TPragmaProperty> &LibProperties() const { return FLibProperties; }
    const Jorv::System::TJorvObjectList<TSQLiteRoutineItem> &FunctionItems() const { return FFunctionItems; }
    const Jorv::System::TJorvObjectList<TSQLiteCollationItem> &CollationItems() const { return FCollationItems; }
    const Jorv::System::TJorvObjectList<TSQLiteNameItem> &ModuleItems() const { return FModuleItems; }

    // A routine list is open: it was shown once and follows the connection since.
    bool RoutinesShown() const;

    // Replace the program's prompts and extension list (the view and tests do).
    void SetPrompts(std::unique_ptr<DbPropertiesPage::IDbPropertiesPrompts> prompts);
    void SetExtensionList(std::unique_ptr<DbPropertiesPage::IExtensionRoutineList> extensions);

    Q_INVOKABLE void Refresh(QObject *sender);
    Q_INVOKABLE void RefreshRoutines(QObject *sender);
    Q_INVOKABLE void RoutinesChanged(QObject *sender);
    Q_INVOKABLE void MetadataChange(QObject *sender);
    Q_INVOKABLE void AfterExecuteSQL(QObject *sender, const QString &sql);
    Q_INVOKABLE void EditDbProperties(QObject *sender);
    Q_INVOKABLE void EditLibProperties(QObject *sender);
    Q_INVOKABLE void Apply(QObject *sender);
    Q_INVOKABLE void Cancel(QObject *sender);

    void SetMaintenanceDialogs(std::unique_ptr<DbPropertiesPage::IDbMaintenanceDialogs> dialogs);

    // The maintenance commands (DbPropertiesViewModelMaintenance.cpp); each does nothing
    // without a schema model and its connection.
    Q_INVOKABLE void IntegrityCheck(QObject *sender);
    Q_INVOKABLE void Vacuum(QObject *sender);
    Q_INVOKABLE void VacuumInto(QObject *sender);
    Q_INVOKABLE void Reindex(QObject *sender);
    Q_INVOKABLE void Backup(QObject *sender);
    Q_INVOKABLE void Repair(QObject *sender);
    Q_INVOKABLE void Recover(QObject *sender);
    // The program's commands that close the page's database before a repair or recovery
    // puts a new file in its place and open it again afterwards, under its alias; the
    // default BeforeRepair and AfterRepair. Without them the file is not swapped.
    void SetDatabaseCommands(TDatabaseCommands *commands) { FDatabaseCommands = commands; }
    // Raises, and so keeps the file where it is, when the user keeps the database open.
    Q_INVOKABLE void CloseBeforeSwap(QObject *sender);
    Q_INVOKABLE void ReopenAfterSwap(QObject *sender);
    Q_INVOKABLE void Analyze(QObject *sender);
    Q_INVOKABLE void Optimize(QObject *sender);
    Q_INVOKABLE void IncrementalVacuum(QObject *sender);
    Q_INVOKABLE void CheckpointPassive(QObject *sender);
    Q_INVOKABLE void CheckpointFull(QObject *sender);
    Q_INVOKABLE void CheckpointRestart(QObject *sender);
    Q_INVOKABLE void CheckpointTruncate(QObject *sender);

    // The schema the schema-wide commands work on: the current row of the schema list,
    // "main" without one.
    QString CurrentDatabaseName();

private:
    // The connection of the schema model; null without one.
    Jorv::SQLite3::TDLSQLiteDatabase *Connection() const;
    // The connection when it is open.
    Jorv::SQLite3::TDLSQLiteDatabase *ConnectedConnection() const;
    void BindConnection(Jorv::SQLite3::TDLSQLiteDatabase *connection, bool bind);

    void DbDataSetAfterScroll(Jorv::System::TDataSet *dataSet);
    void RefreshDatabases();
    int CountObjects(const QString &schema, const QString &type);
    void RefreshProperties();
    // The "Database" column of the schema list's current row.
    QString CurrentSchema();
    void EditPragma(Jorv::ObjectEditor::TDLObjectDataSet<TPragmaProperty> *dataSet);
    // False, with the reason shown, when an integer pragma's typed value is no whole
    // 64-bit number; else Value holds its canonical text.
    bool AcceptTypedValue(const Jorv::SQLite3::TSQLitePragmaOption &entry, QString &value);
    void ApplyPragmas(const Jorv::System::TJorvObjectList<TPragmaProperty> &list);
    void CheckSchemaVersion();
    void RefreshDatabasesLater();
    void RefreshPropertiesLater();
    void RefreshRoutinesLater();
    void QueuedRefreshRoutines();

    // Maintenance (DbPropertiesViewModelMaintenance.cpp, ...VacuumInto.cpp).
    QString PragmaSQL(const QString &pragma);
    // The hourglass around Steps, then the schema model's refresh, also on an error.
    void RunOneStatementCommand(const std::function<void(Jorv::SQLite3::TDLSQLiteDatabase &)> &steps);
    void Checkpoint(const QString &mode);
    void RunTask(const TDatabaseTaskRequest &request);
    // Why Target may not take the compacted copy; empty when it may.
    QString VacuumTargetRefusal(Jorv::SQLite3::TDLSQLiteDatabase &connection, const QString &target);
    // Every schema file that a connection of the program has open, with this page's own.
    static QStringList OpenSchemaFiles(Jorv::SQLite3::TDLSQLiteDatabase &connection);

    // Routine lists (DbPropertiesViewModelRoutines.cpp).
    struct TRoutineSources;
    void CollectExtensionSources(TRoutineSources &sources);
    void CollectLibraryRoutines(Jorv::SQLite3::TDLSQLiteDatabase &connection, QSet<QString> &list);
    void FillRoutineLists(Jorv::SQLite3::TDLSQLiteDatabase &connection, TRoutineSources &sources);

    std::shared_ptr<Jorv::System::IAsync> FAsync;
    Jorv::System::TJorvObjectList<TDbItem> FDbItems;
    Jorv::System::TJorvObjectList<TSQLiteRoutineItem> FFunctionItems;
    Jorv::System::TJorvObjectList<TSQLiteCollationItem> FCollationItems;
    Jorv::System::TJorvObjectList<TSQLiteNameItem> FModuleItems;
    std::unique_ptr<DbPropertiesPage::IExtensionRoutineList> FExtensions;
    Jorv::System::TJorvObjectList<TPragmaProperty> FDbProperties;
    Jorv::System::TJorvObjectList<TPragmaProperty> FLibProperties;
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FMetadata;          // Not owned.
    QPointer<Jorv::SQLite3::TDLSQLiteDatabase> FBoundConnection;   // Not owned: whose events are bound.
    std::unique_ptr<Jorv::ObjectEditor::TDLObjectDataSet<TDbItem>> FDbDataSet;
    std::unique_ptr<Jorv::ObjectEditor::TDLObjectDataSet<TSQLiteRoutineItem>> FFunctionsDataSet;
    std::unique_ptr<Jorv::ObjectEditor::TDLObjectDataSet<TSQLiteCollationItem>> FCollationsDataSet;
    std::unique_ptr<Jorv::ObjectEditor::TDLObjectDataSet<TSQLiteNameItem>> FModulesDataSet;
    std::unique_ptr<Jorv::ObjectEditor::TDLObjectDataSet<TPragmaProperty>> FDbPropertiesDataSet;
    std::unique_ptr<Jorv::ObjectEditor::TDLObjectDataSet<TPragmaProperty>> FLibPropertiesDataSet;
    std::unique_ptr<DbPropertiesPage::IDbPropertiesPrompts> FPrompts;
    std::unique_ptr<DbPropertiesPage::IDbMaintenanceDialogs> FMaintenanceDialogs;
    bool FModified = false;
    Jorv::System::TNotifyEvent FBeforeRepair;
    Jorv::System::TNotifyEvent FAfterRepair;
    TDatabaseCommands *FDatabaseCommands = nullptr; // Not owned.
    // The database the last CloseBeforeSwap closed, to be opened again.
    struct TSwappedDatabase
    {
        bool Closed = false;
        QString FileName;
        QString Alias;
        bool ReadOnly = false;
        QByteArray Key;
        struct TAttached
        {
            QString Schema;
            QString FileName;
            QByteArray Key;
        };
        QList<TAttached> Attached;
        QList<std::pair<QString, QString>> Extensions; // file, entry point; loaded by hand
    } FSwapped;
    QString FSchemaVersion;
    bool FCanIncrementalVacuum = false;
    bool FCanCheckpoint = false;
};

} // namespace Stelvane
