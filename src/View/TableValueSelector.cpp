/*
 * Lets the user pick one field value from the rows of a table and hands it back to the caller. The
 * static entry builds a parentless form, opens a select over the whole table, puts the current
 * value's row in place, runs the window and compares the picked value with the old one. The query
 * feeds a data source and that feeds the grid, so a move in the grid is a move in the query, and
 * the result is read from the query's current row. A sort change in the grid header is turned into
 * the query's order clause.
 */
#include "View/TableValueSelector.h"

#include "Controls/Button.h"
#include "Controls/DBGrid.h"
#include "Controls/Panel.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Query.h"
#include "UI/Scaling.h"
#include "UI/SettingsIntfVcl.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

namespace Stelvane {

using Jorv::Controls::TJorvButton;
using Jorv::Controls::TJorvDBGrid;
using Jorv::Controls::TJorvPanel;

namespace {

// A local static exists from its first use on, whatever the order in which other files' statics
// are built. While it holds no function, the real modal loop runs.
TfrmTableValueSelector::TModalRunner &selectorModalRunner()
{
    static TfrmTableValueSelector::TModalRunner runner;
    return runner;
}

// Every part quoted: the names come from a database file, not from the program.
QString SelectorTableSQL(const QString &TableName)
{
    QString schema;
    QString name;
    // The parts are quoted one by one with a bare dot between them: main.Orders becomes two quoted
    // names. Quoted as a whole it would be a single name that contains a dot.
    Jorv::Data::SplitQualifiedName(TableName, schema, name);
    if (schema.isEmpty())
        return Jorv::Data::QuoteIdentifierAlways(name);
    return Jorv::Data::QuoteIdentifierAlways(schema) + u'.' + Jorv::Data::QuoteIdentifierAlways(name);
}

} // namespace

void TfrmTableValueSelector::SetModalRunner(TModalRunner Runner)
{
    // The runner stays in force for every later selection; an empty one brings the modal loop
    // back.
    selectorModalRunner() = std::move(Runner);
}

TfrmTableValueSelector::TfrmTableValueSelector(QWidget *AOwner)
    : TViewForm(AOwner)
{
    setObjectName(QStringLiteral("TableValueSelector"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    // SelectTableValue gives the form no owner, so the size is measured against the active
    // window's screen, then the primary one, then a fixed size.
    QScreen *screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen()
                                                   : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    // At most nine tenths of the free area is taken: where scaling leaves 760 by 560 unchanged, an
    // area of 800 by 600 gives 720 by 540.
    resize(std::min(Jorv::UI::ScaleByDpi(760), available.width() * 9 / 10),
           std::min(Jorv::UI::ScaleByDpi(560), available.height() * 9 / 10));
    SetPlacementKey(QStringLiteral("TableValueSelector"));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    FPanelMain = new TJorvPanel(this);
    FPanelMain->setObjectName(QStringLiteral("PanelMain"));
    FPanelRight = new TJorvPanel(FPanelMain);
    FPanelRight->setObjectName(QStringLiteral("PanelRight"));
    FOKButton = new TJorvButton(FPanelRight);
    FOKButton->setObjectName(QStringLiteral("OKButton"));
    FOKButton->SetCaption(QCoreApplication::translate("Stelvane", "OK"));
    FOKButton->SetModalResult(Jorv::UI::mrOk);
    FOKButton->setDefault(true);
    FCancelButton = new TJorvButton(FPanelRight);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    FCancelButton->SetCaption(QCoreApplication::translate("Stelvane", "Cancel"));
    FCancelButton->SetModalResult(Jorv::UI::mrCancel);

    FQuery = new Jorv::SQLite3::TDLQuery(this);
    FDataSource = new Jorv::System::TDataSource(this);
    FDataSource->SetDataSet(FQuery);
    FDataGrid = new TJorvDBGrid(FPanelMain);
    FDataGrid->setObjectName(QStringLiteral("DataGrid"));
    FDataGrid->SetReadOnly(true);
    FDataGrid->SetSorting(true);
    FDataGrid->SetDataSource(FDataSource);
    // Without settings the grid keeps its own defaults.
    if (std::shared_ptr<Jorv::UI::IUISettings> settings = Jorv::UI::UISettings()) {
        FDataGrid->SetShowFilter(settings->ShowFilter());
        FDataGrid->SetShowCellHints(settings->ShowCellHints());
        FDataGrid->SetCellAutoHeight(settings->CellAutoHeight());
        FDataGrid->SetShowImages(settings->ShowImages());
        FDataGrid->SetShowNullValues(settings->ShowNullValues());
        FDataGrid->SetShowHyperlinks(settings->ShowHyperlinks());
        FDataGrid->SetHighlightSuspiciousValues(settings->HighlightSuspiciousValues());
    }
    QHeaderView *header = FDataGrid->View()->horizontalHeader();
    header->setSortIndicatorShown(true);
    // Section -1 means that no column is sorted. It is set before the signal is connected, so this
    // reset does not reach GridSortingChanged.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { GridSortingChanged(); });

    // The buttons were created before the grid, so the order of creation alone would put them
    // first.
    setTabOrder(FDataGrid, FOKButton);
    setTabOrder(FOKButton, FCancelButton);
    UpdateLayout();
}

TfrmTableValueSelector::~TfrmTableValueSelector()
{
    // The grid lets go of the data before the query closes. The child objects themselves are
    // deleted only after this body, by the base class.
    FDataGrid->SetDataSource(nullptr);
    FQuery->Close();
}

void TfrmTableValueSelector::UpdateLayout()
{
    std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    const int marginH = guide ? guide->GetSpacingDialogBoxMarginHorz() : 11;
    const int marginV = guide ? guide->GetSpacingDialogBoxMarginVert() : 11;
    const int buttonH = guide ? guide->GetCommandButtonHeight() : 23;
    const int between = guide ? guide->GetSpacingBetweenButtonsVert() : 7;
    const int comboH = guide ? guide->GetComboBoxHeight() : 23;

    const int buttonWidth = std::max(FOKButton->GetOptimalWidth(), FCancelButton->GetOptimalWidth());
    // The right panel carries a margin on both sides of the buttons, so the grid can end right at
    // its edge. With a width of 760, buttons of 75 and margins of 11, the panel takes 97 and the
    // grid 652, from 11 to 662.
    const int rightWidth = buttonWidth + 2 * marginH;
    FPanelMain->setGeometry(rect());
    const QRect main = FPanelMain->rect();
    FPanelRight->setGeometry(main.width() - rightWidth, 0, rightWidth, main.height());
    FOKButton->setGeometry(marginH, marginV, buttonWidth, buttonH);
    FCancelButton->setGeometry(marginH, marginV + buttonH + between, buttonWidth, buttonH);
    FDataGrid->setGeometry(marginH, marginV, std::max(0, main.width() - rightWidth - marginH),
                           std::max(0, main.height() - 2 * marginV));

    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    // The smallest height has room for five buttons with their gaps, both margins, a combo box and
    // the window frame. The fallback metrics give 115 + 28 + 22 + 23 = 188; with a caption of 24
    // and a frame of 4 that is 220, and the width follows as 293.
    const int minHeight = 5 * buttonH + 4 * between + 2 * marginV + comboH + caption + 2 * frame;
    SetMinimumClientSize(QSize(minHeight * 4 / 3, minHeight));
}

void TfrmTableValueSelector::resizeEvent(QResizeEvent *Event)
{
    TViewForm::resizeEvent(Event);
    UpdateLayout();
}

void TfrmTableValueSelector::showEvent(QShowEvent *Event)
{
    TViewForm::showEvent(Event);
    FDataGrid->setFocus();
}

void TfrmTableValueSelector::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        done(Jorv::UI::mrCancel);
        return;
    }
    TViewForm::keyPressEvent(Event);
}

void TfrmTableValueSelector::ApplySortOrder()
{
    // The sorting the user chose in the grid, as the query's order clause.
    const QHeaderView *header = FDataGrid->View()->horizontalHeader();
    // The section is -1 when nothing is sorted; then, or when the column has no field, the clause
    // stays empty.
    const int column = header->sortIndicatorSection();
    QString clause;
    if (column >= 0 && size_t(column) < FDataGrid->Columns().size() && FDataGrid->Columns()[size_t(column)].Field)
        clause = Jorv::Data::QuoteIdentifierAlways(FDataGrid->Columns()[size_t(column)].Field->FieldName())
                 + (header->sortIndicatorOrder() == Qt::DescendingOrder ? QStringLiteral(" desc")
                                                                        : QStringLiteral(" asc"));
    // An empty clause is handed over too, so that it replaces an earlier order.
    FQuery->SetOrderClause(clause);
}

void TfrmTableValueSelector::GridSortingChanged()
{
    // Before the query is open there is no row to keep.
    if (!FQuery->Active())
        return;
    Jorv::System::TField *field = FQuery->FindField(FFieldName);
    // The value is taken before the new order is applied, because afterwards another row may be
    // current. Sorting with 42 current ends with a search for 42.
    const Jorv::System::Variant current = field ? field->AsVariant() : Jorv::System::Variant();
    ApplySortOrder();
    if (field && !current.IsEmpty())
        FQuery->Locate(FFieldName, current, {});
}

bool TfrmTableValueSelector::SelectTableValue(Jorv::SQLite3::TDLSQLiteDatabase *Database, const QString &TableName,
                                              const QString &FieldName, Jorv::System::Variant &Value)
{
    // The form goes on every way out, exceptions included, and its destructor closes the query.
    std::unique_ptr<TfrmTableValueSelector> form(new TfrmTableValueSelector(nullptr));
    form->setWindowTitle(QCoreApplication::translate("Stelvane", "Select foreign key ")
                         + Jorv::Data::RequoteQualifiedNameIfNeeded(TableName) + u'.'
                         + Jorv::Data::QuoteIdentifierIfNeeded(FieldName));
    if (std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide())
        form->setFont(guide->GetMainFont());
    form->FFieldName = FieldName;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor restores the cursor at the end of this block, also when Open throws, and
        // so before the window is run.
        struct TCursorBack
        {
            ~TCursorBack() { QGuiApplication::restoreOverrideCursor(); }
        } back;
        form->FQuery->SetDatabase(Database);
        form->FQuery->SetSQLText(QStringLiteral("select * from ") + SelectorTableSQL(TableName));
        form->FQuery->SetReadOnly(true);
        form->FQuery->Open();
        // A null or unset value has no row to look for, so the query stays where Open left it.
        if (!Value.IsNull() && !Value.IsEmpty())
            form->FQuery->Locate(FieldName, Value, {});
    }
    const TModalRunner &runner = selectorModalRunner();
    const int result = runner ? runner(*form) : form->exec();
    if (result != Jorv::UI::mrOk)
        return false;
    Jorv::System::TField *field = form->FQuery->FieldByName(FieldName);
    // Read while the form still lives, since the query is its child.
    const Jorv::System::Variant picked = field->AsVariant();
    if (!Value.IsEmpty() && Jorv::System::VarCompareValue(picked, Value) == Jorv::System::vrEqual)
        return false;
    // Null picked over null counts as no change, whatever the comparison above made of it.
    if (picked.IsNull() && Value.IsNull())
        return false;
    Value = picked;
    return true;
}

} // namespace Stelvane
