/*
 * Two dialogs edit a grid's filter criteria: one sets up to two conditions for a single column,
 * the other edits the whole condition tree. Both load the current criteria into widgets when
 * constructed and work on the widgets alone until Apply, which builds new items and hands them to
 * the criteria through SetColumnItem or SetRoot. The helpers at the top are shared, so both offer
 * the same operators for a field type and read an empty value box the same way. Each operator box
 * carries the operator in its item data, and code must go by that data and not by the row.
 */
#include "Controls/DBGridDXFilterDialogs.h"

#include "Controls/DBGridDX.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Jorv::Controls {

using System::TField;

namespace {

// Operators that do not suit the type are left out, so a row number is not an operator number. For
// an integer column the two like operators (6 and 7) are missing and foBlanks, number 8, stands at
// row 6. The number therefore travels as item data, which OperatorOf and findData use.
void FillOperatorBox(QComboBox *Box, System::TFieldType Type)
{
    for (int op = foEqual; op <= foNonBlanks; ++op) {
        // Patterns make sense on texts only; BLOBs are tested for blanks only.
        if ((op == foLike || op == foNotLike) && !HoldsStrings(Type))
            continue;
        if (IsBlobFilterType(Type) && !IsNullTest(TJorvFilterOperator(op)))
            continue;
        Box->addItem(FilterOperatorCaption(TJorvFilterOperator(op)), op);
    }
}

TJorvFilterOperator OperatorOf(const QComboBox *Box)
{
    // A box without a current entry has invalid data, which toInt turns into 0, that is foEqual.
    return TJorvFilterOperator(Box->currentData().toInt());
}

// An empty box is no value (NULL); a text column corrects that below.
QVariant ValueOfBox(const QLineEdit *Box, System::TFieldType Type)
{
    const QString text = Box->text();
    // Only a really empty box counts as no value. Spaces go on to FilterRowValue, which keeps them
    // as text if they are no number.
    if (text.isEmpty())
        return {};
    return FilterRowValue(Type, text);
}

// An equal or not-equal test of a text column against no value tests the empty string.
void CorrectEmptyStringTest(TJorvFilterItem &Item)
{
    if (!Item.IsGroup && HoldsStrings(Item.FieldType) && Item.Value.isNull()
        && (Item.Operator == foEqual || Item.Operator == foNotEqual)) {
        // The value becomes a real string, so Value.isNull() turns false and FilterText writes
        // Name = '' where it would have written Name is null. The display text makes the caption
        // read Name: (Empty) or Name: (Not empty).
        Item.Value = QString(QLatin1String(""));
        Item.DisplayText = Item.Operator == foEqual ? QString(FilterEmptyEntry) : QString(FilterNotEmptyEntry);
    }
}

} // namespace

// ---- custom filter of one column

TJorvFilterDialog::TJorvFilterDialog(TJorvDBGridDX *Grid, int Column)
    : QDialog(Grid)
    , FGrid(Grid)
    , FColumn(Column)
{
    setObjectName(QStringLiteral("CustomFilterDialog"));
    // Column has to be a valid index into the grid's columns. The column itself may have no field;
    // the dialog then opens with an empty name and Apply does nothing.
    TField *field = Grid->Columns()[size_t(Column)].Field;
    setWindowTitle(QStringLiteral("Custom Filter"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Show rows where %1").arg(field ? field->DisplayName() : QString()), this));
    auto *grid = new QGridLayout;
    for (int i = 0; i < 2; ++i) {
        FOperators[i] = new QComboBox(this);
        FOperators[i]->setObjectName(QStringLiteral("Operator%1").arg(i + 1));
        FillOperatorBox(FOperators[i], field ? field->DataType() : System::ftUnknown);
        FValues[i] = new QLineEdit(this);
        FValues[i]->setObjectName(QStringLiteral("Value%1").arg(i + 1));
        // The two conditions take grid rows 0 and 2, which leaves row 1 for the And and Or buttons
        // between them.
        grid->addWidget(FOperators[i], i * 2, 0);
        grid->addWidget(FValues[i], i * 2, 1);
        // A null test takes no value, so its box is disabled. The typed text stays in it and comes
        // back into use if the user picks another operator; Apply ignores it meanwhile.
        connect(FOperators[i], &QComboBox::currentIndexChanged, this,
                [this, i] { FValues[i]->setEnabled(!IsNullTest(OperatorOf(FOperators[i]))); });
    }
    auto *joins = new QHBoxLayout;
    // Both radio buttons have the dialog as parent, which makes them exclusive: checking one
    // unchecks the other. ShowColumnItem relies on this and sets only FOr.
    FAnd = new QRadioButton(QStringLiteral("And"), this);
    FOr = new QRadioButton(QStringLiteral("Or"), this);
    FAnd->setChecked(true);
    joins->addWidget(FAnd);
    joins->addWidget(FOr);
    joins->addStretch();
    grid->addLayout(joins, 1, 0, 1, 2);
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FValues[1]->setText(QString());
    // This has to come after the boxes are filled and connected: it looks operators up in them,
    // and choosing a null test must disable the value box.
    ShowColumnItem();
}

void TJorvFilterDialog::ShowColumnItem()
{
    TField *field = FGrid->Columns()[size_t(FColumn)].Field;
    const TJorvFilterItem *item = field ? FGrid->FilterCriteria().ColumnItem(field->FieldName()) : nullptr;
    // With no item for the column the defaults stand: the first operator of each list, empty
    // values and And.
    if (!item)
        return;
    std::vector<const TJorvFilterItem *> conditions;
    if (!item->IsGroup)
        conditions.push_back(item);
    else {
        // The dialog has room for two conditions, so the first two direct conditions of the group
        // are shown and inner groups are passed over.
        FOr->setChecked(item->Or);
        for (const auto &inner : item->Items)
            if (!inner->IsGroup && conditions.size() < 2)
                conditions.push_back(inner.get());
    }
    for (size_t i = 0; i < conditions.size(); ++i) {
        // findData gives -1 for an operator the list does not offer, and max turns that into the
        // first entry, so the box is not left without a choice.
        FOperators[i]->setCurrentIndex(std::max(0, FOperators[i]->findData(int(conditions[i]->Operator))));
        // A null value and an empty string both show as an empty box. Apply tells them apart again
        // by the field type: for equals, a text column gets the empty string and a number column
        // gets the null test.
        FValues[i]->setText(conditions[i]->Value.toString());
    }
}

void TJorvFilterDialog::Apply()
{
    TField *field = FGrid->Columns()[size_t(FColumn)].Field;
    if (!field)
        return;
    const System::TFieldType type = field->DataType();
    std::vector<std::unique_ptr<TJorvFilterItem>> conditions;
    // The first condition is taken even with an empty value, so the list is never empty below.
    // With equals on an integer column, an empty first box thus means is null.
    for (int i = 0; i < 2; ++i) {
        const TJorvFilterOperator op = OperatorOf(FOperators[i]);
        const QVariant value = IsNullTest(op) ? QVariant() : ValueOfBox(FValues[i], type);
        // The second condition counts only when it says something.
        if (i == 1 && !IsNullTest(op) && FValues[i]->text().isEmpty())
            continue;
        conditions.push_back(TJorvFilterItem::Condition(field->FieldName(), type, op, value));
    }
    TJorvFilterCriteria &criteria = FGrid->FilterCriteria();
    criteria.BeginUpdate();
    for (auto &condition : conditions)
        CorrectEmptyStringTest(*condition);
    std::unique_ptr<TJorvFilterItem> item;
    // One condition is stored bare, two become a group on the same field, which ColumnItem still
    // finds as the column's item. For example, at least 10 and at most 20 on Price gives (Price >=
    // 10) and (Price <= 20).
    if (conditions.size() == 1) {
        item = std::move(conditions.front());
    } else {
        item = TJorvFilterItem::Group(FOr->isChecked());
        for (auto &condition : conditions)
            item->Items.push_back(std::move(condition));
    }
    criteria.SetColumnItem(field->FieldName(), std::move(item));
    criteria.EndUpdate();
}

// ---- the builder

namespace {

// Set on column 0 of each tree node: true for a group, false for a condition. ItemOf and
// SelectedGroup use it to tell which widgets a node carries and whether it can take children.
constexpr int GroupRole = Qt::UserRole + 1;

} // namespace

TJorvFilterBuilderDialog::TJorvFilterBuilderDialog(TJorvDBGridDX *Grid)
    : QDialog(Grid)
    , FGrid(Grid)
{
    setObjectName(QStringLiteral("FilterBuilderDialog"));
    setWindowTitle(QStringLiteral("Filter Builder"));
    resize(640, 360);
    auto *layout = new QVBoxLayout(this);
    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("FilterTree"));
    FTree->setHeaderLabels({QStringLiteral("Field or group"), QStringLiteral("Test"), QStringLiteral("Value")});
    FTree->header()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(FTree);
    auto *edits = new QHBoxLayout;
    auto *addCondition = new QPushButton(QStringLiteral("Add condition"), this);
    auto *addGroup = new QPushButton(QStringLiteral("Add group"), this);
    auto *remove = new QPushButton(QStringLiteral("Remove"), this);
    edits->addWidget(addCondition);
    edits->addWidget(addGroup);
    edits->addWidget(remove);
    edits->addStretch();
    layout->addLayout(edits);
    connect(addCondition, &QPushButton::clicked, this, [this] { AddCondition(SelectedGroup()); });
    connect(addGroup, &QPushButton::clicked, this, [this] { AddGroup(SelectedGroup()); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    // Apply writes to the criteria and leaves the dialog open. Cancel afterwards only closes the
    // dialog and does not take back what was applied.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The criteria's root is a group, so it becomes top-level node 0, which the rest of the dialog
    // treats as the root of the filter.
    Fill(nullptr, FGrid->FilterCriteria().Root());
    FTree->expandAll();
}

TJorvFilterBuilderDialog::~TJorvFilterBuilderDialog() = default;

QTreeWidgetItem *TJorvFilterBuilderDialog::NewGroupItem(QTreeWidgetItem *Parent, bool Or)
{
    // The node is created inside the tree, since setItemWidget and setExpanded have an effect only
    // on a node that already belongs to one.
    auto *node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(FTree);
    node->setData(0, GroupRole, true);
    // The join is kept nowhere but in this box: row 0 is And, row 1 is Or, and ItemOf reads the
    // row back.
    auto *join = new QComboBox(FTree);
    join->addItems({QStringLiteral("And"), QStringLiteral("Or")});
    join->setCurrentIndex(Or ? 1 : 0);
    FTree->setItemWidget(node, 0, join);
    node->setExpanded(true);
    return node;
}

QTreeWidgetItem *TJorvFilterBuilderDialog::NewConditionItem(QTreeWidgetItem *Parent, const TJorvFilterItem *Condition)
{
    auto *node = new QTreeWidgetItem(Parent);
    node->setData(0, GroupRole, false);
    auto *fieldBox = new QComboBox(FTree);
    // Only data fields are offered. The user sees the display name, while the item data holds the
    // field name that goes into the condition.
    for (const TJorvGridColumn &column : FGrid->Columns())
        if (column.Field && column.Field->FieldKind() == System::fkData)
            fieldBox->addItem(column.Field->DisplayName(), column.Field->FieldName());
    auto *operatorBox = new QComboBox(FTree);
    auto *valueBox = new QLineEdit(FTree);
    const auto refill = [this, fieldBox, operatorBox] {
        // The operator is read before clear() empties the box and is looked up again in the new
        // list. Changing from an integer to a text field keeps is null although its row moves from
        // 6 to 8; changing from a text field with like to an integer field falls back to equals.
        const int keep = operatorBox->currentData().isValid() ? operatorBox->currentData().toInt() : foEqual;
        operatorBox->clear();
        TField *field = nullptr;
        for (const TJorvGridColumn &column : FGrid->Columns())
            if (column.Field && column.Field->FieldName() == fieldBox->currentData().toString())
                field = column.Field;
        FillOperatorBox(operatorBox, field ? field->DataType() : System::ftUnknown);
        operatorBox->setCurrentIndex(std::max(0, operatorBox->findData(keep)));
    };
    refill();
    // Connected before the condition is loaded, because selecting the field must refill the
    // operator list first. If the operator were set earlier, like could be missing from a list
    // still made for a number field.
    connect(fieldBox, &QComboBox::currentIndexChanged, this, refill);
    if (Condition) {
        fieldBox->setCurrentIndex(std::max(0, fieldBox->findData(Condition->FieldName)));
        operatorBox->setCurrentIndex(std::max(0, operatorBox->findData(int(Condition->Operator))));
        valueBox->setText(Condition->Value.toString());
    }
    FTree->setItemWidget(node, 0, fieldBox);
    FTree->setItemWidget(node, 1, operatorBox);
    FTree->setItemWidget(node, 2, valueBox);
    return node;
}

// Calls itself for each inner item, so the nodes mirror the nesting and order of the criteria. A
// condition needs a parent node, which it has because the walk starts at the root group.
void TJorvFilterBuilderDialog::Fill(QTreeWidgetItem *Parent, const TJorvFilterItem &Item)
{
    if (!Item.IsGroup) {
        NewConditionItem(Parent, &Item);
        return;
    }
    QTreeWidgetItem *group = NewGroupItem(Parent, Item.Or);
    for (const auto &inner : Item.Items)
        Fill(group, *inner);
}

QTreeWidgetItem *TJorvFilterBuilderDialog::SelectedGroup() const
{
    QTreeWidgetItem *node = FTree->currentItem();
    // From a condition the search climbs to the group around it, so a new entry lands beside the
    // selected condition. With nothing selected the root group is used.
    while (node && !node->data(0, GroupRole).toBool())
        node = node->parent();
    return node ? node : FTree->topLevelItem(0);
}

QTreeWidgetItem *TJorvFilterBuilderDialog::AddCondition(QTreeWidgetItem *Group)
{
    QTreeWidgetItem *node = NewConditionItem(Group ? Group : FTree->topLevelItem(0), nullptr);
    FTree->setCurrentItem(node);
    return node;
}

QTreeWidgetItem *TJorvFilterBuilderDialog::AddGroup(QTreeWidgetItem *Group)
{
    QTreeWidgetItem *node = NewGroupItem(Group ? Group : FTree->topLevelItem(0), false);
    // The new group becomes the selected node, so the next condition or group added goes inside
    // it.
    FTree->setCurrentItem(node);
    return node;
}

void TJorvFilterBuilderDialog::RemoveSelected()
{
    QTreeWidgetItem *node = FTree->currentItem();
    // The root group stays: it is the whole filter.
    if (node && node->parent())
        delete node;
}

std::unique_ptr<TJorvFilterItem> TJorvFilterBuilderDialog::ItemOf(QTreeWidgetItem *Node) const
{
    if (Node->data(0, GroupRole).toBool()) {
        const auto *join = qobject_cast<QComboBox *>(FTree->itemWidget(Node, 0));
        auto group = TJorvFilterItem::Group(join && join->currentIndex() == 1);
        for (int i = 0; i < Node->childCount(); ++i) {
            auto inner = ItemOf(Node->child(i));
            // Empty groups are dropped from the inside out: a group that holds only empty groups
            // ends up empty itself and goes too. The root has no caller here to drop it, so an
            // empty root comes back as a group without items.
            if (!inner->Empty())
                group->Items.push_back(std::move(inner));
        }
        return group;
    }
    const auto *fieldBox = qobject_cast<QComboBox *>(FTree->itemWidget(Node, 0));
    const auto *operatorBox = qobject_cast<QComboBox *>(FTree->itemWidget(Node, 1));
    const auto *valueBox = qobject_cast<QLineEdit *>(FTree->itemWidget(Node, 2));
    const QString name = fieldBox->currentData().toString();
    // The field box holds only the name, so the type is looked up in the grid's columns again.
    // ValueOfBox needs it to choose between number and text.
    System::TFieldType type = System::ftUnknown;
    for (const TJorvGridColumn &column : FGrid->Columns())
        if (column.Field && column.Field->FieldName() == name)
            type = column.Field->DataType();
    const TJorvFilterOperator op = OperatorOf(operatorBox);
    auto condition = TJorvFilterItem::Condition(name, type, op, IsNullTest(op) ? QVariant() : ValueOfBox(valueBox, type));
    CorrectEmptyStringTest(*condition);
    return condition;
}

std::unique_ptr<TJorvFilterItem> TJorvFilterBuilderDialog::BuiltItem() const
{
    QTreeWidgetItem *root = FTree->topLevelItem(0);
    return root ? ItemOf(root) : TJorvFilterItem::Group(false);
}

void TJorvFilterBuilderDialog::Apply()
{
    // This replaces the whole tree, including items set for single columns. BuiltItem makes new
    // items each time, so the dialog can be applied repeatedly without sharing any with the
    // criteria.
    FGrid->FilterCriteria().SetRoot(BuiltItem());
}

} // namespace Jorv::Controls
