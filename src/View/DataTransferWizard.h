#pragma once

// The data transfer wizard: seventeen pages that collect where data goes (another open
// database, a script, or from there into the current database), the options and the
// objects, then run one migration on the main thread with its log and progress. Its
// parts: DataTransferWizard.cpp (the pages, their rules and the objects tree),
// DataTransferWizardRun.cpp (the run) and DataTransferWizardState.cpp (the remembered
// choices).

#include "Common/DataTransferWizardIntf.h"
#include "DataMigration/Options.h"
#include "System/Services.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWizard>
#include <QWizardPage>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidgetItem;
class QVBoxLayout;

namespace Jorv::ADO {
class TADODatabase;
class TADOMetadata;
} // namespace Jorv::ADO

namespace Jorv::Controls {
class TJorvComboBox;
class TJorvEdit;
class TJorvRadioButton;
class TJorvToggleSwitch;
class TJorvTreeList;
} // namespace Jorv::Controls

namespace Jorv::DataMigration {
class TDataMigrationService;
}

namespace Jorv::DbCommon {
class TBaseMetadata;
class TBaseTableInfo;
} // namespace Jorv::DbCommon

namespace Jorv::SQLite3 {
class TDLSQLiteMetadata;
}

namespace Jorv::System {
class TEncoding;
}

namespace Jorv::UI {
class TFormPlacement;
}

namespace Stelvane {

class ISecretStore;
class TProgressEstimate;

// A page whose Next follows a rule (none: always).
class TDataTransferWizardPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit TDataTransferWizardPage(QWidget *parent = nullptr) : QWizardPage(parent) { }

    std::function<bool()> NextRule;
    bool isComplete() const override { return !NextRule || NextRule(); }
    void RuleChanged() { emit completeChanged(); }
};

class TDataTransferWizardForm : public QWizard
{
    Q_OBJECT

public:
    enum TPageId {
        WelcomePage,
        ActionPage,
        DestinationPage,
        SourcePage,
        TargetSQLiteDatabasePage,
        TargetSQLScriptFileNamePage,
        TargetSQLScriptEncodingPage,
        SourceSQLiteDatabasePage,
        SourceSQLScriptFileNamePage,
        SourceADOConnectionPage,
        SourceSQLScriptEncodingPage,
        OptionsPage,
        ObjectTypesPage,
        ObjectsPage,
        ReadyToStartPage,
        InProgressPage,
        FinishPage,
        PageCount
    };

    // Where the remembered connection string lives; the process's store unless a
    // caller (a test) names another before the form is made.
    static ISecretStore *SetSecretStoreForNewForms(ISecretStore *store);

    explicit TDataTransferWizardForm(QWidget *parent = nullptr);
    ~TDataTransferWizardForm() override;

    TMetadataList *MetadataList() const { return FMetadataList; }
    void SetMetadataList(TMetadataList *value) { FMetadataList = value; }

    // Whether the page is part of the way the choices describe now.
    bool IsPageShown(int id) const;
    int nextId() const override;
    void reject() override;
    void done(int result) override;

    // The run of the In progress page; public for the page change and for tests.
    void RunTransfer();
    bool InProgress() const { return FInProgress; }

    Jorv::Controls::TJorvTreeList *ObjectsTree() const { return FObjectsTree; }
    QPlainTextEdit *InProgressLog() const { return FInProgressLog; }
    QLabel *InProgressStatusLabel() const { return FInProgressStatusLabel; }
    QLabel *InProgressTimeLabel() const { return FInProgressTimeLabel; }
    QProgressBar *InProgressProgressBar() const { return FInProgressProgressBar; }
    bool SourceScriptUsesTransaction() const { return FSourceScriptUsesTransaction; }

    // The checked part of the objects tree as the run's selection keys (object name,
    // its type, child name, child type, joined by U+0000), sorted and case-folded.
    QStringList SelectionKeys() const;
    // Drops, from the engine's per-object options, what the selection leaves out.
    static void ApplySelection(Jorv::DataMigration::TObjectOptionList &options, const QStringList &keys);
    // A table copy without its keys, NOT NULL, UNIQUE, collations, defaults or checks.
    static void StripConstraints(Jorv::DbCommon::TBaseTableInfo &table);

    struct TDestinationChoices
    {
        bool EmptyDestination;
        bool DropDestination;
        bool UseTransaction;
        bool ContinueOnError;
    };

    // The remembered choices: written from and applied to the controls.
    QStringList StateLines();
    void ApplyStateLines(QStringList lines);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // --- building
    TDataTransferWizardPage *AddPage(int id, const char *title);
    QVBoxLayout *PageLayout(QWizardPage *page) const;
    Jorv::Controls::TJorvRadioButton *AddRadio(QWizardPage *page, const char *name, const char *caption,
        const char *description, bool checked, QLabel **descriptionLabel = nullptr);
    Jorv::Controls::TJorvToggleSwitch *AddSwitch(
        QWizardPage *page, const char *name, const char *caption, const char *description, bool on);
    Jorv::Controls::TJorvEdit *AddFileEdit(
        QWizardPage *page, const char *name, const char *label, const std::function<void()> &onButton);
    Jorv::Controls::TJorvComboBox *AddDatabaseList(QWizardPage *page, const char *name, const char *label);
    void AddEncodingRadios(
        QWizardPage *page, const char *prefix, std::vector<Jorv::Controls::TJorvRadioButton *> &radios);
    void BuildPages();
    void BuildOptionsPage();
    void BuildObjectTypesPage();
    void BuildObjectsPage();
    void BuildProgressPages();

    // --- choices and page rules
    bool IsExport() const;
    bool IsSourceSQLite() const;
    bool IsSourceScript() const;
    bool IsSourceADO() const;
    bool IsTargetSQLite() const;
    void ChoiceChanged();
    void PageEntered(int id);
    void FillDatabaseList(Jorv::Controls::TJorvComboBox *list);
    void ApplyOptionVisibility();
    void ApplyObjectTypeVisibility();
    void CenterReadyLabels();
    void BrowseScript(bool save);
    void EditADOConnection();
    void DetectSourceEncoding();
    void CheckSourceTransaction();
    std::optional<Jorv::System::TEncoding> SourceEncoding() const;
    std::optional<Jorv::System::TEncoding> TargetEncoding() const;

    void DatabaseListDropDown(QObject *sender);
    bool validateCurrentPage() override;

    // --- objects tree
    void FillObjectsTree();
    void SetAllChecked(bool checked);

    // --- the run
    TDestinationChoices DestinationChoices() const;
    // Raises "No current database." when there is none.
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentDatabase() const;
    void ResetProgress();
    void ShowProgressValue(int value);
    QString StopReason() const;
    void AttachEvents(Jorv::DataMigration::TDataMigrationService &migration);
    void TransferError(const QString &message);
    void TransferComplete();
    void RunScriptExport();
    void RunSQLiteToSQLite(bool exporting);
    void RunScriptImport();
    void RunADOImport();
    // After an engine event: the window repaints and Cancel can be clicked.
    void PumpEvents();
    // Empty when the name is free to be replaced; else why it is not.
    QString OpenDatabaseFileUse(const QString &fileName) const;

    // --- state
    QString ProtectConnectionString(const QString &text);
    QString UnprotectConnectionString(const QString &stored);
    void SaveState();

    TMetadataList *FMetadataList = nullptr; // Not owned.
    // The ADO source: open from the fill of the objects tree until the next fill or the
    // form's end. Children of the form.
    Jorv::ADO::TADOMetadata *FADOMetadata = nullptr;
    Jorv::ADO::TADODatabase *FADODatabase = nullptr;
    std::unique_ptr<Jorv::UI::TFormPlacement> FPlacement;
    std::unique_ptr<TProgressEstimate> FEstimate;
    ISecretStore *FSecretStore = nullptr; // Not owned.
    QString FConnectionSecretHandle;

    TDataTransferWizardPage *FPages[PageCount] = {};
    // The remembered controls, in creation order.
    std::vector<QWidget *> FRemembered;

    QLabel *FExportDescriptionLabel = nullptr;
    QLabel *FImportDescriptionLabel = nullptr;
    Jorv::Controls::TJorvRadioButton *FExportRadioButton = nullptr;
    Jorv::Controls::TJorvRadioButton *FImportRadioButton = nullptr;
    Jorv::Controls::TJorvRadioButton *FTargetSQLiteDatabaseRadioButton = nullptr;
    Jorv::Controls::TJorvRadioButton *FTargetSQLScriptRadioButton = nullptr;
    Jorv::Controls::TJorvRadioButton *FSourceSQLiteDatabaseRadioButton = nullptr;
    Jorv::Controls::TJorvRadioButton *FSourceSQLScriptRadioButton = nullptr;
    Jorv::Controls::TJorvRadioButton *FSourceADODataSourceRadioButton = nullptr;
    Jorv::Controls::TJorvComboBox *FTargetSQLiteDatabaseComboBox = nullptr;
    Jorv::Controls::TJorvEdit *FTargetSQLScriptFileNameEdit = nullptr;
    std::vector<Jorv::Controls::TJorvRadioButton *> FTargetEncodingRadios;
    Jorv::Controls::TJorvToggleSwitch *FTargetSQLScriptEncodingWritePreambleCheckBox = nullptr;
    Jorv::Controls::TJorvComboBox *FSourceSQLiteDatabaseComboBox = nullptr;
    Jorv::Controls::TJorvEdit *FSourceSQLScriptFileNameEdit = nullptr;
    Jorv::Controls::TJorvEdit *FSourceADOConnectionEdit = nullptr;
    std::vector<Jorv::Controls::TJorvRadioButton *> FSourceEncodingRadios;
    Jorv::Controls::TJorvToggleSwitch *FOptionsEmptyDestinationCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FOptionsDropDestinationCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FOptionsUseTransactionCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FOptionsPrefixIndexNameCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FOptionsPreserveRowIDCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FOptionsIncludeColumnListCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FOptionsContinueOnErrorCheckBox = nullptr;
    QLabel *FOptionsColumnTypesCaption = nullptr;
    Jorv::Controls::TJorvComboBox *FOptionsColumnTypesComboBox = nullptr;
    QLabel *FOptionsColumnTypesDescription = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FObjectTypesTableStructureCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FObjectTypesTableDataCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FObjectTypesIndexesCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FObjectTypesConstraintsCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FObjectTypesTriggersCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FObjectTypesViewsCheckBox = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FObjectTypesDatabasePropertiesCheckBox = nullptr;
    Jorv::Controls::TJorvTreeList *FObjectsTree = nullptr;
    QPushButton *FObjectsSelectAll = nullptr;
    QPushButton *FObjectsUnselectAll = nullptr;
    QList<QLabel *> FReadyLabels;
    QPlainTextEdit *FInProgressLog = nullptr;
    QLabel *FInProgressStatusLabel = nullptr;
    QProgressBar *FInProgressProgressBar = nullptr;
    QLabel *FInProgressTimeLabel = nullptr;
    QLabel *FFinishLabel = nullptr;

    bool FAborted = false;
    bool FInProgress = false;
    bool FTransferStarted = false;
    bool FCloseAfterRun = false;
    QDateTime FStartTime;
    bool FSourceScriptUsesTransaction = false;
    bool FSourceScriptTransactionChecked = false;
    bool FDroppedDown = false;
    bool FApplyingState = false;
    const QEvent *FEscapeSeen = nullptr; // Only compared, never read.
    qint64 FGlobalPosition = 0;
    qint64 FGlobalMax = 0;
};

class TDataTransferWizard : public IDataTransferWizard
{
public:
    TDataTransferWizard();
    ~TDataTransferWizard() override;

    TMetadataList *GetMetadataList() override;
    void SetMetadataList(TMetadataList *value) override;
    void Execute() override;

    TDataTransferWizardForm &Form() const { return *FWizardForm; }

private:
    std::unique_ptr<TDataTransferWizardForm> FWizardForm;
};

class TDataTransferWizardFactory : public Jorv::System::TServiceFactoryOf<TDataTransferWizard, IDataTransferWizard>
{
};

// A user text of the wizard, looked up in the program's language.
QString DataTransferWizardText(const char *text);

// Registers the factory once; the program's start calls it.
void RegisterDataTransferWizard();

// What shows the wizard modally: exec() unless replaced (tests drive the form without
// a nested loop). Answers the previous runner; an empty one puts exec() back.
using TDataTransferWizardRunner = std::function<void(TDataTransferWizardForm &form)>;
TDataTransferWizardRunner SetDataTransferWizardRunner(TDataTransferWizardRunner runner);

} // namespace Stelvane
