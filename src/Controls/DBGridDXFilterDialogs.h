#pragma once

// The grid's filter dialogs: the custom filter of one column (two conditions joined by
// "and" or "or") and the builder of condition groups over all columns.

#include "Controls/DBGridDXFilter.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Jorv::Controls {

class TJorvDBGridDX;

class TJorvFilterDialog : public QDialog
{
    Q_OBJECT
public:
    TJorvFilterDialog(TJorvDBGridDX *Grid, int Column);

    // The boxes, for the keyboard and for tests.
    QComboBox *OperatorBox(int Index) const { return FOperators[Index]; }
    QLineEdit *ValueBox(int Index) const { return FValues[Index]; }
    QRadioButton *OrButton() const { return FOr; }
    // Puts the dialog's conditions in place of the column's filter.
    void Apply();

private:
    void ShowColumnItem();

    TJorvDBGridDX *FGrid;
    int FColumn;
    QComboBox *FOperators[2];
    QLineEdit *FValues[2];
    QRadioButton *FAnd;
    QRadioButton *FOr;
};

class TJorvFilterBuilderDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TJorvFilterBuilderDialog(TJorvDBGridDX *Grid);
    ~TJorvFilterBuilderDialog() override;

    QTreeWidget *Tree() const { return FTree; }
    // Adds a condition or a group to the selected group (the root when none).
    QTreeWidgetItem *AddCondition(QTreeWidgetItem *Group = nullptr);
    QTreeWidgetItem *AddGroup(QTreeWidgetItem *Group = nullptr);
    void RemoveSelected();
    // The conditions the tree describes; an empty value box of an equal or not-equal
    // test on text is the empty string.
    std::unique_ptr<TJorvFilterItem> BuiltItem() const;
    void Apply();

private:
    void Fill(QTreeWidgetItem *Parent, const TJorvFilterItem &Item);
    QTreeWidgetItem *NewGroupItem(QTreeWidgetItem *Parent, bool Or);
    QTreeWidgetItem *NewConditionItem(QTreeWidgetItem *Parent, const TJorvFilterItem *Condition);
    std::unique_ptr<TJorvFilterItem> ItemOf(QTreeWidgetItem *Node) const;
    QTreeWidgetItem *SelectedGroup() const;

    TJorvDBGridDX *FGrid;
    QTreeWidget *FTree;
};

} // namespace Jorv::Controls
