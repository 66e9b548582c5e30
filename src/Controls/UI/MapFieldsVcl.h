#pragma once

// The field mapping dialog: which field of the pasted rows feeds which field of the
// destination dataset. The grid of pairs, the form and the IMapFields service that
// shows it.

#include "Controls/DBGrid.h"
#include "System/Services.h"
#include "UI/MapFieldsIntf.h"
#include "UI/ViewFormVcl.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace Jorv::System {
class TDataSource;
}
namespace Jorv::Data {
class TDLMemDataSet;
}

namespace Jorv::Controls {
class TJorvButton;
class TJorvLabel;
class TJorvPanel;
} // namespace Jorv::Controls

namespace Jorv::UI {

// The grid of pairs: its first column (the source field) is a drop-down of the pick
// list that takes only its entries; every other column only shows its text.
class TJorvMappingsGrid : public Controls::TJorvDBGrid
{
    Q_OBJECT

public:
    explicit TJorvMappingsGrid(QWidget *AOwner = nullptr);
    ~TJorvMappingsGrid() override;

    // The choices of the source column, one a line.
    const QString &PickListText() const { return FPickListText; }
    void SetPickListText(const QString &Value);

    void InitColumn(Controls::TJorvGridColumn &Column) override;

private:
    QString FPickListText;
    Controls::TJorvCellProperties FSourceEditor;
    Controls::TJorvCellProperties FOtherEditor;
};

class TfrmFieldMapping : public TViewForm
{
    Q_OBJECT

public:
    TfrmFieldMapping();
    ~TfrmFieldMapping() override;

    void SetDataSets(System::TDataSet *SourceDataSet, System::TDataSet *DestDataSet);
    void SetPrompt(const QString &Prompt);

    // Parallel lists: SourceFields()[i] feeds DestFields()[i], in destination order.
    const QStringList &SourceFields() const { return FSourceFields; }
    const QStringList &DestFields() const { return FDestFields; }

    TJorvMappingsGrid *Grid() const { return dbgFieldMappings; }
    Data::TDLMemDataSet *FieldMappings() const { return FFieldMappings.get(); }
    Controls::TJorvLabel *DescriptionLabel() const { return FDescriptionLabel; }
    Controls::TJorvButton *OKButton() const { return FOKButton; }
    Controls::TJorvButton *CancelButton() const { return FCancelButton; }
    Controls::TJorvButton *AutoButton() const { return FAutoButton; }
    Controls::TJorvButton *ClearButton() const { return FClearButton; }

    void btnOKClick(QObject *Sender);
    void btnAutoClick(QObject *Sender);
    void btnClearClick(QObject *Sender);

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void InitializeComponents();
    void LayoutControls();
    void FormShow();
    // Automatic: each row takes the source field of its destination's name, if any;
    // otherwise every row is cleared.
    void SetSourceColumn(bool Automatic);
    void CollectResult();
    // Visits every row from the first; the row current before is current again after.
    void WalkRows(const std::function<void()> &Visit);
    void LocateDestination(const QString &Name);

    Controls::TJorvPanel *FMainPanel = nullptr;
    Controls::TJorvPanel *FBottomPanel = nullptr;
    Controls::TJorvButton *FCancelButton = nullptr;
    Controls::TJorvButton *FOKButton = nullptr;
    Controls::TJorvButton *FAutoButton = nullptr;
    Controls::TJorvButton *FClearButton = nullptr;
    Controls::TJorvLabel *FDescriptionLabel = nullptr;
    TJorvMappingsGrid *dbgFieldMappings = nullptr;
    std::unique_ptr<Data::TDLMemDataSet> FFieldMappings;
    System::TDataSource *dsFieldMappings = nullptr; // Owned by the form, as a child.
    QStringList FSourceFields;
    QStringList FDestFields;
    System::TDataSet *FSourceDataSet = nullptr; // Not owned.
    System::TDataSet *FDestDataSet = nullptr;   // Not owned.
    bool FShown = false;
};

// Shows the dialog modally for one pairing; it keeps nothing between calls.
class TMapFieldsVcl : public IMapFields
{
public:
    bool DataMapFields(System::TDataSet *SourceDataSet, System::TDataSet *DestDataSet, QStringList &SourceFields,
                       QStringList &DestFields, const QString &Prompt) override;
};

class TMapFieldsVclFactory : public System::TServiceFactoryOf<TMapFieldsVcl, IMapFields>
{
};

// Registers the factory once; the program calls it at its start.
void RegisterMapFieldsVcl();

} // namespace Jorv::UI
