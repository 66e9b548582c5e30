/*
 * Keeps a modal window in step with an extension catalogue. The entries are copied, in the order
 * the grid's sorting asks for, into an in-memory data set whose hidden Index field holds each
 * row's position in the catalogue; the current row's entry is found through that number. Moving
 * between rows updates the details and the buttons, while a new sorting or a refresh rebuilds the
 * rows with that reaction switched off. The catalogue is read on the first show, not on
 * construction. Browse hands out the file and entry point that Locate stored.
 */
#include "View/ExtensionCatalogView.h"

#include "Common/DataPopupIntf.h"
#include "Common/ExtensionCatalog.h"
#include "Common/Settings.h"
#include "Controls/Button.h"
#include "Controls/DBGrid.h"
#include "Controls/GroupBox.h"
#include "Controls/Memo.h"
#include "Controls/MessageDlg.h"
#include "Controls/Panel.h"
#include "Data/MemDataSet.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Fields.h"
#include "System/Services.h"
#include "UI/OpenDialogIntf.h"
#include "UI/SafeOpen.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace Stelvane {

namespace {

// Looks the text up in the context "Stelvane" and not in one named after the class, as tr() would,
// so translations must be filed there.
QString CatalogViewText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// The defaults stand when there is no UX guide to ask; LayoutMetrics overwrites them otherwise.
struct TLayoutMetrics
{
    int MarginH = 11;
    int SmallestV = 4;
    int ButtonHeight = 23;
    int ButtonWidth = 75;
    int RelatedH = 6;
    int TextHeight = 21;
    int VertBaseUnits = 8;
    int HorzBaseUnits = 4;
};

// Asks the guide anew on each call, so callers work with its present values and must not expect
// two calls to agree after a change.
TLayoutMetrics LayoutMetrics()
{
    TLayoutMetrics m;
    if (const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide()) {
        m.MarginH = guide->GetSpacingDialogBoxMarginHorz();
        m.SmallestV = guide->GetSpacingSmallestSpaceBetweenControlsVert();
        m.ButtonHeight = guide->GetCommandButtonHeight();
        m.ButtonWidth = guide->GetCommandButtonWidth();
        m.RelatedH = guide->GetSpacingRelatedControlsHorz();
        m.TextHeight = guide->GetTextBoxHeight();
        // The base units are factors for the window size and the details height; a zero would
        // collapse both, so only positive values replace the defaults.
        if (guide->GetVertBaseUnits() > 0)
            m.VertBaseUnits = guide->GetVertBaseUnits();
        if (guide->GetHorzBaseUnits() > 0)
            m.HorzBaseUnits = guide->GetHorzBaseUnits();
    }
    return m;
}

// A sort key that compares texts as a person reads them: without case.
int CompareTexts(const QString &A, const QString &B)
{
    // Goes by Unicode value once case is ignored, not by locale: "abc" equals "ABC", and "é" comes
    // after "z".
    return QString::compare(A, B, Qt::CaseInsensitive);
}

} // namespace

// The catalogue stays unread here, so the window starts with an empty grid; showEvent loads and
// fills it.
TfrmExtensionCatalog::TfrmExtensionCatalog(QWidget *Owner)
    : TViewForm(Owner)
    , FCatalog(std::make_unique<TExtensionCatalog>())
{
    setObjectName(QStringLiteral("ExtensionCatalog"));
    setWindowTitle(CatalogViewText("Available extensions"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::WindowTitleHint);
    setModal(true);

    FDataSet = new Jorv::Data::TDLMemDataSet(this);
    FDataSet->setObjectName(QStringLiteral("CatalogDataSet"));
    CreateFields();
    FDataSource = new Jorv::System::TDataSource(this);
    FDataSource->setObjectName(QStringLiteral("CatalogDataSource"));
    FDataSource->SetDataSet(FDataSet);

    gbCatalog = new Jorv::Controls::TJorvGroupBox(this);
    gbCatalog->setObjectName(QStringLiteral("gbCatalog"));
    gbCatalog->SetAutoSize(false);
    gbCatalog->setTitle(u' ' + CatalogViewText("Extensions") + u' ');
    gbCatalog->setFocusPolicy(Qt::NoFocus);
    grdCatalog = new Jorv::Controls::TJorvDBGrid(gbCatalog);
    grdCatalog->setObjectName(QStringLiteral("grdCatalog"));
    grdCatalog->SetReadOnly(true);
    grdCatalog->SetCellSelect(false);
    grdCatalog->SetShowCellHints(true);
    grdCatalog->SetSorting(true);
    grdCatalog->SetShowFilter(false);
    grdCatalog->SetDataSource(FDataSource);
    // The window does the ordering itself: a changed sorting refills the data set through
    // PopulateCatalogGrid.
    grdCatalog->SetOnSortingChanged(Jorv::System::TNotifyEvent(this, &TfrmExtensionCatalog::SortingChanged));
    try {
        const auto popup = Jorv::System::GetService<IStelvaneDataPopup>();
        if (QMenu *menu = popup ? popup->GetPopupMenu() : nullptr) {
            // The menu belongs to the service, not to this window. The guarded pointer turns null
            // if the menu is destroyed first, and the request is then ignored.
            QPointer<QMenu> guarded = menu;
            grdCatalog->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(grdCatalog, &QWidget::customContextMenuRequested, this, [this, guarded](const QPoint &Pos) {
                if (guarded)
                    guarded->popup(grdCatalog->mapToGlobal(Pos));
            });
        }
    } catch (const std::exception &) {
        // Without the main window's popup service the grid has no menu.
    }
    auto *catalogLayout = new QVBoxLayout(gbCatalog);
    catalogLayout->addWidget(grdCatalog);

    gbDetails = new Jorv::Controls::TJorvGroupBox(this);
    gbDetails->setObjectName(QStringLiteral("gbDetails"));
    gbDetails->SetAutoSize(false);
    gbDetails->setTitle(u' ' + CatalogViewText("Details") + u' ');
    gbDetails->setFocusPolicy(Qt::NoFocus);
    memDetails = new Jorv::Controls::TJorvMemo(gbDetails);
    memDetails->setObjectName(QStringLiteral("memDetails"));
    memDetails->setReadOnly(true);
    memDetails->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *detailsLayout = new QVBoxLayout(gbDetails);
    detailsLayout->addWidget(memDetails);

    pnlBottom = new Jorv::Controls::TJorvPanel(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    // A null Click leaves the button without a handler. Close uses that: it carries the modal
    // result mrCancel instead, which Browse reports as false.
    const auto button = [this](const char *Name, const char *Caption,
                               void (TfrmExtensionCatalog::*Click)(QObject *)) {
        auto *b = new Jorv::Controls::TJorvButton(pnlBottom);
        b->setObjectName(QString::fromLatin1(Name));
        b->SetCaption(CatalogViewText(Caption));
        b->SetAutoWidth(true);
        if (Click)
            b->SetOnClick(Jorv::System::TNotifyEvent(this, Click));
        return b;
    };
    btnDownload = button("btnDownload", "Download Page...", &TfrmExtensionCatalog::btnDownloadClick);
    btnLocate = button("btnLocate", "Locate...", &TfrmExtensionCatalog::btnLocateClick);
    btnLocate->SetDefault(true);
    btnRefresh = button("btnRefresh", "Refresh List", &TfrmExtensionCatalog::btnRefreshClick);
    btnClose = button("btnClose", "Close", nullptr);
    btnClose->SetCancel(true);
    btnClose->SetModalResult(Jorv::UI::mrCancel);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->addStretch(1);
    for (Jorv::Controls::TJorvButton *b : {btnDownload, btnLocate, btnRefresh, btnClose})
        bottom->addWidget(b);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(gbCatalog, 1);
    outer->addWidget(gbDetails);
    outer->addWidget(pnlBottom);

    // Attached only now because CreateFields has already opened the data set, and a scroll at that
    // time would have reached the memo and the buttons before they existed.
    FDataSet->SetAfterScroll(Jorv::System::TDataSetNotifyEvent(this, &TfrmExtensionCatalog::CatalogAfterScroll));

    const TLayoutMetrics m = LayoutMetrics();
    // With the default units this is 120 * 4 = 480 by 34 * 8 = 272. It has to come before the move
    // below, which centres the window by its own size.
    resize(120 * m.HorzBaseUnits, 34 * m.VertBaseUnits);
    if (const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide())
        if (QWidget *main = guide->GetMainForm())
            move(main->geometry().center() - rect().center());
    AdjustCatalogLayout();
    // No row exists yet, so this disables Download Page and Locate until the catalogue is shown.
    UpdateCatalogButtons();
}

// FCatalog is a member and dies right after this body, while the data set and the data source are
// children that live on until the base class destructor. The handlers are therefore taken off
// first, and only then is the data set closed.
TfrmExtensionCatalog::~TfrmExtensionCatalog()
{
    // The entries go with the catalogue; no late scroll may ask for one.
    FDataSet->SetAfterScroll({});
    FDataSource->SetOnDataChange({});
    FDataSet->Close();
}

// FileName and EntryPoint are written only on mrOk; after a cancel the caller's strings keep their
// former values.
bool TfrmExtensionCatalog::Browse(const QString &RefreshURL, QString &FileName, QString &EntryPoint)
{
    TfrmExtensionCatalog form;
    form.SetRefreshURL(RefreshURL);
    if (form.exec() != Jorv::UI::mrOk)
        return false;
    FileName = form.SelectedFileName();
    EntryPoint = form.SelectedEntryPoint();
    return true;
}

// Fields are created in the order of the grid's columns, and all of them must exist before
// CreateDataSet. AdjustCatalogLayout addresses a column by its number, so a field inserted before
// Platforms means changing the number there too.
void TfrmExtensionCatalog::CreateFields()
{
    using namespace Jorv::System;
    const auto add = [this](TFieldType Type, const char *Name, const char *Caption, int Size) {
        TField *field = CreateFieldOfClass(DefaultFieldClass(Type), FDataSet);
        field->SetFieldName(QString::fromLatin1(Name));
        field->SetFieldKind(fkData);
        // Only the text fields pass a size. PopulateCatalogGrid cuts its texts to these same
        // lengths, so both places change together.
        if (Size > 0)
            field->SetSize(Size);
        if (Caption)
            field->SetDisplayLabel(CatalogViewText(Caption));
        field->SetDataSet(FDataSet);
        return field;
    };
    add(ftWideString, "Name", "Name", 60);
    add(ftWideString, "Summary", "What it does", 300);
    add(ftWideString, "License", "Licence", 60);
    add(ftWideString, "Platforms", "Builds", 30);
    // Holds the entry's position in the catalogue, which differs from the row number as soon as
    // the grid is sorted. It has no caption because it is hidden.
    add(ftInteger, "Index", nullptr, 0)->SetVisible(false);
    FDataSet->CreateDataSet();
    FDataSet->Open();
}

// Runs on construction, on the first show and on each resize, so it must stay repeatable: it sets
// absolute values and adds nothing up.
void TfrmExtensionCatalog::AdjustCatalogLayout()
{
    const TLayoutMetrics m = LayoutMetrics();
    const int bottomHeight = m.ButtonHeight + 2 * m.SmallestV;
    pnlBottom->setFixedHeight(bottomHeight);
    if (auto *bottom = qobject_cast<QHBoxLayout *>(pnlBottom->layout())) {
        bottom->setContentsMargins(m.MarginH, m.SmallestV, m.MarginH, m.SmallestV);
        bottom->setSpacing(m.RelatedH);
    }
    for (Jorv::Controls::TJorvButton *b : {btnDownload, btnLocate, btnRefresh, btnClose})
        b->setFixedHeight(m.ButtonHeight);
    // A quarter of the window, but not less than nine base units: with the default of 8, a height
    // of 400 gives 100 and a height of 200 gives 72.
    gbDetails->setFixedHeight(std::max(9 * m.VertBaseUnits, height() / 4));
    // The last of the columns shown (the position is hidden).
    grdCatalog->SetStretchColumn(3);
}

// Adds up margins, rows, the smallest details box and the button bar. With the default metrics 12
// rows take 252 + 72 + 31 = 355, plus the margins. The 9 base units repeat the lower bound in
// AdjustCatalogLayout and must follow it.
int TfrmExtensionCatalog::CatalogHeightForRows(int Rows) const
{
    const TLayoutMetrics m = LayoutMetrics();
    const QMargins catalogMargins = gbCatalog->layout()->contentsMargins();
    const QMargins detailsMargins = gbDetails->layout()->contentsMargins();
    // Before the first layout pass the grid still sits at 0, so the layout's margin stands in for
    // its position.
    const int gridTop = grdCatalog->geometry().top() > 0 ? grdCatalog->geometry().top() : catalogMargins.top();
    return gridTop + catalogMargins.top() + detailsMargins.top() + Rows * m.TextHeight + 9 * m.VertBaseUnits
           + m.ButtonHeight + 2 * m.SmallestV;
}

// Wide enough for all four buttons in one row and high enough for five list rows. If no caption
// needs more than the default 75, the width is 22 + 4 * (75 + 6) = 346.
QSize TfrmExtensionCatalog::GetMinimumClientSize() const
{
    const TLayoutMetrics m = LayoutMetrics();
    int width = 2 * m.MarginH;
    for (Jorv::Controls::TJorvButton *b : {btnDownload, btnLocate, btnRefresh, btnClose})
        width += std::max(m.ButtonWidth, b->sizeHint().width()) + m.RelatedH;
    return QSize(width, CatalogHeightForRows(5));
}

void TfrmExtensionCatalog::showEvent(QShowEvent *event)
{
    TViewForm::showEvent(event);
    // Loading and sizing happen once; showing the window again keeps its rows, its size and the
    // current entry.
    if (FShownOnce)
        return;
    FShownOnce = true;
    AdjustCatalogLayout();
    // A placement that was restored wins over the height for twelve rows.
    if (!PlacementApplied())
        resize(width(), CatalogHeightForRows(12));
    // The message survives the filling below when there are no entries, because ShowEntryDetails
    // writes to the memo only for a current entry.
    if (!FCatalog->Load())
        memDetails->setPlainText(CatalogViewText("The extension list could not be read."));
    PopulateCatalogGrid();
}

void TfrmExtensionCatalog::resizeEvent(QResizeEvent *event)
{
    TViewForm::resizeEvent(event);
    AdjustCatalogLayout();
}

// Sorts positions and leaves the catalogue itself untouched. Without a sorted column the result is
// 0, 1, 2 and so on, the catalogue's own order.
std::vector<qsizetype> TfrmExtensionCatalog::SortedPositions() const
{
    std::vector<qsizetype> positions(size_t(FCatalog->Count()));
    for (qsizetype i = 0; i < FCatalog->Count(); ++i)
        positions[size_t(i)] = i;
    const std::vector<Jorv::Controls::TJorvSortColumn> &sorted = grdCatalog->SortedColumns();
    if (sorted.empty())
        return positions;
    // Reads the full texts from the catalogue, not the shortened ones in the data set, so entries
    // that differ only beyond the cut still sort correctly.
    const auto text = [this](qsizetype Position, const QString &Field) {
        const TCatalogEntry &entry = FCatalog->Items(Position);
        if (Field == QLatin1String("Name"))
            return entry.Name();
        if (Field == QLatin1String("Summary"))
            return entry.Summary();
        if (Field == QLatin1String("License"))
            return entry.License();
        if (Field == QLatin1String("Platforms"))
            return entry.PlatformText();
        // An unknown field gives equal texts for all entries and so leaves the decision to the
        // next column.
        return QString();
    };
    // The first column that differs decides, and full ties keep the catalogue's order in either
    // direction. For the names "b", "A", "a" the ascending result is 1, 2, 0 and the descending
    // one 0, 1, 2.
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype A, qsizetype B) {
        for (const Jorv::Controls::TJorvSortColumn &column : sorted) {
            const int order = CompareTexts(text(A, column.FieldName), text(B, column.FieldName));
            if (order != 0)
                return column.Descending ? order > 0 : order < 0;
        }
        return false;
    });
    return positions;
}

void TfrmExtensionCatalog::PopulateCatalogGrid()
{
    // Must be read before the data set closes, since the current entry is found through the
    // current row.
    const TCatalogEntry *current = CurrentCatalogEntry();
    qsizetype keep = -1;
    for (qsizetype i = 0; current && i < FCatalog->Count(); ++i)
        if (&FCatalog->Items(i) == current)
            keep = i;
    // Appending and moving below would each trigger the scroll handler; the flag silences it and
    // DisableControls keeps the grid from following each step.
    FPopulating = true;
    FDataSet->DisableControls();
    try {
        // Closing and reopening is what empties the list; no row is deleted singly.
        FDataSet->Close();
        FDataSet->Open();
        for (const qsizetype position : SortedPositions()) {
            const TCatalogEntry &entry = FCatalog->Items(position);
            FDataSet->Append();
            FDataSet->FieldByName(QStringLiteral("Name"))->SetAsString(entry.Name().left(60));
            FDataSet->FieldByName(QStringLiteral("Summary"))->SetAsString(entry.Summary().left(300));
            FDataSet->FieldByName(QStringLiteral("License"))->SetAsString(entry.License().left(60));
            FDataSet->FieldByName(QStringLiteral("Platforms"))->SetAsString(entry.PlatformText().left(30));
            FDataSet->FieldByName(QStringLiteral("Index"))->SetAsInteger(int(position));
            FDataSet->Post();
        }
        FDataSet->First();
        // After a new sorting the entry that was current stays current.
        if (keep >= 0)
            while (!FDataSet->Eof() && FDataSet->FieldByName(QStringLiteral("Index"))->AsInteger() != keep)
                FDataSet->Next();
        // The search ran off the end, or the list is empty; go back to the first row if there is
        // one.
        if (FDataSet->Eof())
            FDataSet->First();
    } catch (...) {
        // Both switches must be undone before the exception leaves, or the grid would stay frozen
        // and the details would no longer follow it.
        FDataSet->EnableControls();
        FPopulating = false;
        throw;
    }
    FDataSet->EnableControls();
    FPopulating = false;
    // The scrolls were ignored during the filling, so the details and buttons are brought up to
    // date once here.
    ShowEntryDetails();
}

void TfrmExtensionCatalog::SortingChanged(QObject *)
{
    PopulateCatalogGrid();
}

void TfrmExtensionCatalog::CatalogAfterScroll(Jorv::System::TDataSet *)
{
    if (!FPopulating)
        ShowEntryDetails();
}

// The result points into the catalogue and is not the caller's to delete.
const TCatalogEntry *TfrmExtensionCatalog::CurrentCatalogEntry() const
{
    if (!FDataSet->Active() || FDataSet->IsEmpty())
        return nullptr;
    const qint64 position = FDataSet->FieldByName(QStringLiteral("Index"))->AsLargeInt();
    // Rows can be older than the catalogue: after a refresh that leaves 5 entries, a row still
    // holding Index 9 yields null until the grid is refilled.
    if (position < 0 || position >= FCatalog->Count())
        return nullptr;
    return &FCatalog->Items(position);
}

// Without a current entry the memo keeps its text, but the buttons are updated in either case.
// Optional lines appear only when the entry has something to say.
void TfrmExtensionCatalog::ShowEntryDetails()
{
    if (const TCatalogEntry *entry = CurrentCatalogEntry()) {
        QStringList lines;
        lines << entry->Summary() << QString();
        if (!entry->Publisher().isEmpty())
            lines << CatalogViewText("Published by %1").arg(entry->Publisher());
        if (!entry->License().isEmpty())
            lines << CatalogViewText("Licence: %1").arg(entry->License());
        if (!entry->LicenseNote().isEmpty())
            lines << entry->LicenseNote();
        if (!entry->FileName().isEmpty())
            lines << CatalogViewText("Look for: %1").arg(entry->FileName());
        if (!entry->RunsHere())
            lines << QString()
                  << CatalogViewText("There is no %1 build of this extension. Stelvane can only load extensions of its "
                                     "own architecture.")
                         .arg(TCatalogEntry::OwnBuildText());
        if (!entry->Notes().isEmpty())
            lines << QString() << entry->Notes();
        if (!FCatalog->Updated().isEmpty())
            lines << QString() << CatalogViewText("List updated %1").arg(FCatalog->Updated());
        memDetails->setPlainText(lines.join(u'\n'));
    }
    UpdateCatalogButtons();
}

void TfrmExtensionCatalog::UpdateCatalogButtons()
{
    const TCatalogEntry *entry = CurrentCatalogEntry();
    // A catalogue comes from outside: only a web or mail address may open.
    btnDownload->setEnabled(entry && Jorv::UI::IsSafeUrl(QUrl(entry->PageToOpen())));
    btnLocate->setEnabled(entry != nullptr);
}

void TfrmExtensionCatalog::btnDownloadClick(QObject *)
{
    const TCatalogEntry *entry = CurrentCatalogEntry();
    // Checked here as well because the method is public and can be called while the button is
    // disabled.
    if (!entry || entry->PageToOpen().isEmpty())
        return;
    Jorv::UI::SafeOpenUrl(QUrl(entry->PageToOpen()));
}

void TfrmExtensionCatalog::btnLocateClick(QObject *)
{
    const TCatalogEntry *entry = CurrentCatalogEntry();
    if (!entry)
        return;
    auto dialog = Jorv::System::GetService<Jorv::UI::IOpenDialog>();
    if (!dialog)
        return;
    dialog->SetIsSaveDialog(false);
    dialog->SetTitle(CatalogViewText("Look for: %1").arg(entry->FileName()));
    dialog->SetFileName(entry->FileName());
    dialog->SetDefaultExt(QStringLiteral("so"));
    dialog->SetFilter(CatalogViewText("Shared libraries") + QStringLiteral(" (*.so*)|*.so*|")
                      + CatalogViewText("All files") + QStringLiteral(" (*)|*"));
    // Added to the options already set, not put in their place.
    dialog->SetOptions(dialog->GetOptions() | Jorv::UI::ofPathMustExist | Jorv::UI::ofFileMustExist);
    dialog->SetInitialDir(StelvaneSettings().GetValues(QStringLiteral("LastExtensionDirectory")));
    if (!dialog->Execute())
        return;
    // Stored only once the user has accepted a file; done then ends exec with mrOk, and Browse
    // reads both values.
    FSelectedFileName = dialog->GetFileName();
    FSelectedEntryPoint = entry->EntryPoint();
    done(Jorv::UI::mrOk);
}

void TfrmExtensionCatalog::btnRefreshClick(QObject *)
{
    if (FRefreshURL.isEmpty())
        return;
    QString error;
    bool refreshed = false;
    // Override cursors are stacked, so this one needs exactly one restore on each way out,
    // including an exception. It is restored before the messages below, which would otherwise show
    // the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        refreshed = FCatalog->Refresh(FRefreshURL, error);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The rows are rebuilt only after success; on failure they stay as they are and the
    // catalogue's error text is shown.
    if (refreshed) {
        PopulateCatalogGrid();
        Jorv::Controls::JorvMessageDlg(CatalogViewText("The extension list is up to date (%1).").arg(FCatalog->Updated()),
                                       Jorv::Controls::mtInformation, {Jorv::Controls::mbOK}, 0);
    } else {
        Jorv::Controls::JorvMessageDlg(error, Jorv::Controls::mtWarning, {Jorv::Controls::mbOK}, 0);
    }
}

} // namespace Stelvane
