/*
 * Builds the form row that edits an object list: a grid over a dataset of the list's items, a
 * column of buttons and a context menu that mirrors them. AddPropertyEditor wires these to one
 * TListPropertyHelper, whose SourceAttached hands the source's list to the dataset and opens it.
 * Buttons, menu items and keys end in the same click methods, which work on the records through
 * the dataset or the grid. FPasting and FPostQueued decide between them when an edited record is
 * posted. FClipboardFormat is empty when copying is off, and the clipboard methods then do
 * nothing.
 */
#include "ObjectEditor/VclObjectListProp.h"

#include "Binding/Properties.h"
#include "Controls/DockLayout.h"
#include "Controls/Panel.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "System/Clipboard.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Fields.h"
#include "System/Rtti.h"
#include "System/Services.h"
#include "UI/SettingsIntfVcl.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>

namespace Jorv::ObjectEditor {

using namespace System;
using Controls::TJorvButton;

// The list row keeps the buttons current three ways: a 100 ms timer (the clipboard can
// change at any time), a queued update after each scroll of the dataset, and once
// before the context menu opens.
//
// Every cell change reaches the object at once: the grid posts what its editors
// change, and a field changed any other way is posted from the event loop, after the
// writer is done with the record.

namespace {

// The translation context under which the row's captions and hints are looked up.
const char *const ListTexts = "Stelvane";

QString listText(const char *Text)
{
    return QCoreApplication::translate(ListTexts, Text);
}

// A layout procedure: it may run again after a font change, so it sets absolute values and adds
// nothing to what is there.
void layoutListButton(QObject *Control)
{
    auto *const button = qobject_cast<QWidget *>(Control);
    if (!button)
        return;
    const auto guide = UI::UxGuide();
    button->setFixedHeight(guide->GetCommandButtonHeight());
    button->setProperty("AlignWithMargins", true);
    // The left margin keeps the button off the grid, and the bottom margin separates it from the
    // next one. layoutListButtonPanel adds the same left spacing to the panel's width.
    button->setProperty("Margins", QVariant::fromValue(QMargins(guide->GetSpacingUnrelatedControlsHorz(), 0, 0,
                                                                   guide->GetSpacingBetweenButtonsVert())));
}

void layoutListButtonPanel(QObject *Control)
{
    auto *const panel = qobject_cast<QWidget *>(Control);
    if (!panel)
        return;
    const auto guide = UI::UxGuide();
    const int spacing = guide->GetSpacingUnrelatedControlsHorz();
    int widest = guide->GetCommandButtonWidth();
    // Hidden buttons are measured as well, so the width does not depend on which are shown. With
    // spacing 10, a standard width of 75 and a longest caption of 70, the widest is 70 + 20 = 90
    // and the panel 100.
    for (auto *button : panel->findChildren<TJorvButton *>(Qt::FindDirectChildrenOnly))
        widest = std::max(widest, button->fontMetrics().horizontalAdvance(button->Caption()) + 2 * spacing);
    panel->setFixedWidth(spacing + widest);
}

// Binds a setting to the control when the settings object publishes it.
void bindSetting(const char *Setting, QObject *Target, const QString &TargetProperty)
{
    // A missing service or a settings object that is no QObject ends in a null pointer here, and
    // the control then keeps its own value.
    const auto settings = FindService<UI::IUISettings>();
    auto *const settingsObject = dynamic_cast<QObject *>(settings.get());
    if (!settingsObject || settingsObject->metaObject()->indexOfProperty(Setting) < 0)
        return;
    Binding::PropertyBinding().Add(settingsObject, QString::fromLatin1(Setting), Target, TargetProperty);
}

// The grid keeps room for a few columns however narrow the form's other rows are.
void layoutListGrid(QObject *Control)
{
    if (auto *const grid = qobject_cast<QWidget *>(Control))
        grid->setMinimumWidth(3 * UI::UxGuide()->GetCommandButtonWidth());
}

bool isObjectProperty(const QMetaProperty &Property)
{
    return Property.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

} // namespace

// ---- the clipboard type

QString ListClipboardFormatName(const QMetaObject *SourceClass, const QString &PropertyName)
{
    const QMetaProperty property = PropEditProperty(SourceClass, PropertyName);
    QString name;
    // A list property is named after its type, so two properties of the same list type share one
    // format and rows can be copied between them. A type such as "Ns::TRuleList*" loses its
    // namespace and star and gives "JORV_LIST_TRuleList".
    if (property.isValid() && isObjectProperty(property)) {
        name = QString::fromLatin1(property.typeName());
        static const QRegularExpression qualifier(QStringLiteral("\\b\\w+::"));
        name.remove(qualifier);
        name.remove(u'*');
        name = name.trimmed();
    } else {
        // Other properties are named by class and property: "Ns::TUser" with "Roles" gives
        // "TUser.Roles". A null class leaves the part before the dot empty.
        name = QString::fromLatin1(SourceClass ? SourceClass->className() : "").section(QStringLiteral("::"), -1)
               + u'.' + PropertyName;
    }
    return QStringLiteral("JORV_LIST_") + name;
}

QString RegisterListClipboardFormat(const QMetaObject *SourceClass, const QString &PropertyName)
{
    // Just builds the name; nothing is registered with the system. Copy, paste and the clipboard
    // test must use this same string, which AddPropertyEditor keeps in FClipboardFormat.
    return QStringLiteral("application/x-stelvane-") + ListClipboardFormatName(SourceClass, PropertyName).toLower();
}

// ---- the grid

TJorvListGrid::TJorvListGrid(QWidget *AOwner)
    : TJorvDBGrid(AOwner)
{}

TJorvListGrid::~TJorvListGrid() = default;

void TJorvListGrid::SetViewModel(TObjectViewModel *Value)
{
    // The grid takes ownership and the previous model is released. Columns already set up are not
    // revisited, so SourceAttached sets the model before it opens the dataset.
    FViewModel.reset(Value);
}

// Returns zero-based record indexes in ascending order without duplicates. MoveSelection and
// UpdateButtons rely on that order when they take the first and last as the ends of the selection.
QList<int> TJorvListGrid::GetSelectedIndexes() const
{
    QList<int> indexes;
    // A row's place in the view need not be its place in the dataset, so each row is translated to
    // its record.
    for (const QModelIndex &row : View()->selectionModel()->selectedRows())
        indexes.append(DataController()->RecordOfRow(row.row()));
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // With no row selected the current record stands in. RecNo counts from 1, so record 4 becomes
    // index 3; an empty dataset leaves the result empty.
    if (indexes.isEmpty()) {
        TDataSet *dataSet = ActiveDataSet();
        if (dataSet && !dataSet->IsEmpty() && dataSet->RecNo() > 0)
            indexes.append(dataSet->RecNo() - 1);
    }
    return indexes;
}

void TJorvListGrid::SelectIndexes(const QList<int> &Indexes)
{
    QItemSelection selection;
    const int columns = View()->model()->columnCount();
    // A record without a row in the view gives an invalid index and is skipped. The others are
    // selected from the first to the last column.
    for (int index : Indexes)
        if (const QModelIndex first = View()->IndexOfRecord(index, 0); first.isValid())
            selection.select(first, View()->IndexOfRecord(index, std::max(columns - 1, 0)));
    // Replaces the old selection instead of adding to it.
    View()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TJorvListGrid::InitColumn(Controls::TJorvGridColumn &Column)
{
    if (!Column.Field)
        return;
    Column.Properties = EditorProperties(Column.Field->DataType() == ftBoolean ? Controls::ekCheck : Controls::ekText);
    // Without a view model or a matching property the column keeps the plain editor chosen by data
    // type above.
    TProperty *property = FViewModel ? FViewModel->GetPropertyByName(Column.Field->FieldName()) : nullptr;
    if (auto *pickList = qobject_cast<TPickListProperty *>(property))
        Column.Properties = PickListEditor(Column.Field->FieldName(), pickList);
    if (property && property->IsTrue(QStringLiteral("ReadOnly")))
        Column.Field->SetReadOnly(true);
}

// The returned editor belongs to the grid, in FColumnEditors. A second call for the same field
// frees the earlier one, so the caller must put the new pointer in the column at once, as
// InitColumn does.
Controls::TJorvCellProperties *TJorvListGrid::PickListEditor(const QString &FieldName, TPickListProperty *Property)
{
    auto properties = std::make_unique<Controls::TJorvCellProperties>();
    properties->Kind = Controls::ekComboBox;
    properties->Items = Property->Items().Texts();
    properties->DropDownRows = 20;
    // A radio-group pick list keeps the combo's default: text with the list as help.
    properties->ItemsOnly = Property->EditorType == plDropDownList;
    if (Property->OnGetItems.IsAssigned()) {
        // The callback lives with the column editor and can outlast the view model that owns the
        // property, hence the guarded pointer.
        QPointer<TPickListProperty> described(Property);
        properties->OnGetItems = [this, described](QStringList &Items) {
            auto *dataSet = qobject_cast<TBaseObjectDataSet *>(ActiveDataSet());
            if (!described || !dataSet)
                return;
            // While a record is being edited the choices follow its unposted values.
            const TDataSetState state = dataSet->State();
            // Owns the temporary object built from the unposted record. It must live until
            // OnGetItems has returned, because source points into it.
            std::unique_ptr<QObject> edited;
            QObject *source = nullptr;
            if (state == dsEdit || state == dsInsert) {
                edited.reset(dataSet->ActiveRecordToObject());
                source = edited.get();
            } else {
                source = dataSet->Current();
            }
            TListItems items;
            // The handler starts from the texts already in the list, and whatever it leaves there
            // becomes the choices.
            for (const QString &text : Items)
                items.Add(text);
            described->OnGetItems(nullptr, source, items);
            Items = items.Texts();
        };
    }
    // One per field name: a rebuilt column replaces its own and nobody else's.
    std::unique_ptr<Controls::TJorvCellProperties> &kept = FColumnEditors[FieldName];
    kept = std::move(properties);
    return kept.get();
}

// ---- the context-menu item

TListClipboardBarButton::TListClipboardBarButton(TListPropertyHelper *Helper, TJorvButton *Button, QObject *Owner)
    : QAction(Owner)
    , FHelper(Helper)
    , FButton(Button)
{
    SyncWithButton();
    // The click goes through the button, so menu and button share one handler. The button's state
    // is asked again because the action's own is a copy taken at the last sync.
    connect(this, &QAction::triggered, this, [this] {
        if (FButton && FButton->isEnabled())
            FButton->click();
    });
}

void TListClipboardBarButton::SyncWithButton()
{
    if (!FButton)
        return;
    setText(FButton->Caption());
    setEnabled(FButton->isEnabled());
    // isHidden reads the button's own flag. isVisible would also be false while the form is not
    // shown, and the item would vanish with it.
    setVisible(!FButton->isHidden());
}

// ---- the helper

TListPropertyHelper::TListPropertyHelper(QObject *Owner)
    : TPropertyEditorHelper(Owner)
{
    // The timer is set up but not started; it runs while the grid is shown.
    FButtonsTimer.setInterval(100);
    connect(&FButtonsTimer, &QTimer::timeout, this, &TListPropertyHelper::UpdateButtons);
}

// Takes things apart from the outside in: the timer first, then the menu, then the grid's link to
// the data source, the source and at last the dataset. The scroll event is cleared beforehand so
// that closing down cannot call back into a helper that is half gone.
TListPropertyHelper::~TListPropertyHelper()
{
    FButtonsTimer.stop();
    // The menu has no parent, so it is deleted here; its items belong to it and go with it.
    delete FPopupMenu;
    if (FObjectDataSet) {
        FObjectDataSet->SetAfterScroll({});
        if (FGrid)
            FGrid->SetDataSource(nullptr);
        delete FDataSource;
        FDataSource = nullptr;
        delete FObjectDataSet;
        FObjectDataSet = nullptr;
    }
}

bool TListPropertyHelper::HasRecords() const
{
    return FObjectDataSet && FObjectDataSet->Active() && !FObjectDataSet->IsEmpty();
}

bool TListPropertyHelper::ClipboardHoldsFormat() const
{
    // An empty format means that copy and paste are turned off for this list.
    if (FClipboardFormat.isEmpty())
        return false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(FClipboardFormat);
}

// Points the dataset at the list of the newly attached source. The order matters: the dataset is
// closed before its items change, and the view model and column attributes are in place before it
// opens. If the property holds no list, the dataset stays closed and without items.
void TListPropertyHelper::SourceAttached()
{
    if (!Source() || !FObjectDataSet || !FGrid)
        return;
    const QMetaProperty property = PropEditProperty(Source()->metaObject(), PropertyName());
    auto *list = qobject_cast<TJorvObjectListBase *>(property.read(Source()).value<QObject *>());
    FObjectDataSet->Close();
    FObjectDataSet->SetItems(list);
    if (!list)
        return;
    FGrid->SetViewModel(ObjectEditor().CreateViewModel(list->ItemClass(), FContext));
    TBaseObjectDataSet::ApplyColumnAttributes(FObjectDataSet, FContext);
    FObjectDataSet->Open();
    UpdateButtons();
}

void TListPropertyHelper::SourceDetaching(QObject *)
{
    if (!FObjectDataSet)
        return;
    // The dataset lets go of the items while the source is being detached, so it keeps no pointer
    // to a list that may go away.
    FObjectDataSet->Close();
    FObjectDataSet->SetItems(nullptr);
}

// Turns a field change into one queued post of the record. Changes without a field, or outside an
// edit or insert, are ignored.
void TListPropertyHelper::FieldChanged(QObject *, TField *Field)
{
    if (!Field || !FObjectDataSet)
        return;
    const TDataSetState state = FObjectDataSet->State();
    if (state != dsEdit && state != dsInsert)
        return;
    // A null boolean becomes true, also during a paste, and this call queues no post.
    if (Field->DataType() == ftBoolean && Field->IsNull()) {
        Field->SetAsBoolean(true);
        return;
    }
    // A paste writes many fields in a row and must not have its records posted from here. A post
    // already queued covers further changes, so three fields written in one go lead to one post.
    if (FPasting || FPostQueued)
        return;
    FPostQueued = true;
    // The call is bound to this helper, so Qt drops it if the helper is destroyed before it runs.
    QMetaObject::invokeMethod(this, &TListPropertyHelper::PostQueuedFieldChange, Qt::QueuedConnection);
}

void TListPropertyHelper::PostQueuedFieldChange()
{
    // Cleared first, so that a change made during the post can queue the next one.
    FPostQueued = false;
    if (!FObjectDataSet || FPasting)
        return;
    // The record may have been posted or cancelled since the call was queued, so the state is
    // checked again.
    const TDataSetState state = FObjectDataSet->State();
    if (state == dsEdit || state == dsInsert)
        FObjectDataSet->Post();
}

void TListPropertyHelper::AfterScroll(TDataSet *)
{
    // Queued so that the buttons are worked out after the scroll has finished, not in the middle
    // of it.
    QMetaObject::invokeMethod(this, &TListPropertyHelper::UpdateButtons, Qt::QueuedConnection);
}

// Sets each button from the state of the dataset and the selection. It runs on each timer tick, so
// it changes nothing but the buttons.
void TListPropertyHelper::UpdateButtons()
{
    if (!FGrid || !FObjectDataSet)
        return;
    const bool records = HasRecords();
    const QList<int> selected = records ? FGrid->GetSelectedIndexes() : QList<int>();
    const int count = records ? FObjectDataSet->RecordCount() : 0;
    const auto enable = [](TJorvButton *button, bool enabled) {
        if (button)
            button->setEnabled(enabled);
    };
    enable(FAddButton, true);
    enable(FInsertButton, true);
    enable(FDeleteButton, records);
    enable(FModifyButton, records);
    enable(FCopyButton, records);
    // The whole selection has to be able to move. With 5 records, indexes 2 and 3 can go either
    // way, while a selection that holds index 4 cannot go down.
    enable(FMoveUpButton, records && !selected.isEmpty() && selected.first() > 0);
    enable(FMoveDownButton, records && !selected.isEmpty() && selected.last() < count - 1);
    // Uses the flag kept by ClipboardChanged, which spares a look at the clipboard on each tick.
    enable(FPasteButton, FClipboardHasFormat);
}

void TListPropertyHelper::ClipboardChanged()
{
    FClipboardHasFormat = ClipboardHoldsFormat();
    UpdateButtons();
}

// The buttons follow the list while it can be seen; a hidden page's list costs nothing.
bool TListPropertyHelper::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FGrid) {
        if (Event->type() == QEvent::Show) {
            // Updates at once, so the buttons are right before the first tick.
            UpdateButtons();
            FButtonsTimer.start();
        } else if (Event->type() == QEvent::Hide) {
            FButtonsTimer.stop();
        }
    }
    // The events are just watched; the base class decides whether they are consumed.
    return TPropertyEditorHelper::eventFilter(Watched, Event);
}

void TListPropertyHelper::AddClick() { AddOrInsert(true); }

void TListPropertyHelper::InsertClick() { AddOrInsert(false); }

void TListPropertyHelper::AddOrInsert(bool Append)
{
    if (FReadOnly || !FObjectDataSet || !FObjectDataSet->Active())
        return;
    if (Append)
        FObjectDataSet->Append();
    else
        FObjectDataSet->Insert();
    // Posted before the editor opens, so that the dataset has a real item object to hand to it.
    FObjectDataSet->Post();
    QObject *item = FObjectDataSet->Current();
    if (!item)
        return;
    // An accepted edit changed the object behind the dataset's back, so the items are reloaded. A
    // cancelled one removes the new row again, but not if the current record is no longer that
    // item.
    if (ObjectEditor().EditObject(item, FContext)) {
        FObjectDataSet->ReloadItems();
    } else if (FObjectDataSet->Active() && FObjectDataSet->Current() == item) {
        FObjectDataSet->Delete();
    }
    UpdateButtons();
}

void TListPropertyHelper::ModifyClick()
{
    if (!HasRecords())
        return;
    // Values typed into the grid are posted first, so that the editor opens on them and not on the
    // older ones.
    if (FObjectDataSet->State() == dsEdit || FObjectDataSet->State() == dsInsert)
        FObjectDataSet->Post();
    QObject *item = FObjectDataSet->Current();
    if (item && ObjectEditor().EditObject(item, FContext))
        FObjectDataSet->ReloadItems();
}

void TListPropertyHelper::GridDblClick(QObject *)
{
    ModifyClick();
}

void TListPropertyHelper::DeleteClick()
{
    if (FReadOnly || !FGrid)
        return;
    FGrid->PromptDeleteSelectedRows();
    UpdateButtons();
}

void TListPropertyHelper::MoveUpClick() { MoveSelection(-1); }

void TListPropertyHelper::MoveDownClick() { MoveSelection(1); }

// Moves the selected rows one place as a block; just the sign of Step counts. If the row at the
// leading end is already at the edge, nothing moves, so the selection keeps its shape.
void TListPropertyHelper::MoveSelection(int Step)
{
    if (!FGrid || !HasRecords())
        return;
    QList<int> indexes = FGrid->GetSelectedIndexes();
    if (indexes.isEmpty())
        return;
    const int count = FObjectDataSet->RecordCount();
    if (Step < 0 ? indexes.first() <= 0 : indexes.last() >= count - 1)
        return;
    FObjectDataSet->DisableControls();
    try {
        if (Step < 0) {
            // Exchange takes record numbers from 1, so index 1 going up is Exchange(2, 1). Rows go
            // from the top down: in A B C D with B and C selected, the swaps give B A C D and then
            // B C A D. The opposite order would carry a row past its neighbour.
            for (int &index : indexes) {
                FObjectDataSet->Exchange(index + 1, index);
                --index;
            }
        } else {
            // Going down starts from the last row for the same reason: A B C D with B and C
            // selected becomes A B D C and then A D B C.
            for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
                FObjectDataSet->Exchange(*it + 1, *it + 2);
                ++*it;
            }
        }
    } catch (...) {
        // The controls must be enabled again on failure too, or the grid would stay frozen.
        FObjectDataSet->EnableControls();
        throw;
    }
    FObjectDataSet->EnableControls();
    // indexes now holds the new places. The lowest moved row becomes current, and then the moved
    // rows are selected again.
    FObjectDataSet->SetRecNoValue(indexes.last() + 1);
    FGrid->SelectIndexes(indexes);
    UpdateButtons();
}

void TListPropertyHelper::CopyClick()
{
    if (FClipboardFormat.isEmpty() || !FGrid || !HasRecords())
        return;
    QStringList extra;
    if (const QMetaObject *itemClass = FObjectDataSet->ItemClass()) {
        // Names the object properties that are writable and have a field in the dataset, so that
        // the grid is told to copy them as well.
        for (const QMetaProperty &property : PublishedProperties(itemClass))
            if (isObjectProperty(property) && property.isWritable()
                && FObjectDataSet->FindField(QString::fromLatin1(property.name())))
                extra.append(QString::fromLatin1(property.name()));
    }
    FGrid->CopySelection(FClipboardFormat, &extra);
    UpdateButtons();
}

void TListPropertyHelper::PasteClick()
{
    // Asks the clipboard itself instead of the kept flag, because its content may have just
    // changed.
    if (FReadOnly || !FGrid || !ClipboardHoldsFormat())
        return;
    // The old value is put back, not plain false, so that a nested paste does not end the outer
    // one early. It is put back on an exception as well; otherwise field changes would no longer
    // be posted.
    const bool saved = FPasting;
    FPasting = true;
    try {
        FGrid->PasteData(FClipboardFormat, false);
    } catch (...) {
        FPasting = saved;
        throw;
    }
    FPasting = saved;
    UpdateButtons();
}

// Maps the grid's keys to the click methods. An accepted key counts as handled; a key left alone
// here stays available to the grid or the cell editor.
void TListPropertyHelper::KeyDown(QObject *, QKeyEvent *Key)
{
    if (!FObjectDataSet || !FObjectDataSet->Active())
        return;
    const TDataSetState state = FObjectDataSet->State();
    const bool editing = state == dsEdit || state == dsInsert;
    // Keys on the numeric pad carry their own modifier. It is masked out so that they act like the
    // main ones.
    const Qt::KeyboardModifiers modifiers = Key->modifiers() & ~Qt::KeypadModifier;
    const auto handled = [Key] { Key->accept(); };
    if (modifiers == Qt::ControlModifier && (Key->key() == Qt::Key_C || Key->key() == Qt::Key_V)) {
        TJorvButton *button = Key->key() == Qt::Key_C ? FCopyButton.data() : FPasteButton.data();
        // Outside browsing, Ctrl+C and Ctrl+V belong to the text being edited in the cell.
        if (FReadOnly || !button || button->isHidden() || state != dsBrowse)
            return;
        UpdateButtons();
        if (button->isEnabled()) {
            if (Key->key() == Qt::Key_C)
                CopyClick();
            else
                PasteClick();
        }
        // Accepted even when the button is disabled, so the key does nothing else in that case.
        handled();
        return;
    }
    if (modifiers != Qt::NoModifier)
        return;
    switch (Key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        handled();
        ModifyClick();
        break;
    case Qt::Key_Escape:
        // While nothing is being edited, Escape is left unaccepted.
        if (editing) {
            handled();
            FObjectDataSet->Cancel();
        }
        break;
    case Qt::Key_Down:
        // Down on the last record, number 5 of 5 for instance, or in an empty list adds a row;
        // elsewhere it moves the cursor as usual.
        if (FObjectDataSet->IsEmpty() || FObjectDataSet->RecNo() >= FObjectDataSet->RecordCount()) {
            handled();
            AddClick();
        }
        break;
    case Qt::Key_Insert:
        handled();
        InsertClick();
        break;
    case Qt::Key_Delete:
        // During an edit, Delete is left to the cell editor.
        if (state == dsBrowse) {
            handled();
            DeleteClick();
        }
        break;
    default:
        break;
    }
}

// Builds the menu once, with one item for each button. The buttons must exist and have been hidden
// or shown by then, because each item copies its button's state when it is made.
void TListPropertyHelper::BuildPopupMenu()
{
    if (FPopupMenu || !FGrid)
        return;
    FPopupMenu = new QMenu;
    bindSetting("MenuFont", FPopupMenu, QStringLiteral("font"));
    const QList<TJorvButton *> buttons{FAddButton,    FInsertButton,  FDeleteButton, FModifyButton,
                                       FMoveUpButton, FMoveDownButton, FCopyButton,  FPasteButton};
    for (TJorvButton *button : buttons) {
        if (button == FMoveUpButton || button == FCopyButton)
            FPopupMenu->addSeparator();
        auto *item = new TListClipboardBarButton(this, button, FPopupMenu);
        if (button == FCopyButton || button == FPasteButton) {
            item->setShortcut(button == FCopyButton ? QKeySequence(Qt::CTRL | Qt::Key_C)
                                                    : QKeySequence(Qt::CTRL | Qt::Key_V));
            // Only while the grid has the focus: the form's other controls keep their
            // own Ctrl+C and Ctrl+V.
            item->setShortcutContext(Qt::WidgetShortcut);
            // A shortcut of this kind works on the widget that holds the action, so the grid's
            // view gets the action in addition to the menu.
            FGrid->View()->addAction(item);
        }
        FPopupMenu->addAction(item);
        FPopupItems.append(item);
    }
    // Without this policy the view would not send the signal connected below.
    FGrid->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGrid->View(), &QWidget::customContextMenuRequested, this, &TListPropertyHelper::ShowPopup);
}

void TListPropertyHelper::ShowPopup(const QPoint &Position)
{
    if (!FPopupMenu || !FGrid)
        return;
    // Buttons first, then items: the items copy what the buttons show.
    UpdateButtons();
    for (TListClipboardBarButton *item : FPopupItems)
        item->SyncWithButton();
    // A scrolling view reports the menu position relative to its viewport, so the viewport does
    // the mapping.
    FPopupMenu->popup(FGrid->View()->viewport()->mapToGlobal(Position));
}

// ---- the row editor

TVclObjectListPropertyEditor::TVclObjectListPropertyEditor() = default;

bool TVclObjectListPropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *) const
{
    // Takes the properties whose object type is a list derived from TJorvObjectListBase; the
    // described property plays no part.
    return PropEditIsObjectOf(propInfo, TJorvObjectListBase::staticMetaObject);
}

void TVclObjectListPropertyEditor::AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                                                     TProperty *property, QWidget *container,
                                                     TObjectEditorHelper *helper) const
{
    PropEditAssert(!propertyName.isEmpty(), QStringLiteral("the list property has no name"));
    QWidget *const row = PropEditRow(container);
    // Owned by the form's helper; the dataset and data source in turn belong to this one.
    auto *const listHelper = new TListPropertyHelper(helper);
    listHelper->setObjectName(QStringLiteral("lst") + propertyName);
    listHelper->FContext = helper->Context();
    listHelper->FObjectDataSet = new TDLObjectListDataSet(listHelper);
    listHelper->FDataSource = new TDataSource(listHelper);
    listHelper->FDataSource->SetDataSet(listHelper->FObjectDataSet);
    listHelper->FDataSource->SetOnDataChange(TDataChangeEvent(listHelper, &TListPropertyHelper::FieldChanged));

    // 1, 2: the grid, bound to the settings' immediate editor, its events to the helper.
    auto *const grid = new TJorvListGrid(row);
    grid->setObjectName(QStringLiteral("grd") + propertyName);
    listHelper->FGrid = grid;
    grid->SetDataSource(listHelper->FDataSource);
    bindSetting("ImmediateEditor", grid, QStringLiteral("ImmediateEditor"));
    grid->SetOnDblClick(TNotifyEvent(listHelper, &TListPropertyHelper::GridDblClick));
    grid->SetOnKeyDown(Controls::TJorvKeyEvent(listHelper, &TListPropertyHelper::KeyDown));
    grid->SetShowFilter(false);
    grid->SetShowNullValues(false);

    // 3: the buttons, stacked from the top of a panel at the right.
    auto *const panel = PropEditAdd<Controls::TJorvPanel>(row, Controls::alRight);
    panel->setObjectName(QStringLiteral("pnlButtons") + propertyName);
    PropEditDock(panel);
    listHelper->FButtonPanel = panel;
    const auto addButton = [&](const char *caption, const char *hint, void (TListPropertyHelper::*click)()) {
        auto *const button = PropEditAdd<TJorvButton>(panel, Controls::alTop);
        button->SetCaption(listText(caption));
        if (hint)
            button->setToolTip(listText(hint));
        // Named after the untranslated caption without spaces, "btnMoveUp" for example, so the
        // name is the same in each language.
        button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(caption).remove(u' '));
        // Connected with the list helper as receiver, so the link ends with the helper even if the
        // button lives longer.
        QObject::connect(button, &QAbstractButton::clicked, listHelper, click);
        helper->LayoutNotifier().Add(button, &layoutListButton);
        return button;
    };
    listHelper->FAddButton = addButton("Add", "Add a row at the end.", &TListPropertyHelper::AddClick);
    listHelper->FInsertButton = addButton("Insert", "Add a row above the current one.", &TListPropertyHelper::InsertClick);
    listHelper->FDeleteButton = addButton("Delete", nullptr, &TListPropertyHelper::DeleteClick);
    listHelper->FModifyButton = addButton("Modify", nullptr, &TListPropertyHelper::ModifyClick);
    listHelper->FMoveUpButton = addButton("Move Up", nullptr, &TListPropertyHelper::MoveUpClick);
    listHelper->FMoveDownButton = addButton("Move Down", nullptr, &TListPropertyHelper::MoveDownClick);
    listHelper->FCopyButton = addButton("Copy", nullptr, &TListPropertyHelper::CopyClick);
    listHelper->FPasteButton = addButton("Paste", nullptr, &TListPropertyHelper::PasteClick);
    // Added after the buttons, because this procedure measures their captions.
    helper->LayoutNotifier().Add(panel, &layoutListButtonPanel);
    // Docked after the button panel, so that the grid fills the room the panel leaves.
    PropEditDockControl(row, grid, Controls::alClient);
    helper->LayoutNotifier().Add(grid, &layoutListGrid);

    // 4: moving needs a list whose order means something.
    const bool sortable = property && property->IsTrue(QStringLiteral("Sortable"));
    listHelper->FMoveUpButton->setHidden(!sortable);
    listHelper->FMoveDownButton->setHidden(!sortable);

    // 5: copy and paste under the list type's own marker.
    const bool copyPaste = property && property->IsTrue(QStringLiteral("AllowCopyPaste"));
    listHelper->FClipboardFormat = copyPaste ? RegisterListClipboardFormat(sourceClass, propertyName) : QString();
    listHelper->FCopyButton->setHidden(!copyPaste);
    listHelper->FPasteButton->setHidden(!copyPaste);
    grid->SetHandlesClipboardKeys(copyPaste);

    // 6: the buttons follow the cursor.
    listHelper->FObjectDataSet->SetAfterScroll(TDataSetNotifyEvent(listHelper, &TListPropertyHelper::AfterScroll));
    if (!listHelper->FClipboardFormat.isEmpty()) {
        // The signal reports later changes alone, so the present content is looked up once here.
        listHelper->FClipboardHasFormat = listHelper->ClipboardHoldsFormat();
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, listHelper,
                         &TListPropertyHelper::ClipboardChanged);
    }
    listHelper->UpdateButtons();
    grid->installEventFilter(listHelper);
    // A grid that is already on screen sends no Show event to the filter just installed, so the
    // timer is started by hand.
    if (grid->isVisible())
        listHelper->FButtonsTimer.start();

    // 7, 8: a read-only list shows neither buttons nor menu.
    listHelper->FReadOnly = PropEditReadOnly(property);
    if (listHelper->FReadOnly) {
        panel->setHidden(true);
        grid->SetReadOnly(true);
    } else {
        // Comes after the buttons were hidden in steps 4 and 5, so the menu hides the same
        // entries.
        listHelper->BuildPopupMenu();
    }

    // 9.
    listHelper->SetPropertyName(propertyName);
}

} // namespace Jorv::ObjectEditor
