/*
 * Lets the user pair the fields of a source dataset with those of a destination dataset and hands
 * the pairs back as two parallel lists. DataMapFields gives the form both datasets and the prompt,
 * then runs it modally; the first show fills an in-memory dataset with one row per writable
 * destination field. The grid edits that dataset, while Auto and Clear All rewrite its source
 * column. CollectResult rebuilds the lists from the rows, and the caller receives them after OK.
 * The datasets must be set before the form is shown.
 */
#include "Controls/UI/MapFieldsVcl.h"

#include "Controls/Button.h"
#include "Controls/DockLayout.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "Data/MemDataSet.h"
#include "Data/QuoteTools.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Fields.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

#include <QCoreApplication>
#include <QShowEvent>

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

namespace Jorv::UI {

using namespace Controls;

namespace {

QString MapFieldsText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

const QString SourceFieldName = QStringLiteral("SourceField");
const QString DestinationFieldName = QStringLiteral("DestinationField");

template <class T>
T *MapFieldsAdd(QWidget *Parent, TAlign Align)
{
    auto *const layout = qobject_cast<TDockLayout *>(Parent->layout());
    auto *const control = new T(Parent);
    (layout ? layout : new TDockLayout(Parent))->AddControl(control, Align);
    return control;
}

// The names sorted as the schema tree sorts them: letter case and quotes ignored.
QStringList MapFieldsSortedNames(const QStringList &Names)
{
    // CompareDequotedText takes two positions in the list, so positions are sorted, not strings.
    // For the names b, A, a the order 0, 1, 2 becomes 1, 2, 0; the stable sort leaves A before a.
    std::vector<qsizetype> order(size_t(Names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype A, qsizetype B) { return Data::CompareDequotedText(Names, A, B) < 0; });
    QStringList sorted;
    for (qsizetype index : order)
        sorted << Names[index];
    return sorted;
}

} // namespace

// ---- the grid

TJorvMappingsGrid::TJorvMappingsGrid(QWidget *AOwner)
    : TJorvDBGrid(AOwner)
{
    FSourceEditor.Kind = ekComboBox;
    FSourceEditor.ItemsOnly = true;
    FSourceEditor.DropDownRows = 20;
    FOtherEditor.Kind = ekText;
    FOtherEditor.ReadOnly = true;
    SetCellSelect(true);
    SetColumnAutoWidth(true);
    SetSorting(false);
    SetShowFilter(false);
}

TJorvMappingsGrid::~TJorvMappingsGrid() = default;

void TJorvMappingsGrid::SetPickListText(const QString &Value)
{
    FPickListText = Value;
    // split keeps empty parts, so text that starts with a line break gives a blank first choice,
    // the one that unmaps a row.
    FSourceEditor.Items = Value.split(u'\n');
}

void TJorvMappingsGrid::InitColumn(TJorvGridColumn &Column)
{
    // The column is recognized by its address, so it must be the element stored in Columns() and
    // not a copy.
    const bool first = !Columns().empty() && &Column == &Columns().front();
    Column.Properties = first ? &FSourceEditor : &FOtherEditor;
}

// ---- the form

TfrmFieldMapping::TfrmFieldMapping()
    : TViewForm(nullptr)
{
    InitializeComponents();
}

// FFieldMappings is a member and dies before the base class deletes the child widgets, so a grid
// still attached would outlive its data.
TfrmFieldMapping::~TfrmFieldMapping()
{
    // The grid lets go of the dataset before the dataset goes.
    if (dbgFieldMappings)
        dbgFieldMappings->SetDataSource(nullptr);
}

void TfrmFieldMapping::InitializeComponents()
{
    setObjectName(QStringLiteral("frmFieldMapping"));
    setFont(UxGuide()->GetMainFont());
    new TDockLayout(this);
    FMainPanel = MapFieldsAdd<TJorvPanel>(this, alClient);
    FMainPanel->setObjectName(QStringLiteral("MainPanel"));
    new TDockLayout(FMainPanel);
    FDescriptionLabel = MapFieldsAdd<TJorvLabel>(FMainPanel, alTop);
    FDescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    FDescriptionLabel->setText(MapFieldsText("Please select the field mapping for the Paste operation:"));
    FDescriptionLabel->setAttribute(Qt::WA_TranslucentBackground);
    FDescriptionLabel->setProperty("AlignWithMargins", true);
    FBottomPanel = MapFieldsAdd<TJorvPanel>(FMainPanel, alBottom);
    FBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    new TDockLayout(FBottomPanel);

    FFieldMappings = std::make_unique<Data::TDLMemDataSet>();
    const auto addField = [this](const QString &Name, const char *Label) {
        System::TField *field = System::CreateFieldOfClass(System::DefaultFieldClass(System::ftWideString),
                                                           FFieldMappings.get());
        field->SetFieldName(Name);
        field->SetFieldKind(System::fkData);
        field->SetSize(200);
        field->SetDisplayLabel(MapFieldsText(Label));
        field->SetDataSet(FFieldMappings.get());
    };
    // The source field goes first to match InitColumn, which gives the drop-down to the first
    // column. Both fields are added before CreateDataSet builds the dataset from them.
    addField(SourceFieldName, "Source Field");
    addField(DestinationFieldName, "Destination Field");
    FFieldMappings->CreateDataSet();
    dsFieldMappings = new System::TDataSource(this);
    dsFieldMappings->SetDataSet(FFieldMappings.get());

    dbgFieldMappings = MapFieldsAdd<TJorvMappingsGrid>(FMainPanel, alClient);
    dbgFieldMappings->setObjectName(QStringLiteral("dbgFieldMappings"));
    dbgFieldMappings->setProperty("AlignWithMargins", true);
    dbgFieldMappings->SetDataSource(dsFieldMappings);

    const auto button = [this](const char *Name, const char *Caption, TAlign Align) {
        auto *b = new TJorvButton(FBottomPanel);
        b->setObjectName(QString::fromLatin1(Name));
        b->SetCaption(MapFieldsText(Caption));
        b->SetAutoWidth(true);
        b->setProperty("AlignWithMargins", true);
        qobject_cast<TDockLayout *>(FBottomPanel->layout())->AddControl(b, Align);
        return b;
    };
    // Right-docked buttons line up from the right edge in docking order.
    FCancelButton = button("btnCancel", "Cancel", alRight);
    FCancelButton->SetCancel(true);
    FCancelButton->SetModalResult(mrCancel);
    FOKButton = button("btnOK", "OK", alRight);
    FOKButton->SetDefault(true);
    FOKButton->SetModalResult(mrOk);
    FOKButton->SetOnClick(System::TNotifyEvent(this, &TfrmFieldMapping::btnOKClick));
    FAutoButton = button("btnAuto", "Auto", alLeft);
    FAutoButton->SetOnClick(System::TNotifyEvent(this, &TfrmFieldMapping::btnAutoClick));
    FClearButton = button("btnClear", "Clear All", alLeft);
    FClearButton->SetOnClick(System::TNotifyEvent(this, &TfrmFieldMapping::btnClearClick));
    // Qt's default tab order follows creation, which starts with Cancel here; this makes it run
    // from Auto on the left to Cancel on the right.
    setTabOrder(FAutoButton, FClearButton);
    setTabOrder(FClearButton, FOKButton);
    setTabOrder(FOKButton, FCancelButton);

    PersistPlacementAs(QStringLiteral("FieldMapping"));
}

void TfrmFieldMapping::SetDataSets(System::TDataSet *SourceDataSet, System::TDataSet *DestDataSet)
{
    FSourceDataSet = SourceDataSet;
    FDestDataSet = DestDataSet;
}

void TfrmFieldMapping::SetPrompt(const QString &Prompt)
{
    FDescriptionLabel->setText(Prompt);
}

void TfrmFieldMapping::LayoutControls()
{
    IUxGuide *const guide = UxGuide().get();
    setFont(guide->GetMainFont());
    const int marginH = guide->GetSpacingDialogBoxMarginHorz();
    const int marginV = guide->GetSpacingDialogBoxMarginVert();
    const int unrelatedV = guide->GetSpacingUnrelatedControlsVert();
    const int between = guide->GetSpacingBetweenButtonsHorz();
    const int buttonHeight = guide->GetCommandButtonHeight();
    SetAlignedMargins(FDescriptionLabel, marginH, marginV, marginH, 0);
    SetAlignedMargins(dbgFieldMappings, marginH, guide->GetSpacingTextLabelVert(), marginH, 0);
    FBottomPanel->setFixedHeight(marginV + buttonHeight + unrelatedV);
    SetAlignedMargins(FAutoButton, marginH, unrelatedV, 0, marginV);
    SetAlignedMargins(FClearButton, between, unrelatedV, 0, marginV);
    SetAlignedMargins(FOKButton, 0, unrelatedV, 0, marginV);
    SetAlignedMargins(FCancelButton, between, unrelatedV, marginH, marginV);
    int buttons = 0;
    for (TJorvButton *b : {FAutoButton, FClearButton, FOKButton, FCancelButton}) {
        b->setFixedHeight(buttonHeight);
        buttons += b->width();
    }
    const int frame = frameGeometry().width() - geometry().width();
    const int labelHeight = FDescriptionLabel->sizeHint().height();
    // The width counts three gaps although the margins above use two: the third keeps Clear All
    // and OK apart. Buttons totalling 300, gaps of 6, side margins of 11 and no frame give 300 +
    // 18 + 22 = 340. The height leaves the grid eight button heights.
    SetMinimumClientSize(QSize(buttons + 3 * between + 2 * marginH + frame,
                               FBottomPanel->height() + guide->GetSpacingTextLabelVert() + labelHeight + marginV
                                   + 8 * buttonHeight));
}

void TfrmFieldMapping::showEvent(QShowEvent *Event)
{
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. FormShow appends rows, so a second run would list the destination fields twice;
    // the flag prevents that.
    if (!FShown && !Event->spontaneous()) {
        FShown = true;
        FormShow();
    }
    TViewForm::showEvent(Event);
}

void TfrmFieldMapping::FormShow()
{
    setWindowTitle(MapFieldsText("Field Mapping"));
    if (!FSourceDataSet || !FDestDataSet)
        throw System::Exception(QStringLiteral("The field mapping dialog needs both datasets."));
    LayoutControls();

    QStringList names;
    for (int i = 0; i < FSourceDataSet->FieldCount(); ++i)
        names << FSourceDataSet->Fields()[i]->FieldName();
    // The empty entry lets the user unmap a row.
    dbgFieldMappings->SetPickListText((QStringList{QString()} + MapFieldsSortedNames(names)).join(u'\n'));

    FFieldMappings->Open();
    for (int i = 0; i < FDestDataSet->FieldCount(); ++i) {
        System::TField *field = FDestDataSet->Fields()[i];
        // Hidden, read-only and non-data fields, such as calculated ones, get no row. The source
        // names above are offered without this filter.
        if (!field->Visible() || field->FieldKind() != System::fkData || field->ReadOnly())
            continue;
        FFieldMappings->Append();
        FFieldMappings->FieldByName(DestinationFieldName)->SetAsString(field->FieldName());
        FFieldMappings->Post();
    }
    SetSourceColumn(true);
    // WalkRows returned to the row appended last, so the cursor is moved to the top for the user.
    FFieldMappings->First();
}

void TfrmFieldMapping::LocateDestination(const QString &Name)
{
    if (Name.isEmpty())
        FFieldMappings->First();
    else
        FFieldMappings->Locate(DestinationFieldName, System::Variant(Name), {});
}

// The current row is remembered by its destination name, so Visit may change the source field but
// not that name. Visit must also leave the cursor in place, because Next steps on from there.
void TfrmFieldMapping::WalkRows(const std::function<void()> &Visit)
{
    const QString current = FFieldMappings->IsEmpty()
                                ? QString()
                                : FFieldMappings->FieldByName(DestinationFieldName)->AsString();
    FFieldMappings->DisableControls();
    FFieldMappings->First();
    while (!FFieldMappings->Eof()) {
        Visit();
        FFieldMappings->Next();
    }
    // The cursor goes back before EnableControls, so the grid does not follow the walk.
    LocateDestination(current);
    FFieldMappings->EnableControls();
}

void TfrmFieldMapping::SetSourceColumn(bool Automatic)
{
    if (!FFieldMappings->Active())
        return;
    // Rows are overwritten in both modes, so choices made by hand are lost. With source fields ID
    // and Name and destination rows Name and Age, automatic mode sets Name in the first row and
    // blanks the second.
    WalkRows([&] {
        FFieldMappings->Edit();
        const QString dest = FFieldMappings->FieldByName(DestinationFieldName)->AsString();
        const bool found = Automatic && FSourceDataSet && FSourceDataSet->FindField(dest);
        FFieldMappings->FieldByName(SourceFieldName)->SetAsString(found ? dest : QString());
        FFieldMappings->Post();
    });
    CollectResult();
}

// Clearing first keeps repeated calls from adding up. An unmapped row is left out of both lists,
// which keeps them parallel: ID fed by ID, Name by nothing and Note by Memo give the sources ID,
// Memo and the destinations ID, Note.
void TfrmFieldMapping::CollectResult()
{
    FSourceFields.clear();
    FDestFields.clear();
    if (!FFieldMappings->Active())
        return;
    // A row still being edited is posted first, so that the walk reads its new value.
    if (FFieldMappings->State() == System::dsEdit || FFieldMappings->State() == System::dsInsert)
        FFieldMappings->Post();
    WalkRows([this] {
        const QString source = FFieldMappings->FieldByName(SourceFieldName)->AsString();
        if (!source.isEmpty()) {
            FSourceFields << source;
            FDestFields << FFieldMappings->FieldByName(DestinationFieldName)->AsString();
        }
    });
}

// A choice made in the grid does not update the lists by itself, so they are collected again here.
void TfrmFieldMapping::btnOKClick(QObject *)
{
    CollectResult();
}

void TfrmFieldMapping::btnAutoClick(QObject *)
{
    SetSourceColumn(true);
}

void TfrmFieldMapping::btnClearClick(QObject *)
{
    SetSourceColumn(false);
}

// ---- the service

bool TMapFieldsVcl::DataMapFields(System::TDataSet *SourceDataSet, System::TDataSet *DestDataSet,
                                  QStringList &SourceFields, QStringList &DestFields, const QString &Prompt)
{
    const auto form = std::make_unique<TfrmFieldMapping>();
    form->SetDataSets(SourceDataSet, DestDataSet);
    form->SetPrompt(Prompt);
    // Centers the form on the main window. A main window at 100, 100 sized 800 by 600 has its
    // center at 499, 399; a form of 400 by 300 has its own at 199, 149 and moves to 300, 250.
    if (QWidget *main = UxGuide()->GetMainForm(); main && main->isVisible())
        form->move(main->geometry().center() - form->rect().center());
    // OK with no mapped row still answers true, with both lists empty. Otherwise the caller's
    // lists are cleared, so old contents cannot pass for a result.
    if (form->exec() == mrOk) {
        SourceFields = form->SourceFields();
        DestFields = form->DestFields();
        return true;
    }
    SourceFields.clear();
    DestFields.clear();
    return false;
}

void RegisterMapFieldsVcl()
{
    static const bool registered = [] {
        System::RegisterServiceFactory<TMapFieldsVclFactory>();
        return true;
    }();
    (void)registered;
}

} // namespace Jorv::UI
