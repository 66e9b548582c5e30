#pragma once

// The value inspector of one cell: a report on the column and on the value as SQLite
// stores it (class, exact value, length, first bytes, JSONB contents, six readings as a
// date), and an editor below it in which the value is retyped and stored with a chosen
// storage class by one UPDATE of its row, outside the dataset's edit and post.
//   ValueInspector.cpp        the class operation, finding the row, the storage
//                             options and the write-back
//   ValueInspectorReport.cpp  the report's text
//   ValueInspectorLayout.cpp  the window's controls, layout and stored sizes

#include "Data/SQLite3/ValueInfo.h"
#include "UI/ViewFormVcl.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace Jorv::Controls {
class TJorvButton;
class TJorvComboBox;
class TJorvLabel;
class TJorvPanel;
class TJorvSplitter;
class TJorvSynMemo;
class TJorvToggleSwitch;
}
namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}
namespace Jorv::System {
class TField;
}

namespace Stelvane {

// What the report says of the column and of the value.
struct TValueInspectorFacts
{
    QString FieldName;
    QString DeclaredType;
    Jorv::SQLite3::TColumnTypeWord TypeWord = 0;
    bool CanWrite = false;
    Jorv::SQLite3::TSQLiteStorageClass Storage = Jorv::SQLite3::scNull;
    qint64 Integer = 0;
    double Real = 0;
    QString Text;
    QByteArray Bytes;
    bool IsJsonb = false;
    bool Suspicious = false;
    QString WhyReadOnly;
};

class TfrmValueInspector : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmValueInspector(QWidget *AOwner = nullptr);
    ~TfrmValueInspector() override;

    // Shows the current record's value of Field modally; nothing for no field, no
    // connection or the record-number column.
    static void Inspect(Jorv::System::TField *Field, Jorv::SQLite3::TDLSQLiteDatabase *Database);

    // The report's lines, each ending with CR LF; TEXT contents are cut at TextLimit.
    static QString BuildReport(const TValueInspectorFacts &Facts, qsizetype TextLimit);
    // "  Label              value".
    static QString ReportLine(const QString &Label, const QString &Value);

    // Tests and window checks run the shown window themselves: the runner gets the
    // window in place of the modal loop and answers its modal result.
    using TModalRunner = std::function<int(TfrmValueInspector &)>;
    static void SetModalRunner(TModalRunner Runner);
    // The messages and questions of the window; unset, they are shown. The answer is a
    // modal result (mrYes, mrNo, mrOk).
    using TMessageRunner = std::function<int(const QString &Text, bool Question)>;
    static void SetMessageRunner(TMessageRunner Runner);

    // Stores the value as the Apply button does.
    void Apply();
    // Rebuilds the report for the report memo's width.
    void RebuildReport();

    // --- the window's parts and state, for the tests and window checks
    Jorv::Controls::TJorvSynMemo *ReportMemo() const { return FReportMemo; }
    Jorv::Controls::TJorvSynMemo *ValueMemo() const { return FValueMemo; }
    Jorv::Controls::TJorvSynMemo *JsonMemo() const { return FJsonMemo; }
    Jorv::Controls::TJorvComboBox *StorageCombo() const { return FStorageCombo; }
    Jorv::Controls::TJorvLabel *StorageLabel() const { return FStorageLabel; }
    Jorv::Controls::TJorvButton *ApplyButton() const { return FApplyButton; }
    Jorv::Controls::TJorvButton *CloseButton() const { return FCloseButton; }
    Jorv::Controls::TJorvToggleSwitch *WrapSwitch() const { return FWrapCheck; }
    bool JsonPanelShown() const;
    bool CanWrite() const { return FCanWrite; }
    const QString &WhyReadOnly() const { return FWhyReadOnly; }
    const QString &TableName() const { return FTableName; }
    const QString &KeyWhere() const { return FKeyWhere; }
    QString ReportText() const;
    // The value as it would be stored: the loaded text when nothing was typed.
    QString TextToStore() const;
    void UpdateLayout();

    static constexpr int ReportLabelWidth = 18;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    static constexpr int EscapeCommand = 0x7E01;

    void FindRow();
    void ComputeJsonText();
    void LoadValue();
    void BuildOptions();
    void UpdateApplyState();
    Jorv::SQLite3::TSQLiteStorageOption SelectedOption() const;
    qsizetype ReportTextLimit() const;
    int Ask(const QString &Text, bool Question);
    void ValueChanged();
    void WrapToggled();
    void ApplyClick(QObject *Sender);
    void SplitterMoved(QObject *Sender);
    void JsonSplitterMoved(QObject *Sender);
    void ShowJsonPanel();
    void ShareJsonPanel();
    int JsonPanelLeast() const;
    int MemoLinesHeight(Jorv::Controls::TJorvSynMemo *Memo, int Lines) const;
    int EditorRowsHeight() const;
    void FitTopBand(int Wanted);
    void FitJsonPanel();

    Jorv::Controls::TJorvPanel *FMainPanel = nullptr; // Owned by the form, as all below.
    Jorv::Controls::TJorvPanel *FTopBand = nullptr;
    Jorv::Controls::TJorvPanel *FPanelRight = nullptr;
    Jorv::Controls::TJorvPanel *FReportPanel = nullptr;
    Jorv::Controls::TJorvPanel *FEditPanel = nullptr;
    Jorv::Controls::TJorvSplitter *FSplitter = nullptr;
    Jorv::Controls::TJorvSynMemo *FReportMemo = nullptr;
    Jorv::Controls::TJorvLabel *FStorageLabel = nullptr;
    Jorv::Controls::TJorvComboBox *FStorageCombo = nullptr;
    Jorv::Controls::TJorvPanel *FValueRow = nullptr;
    Jorv::Controls::TJorvLabel *FValueLabel = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FWrapCheck = nullptr;
    Jorv::Controls::TJorvSynMemo *FValueMemo = nullptr;
    Jorv::Controls::TJorvPanel *FJsonPanel = nullptr;
    Jorv::Controls::TJorvSplitter *FJsonSplitter = nullptr;
    Jorv::Controls::TJorvLabel *FJsonLabel = nullptr;
    Jorv::Controls::TJorvSynMemo *FJsonMemo = nullptr;
    Jorv::Controls::TJorvButton *FApplyButton = nullptr;
    Jorv::Controls::TJorvButton *FCloseButton = nullptr;
    bool FInitialized = false;
    bool FFillingCombo = false;
    Jorv::System::TField *FField = nullptr;                // Not owned: the inspected cell.
    Jorv::SQLite3::TDLSQLiteDatabase *FDatabase = nullptr; // Not owned: written through.
    QString FTableName;
    QString FKeyWhere;
    QString FKeyShown;
    bool FKeyIsRowID = false;
    bool FNoSingleTable = false; // the query reads several tables, or a view
    qint64 FRowID = 0;
    bool FCanWrite = false;
    QString FWhyReadOnly;
    bool FStrict = false;
    Jorv::SQLite3::TSQLiteStorageClass FStorage = Jorv::SQLite3::scNull;
    TValueInspectorFacts FFacts;
    QString FOriginalText;
    QString FLineBreak;
    QString FOriginalAsEdited;
    Jorv::SQLite3::TSQLiteStorageClass FLoadedStored = Jorv::SQLite3::scNull;
    std::vector<Jorv::SQLite3::TSQLiteStorageOption> FOptions;
    int FJsonShare = 50;
    QString FJsonText;
    int FTopBandWanted = 0;
};

} // namespace Stelvane
