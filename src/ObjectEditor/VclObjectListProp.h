#pragma once

#include "Controls/Button.h"
#include "Controls/DBGrid.h"
#include "ObjectEditor/ObjectDataSetGeneric.h"
#include "ObjectEditor/VclPropertyEditor.h"

#include <QAction>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>

class QKeyEvent;
class QMenu;
class QWidget;

namespace Jorv::System {
class TDataSource;
}

namespace Jorv::ObjectEditor {

class TListPropertyHelper;

// The grid of an object-list row: the program's data grid with the item class's
// description (owned), whose columns take their editors from it.
class TJorvListGrid : public Controls::TJorvDBGrid
{
    Q_OBJECT

public:
    explicit TJorvListGrid(QWidget *AOwner = nullptr);
    ~TJorvListGrid() override;

    TObjectViewModel *ViewModel() const { return FViewModel.get(); }
    // Takes the description over; the old one is freed.
    void SetViewModel(TObjectViewModel *Value);

    // The selected rows' 0-based indexes, ascending; with nothing selected the current
    // record's index alone (none in an empty list).
    QList<int> GetSelectedIndexes() const;
    void SelectIndexes(const QList<int> &Indexes);

protected:
    // Replaces the inherited choice: a check box for Booleans, a text editor for the
    // rest; a described "ReadOnly" column cannot be edited.
    void InitColumn(Controls::TJorvGridColumn &Column) override;

private:
    // A combo editor of the pick list's entries, owned by the grid for its column.
    Controls::TJorvCellProperties *PickListEditor(const QString &FieldName, TPickListProperty *Property);

    std::unique_ptr<TObjectViewModel> FViewModel;
    std::map<QString, std::unique_ptr<Controls::TJorvCellProperties>> FColumnEditors;
};

// A command of the list in the grid's context menu: it mirrors its button.
class TListClipboardBarButton : public QAction
{
    Q_OBJECT

public:
    TListClipboardBarButton(TListPropertyHelper *Helper, Controls::TJorvButton *Button, QObject *Owner);

    TListPropertyHelper *Helper() const { return FHelper; }
    Controls::TJorvButton *Button() const { return FButton; }
    // Caption, enabled state and visibility of the button.
    void SyncWithButton();

private:
    TListPropertyHelper *FHelper;            // Not owned: the helper owns the menu.
    QPointer<Controls::TJorvButton> FButton; // Not owned.
};

// One object-list row of an edit form: the dataset over the edited buffer's list, the
// grid and the eight command buttons. Owned by the form's TObjectEditorHelper.
class TListPropertyHelper : public TPropertyEditorHelper
{
    Q_OBJECT

public:
    explicit TListPropertyHelper(QObject *Owner);
    ~TListPropertyHelper() override;

    Q_INVOKABLE void AddClick();
    Q_INVOKABLE void InsertClick();
    Q_INVOKABLE void DeleteClick();
    Q_INVOKABLE void ModifyClick();
    Q_INVOKABLE void MoveUpClick();
    Q_INVOKABLE void MoveDownClick();
    Q_INVOKABLE void CopyClick();
    Q_INVOKABLE void PasteClick();
    // The grid's keys; a handled key is accepted.
    void KeyDown(QObject *Sender, QKeyEvent *Key);
    Q_INVOKABLE void UpdateButtons();

    TJorvListGrid *Grid() const { return FGrid; }
    TDLObjectListDataSet *DataSet() const { return FObjectDataSet; }
    QMenu *PopupMenu() const { return FPopupMenu; }
    const QString &ClipboardFormat() const { return FClipboardFormat; }
    bool ReadOnly() const { return FReadOnly; }

    Controls::TJorvButton *InsertButton() const { return FInsertButton; }
    Controls::TJorvButton *AddButton() const { return FAddButton; }
    Controls::TJorvButton *DeleteButton() const { return FDeleteButton; }
    Controls::TJorvButton *ModifyButton() const { return FModifyButton; }
    Controls::TJorvButton *MoveUpButton() const { return FMoveUpButton; }
    Controls::TJorvButton *MoveDownButton() const { return FMoveDownButton; }
    Controls::TJorvButton *CopyButton() const { return FCopyButton; }
    Controls::TJorvButton *PasteButton() const { return FPasteButton; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void SourceAttached() override;
    void SourceDetaching(QObject *NewSource) override;

private:
    friend class TVclObjectListPropertyEditor;

    void GridDblClick(QObject *Sender);
    void AddOrInsert(bool Append);
    void MoveSelection(int Step);
    void FieldChanged(QObject *Sender, System::TField *Field);
    void PostQueuedFieldChange();
    void AfterScroll(System::TDataSet *DataSet);
    void ShowPopup(const QPoint &Position);
    void BuildPopupMenu();
    bool ClipboardHoldsFormat() const;
    void ClipboardChanged();
    bool HasRecords() const;

    QPointer<TJorvListGrid> FGrid;                // Not owned after the build: the row owns it.
    System::TDataSource *FDataSource = nullptr;   // Owned (child).
    TDLObjectListDataSet *FObjectDataSet = nullptr; // Owned (child).
    TObjectEditorContextRef FContext;
    QPointer<Controls::TJorvButton> FInsertButton, FAddButton, FDeleteButton, FModifyButton,
        FMoveUpButton, FMoveDownButton, FCopyButton, FPasteButton; // Not owned: the row's.
    QPointer<QWidget> FButtonPanel; // Not owned.
    QString FClipboardFormat;       // Empty while copy and paste are off.
    QMenu *FPopupMenu = nullptr;    // Owned; null without buttons.
    QList<TListClipboardBarButton *> FPopupItems; // Owned by the menu.
    bool FPasting = false;
    bool FReadOnly = false;
    bool FPostQueued = false;
    // What the clipboard held when it last changed: asking it anew on every tick cost
    // round trips to the X server.
    bool FClipboardHasFormat = false;
    QTimer FButtonsTimer; // runs only while the grid is shown
};

// The row editor of every property that holds an observable object list: a grid of
// its items with the list commands beside it.
class TVclObjectListPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclObjectListPropertyEditor();

    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
    int GetHeightUnits(TProperty *) const override { return 11; }
    bool RequiresSeparators() const override { return true; }
};

// The private clipboard type of the list property: the declared type's name without
// namespaces or "*", or, for a property that holds no object, the edited class's name
// and the property's, after "JORV_LIST_"; as a MIME type, lower case.
QString ListClipboardFormatName(const QMetaObject *SourceClass, const QString &PropertyName);
QString RegisterListClipboardFormat(const QMetaObject *SourceClass, const QString &PropertyName);

} // namespace Jorv::ObjectEditor
