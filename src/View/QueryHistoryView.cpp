/*
 * Shows the recorded query runs in one non-modal window where they can be searched, reopened,
 * copied and deleted. RefreshList gathers pointers to the matching store entries in FShown and
 * writes one dataset row for each, which the grid displays. The hidden Entry field holds the row's
 * index into FShown, and this is how the current row leads back to its entry. The window takes the
 * store's OnChange handler in showEvent and gives it back in Detach; in between, each reported
 * change rebuilds the list.
 */
#include "View/QueryHistoryView.h"

#include "Common/HiresTimer.h"
#include "Common/QueryHistory.h"
#include "Common/Settings.h"
#include "Controls/Button.h"
#include "Controls/DBGrid.h"
#include "Controls/Edit.h"
#include "Controls/Labels.h"
#include "Controls/MessageDlg.h"
#include "Controls/Panel.h"
#include "Controls/ToggleSwitch.h"
#include "Data/Blobs.h"
#include "Data/DateTime.h"
#include "Data/MemDataSet.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Fields.h"
#include "UI/UxGuideIntf.h"
#include "Common/DataPopupIntf.h"
#include "System/Services.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace Stelvane {

using Jorv::System::TField;

namespace {

QPointer<TfrmQueryHistory> &queryHistoryWindow()
{
    // A QPointer turns null when the window is deleted, whichever way that happens, so callers
    // test it instead of meeting a dangling pointer.
    static QPointer<TfrmQueryHistory> window;
    return window;
}

QString QueryHistoryText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// The SQL column: the whole text as its value, one grid line of it as its text.
class TQueryHistorySQLField : public Jorv::Data::TDLWideMemoField
{
public:
    // The entry is fetched through a callback on each request, because one field object serves all
    // rows and the current row keeps moving.
    TQueryHistorySQLField(QObject *Owner, std::function<const TQueryHistoryEntry *()> Entry)
        : Jorv::Data::TDLWideMemoField(Owner), FEntry(std::move(Entry))
    {}

protected:
    void GetText(QString &Text, bool DisplayText) const override
    {
        // A null value, or a row whose index leads to no entry, falls back to the text of the base
        // class.
        const TQueryHistoryEntry *entry = IsNull() ? nullptr : FEntry();
        if (!entry) {
            Jorv::Data::TDLWideMemoField::GetText(Text, DisplayText);
            return;
        }
        Text = TfrmQueryHistory::SQLText(*entry, DisplayText);
    }

private:
    std::function<const TQueryHistoryEntry *()> FEntry;
};

} // namespace

// ---- the class operations

TfrmQueryHistory *TfrmQueryHistory::Instance()
{
    return queryHistoryWindow().data();
}

void TfrmQueryHistory::ShowQueryHistory(const TOpenSQL &OpenSQL)
{
    ShowQueryHistory(OpenSQL, GetQueryHistory());
}

void TfrmQueryHistory::ShowQueryHistory(const TOpenSQL &OpenSQL, TQueryHistory &Store)
{
    // An open window is reused and keeps the store it was built with; Store matters only when a
    // new window is made. The open callback is replaced on every call.
    TfrmQueryHistory *form = queryHistoryWindow().data();
    if (!form) {
        form = new TfrmQueryHistory(Store);
        if (std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide())
            form->setFont(guide->GetMainFont());
        // The constructor laid the window out before the font was set. Button widths come from
        // their size hints, which depend on the font, so the step runs again.
        form->LayoutStep();
        queryHistoryWindow() = form;
    }
    form->FOnOpenSQL = OpenSQL;
    form->show();
    // show() leaves a minimized window minimized, so it needs showNormal as well.
    if (form->isMinimized())
        form->showNormal();
    form->raise();
    form->activateWindow();
}

void TfrmQueryHistory::CloseQueryHistory()
{
    TfrmQueryHistory *form = queryHistoryWindow().data();
    if (!form)
        return;
    form->Detach();
    delete form;
}

// ---- the window

TfrmQueryHistory::TfrmQueryHistory(TQueryHistory &Store) : TViewForm(nullptr), FStore(Store)
{
    setObjectName(QStringLiteral("QueryHistory"));
    setWindowTitle(QueryHistoryText("Query History"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
                   | Qt::WindowTitleHint);
    setModal(false);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    PersistPlacementAs(QStringLiteral("QueryHistory"));

    FDataSet = new Jorv::Data::TDLMemDataSet(this);
    FDataSet->setObjectName(QStringLiteral("HistoryDataSet"));
    // Also creates and opens the dataset, so the grid finds its columns ready when it gets the
    // data source below.
    CreateFields();
    FDataSource = new Jorv::System::TDataSource(this);
    FDataSource->SetDataSet(FDataSet);

    FTopPanel = new Jorv::Controls::TJorvPanel(this);
    FTopPanel->setObjectName(QStringLiteral("TopPanel"));
    FSearchEdit = new Jorv::Controls::TJorvEdit(FTopPanel);
    FSearchEdit->setObjectName(QStringLiteral("edtSearch"));
    FSearchEdit->setPlaceholderText(QueryHistoryText("Type to search the text, the database and the error"));
    FSummary = new Jorv::Controls::TJorvLabel(FTopPanel);
    FSummary->setObjectName(QStringLiteral("lblSummary"));

    FGrid = new Jorv::Controls::TJorvDBGrid(this);
    FGrid->setObjectName(QStringLiteral("grdHistory"));
    FGrid->SetReadOnly(true);
    FGrid->SetCellSelect(false);
    FGrid->SetShowCellHints(true);
    // Sorting changes the order of the rows but not of FShown. The Entry value moves with its row,
    // so SelectedEntry still finds the right entry.
    FGrid->SetSorting(true);
    // The SQL column, counted among the columns the grid shows (the entry's position is
    // hidden).
    FGrid->SetStretchColumn(2);
    FGrid->SetDataSource(FDataSource);
    FGrid->SetOnDblClick(Jorv::System::TNotifyEvent(this, &TfrmQueryHistory::GridDblClick));
    try {
        const auto popup = Jorv::System::GetService<IStelvaneDataPopup>();
        if (QMenu *menu = popup ? popup->GetPopupMenu() : nullptr) {
            // The menu comes from the popup service and is not owned here. The QPointer makes a
            // right click do nothing once the menu has been deleted.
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

    FButtonPanel = new Jorv::Controls::TJorvPanel(this);
    FButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    FRecord = new Jorv::Controls::TJorvToggleSwitch(FButtonPanel);
    FRecord->setObjectName(QStringLiteral("chkRecord"));
    FRecord->setText(QueryHistoryText("Record new runs"));
    // clicked is emitted for a click but not for setChecked, so loading the switch in showEvent
    // does not write the setting back.
    connect(FRecord, &QAbstractButton::clicked, this, [this](bool Checked) {
        StelvaneSettings().setProperty("QueryHistoryEnabled", Checked);
    });
    const auto button = [this](const char *Name, const char *Caption, void (TfrmQueryHistory::*Click)(QObject *)) {
        auto *b = new Jorv::Controls::TJorvButton(FButtonPanel);
        b->setObjectName(QString::fromLatin1(Name));
        b->SetCaption(QueryHistoryText(Caption));
        if (Click)
            b->SetOnClick(Jorv::System::TNotifyEvent(this, Click));
        return b;
    };
    FOpenButton = button("btnOpen", "Open in New Tab", &TfrmQueryHistory::OpenClick);
    FOpenButton->SetDefault(true);
    FCopyButton = button("btnCopy", "Copy SQL", &TfrmQueryHistory::CopyClick);
    FDeleteButton = button("btnDelete", "Delete", &TfrmQueryHistory::DeleteClick);
    FClearButton = button("btnClear", "Clear All...", &TfrmQueryHistory::ClearClick);
    // Close gets no click handler; it works through the cancel flag and the modal result set
    // below.
    FCloseButton = button("btnClose", "Close", nullptr);
    FCloseButton->SetCancel(true);
    FCloseButton->SetModalResult(Jorv::UI::mrCancel);

    FSearchTimer = new QTimer(this);
    FSearchTimer->setSingleShot(true);
    FSearchTimer->setInterval(SearchDelayMs);
    connect(FSearchTimer, &QTimer::timeout, this, [this] {
        FSearchTimer->stop();
        RefreshList();
    });
    // Each keystroke restarts the single-shot timer, so the list is rebuilt once typing has paused
    // for SearchDelayMs and not for every letter.
    connect(FSearchEdit, &QLineEdit::textChanged, this, [this] {
        FSearchTimer->stop();
        FSearchTimer->start();
    });

    // Every move of the current row updates the buttons, once they exist.
    FDataSource->SetOnDataChange(Jorv::System::TDataChangeEvent(this, &TfrmQueryHistory::DataChanged));

    LayoutStep();
    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    // The size is counted in base units so that it grows with the font: units of 7 by 15 pixels
    // give 910 by 510. Units of zero or less are skipped, as they would give an empty window.
    if (guide && guide->GetHorzBaseUnits() > 0 && guide->GetVertBaseUnits() > 0)
        resize(130 * guide->GetHorzBaseUnits(), 34 * guide->GetVertBaseUnits());
    // rect().center() is half the window's own size, so centring over the main form has to follow
    // the resize.
    if (QWidget *main = guide ? guide->GetMainForm() : nullptr)
        move(main->geometry().center() - rect().center());
    UpdateButtons();
}

TfrmQueryHistory::~TfrmQueryHistory()
{
    // Detach may already have run from done or CloseQueryHistory. A second run changes nothing, as
    // it clears only what still points to this window.
    Detach();
    // The handler goes before the dataset is closed, so that closing cannot call UpdateButtons on
    // a window being destroyed.
    FDataSource->SetOnDataChange({});
    FDataSet->Close();
}

void TfrmQueryHistory::Detach()
{
    FSearchTimer->stop();
    // The store has a single handler slot, so it is cleared only while it still holds this
    // window's handler; one set by someone else stays.
    if (FStore.OnChange == Jorv::System::TNotifyEvent(this, &TfrmQueryHistory::StoreChanged))
        FStore.OnChange = {};
    // done deletes the window later, not at once. Forgetting it here makes a ShowQueryHistory call
    // in between build a new window instead of reviving the dying one.
    if (queryHistoryWindow().data() == this)
        queryHistoryWindow() = nullptr;
}

void TfrmQueryHistory::CreateFields()
{
    using namespace Jorv::System;
    // Sets name, kind, size and label before attaching the field to the dataset. A size of 0
    // leaves the field's own size, and a null caption leaves its own label.
    const auto add = [this](TField *Field, const char *Name, const char *Caption, int Size = 0) {
        Field->SetFieldName(QString::fromLatin1(Name));
        Field->SetFieldKind(fkData);
        if (Size > 0)
            Field->SetSize(Size);
        if (Caption)
            Field->SetDisplayLabel(QueryHistoryText(Caption));
        Field->SetDataSet(FDataSet);
        return Field;
    };
    const auto typed = [this](TFieldType Type) { return CreateFieldOfClass(DefaultFieldClass(Type), FDataSet); };
    add(typed(ftInteger), "Entry", nullptr)->SetVisible(false);
    add(new Jorv::Data::TDLDateTimeField(FDataSet), "Time", "Run at");
    add(typed(ftWideString), "Database", "Database", 80);
    add(new TQueryHistorySQLField(FDataSet,
                                  [this]() -> const TQueryHistoryEntry * {
                                      // The index is read from the current row each time. It is
                                      // range-checked because RefreshList refills FShown before it
                                      // replaces the old rows, so the two can briefly disagree.
                                      const qint64 position = FDataSet->FieldByName(QStringLiteral("Entry"))->AsLargeInt();
                                      return position >= 0 && position < qint64(FShown.size()) ? FShown[size_t(position)]
                                                                                              : nullptr;
                                  }),
        "SQL", "SQL");
    add(typed(ftWideString), "Duration", "Took", 30);
    add(typed(ftLargeint), "Changes", "Rows changed");
    // The size matches the cut to 400 characters in RefreshList; change both together.
    add(typed(ftWideString), "Outcome", "Result", 400);
    // The dataset is created from the fields attached above, so a new field has to be added before
    // this call.
    FDataSet->CreateDataSet();
    FDataSet->Open();
}

void TfrmQueryHistory::LayoutStep()
{
    // Without a guide the fixed pixel values apply, so the window can be laid out in any case.
    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    const int marginH = guide ? guide->GetSpacingDialogBoxMarginHorz() : 11;
    const int marginV = guide ? guide->GetSpacingDialogBoxMarginVert() : 11;
    const int related = guide ? guide->GetSpacingRelatedControlsHorz() : 6;
    const int unrelated = guide ? guide->GetSpacingUnrelatedControlsHorz() : 11;
    const int textHeight = guide ? guide->GetTextBoxHeight() : 21;
    const int buttonHeight = guide ? guide->GetCommandButtonHeight() : 23;
    const int buttonWidth = guide ? guide->GetCommandButtonWidth() : 75;

    // Qt lets a widget have only one layout, so the old one must go before a new one is installed.
    // Deleting a layout leaves the widgets in it alive, which lets this step run repeatedly.
    delete layout();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    delete FTopPanel->layout();
    auto *top = new QHBoxLayout(FTopPanel);
    top->setContentsMargins(marginH, marginV, marginH, marginV);
    top->setSpacing(unrelated);
    FSearchEdit->setFixedHeight(textHeight);
    top->addWidget(FSearchEdit, 1);
    top->addWidget(FSummary, 0, Qt::AlignVCenter);
    // With the fallback values this is 21 + 2 * 11 = 43 pixels; the button panel below gets 23 + 2
    // * 11 = 45.
    FTopPanel->setFixedHeight(textHeight + 2 * marginV);

    delete FButtonPanel->layout();
    auto *bottom = new QHBoxLayout(FButtonPanel);
    bottom->setContentsMargins(marginH, marginV, marginH, marginV);
    bottom->setSpacing(related);
    bottom->addWidget(FRecord);
    bottom->addSpacing(unrelated);
    bottom->addStretch(1);
    for (Jorv::Controls::TJorvButton *b : {FOpenButton, FCopyButton, FDeleteButton, FClearButton, FCloseButton}) {
        b->setFixedHeight(buttonHeight);
        // The standard width is a lower bound: with 75 as the standard, a caption that needs 110
        // pixels gets a button of 110.
        b->setMinimumWidth(std::max(buttonWidth, b->sizeHint().width()));
        bottom->addWidget(b);
    }
    FButtonPanel->setFixedHeight(buttonHeight + 2 * marginV);

    outer->addWidget(FTopPanel);
    auto *gridBox = new QHBoxLayout;
    gridBox->setContentsMargins(marginH, 0, marginH, 0);
    gridBox->addWidget(FGrid);
    outer->addLayout(gridBox, 1);
    outer->addWidget(FButtonPanel);
}

QSize TfrmQueryHistory::GetMinimumClientSize() const
{
    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    const int marginH = guide ? guide->GetSpacingDialogBoxMarginHorz() : 11;
    const int related = guide ? guide->GetSpacingRelatedControlsHorz() : 6;
    const int unrelated = guide ? guide->GetSpacingUnrelatedControlsHorz() : 11;
    const int textHeight = guide ? guide->GetTextBoxHeight() : 21;
    // Relies on the button widths and panel heights set by LayoutStep. With the fallback values, a
    // switch 120 wide and five buttons of 75, the width is 120 + 22 + 11 + 5 * 81 = 558 and the
    // height 105 + 43 + 45 = 193.
    int width = FRecord->sizeHint().width() + 2 * marginH + unrelated;
    for (Jorv::Controls::TJorvButton *b : {FOpenButton, FCopyButton, FDeleteButton, FClearButton, FCloseButton})
        width += b->minimumWidth() + related;
    return QSize(width, 5 * textHeight + FTopPanel->height() + FButtonPanel->height());
}

void TfrmQueryHistory::showEvent(QShowEvent *event)
{
    TViewForm::showEvent(event);
    // The handler doubles as the mark of an open window. Qt can send further show events, for
    // example when a minimized window is restored, and these must not load the store again.
    if (FStore.OnChange == Jorv::System::TNotifyEvent(this, &TfrmQueryHistory::StoreChanged))
        return; // shown again while open: the list stays as it is
    FRecord->setChecked(StelvaneSettings().property("QueryHistoryEnabled").toBool());
    // Set before Load, so that a change reported during loading reaches StoreChanged and fills the
    // list; this method does not fill it itself.
    FStore.OnChange = Jorv::System::TNotifyEvent(this, &TfrmQueryHistory::StoreChanged);
    FStore.Load();
}

void TfrmQueryHistory::done(int result)
{
    Detach();
    TViewForm::done(result);
    hide();
    // Deletion is deferred because done can be called from a handler of one of this window's own
    // controls, which still has to return.
    deleteLater();
}

void TfrmQueryHistory::StoreChanged(QObject *)
{
    RefreshList();
}

QString TfrmQueryHistory::SQLText(const TQueryHistoryEntry &Entry, bool DisplayText)
{
    // Cuts first and then replaces tabs and line breaks one for one, so the length stays at 300 or
    // less: a line break followed by a tab becomes two blanks. Entry.SQL itself is not changed.
    QString text = Entry.SQL.left(300);
    for (QChar &c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    if (DisplayText && Entry.Truncated)
        text += QueryHistoryText(" (only the start was kept)");
    return text;
}

QString TfrmQueryHistory::OutcomeText(const TQueryHistoryEntry &Entry)
{
    switch (Entry.Outcome) {
    case qoFailed:
        return QueryHistoryText("Error: %1").arg(Entry.ErrorMessage);
    case qoCancelled:
        return QueryHistoryText("Stopped");
    // An outcome without a case of its own is shown as OK, too.
    case qoSucceeded:
    default:
        return QueryHistoryText("OK");
    }
}

void TfrmQueryHistory::RefreshList()
{
    const QString search = FSearchEdit->text().trimmed();
    FShown.clear();
    // Walks from the last stored entry to the first. With three entries and no search, row 0 shows
    // entry 2 and row 2 shows entry 0.
    for (qsizetype i = FStore.Count() - 1; i >= 0; --i) {
        const TQueryHistoryEntry *entry = FStore.GetItem(i);
        if (search.isEmpty() || entry->Matches(search))
            FShown.push_back(entry);
    }
    // Keeps DataChanged from updating the buttons on every appended row; they are updated once at
    // the end.
    FRefreshing = true;
    FDataSet->DisableControls();
    try {
        // Closing and reopening drops the old rows, so the loop appends to an empty dataset.
        FDataSet->Close();
        FDataSet->Open();
        for (size_t i = 0; i < FShown.size(); ++i) {
            const TQueryHistoryEntry &entry = *FShown[i];
            FDataSet->Append();
            FDataSet->FieldByName(QStringLiteral("Entry"))->SetAsInteger(int(i));
            FDataSet->FieldByName(QStringLiteral("Time"))->SetAsDateTime(entry.Time);
            FDataSet->FieldByName(QStringLiteral("Database"))->SetAsString(entry.Database);
            // The field gets the whole statement; only its displayed text is shortened, through
            // TQueryHistorySQLField.
            FDataSet->FieldByName(QStringLiteral("SQL"))->SetAsString(entry.SQL);
            FDataSet->FieldByName(QStringLiteral("Duration"))->SetAsString(FormatElapsedMs(entry.DurationMs));
            FDataSet->FieldByName(QStringLiteral("Changes"))->SetAsLargeInt(entry.RowsAffected);
            FDataSet->FieldByName(QStringLiteral("Outcome"))->SetAsString(OutcomeText(entry).left(400));
            FDataSet->Post();
        }
        FDataSet->First();
    } catch (...) {
        // On failure, too, the controls are enabled and the flag is reset; otherwise the grid
        // would stay frozen and the buttons would stop following the current row.
        FDataSet->EnableControls();
        FRefreshing = false;
        throw;
    }
    // Controls are enabled while FRefreshing is still set, so a data change raised by this call is
    // ignored as well.
    FDataSet->EnableControls();
    FRefreshing = false;
    if (search.isEmpty())
        FSummary->setText(QueryHistoryText("%1 runs").arg(FStore.Count()));
    else
        FSummary->setText(QueryHistoryText("%1 of %2 runs").arg(FShown.size()).arg(FStore.Count()));
    UpdateButtons();
}

const TQueryHistoryEntry *TfrmQueryHistory::SelectedEntry() const
{
    // The dataset is closed for a moment during a refresh and empty when nothing matches; in both
    // cases there is no current row to read.
    if (!FDataSet->Active() || FDataSet->IsEmpty())
        return nullptr;
    const qint64 position = FDataSet->FieldByName(QStringLiteral("Entry"))->AsLargeInt();
    if (position < 0 || position >= qint64(FShown.size()))
        return nullptr;
    return FShown[size_t(position)];
}

void TfrmQueryHistory::UpdateButtons()
{
    const bool selected = SelectedEntry() != nullptr;
    FOpenButton->setEnabled(selected);
    FCopyButton->setEnabled(selected);
    FDeleteButton->setEnabled(selected);
    // Depends on the store and not on the rows shown, so the history can be cleared even when the
    // search matches nothing.
    FClearButton->setEnabled(FStore.Count() > 0);
}

void TfrmQueryHistory::DataChanged(QObject *, TField *Field)
{
    // A null Field stands for a change of the whole record, such as a move to another row; changes
    // of a single field do not affect the buttons.
    if (!Field && !FRefreshing)
        UpdateButtons();
}

void TfrmQueryHistory::GridDblClick(QObject *)
{
    OpenClick(this);
}

void TfrmQueryHistory::OpenClick(QObject *)
{
    const TQueryHistoryEntry *entry = SelectedEntry();
    if (!entry || !FOnOpenSQL)
        return;
    FOnOpenSQL(this, entry->SQL);
    std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    // The history window stays open, so the main form is brought to the front to let the user see
    // the opened text.
    if (QWidget *main = guide ? guide->GetMainForm() : nullptr) {
        main->raise();
        main->activateWindow();
    }
}

void TfrmQueryHistory::CopyClick(QObject *)
{
    // Copies the entry's stored text, with its line breaks, and not the shortened line the grid
    // shows.
    if (const TQueryHistoryEntry *entry = SelectedEntry())
        QGuiApplication::clipboard()->setText(entry->SQL);
}

void TfrmQueryHistory::DeleteClick(QObject *)
{
    const TQueryHistoryEntry *entry = SelectedEntry();
    if (!entry)
        return;
    // The row number is noted first, because the refresh that follows a reported deletion puts the
    // cursor back on the first row.
    const int row = FDataSet->RecNo();
    // The entry pointer must not be used after this call, as the store has been told to drop the
    // entry.
    FStore.Delete({entry});
    if (FDataSet->Active() && !FDataSet->IsEmpty()) {
        const int count = FDataSet->RecordCount();
        // Stays at the same place in the list: after deleting row 2 of 5 the cursor is on the new
        // row 2, and after deleting row 5 of 5 it goes to min(5, 4) = 4.
        FDataSet->SetRecNoValue(std::min(row, count));
    }
    UpdateButtons();
}

void TfrmQueryHistory::ClearClick(QObject *)
{
    // Every answer other than Yes leaves the store alone. The list is not touched here; it follows
    // through StoreChanged when the store reports the change.
    if (Jorv::Controls::JorvMessageDlg(QueryHistoryText("Delete the whole query history? This cannot be undone."),
                                       Jorv::Controls::mtConfirmation,
                                       {Jorv::Controls::mbYes, Jorv::Controls::mbNo}, 0)
        == Jorv::UI::mrYes)
        FStore.Clear();
}

} // namespace Stelvane
