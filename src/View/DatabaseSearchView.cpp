/*
 * Runs one modeless window that looks for text in the rows of an open grid, in one table or in a
 * whole SQLite database, and lists the hits. ShowDatabaseSearch builds or reuses the window,
 * SetTarget turns the target into scopes, and StartSearch either walks the grid on the calling
 * thread or hands a request to FRun. Both routes deliver through AddHits, which fills FHits and
 * the result dataset together, and end in FinishSearch. A chosen result goes through
 * NavigateToHit, to the grid itself or to the caller's callback.
 */
#include "View/DatabaseSearchView.h"

#include "Common/DatabaseSearchRun.h"
#include "Common/DataPopupIntf.h"
#include "Common/MetadataList.h"
#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/DBGrid.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "Controls/ToggleSwitch.h"
#include "Data/MemDataSet.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "ObjectEditor/Controls/DataSearch.h"
#include "ObjectEditor/Controls/SearchHistory.h"
#include "ObjectEditor/VclSelectFields.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Fields.h"
#include "System/Services.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/MessagePump.h"
#include "UI/UxGuideIntf.h"
#include "View/PageViewTools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace Stelvane {

using Jorv::System::TField;

namespace {

// Holds the single search window. The QPointer turns null by itself when the window is deleted, so
// callers test it rather than keep a flag of their own.
QPointer<TfrmDatabaseSearch> &searchWindow()
{
    static QPointer<TfrmDatabaseSearch> window;
    return window;
}

QString SearchText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// Caps the grid walk alone; WalkGrid tests it after each hit, so the walk ends with exactly 1000
// hits at most, even in the middle of a row.
constexpr int GridHitLimit = 1000;
// Milliseconds of walking between two status updates. A larger value makes Stop and Escape slower
// to take effect, because the walk handles events at these moments.
constexpr int WalkRefreshMs{100};
const QString RecNoFieldName = QStringLiteral("{57B7525E-9944-428E-A7B5-2C932F2035E7}");

const char *const ModeKey = "DatabaseSearch.Mode";
const char *const MatchCaseKey = "DatabaseSearch.MatchCase";
const char *const WholeWordsKey = "DatabaseSearch.WholeWords";

// Gives an empty string when there is no settings service; the constructor then falls back to the
// first mode and leaves both switches off.
QString KeyValue(const char *Key)
{
    const std::shared_ptr<Jorv::UI::IKeyValueSettings> settings = Jorv::UI::KeyValueSettings();
    return settings ? settings->GetValues(QString::fromLatin1(Key)) : QString();
}

void SetKeyValue(const char *Key, const QString &Value)
{
    if (const std::shared_ptr<Jorv::UI::IKeyValueSettings> settings = Jorv::UI::KeyValueSettings())
        settings->SetValues(QString::fromLatin1(Key), Value);
}

// The fields a grid search looks at: the visible ones but the record number.
QList<TField *> SearchableFields(Jorv::System::TDataSet &DataSet)
{
    QList<TField *> fields;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField *field = DataSet.Fields().Fields(i);
        if (field->Visible() && field->FieldName() != RecNoFieldName)
            fields.append(field);
    }
    return fields;
}

} // namespace

// ---- the class operations

TfrmDatabaseSearch *TfrmDatabaseSearch::Instance()
{
    return searchWindow().data();
}

// Reuses the open window if there is one. The list, callback and data search are replaced on each
// call, but during a search the target stays, because the hits still arriving are resolved against
// FTarget.
void TfrmDatabaseSearch::ShowDatabaseSearch(TMetadataList *List, const TSearchTarget &Target,
                                            Jorv::Controls::TDataSearch *DataSearch,
                                            const TSearchNavigateEvent &Navigate)
{
    TfrmDatabaseSearch *form = searchWindow().data();
    if (!form) {
        form = new TfrmDatabaseSearch;
        if (std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide())
            form->setFont(guide->GetMainFont());
        // The constructor has already laid the window out with the default font. It is done again
        // here because the button widths come from size hints, which change with the font.
        form->LayoutControls();
        searchWindow() = form;
    }
    form->FMetadataList = List;
    form->FOnNavigate = Navigate;
    form->FDataSearch = DataSearch;
    if (!form->FRunning)
        form->SetTarget(Target);
    form->show();
    if (form->isMinimized())
        form->showNormal();
    form->raise();
    form->activateWindow();
    // The box is disabled while a search runs, so focus is moved just when it can take it.
    // Selecting the text lets the next typed key replace the last search.
    if (form->FSearchEdit->isEnabled()) {
        form->FSearchEdit->setFocus();
        if (QLineEdit *edit = form->FSearchEdit->lineEdit())
            edit->selectAll();
    }
}

void TfrmDatabaseSearch::FreeDatabaseSearch()
{
    if (TfrmDatabaseSearch *form = searchWindow().data())
        delete form;
}

bool TfrmDatabaseSearch::IsDatabaseSearchGrid(const QObject *Grid)
{
    const TfrmDatabaseSearch *form = searchWindow().data();
    return form && Grid && form->FGrid == Grid;
}

// ---- the window

TfrmDatabaseSearch::TfrmDatabaseSearch() : TViewForm(nullptr), FRun(std::make_unique<TDatabaseSearchRun>())
{
    // The order matters here: the dataset and its fields come before the grid that shows them, and
    // the widgets come before the data change handler that uses them.
    setObjectName(QStringLiteral("DatabaseSearch"));
    setWindowTitle(SearchText("Find"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
                   | Qt::WindowTitleHint);
    setModal(false);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    PersistPlacementAs(QStringLiteral("DatabaseSearch"));

    FDataSet = new Jorv::Data::TDLMemDataSet(this);
    FDataSet->setObjectName(QStringLiteral("ResultDataSet"));
    CreateFields();
    FDataSource = new Jorv::System::TDataSource(this);
    FDataSource->SetDataSet(FDataSet);

    const auto button = [this](QWidget *Parent, const char *Name, const char *Caption,
                               void (TfrmDatabaseSearch::*Click)(QObject *)) {
        auto *b = new Jorv::Controls::TJorvButton(Parent);
        b->setObjectName(QString::fromLatin1(Name));
        b->SetCaption(SearchText(Caption));
        if (Click)
            b->SetOnClick(Jorv::System::TNotifyEvent(this, Click));
        return b;
    };
    FTopPanel = new Jorv::Controls::TJorvPanel(this);
    FTopPanel->setObjectName(QStringLiteral("TopPanel"));
    FFindButton = button(FTopPanel, "btnFind", "Find", &TfrmDatabaseSearch::FindClick);
    FFindButton->SetDefault(true);
    FSearchEdit = new Jorv::Controls::TJorvComboBox(FTopPanel);
    FSearchEdit->setObjectName(QStringLiteral("cbSearch"));
    FSearchEdit->SetStyle(Jorv::Controls::csDropDown);
    FSearchEdit->SetAutoComplete(false);
    FSearchEdit->setInsertPolicy(QComboBox::NoInsert);
    FSearchEdit->setMaxVisibleItems(10);
    FSearchEdit->SetOnDropDown(Jorv::System::TNotifyEvent(this, &TfrmDatabaseSearch::SearchDropDown));
    ReloadHistory();
    FSearchEdit->setCurrentText(QString());
    if (QLineEdit *edit = FSearchEdit->lineEdit()) {
        edit->setPlaceholderText(SearchText("Text or number to find"));
        // Lets eventFilter see Enter in the edit box before the edit or the dialog handles it.
        edit->installEventFilter(this);
    }

    FOptionsPanel = new Jorv::Controls::TJorvPanel(this);
    FOptionsPanel->setObjectName(QStringLiteral("OptionsPanel"));
    FScopeCombo = new Jorv::Controls::TJorvComboBox(FOptionsPanel);
    FScopeCombo->setObjectName(QStringLiteral("cbScope"));
    FScopeCombo->SetStyle(Jorv::Controls::csDropDownList);
    // The activated signal fires for a user's choice, not for setCurrentIndex, so RebuildScopes
    // has to call ApplyScope itself. It also fires when the same item is picked again, which
    // clears the chosen columns.
    connect(FScopeCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { ApplyScope(true); });
    FModeCombo = new Jorv::Controls::TJorvComboBox(FOptionsPanel);
    FModeCombo->setObjectName(QStringLiteral("cbMode"));
    FModeCombo->SetStyle(Jorv::Controls::csDropDownList);
    // The position in this list is cast to TSearchMode in StartSearch and saved as a number, so
    // the order must follow that enum. Adding a mode also means raising the upper bound of 3 where
    // the saved mode is read.
    for (const char *mode : {"Contains", "Whole value", "Starts with", "Regular expression"})
        FModeCombo->addItem(SearchText(mode));
    FMatchCase = new Jorv::Controls::TJorvToggleSwitch(FOptionsPanel);
    FMatchCase->setObjectName(QStringLiteral("tsMatchCase"));
    FMatchCase->setText(SearchText("Match case"));
    FWholeWords = new Jorv::Controls::TJorvToggleSwitch(FOptionsPanel);
    FWholeWords->setObjectName(QStringLiteral("tsWholeWords"));
    FWholeWords->setText(SearchText("Whole words"));
    FColumnsButton = button(FOptionsPanel, "btnColumns", "All columns", &TfrmDatabaseSearch::ColumnsClick);

    FButtonPanel = new Jorv::Controls::TJorvPanel(this);
    FButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    FCloseButton = button(FButtonPanel, "btnClose", "Close", &TfrmDatabaseSearch::CloseClick);
    FGoButton = button(FButtonPanel, "btnGoToRow", "Go to Row", &TfrmDatabaseSearch::GoToRowClick);
    FStatus = new Jorv::Controls::TJorvLabel(FButtonPanel);
    FStatus->setObjectName(QStringLiteral("lblStatus"));
    FStatus->SetElideMode(Qt::ElideRight);

    FGrid = new Jorv::Controls::TJorvDBGrid(this);
    FGrid->setObjectName(QStringLiteral("grdResults"));
    FGrid->SetReadOnly(true);
    FGrid->SetCellSelect(false);
    FGrid->SetShowCellHints(true);
    FGrid->SetSorting(true);
    // "Value", counted among the columns the grid shows ("Hit" is hidden).
    FGrid->SetStretchColumn(3);
    FGrid->SetDataSource(FDataSource);
    FGrid->SetOnDblClick(Jorv::System::TNotifyEvent(this, &TfrmDatabaseSearch::GoToRowClick));
    try {
        const auto popup = Jorv::System::GetService<IStelvaneDataPopup>();
        if (QMenu *menu = popup ? popup->GetPopupMenu() : nullptr) {
            // The menu belongs to the popup service and may be destroyed while this window is
            // open; the guarded pointer then makes the right click do nothing.
            QPointer<QMenu> guarded = menu;
            FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(FGrid, &QWidget::customContextMenuRequested, this, [this, guarded](const QPoint &Pos) {
                if (guarded)
                    guarded->popup(FGrid->mapToGlobal(Pos));
            });
        }
    } catch (const std::exception &) {
        // Without the main window's popup service the grid has no menu.
    }

    FTimer = new QTimer(this);
    FTimer->setInterval(200);
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });

    // Connected late because DataChanged calls UpdateGoButton, which needs both the dataset and
    // the Go button to exist.
    FDataSource->SetOnDataChange(Jorv::System::TDataChangeEvent(this, &TfrmDatabaseSearch::DataChanged));

    bool isNumber = false;
    const int mode = KeyValue(ModeKey).toInt(&isNumber);
    // A saved number out of range is pulled to the nearest mode, so "7" gives 3, while text that
    // is not a number or a missing value gives 0.
    FModeCombo->setCurrentIndex(isNumber ? std::clamp(mode, 0, 3) : 0);
    FMatchCase->setChecked(KeyValue(MatchCaseKey) == QLatin1String("1"));
    FWholeWords->setChecked(KeyValue(WholeWordsKey) == QLatin1String("1"));
    UpdateColumnsCaption();

    LayoutControls();
    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    if (guide && guide->GetHorzBaseUnits() > 0 && guide->GetVertBaseUnits() > 0)
        resize(130 * guide->GetHorzBaseUnits(), 32 * guide->GetVertBaseUnits());
    if (QWidget *main = PageViewTools::MainForm())
        move(main->geometry().center() - rect().center());
    UpdateGoButton();
}

TfrmDatabaseSearch::~TfrmDatabaseSearch()
{
    // The worker goes first: it stops, is waited for, and its finish call is dropped.
    FRun.reset();
    FTimer->stop();
    Detach();
    // The handler is removed before the dataset closes, so that closing cannot call back into a
    // window that is being destroyed.
    FDataSource->SetOnDataChange({});
    FDataSet->Close();
}

// Cuts the window's ties to the target grid and to the shared pointer. It runs from done and again
// from the destructor, so it must tolerate a second call.
void TfrmDatabaseSearch::Detach()
{
    disconnect(FGridGone);
    // A closed window is deleted later, and a new one may have been registered by then. Without
    // this test the old window's destructor would clear the pointer to the new one.
    if (searchWindow().data() == this)
        searchWindow() = nullptr;
}

// Builds the result columns in display order. The hidden "Hit" holds a row's index in FHits, so a
// row still leads to its hit after the user sorts the grid.
void TfrmDatabaseSearch::CreateFields()
{
    using namespace Jorv::System;
    const auto add = [this](TFieldType Type, const char *Name, const char *Caption, int Size) {
        TField *field = CreateFieldOfClass(DefaultFieldClass(Type), FDataSet);
        field->SetFieldName(QString::fromLatin1(Name));
        field->SetFieldKind(fkData);
        if (Size > 0)
            field->SetSize(Size);
        if (Caption)
            field->SetDisplayLabel(SearchText(Caption));
        field->SetDataSet(FDataSet);
        return field;
    };
    add(ftInteger, "Hit", nullptr, 0)->SetVisible(false);
    add(ftWideString, "Table", "Table", 128);
    add(ftWideString, "Key", "rowid", 200);
    add(ftWideString, "Column", "Column", 128);
    add(ftWideString, "Value", "Value", 210);
    FDataSet->CreateDataSet();
    FDataSet->Open();
}

// Rebuilds the layouts from the guide's spacing, or from fixed values when there is no guide. It
// can be called again at any time after the widgets exist.
void TfrmDatabaseSearch::LayoutControls()
{
    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    const int marginH = guide ? guide->GetSpacingDialogBoxMarginHorz() : 11;
    const int marginV = guide ? guide->GetSpacingDialogBoxMarginVert() : 11;
    const int related = guide ? guide->GetSpacingRelatedControlsHorz() : 6;
    const int unrelated = guide ? guide->GetSpacingUnrelatedControlsHorz() : 11;
    const int buttonHeight = guide ? guide->GetCommandButtonHeight() : 23;
    const int buttonWidth = guide ? guide->GetCommandButtonWidth() : 75;
    const int baseH = guide && guide->GetHorzBaseUnits() > 0 ? guide->GetHorzBaseUnits() : 6;

    // A widget takes a new layout only after its old one is gone. Deleting a layout leaves the
    // widgets it arranged alive, so they can be added again below, and the same holds for the
    // three panels.
    delete layout();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    const auto sizeButton = [&](Jorv::Controls::TJorvButton *b) {
        b->setFixedHeight(buttonHeight);
        b->setMinimumWidth(std::max(buttonWidth, b->sizeHint().width()));
    };
    delete FTopPanel->layout();
    auto *top = new QHBoxLayout(FTopPanel);
    top->setContentsMargins(marginH, marginV, marginH, 0);
    top->setSpacing(related);
    FSearchEdit->setFixedHeight(buttonHeight);
    sizeButton(FFindButton);
    top->addWidget(FSearchEdit, 1);
    top->addWidget(FFindButton);
    // With the fallback values this is 23 + 11 + 6 = 40 pixels. The options panel copies this
    // height, so it must be set first.
    FTopPanel->setFixedHeight(buttonHeight + marginV + related);

    delete FOptionsPanel->layout();
    auto *options = new QHBoxLayout(FOptionsPanel);
    options->setContentsMargins(marginH, related, marginH, 0);
    options->setSpacing(unrelated);
    FScopeCombo->setFixedWidth(34 * baseH);
    FModeCombo->setFixedWidth(22 * baseH);
    sizeButton(FColumnsButton);
    options->addWidget(FScopeCombo);
    options->addWidget(FModeCombo);
    options->addWidget(FMatchCase);
    options->addWidget(FWholeWords);
    options->addWidget(FColumnsButton);
    options->addStretch(1);
    FOptionsPanel->setFixedHeight(FTopPanel->height());

    delete FButtonPanel->layout();
    auto *bottom = new QHBoxLayout(FButtonPanel);
    bottom->setContentsMargins(marginH, marginV, marginH, marginV);
    bottom->setSpacing(related);
    sizeButton(FGoButton);
    sizeButton(FCloseButton);
    bottom->addWidget(FStatus, 1, Qt::AlignVCenter);
    bottom->addWidget(FGoButton);
    bottom->addWidget(FCloseButton);
    FButtonPanel->setFixedHeight(buttonHeight + 2 * marginV);

    outer->addWidget(FTopPanel);
    outer->addWidget(FOptionsPanel);
    auto *gridBox = new QHBoxLayout;
    gridBox->setContentsMargins(marginH, related, marginH, 0);
    gridBox->addWidget(FGrid);
    outer->addLayout(gridBox, 1);
    outer->addWidget(FButtonPanel);
}

// Adds up what the options row needs: five controls, the four gaps between them and both margins.
// With the fallback values and a 75 pixel columns button that is 204 + 132 + 75 + 22 + 44 = 477
// plus the two switches. The height leaves room for six text lines of grid: 40 + 40 + 126 + 45 =
// 251.
QSize TfrmDatabaseSearch::GetMinimumClientSize() const
{
    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    const int marginH = guide ? guide->GetSpacingDialogBoxMarginHorz() : 11;
    const int unrelated = guide ? guide->GetSpacingUnrelatedControlsHorz() : 11;
    const int textHeight = guide ? guide->GetTextBoxHeight() : 21;
    const int width = FScopeCombo->width() + FModeCombo->width() + FColumnsButton->minimumWidth() + 2 * marginH
                      + FMatchCase->sizeHint().width() + FWholeWords->sizeHint().width() + 4 * unrelated;
    return QSize(width, FTopPanel->height() + FOptionsPanel->height() + 6 * textHeight + FButtonPanel->height());
}

void TfrmDatabaseSearch::SearchDropDown(QObject *)
{
    // Read again at each drop-down, so that searches added to the history since the last load are
    // listed.
    ReloadHistory();
}

void TfrmDatabaseSearch::CloseClick(QObject *)
{
    done(Jorv::UI::mrCancel);
}

void TfrmDatabaseSearch::DataChanged(QObject *, TField *)
{
    UpdateGoButton();
}

void TfrmDatabaseSearch::ReloadHistory()
{
    // Clearing and refilling an editable combo box changes its edit text, so what the user has
    // typed is kept and put back.
    const QString text = FSearchEdit->currentText();
    QStringList history;
    Jorv::Controls::GetSearchHistory(history);
    FSearchEdit->clear();
    FSearchEdit->addItems(history);
    FSearchEdit->setCurrentText(text);
}

// ---- target and scope

void TfrmDatabaseSearch::SetTarget(const TSearchTarget &Target)
{
    // The old grid is let go first; otherwise its later destruction would clear the grid of the
    // new target.
    disconnect(FGridGone);
    FTarget = Target;
    if (FTarget.Grid)
        FGridGone = connect(FTarget.Grid.data(), &QObject::destroyed, this, [this] { TargetGridGone(); });
    // The chosen names belong to the previous grid or table and would wrongly narrow a search in
    // the new one.
    FColumns.clear();
    RebuildScopes();
}

void TfrmDatabaseSearch::TargetGridGone()
{
    FTarget.Grid = nullptr;
    // During a search the scope list is left as it is; the null grid is enough for NavigateToHit
    // to report that it has been closed.
    if (!FRunning)
        RebuildScopes();
}

// Fills the combo box and FScopes in step, from the narrowest scope to the widest. CurrentScope
// maps one to the other by index, so an item must be added to both.
void TfrmDatabaseSearch::RebuildScopes()
{
    FScopeCombo->clear();
    FScopes.clear();
    if (FTarget.Grid) {
        FScopes.append(ssGrid);
        FScopeCombo->addItem(SearchText("This grid (%1)").arg(FTarget.GridCaption));
    }
    if (!FTarget.Alias.isEmpty() && !FTarget.Table.isEmpty()) {
        FScopes.append(ssTable);
        FScopeCombo->addItem(SearchText("Table %1").arg(FTarget.Table));
    }
    if (!FTarget.Alias.isEmpty()) {
        FScopes.append(ssDatabase);
        FScopeCombo->addItem(SearchText("Database %1").arg(FTarget.Alias));
    }
    // A preferred scope that is not offered gives -1 and is raised to the first entry. For
    // example, with no grid but a table and an alias, FScopes is {ssTable, ssDatabase}, and a
    // preference for ssGrid selects the table.
    const qsizetype preferred = FScopes.lastIndexOf(FTarget.Preferred);
    FScopeCombo->setCurrentIndex(FScopes.isEmpty() ? -1 : int(std::max<qsizetype>(preferred, 0)));
    ApplyScope(false);
}

// Falls back to ssDatabase when nothing is selected. That value alone does not prove that a scope
// is on offer, which is why ApplyScope also checks that FScopes is not empty.
TSearchScope TfrmDatabaseSearch::CurrentScope() const
{
    const int index = FScopeCombo->currentIndex();
    return index >= 0 && index < FScopes.size() ? FScopes.at(index) : ssDatabase;
}

// ClearColumns is true for a user's choice of scope, because a column picked for the grid need not
// exist in the table. RebuildScopes passes false, as SetTarget has already cleared the list.
void TfrmDatabaseSearch::ApplyScope(bool ClearColumns)
{
    if (ClearColumns)
        FColumns.clear();
    const TSearchScope scope = CurrentScope();
    FColumnsButton->setVisible(!FScopes.isEmpty() && (scope == ssGrid || scope == ssTable));
    UpdateColumnsCaption();
}

void TfrmDatabaseSearch::UpdateColumnsCaption()
{
    QString caption;
    if (FColumns.isEmpty())
        caption = SearchText("All columns");
    else if (FColumns.size() == 1)
        caption = SearchText("Column %1").arg(FColumns.first());
    else
        caption = SearchText("%1 columns").arg(FColumns.size());
    FColumnsButton->SetCaption(caption + QStringLiteral("..."));
}

// Collects the column names of the current scope and lets the user pick from them. Grid fields
// show their display names but are stored by field name, which is what WalkGrid compares.
void TfrmDatabaseSearch::ColumnsClick(QObject *)
{
    QStringList names;
    QStringList labels;
    const TSearchScope scope = CurrentScope();
    if (scope == ssGrid) {
        Jorv::System::TDataSet *dataSet =
            FTarget.Grid && FTarget.Grid->DataSource() ? FTarget.Grid->DataSource()->DataSet() : nullptr;
        if (!dataSet)
            return;
        for (TField *field : SearchableFields(*dataSet)) {
            names.append(field->FieldName());
            labels.append(field->DisplayName());
        }
    } else if (scope == ssTable) {
        Jorv::SQLite3::TDLSQLiteMetadata *metadata = FMetadataList ? FMetadataList->FindAlias(FTarget.Alias) : nullptr;
        Jorv::SQLite3::TDLSQLiteDatabase *db = TMetadataList::ConnectionOf(metadata);
        if (!db || !db->GetConnected())
            return;
        // SQLite reports 1 for the hidden columns of virtual tables and 2 or 3 for generated
        // columns, so this drops the former and keeps the latter. Both names go into one arg call,
        // which fills the places in a single pass, so a percent sign in a table name is not taken
        // for a place mark.
        db->ReadColumnValues(QStringLiteral("select name from pragma_table_xinfo(%1, %2) where hidden <> 1")
                                 .arg(SearchQuotedText(FTarget.Table),
                                      SearchQuotedText(FTarget.Schema.isEmpty() ? QStringLiteral("main") : FTarget.Schema)),
                             names, 0);
        labels = names;
    } else {
        return;
    }
    QStringList chosen = FColumns;
    if (!Jorv::ObjectEditor::SelectFields(names, labels, chosen, SearchText("Columns to search")))
        return;
    // An empty list stands for all columns, so a full selection is stored that way and the caption
    // reads "All columns" instead of a count.
    if (chosen.size() == names.size())
        chosen.clear();
    FColumns = chosen;
    UpdateColumnsCaption();
}

// ---- running state and results

void TfrmDatabaseSearch::SetRunning(bool Value)
{
    FRunning = Value;
    FFindButton->SetCaption(SearchText(Value ? "Stop" : "Find"));
    for (QWidget *control : std::initializer_list<QWidget *>{FSearchEdit, FScopeCombo, FModeCombo, FMatchCase,
                                                             FWholeWords, FColumnsButton})
        control->setEnabled(!Value);
}

void TfrmDatabaseSearch::ShowStatus(const QString &Text)
{
    FStatus->setText(Text);
    FStatus->setToolTip(Text);
}

// Clears what the previous search left behind. StartSearch calls it after the pattern has been
// accepted, so a mistyped expression does not cost the user the old results.
void TfrmDatabaseSearch::ResetResults(bool FromGrid)
{
    FGridResults = FromGrid;
    FDataSet->DisableControls();
    FDataSet->Close();
    FDataSet->FieldByName(QStringLiteral("Key"))->SetDisplayLabel(SearchText(FromGrid ? "RecNo" : "rowid"));
    FDataSet->Open();
    FDataSet->EnableControls();
    // The rows store indexes into FHits, so the two are reset together. Hits of an earlier run
    // still waiting in FRun are dropped as well, or the next timer tick would mix them with the
    // new ones.
    FHits.clear();
    FRun->TakePending(nullptr);
    FDoneText.clear();
    // Must be false before the walk starts, since its loop ends on this flag and an earlier Stop
    // leaves it set.
    FStopping = false;
    ShowStatus(QString());
    UpdateGoButton();
}

// Takes over a batch of hits and appends a row for each. Batches arrive while the user may be
// browsing the list, so the current row is restored afterwards; the first batch selects the first
// row.
void TfrmDatabaseSearch::AddHits(std::vector<std::unique_ptr<TSearchHit>> Hits)
{
    if (Hits.empty()) {
        UpdateGoButton();
        return;
    }
    const bool hadRow = !FDataSet->IsEmpty();
    const int current = hadRow ? FDataSet->RecNo() : 0;
    FDataSet->DisableControls();
    for (std::unique_ptr<TSearchHit> &hit : Hits) {
        // Taken before the push, so it is the place the hit will have: with 5 hits stored, the
        // next gets 5 and is found at FHits[5].
        const int index = int(FHits.size());
        // Moving the unique_ptr below hands over the pointer and leaves the hit where it is in
        // memory, so this reference stays valid.
        const TSearchHit &shown = *hit;
        FHits.push_back(std::move(hit));
        FDataSet->Append();
        FDataSet->FieldByName(QStringLiteral("Hit"))->SetAsInteger(index);
        // The main schema is left out of the name: "main" and "t" show as "t", while "temp" and
        // "t" show as "temp.t".
        const bool inMain = shown.Schema.isEmpty() || shown.Schema.compare(QStringLiteral("main"), Qt::CaseInsensitive) == 0;
        FDataSet->FieldByName(QStringLiteral("Table"))->SetAsString(inMain ? shown.Table
                                                                             : shown.Schema + u'.' + shown.Table);
        FDataSet->FieldByName(QStringLiteral("Column"))->SetAsString(shown.Column);
        FDataSet->FieldByName(QStringLiteral("Key"))->SetAsString(
            shown.GridField.isEmpty() ? shown.KeyText() : QString::number(shown.GridRecNo));
        FDataSet->FieldByName(QStringLiteral("Value"))->SetAsString(shown.Preview);
        FDataSet->Post();
    }
    if (hadRow)
        FDataSet->SetRecNoValue(current);
    else
        FDataSet->First();
    FDataSet->EnableControls();
    UpdateGoButton();
}

void TfrmDatabaseSearch::UpdateGoButton()
{
    FGoButton->setEnabled(FDataSet->Active() && !FDataSet->IsEmpty());
}

void TfrmDatabaseSearch::GoToRowClick(QObject *)
{
    // A double click in the grid also comes here and is not held back by the disabled button, so
    // the check is repeated.
    if (!FDataSet->Active() || FDataSet->IsEmpty())
        return;
    const int index = FDataSet->FieldByName(QStringLiteral("Hit"))->AsInteger();
    if (index >= 0 && index < int(FHits.size()))
        NavigateToHit(*FHits[size_t(index)], true);
}

// Shows the place of a hit. A hit with a GridField is found by row number in the target grid; the
// others are passed to the caller's callback with their key. Activate also brings the main window
// to the front.
void TfrmDatabaseSearch::NavigateToHit(const TSearchHit &Hit, bool Activate)
{
    if (!Hit.GridField.isEmpty()) {
        Jorv::Controls::TJorvDBGrid *grid = FTarget.Grid;
        Jorv::System::TDataSet *dataSet = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
        if (!dataSet) {
            ShowStatus(SearchText("The grid this search was made in has been closed."));
            return;
        }
        // The record is moved only in browse state, so a row being edited or inserted is left
        // alone.
        if (!dataSet->Active() || dataSet->State() != Jorv::System::dsBrowse)
            return;
        dataSet->SetRecNoValue(Hit.GridRecNo);
        TField *field = dataSet->FindField(Hit.GridField);
        if (field)
            grid->SetSelectedField(field);
        if (FDataSearch)
            FDataSearch->NoteFound(dataSet, grid, field);
        if (Activate) {
            if (QWidget *main = PageViewTools::MainForm()) {
                main->raise();
                main->activateWindow();
            }
        }
        return;
    }
    if (!FOnNavigate)
        return;
    // The callback is still made with the empty column list, so the caller learns the table even
    // though the row cannot be named.
    if (Hit.KeyColumns.isEmpty())
        ShowStatus(SearchText("This row cannot be found again: its table has no rowid and no primary key."));
    FOnNavigate(FTarget.Alias, Hit.Schema, Hit.Table, Hit.KeyColumns, Hit.KeyValues);
}

// ---- searching

void TfrmDatabaseSearch::FindClick(QObject *)
{
    if (FRunning)
        Stop();
    else
        StartSearch();
}

// Saves the options, checks the pattern, copies the settings into the window's fields and then
// branches by scope. The fields matter because the later steps read them and not the controls.
void TfrmDatabaseSearch::StartSearch()
{
    const QString text = FSearchEdit->currentText();
    if (text.trimmed().isEmpty())
        return;
    const auto mode = TSearchMode(std::max(0, FModeCombo->currentIndex()));
    const bool matchCase = FMatchCase->isChecked();
    const bool wholeWords = FWholeWords->isChecked();
    SetKeyValue(ModeKey, QString::number(int(mode)));
    SetKeyValue(MatchCaseKey, matchCase ? QStringLiteral("1") : QStringLiteral("0"));
    SetKeyValue(WholeWordsKey, wholeWords ? QStringLiteral("1") : QStringLiteral("0"));
    const TSearchScope scope = CurrentScope();
    Jorv::Controls::AddSearchHistory(text);
    ReloadHistory();
    FSearchEdit->setCurrentText(text);
    // Read now because starting the search disables the box, which takes its focus away.
    // FinishSearch uses the answer to give it back.
    FRefocusSearch = FSearchEdit->hasFocus() || (FSearchEdit->lineEdit() && FSearchEdit->lineEdit()->hasFocus());
    try {
        // Built just for its checks: a faulty pattern throws here, before any result is cleared or
        // any control disabled.
        TValueMatcher check(text, mode, matchCase, wholeWords);
    } catch (const ESearchPattern &e) {
        ShowStatus(e.Message());
        return;
    }
    FSearchText = text;
    FMode = mode;
    FCase = matchCase;
    FWords = wholeWords;
    if (FDataSearch) {
        Jorv::Controls::TSearchOptions &options = FDataSearch->SearchOptions;
        options.gsSearchText = text;
        options.gbSearchCaseSensitive = matchCase;
        options.gbSearchWholeWords = wholeWords;
        options.gbSearchRegex = mode == smRegex;
        // Hands the same choice to the grid's own search: 1 for a whole value, 2 for the start and
        // 0 for the rest, with a regular expression marked by its own flag.
        options.giSearchMatch = mode == smWholeValue ? 1 : mode == smStartsWith ? 2 : 0;
        QStringList fields;
        if (scope == ssGrid)
            for (const QString &column : std::as_const(FColumns))
                fields.append(Jorv::Data::QuoteIdentifierIfNeeded(column));
        options.gsFieldsText = fields.join(u',');
    }
    ResetResults(scope == ssGrid);
    // SetHighlight takes text, case, word and regex settings but nothing that means a whole value,
    // so no text is passed for that mode.
    if (mode == smWholeValue)
        FGrid->SetHighlight(QString(), false, false, false);
    else
        FGrid->SetHighlight(text, matchCase, wholeWords, mode == smRegex);
    if (scope == ssGrid)
        WalkGrid();
    else
        StartDatabaseSearch(scope);
}

// Hands the search to FRun and returns; the hits are fetched by the timer and the end is reported
// through the callback. A closed database is reported before SetRunning, so there is nothing to
// undo.
void TfrmDatabaseSearch::StartDatabaseSearch(TSearchScope Scope)
{
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = FMetadataList ? FMetadataList->FindAlias(FTarget.Alias) : nullptr;
    Jorv::SQLite3::TDLSQLiteDatabase *db = TMetadataList::ConnectionOf(metadata);
    if (!db || !db->GetConnected()) {
        ShowStatus(SearchText("The database \"%1\" is no longer open.").arg(FTarget.Alias));
        return;
    }
    TSearchRequest request;
    request.Text = FSearchText;
    request.Mode = FMode;
    request.MatchCase = FCase;
    request.WholeWords = FWords;
    if (Scope == ssTable) {
        request.OnlyTable = FTarget.Table;
        // A table named without a schema is looked for in main, the same default ColumnsClick uses
        // for its column list.
        request.OnlySchema = FTarget.Schema.isEmpty() ? QStringLiteral("main") : FTarget.Schema;
        request.Columns = FColumns;
    }
    SetRunning(true);
    // The finish call may come when the window is already gone; the guarded pointer then drops it.
    QPointer<TfrmDatabaseSearch> self(this);
    FRun->Start(*db, request, [self] {
        if (self)
            self->FinishSearch();
    });
    FTimer->start();
}

// Just asks for the end. The grid walk sees FStopping at its next row and a database run is told
// through FRun; the controls come back later, in FinishSearch.
void TfrmDatabaseSearch::Stop()
{
    if (!FRunning)
        return;
    FStopping = true;
    FRun->Stop();
}

// Moves waiting hits into the list, then shows the progress, so the number found includes this
// batch. The check for the end comes last, after the hits have been taken.
void TfrmDatabaseSearch::TimerTick()
{
    TSearchRunProgress progress;
    AddHits(FRun->TakePending(&progress));
    if (FRunning && !FWalking && progress.Count > 0)
        ShowStatus(SearchText("Searching %1 (%2 of %3)... %4 found")
                       .arg(progress.Table)
                       .arg(progress.Index + 1)
                       .arg(progress.Count)
                       .arg(FHits.size()));
    FRun->CheckFinished();
}

void TfrmDatabaseSearch::FinishSearch()
{
    // Fetches the hits that arrived after the last tick. The status it may write is replaced by
    // the closing text below.
    TimerTick();
    FTimer->stop();
    SetRunning(false);
    // Needs SetRunning(false) first, as a disabled box cannot take focus. The test for the active
    // window keeps a finished search from pulling focus while the user works elsewhere.
    if (FRefocusSearch && isActiveWindow() && FSearchEdit->isEnabled())
        FSearchEdit->setFocus();
    ShowStatus(FGridResults ? FDoneText : FRun->DoneText());
}

// Searches the target grid's dataset row by row on the calling thread. It moves the dataset's own
// cursor and handles events now and then, so the position, the controls and the main window must
// all be restored however the loop ends.
void TfrmDatabaseSearch::WalkGrid()
{
    Jorv::Controls::TJorvDBGrid *grid = FTarget.Grid;
    Jorv::System::TDataSet *dataSet = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active()) {
        ShowStatus(SearchText("The grid this search was made in has been closed."));
        return;
    }
    if (dataSet->State() != Jorv::System::dsBrowse)
        return;
    QList<TField *> fields;
    for (TField *field : SearchableFields(*dataSet))
        if (FColumns.isEmpty() || FColumns.contains(field->FieldName(), Qt::CaseInsensitive))
            fields.append(field);
    if (FMode == smWholeValue)
        grid->SetHighlight(QString(), false, false, false);
    else
        grid->SetHighlight(FSearchText, FCase, FWords, FMode == smRegex);
    const TValueMatcher matcher(FSearchText, FMode, FCase, FWords);
    std::vector<std::unique_ptr<TSearchHit>> hits;
    QWidget *main = PageViewTools::MainForm();
    // Events are handled during the walk, so the main window is disabled to keep the user from
    // changing the grid underneath it.
    const bool disableMain = main && main != this && main->testAttribute(Qt::WA_WState_Created);
    if (disableMain)
        main->setEnabled(false);
    SetRunning(true);
    FWalking = true;
    const QString recNo = SearchText("RecNo");
    int row = 0;
    const Jorv::System::TBookmark position = dataSet->GetBookmark();
    dataSet->DisableControls();
    try {
        QElapsedTimer clock;
        clock.start();
        dataSet->First();
        while (!dataSet->Eof() && !FStopping) {
            // Counts from 1 and includes rows without a match, because NavigateToHit later uses it
            // as the record number.
            ++row;
            for (TField *field : std::as_const(fields)) {
                if (field->IsNull())
                    continue;
                // A blob that is not a memo is matched by its display text, so raw bytes are not
                // read as characters.
                const bool binary = field->IsBlob() && !dynamic_cast<Jorv::System::TMemoField *>(field);
                const QString value = binary ? field->DisplayText() : field->AsString();
                if (!matcher.IsMatch(value))
                    continue;
                auto hit = std::make_unique<TSearchHit>();
                hit->Table = FTarget.GridCaption;
                hit->Column = field->DisplayName();
                hit->GridField = field->FieldName();
                hit->GridRecNo = row;
                hit->KeyColumns = {recNo};
                hit->KeyValues = {QString::number(row)};
                hit->IsRowID = true;
                hit->Preview = SearchPreview(matcher, value);
                hits.push_back(std::move(hit));
                if (hits.size() >= size_t(GridHitLimit))
                    break;
            }
            if (hits.size() >= size_t(GridHitLimit))
                break;
            if (clock.elapsed() >= WalkRefreshMs) {
                ShowStatus(SearchText("Searching row %1... %2 found").arg(row).arg(hits.size()));
                // Lets Stop, Escape and Close reach this window in the middle of the loop. A true
                // result ends the walk as Stop does. The clock restarts afterwards, so the time
                // spent on events does not count towards the next interval.
                if (Jorv::UI::PumpEventsFor(this, Jorv::UI::TPumpInputTarget::WindowAndChildren))
                    FStopping = true;
                clock.restart();
            }
            dataSet->Next();
        }
    } catch (...) {
        // The grid and the main window are given back below; what was found is shown.
    }
    try {
        // The cursor goes back while the controls are still disabled, so the grid does not show
        // the jump.
        if (dataSet->BookmarkValid(position))
            dataSet->GotoBookmark(position);
    } catch (...) {
    }
    dataSet->EnableControls();
    if (disableMain)
        main->setEnabled(true);
    // Cleared before the closing steps, because done refuses to close the window while it is set.
    FWalking = false;
    const int found = int(hits.size());
    // The limit is tested first, since reaching it leaves rows unsearched: 1000 hits give the
    // "narrow the search" text, while 3 hits in 250 rows read "3 found in 250 rows".
    if (found >= GridHitLimit)
        FDoneText = SearchText("Stopped at the first %1 matches -- narrow the search to see the rest").arg(found);
    else if (FStopping)
        FDoneText = SearchText("Stopped after %1 found").arg(found);
    else if (found > 0)
        FDoneText = SearchText("%1 found in %2 rows").arg(found).arg(row);
    else
        FDoneText = SearchText("Nothing found in %1 rows").arg(row);
    AddHits(std::move(hits));
    FinishSearch();
    // A close requested during the walk is carried out now that the loop has let go. Nothing may
    // follow it, as the window is hidden and due for deletion.
    if (FCloseAfterWalk) {
        FCloseAfterWalk = false;
        done(Jorv::UI::mrCancel);
        return;
    }
    if (!FHits.empty())
        NavigateToHit(*FHits.front(), false);
}

// ---- keyboard and closing

bool TfrmDatabaseSearch::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress && Watched == FSearchEdit->lineEdit()) {
        auto *key = static_cast<QKeyEvent *>(Event);
        // With the list open, Enter is left to the combo box, where it picks an entry.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier
            && !FSearchEdit->IsDroppedDown()) {
            FindClick(this);
            // The key ends here. If it went on to the default Find button, a second FindClick
            // would stop the search just started.
            return true;
        }
    }
    return TViewForm::eventFilter(Watched, Event);
}

void TfrmDatabaseSearch::keyPressEvent(QKeyEvent *Event)
{
    // An open list gets Escape for itself. Otherwise the first Escape stops a running search, and
    // one pressed with no search running closes the window.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier && !FSearchEdit->IsDroppedDown()
        && !FScopeCombo->IsDroppedDown() && !FModeCombo->IsDroppedDown()) {
        Event->accept();
        if (FRunning)
            Stop();
        else
            done(Jorv::UI::mrCancel);
        return;
    }
    TViewForm::keyPressEvent(Event);
}

// Closes the window in two ways. During a walk it just records the wish, and WalkGrid calls it
// again after its loop; otherwise it ends any run and schedules the deletion.
void TfrmDatabaseSearch::done(int result)
{
    if (FWalking) {
        // The walk is inside its loop further up this stack: it ends first and closes.
        FStopping = true;
        FCloseAfterWalk = true;
        return;
    }
    Stop();
    // Stop merely asks, so a run still going is brought to its end here before the window is taken
    // apart.
    if (FRun->Running())
        FRun->FinishNow();
    FTimer->stop();
    // Unregistered now and not at deletion, so that a ShowDatabaseSearch in between builds a new
    // window instead of reusing this one.
    Detach();
    TViewForm::done(result);
    hide();
    // Deferred because the call often comes from a click or key handler of this window or its
    // buttons, which still has to return.
    deleteLater();
}

} // namespace Stelvane
