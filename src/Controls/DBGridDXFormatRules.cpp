/*
 * Picks a cell's colour from an ordered list of rules and lets the user edit that list in a table.
 * CellColor goes through the rules and leaves the test of the value to Matches. The dialog works
 * on copies: AddRule turns a rule into a row of widgets, EditedRules reads the rows back, and the
 * grid's list changes when Apply replaces it. AddRule and EditedRules have to agree on the order
 * of the table's columns and on the kind of widget in each.
 */
#include "Controls/DBGridDXFormatRules.h"

#include "Controls/DBGridDX.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Jorv::Controls {

// ---- matching

namespace {

// A LIKE pattern as a whole-text expression: % any run, _ one character, case ignored
// as SQLite's LIKE ignores it for ASCII letters.
bool LikeMatches(const QString &Text, const QString &Pattern)
{
    // The pattern a_c% becomes a.c.*, which matches "ABCde" but not "ac". Other characters are
    // escaped, so a dot in the pattern stands for a dot.
    QString expression;
    for (const QChar c : Pattern) {
        if (c == u'%')
            expression += QStringLiteral(".*");
        else if (c == u'_')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    // Anchored, so the pattern b doesn't match "abc". The dot option lets % and _ take in line
    // breaks too.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(expression),
                                     QRegularExpression::CaseInsensitiveOption
                                         | QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(Text).hasMatch();
}

} // namespace

bool TJorvFormatRules::Matches(const TJorvFormatRule &Rule, const QVariant &Value)
{
    if (Rule.Operator == foBlanks)
        return Value.isNull();
    if (Rule.Operator == foNonBlanks)
        return !Value.isNull();
    // From here on NULL fits no test, not even foNotEqual or foNotLike, much as a comparison with
    // NULL isn't true in SQL. The two NULL tests must therefore come first.
    if (Value.isNull())
        return false;
    const QString text = Value.toString();
    if (Rule.Operator == foLike)
        return LikeMatches(text, Rule.Value);
    if (Rule.Operator == foNotLike)
        return !LikeMatches(text, Rule.Value);
    // Numbers compare as numbers when both sides read as one, texts as texts.
    bool valueIsNumber = false;
    bool ruleIsNumber = false;
    const double number = text.toDouble(&valueIsNumber);
    const double ruleNumber = Rule.Value.toDouble(&ruleIsNumber);
    int order = 0;
    if (valueIsNumber && ruleIsNumber)
        order = number < ruleNumber ? -1 : number > ruleNumber ? 1 : 0;
    else
        order = QString::compare(text, Rule.Value);
    // The sign of order serves the six comparisons; an operator without a case fits no value.
    switch (Rule.Operator) {
    case foEqual: return order == 0;
    case foNotEqual: return order != 0;
    case foLess: return order < 0;
    case foLessEqual: return order <= 0;
    case foGreater: return order > 0;
    case foGreaterEqual: return order >= 0;
    default: return false;
    }
}

// The first fitting rule wins, so the order of the list is its precedence. A rule without a valid
// colour is passed over and a later one can still fit. Color is left as it was when nothing fits.
bool TJorvFormatRules::CellColor(const QString &FieldName, const QVariant &Value, QColor &Color) const
{
    for (const TJorvFormatRule &rule : Rules) {
        if (rule.FieldName == FieldName && rule.Color.isValid() && Matches(rule, Value)) {
            Color = rule.Color;
            return true;
        }
    }
    return false;
}

// ---- the dialog

namespace {

void PaintColorButton(QPushButton *Button, const QColor &Color)
{
    // The property holds the rule's colour, and EditedRules reads it from there; text and style
    // sheet are for show. The default QColor(255, 235, 156) reads #ffeb9c on the button.
    Button->setProperty("RuleColor", Color);
    Button->setText(Color.name());
    Button->setStyleSheet(QStringLiteral("background-color: %1").arg(Color.name()));
}

} // namespace

TJorvFormatRulesDialog::TJorvFormatRulesDialog(TJorvDBGridDX *Grid)
    : QDialog(Grid)
    , FGrid(Grid)
{
    setObjectName(QStringLiteral("FormatRulesDialog"));
    setWindowTitle(QStringLiteral("Conditional Formatting Rules"));
    resize(640, 300);
    auto *layout = new QVBoxLayout(this);
    FTable = new QTableWidget(0, 4, this);
    FTable->setObjectName(QStringLiteral("RulesTable"));
    FTable->setHorizontalHeaderLabels(
        {QStringLiteral("Column"), QStringLiteral("Test"), QStringLiteral("Value"), QStringLiteral("Colour")});
    FTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(FTable);
    auto *edits = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("New rule"), this);
    auto *remove = new QPushButton(QStringLiteral("Delete rule"), this);
    edits->addWidget(add);
    edits->addWidget(remove);
    edits->addStretch();
    layout->addLayout(edits);
    connect(add, &QPushButton::clicked, this, [this] { AddRule(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    // OK writes the rules and closes, while Cancel closes without writing. What the Apply button
    // wrote before a Cancel stays in the grid.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    for (const TJorvFormatRule &rule : FGrid->FormatRules().Rules)
        AddRule(&rule);
}

// Appends a row for the given rule. Without one the row starts as a new rule: first column, equal
// test, empty value and the default colour.
void TJorvFormatRulesDialog::AddRule(const TJorvFormatRule *Rule)
{
    const int row = FTable->rowCount();
    FTable->insertRow(row);
    auto *columnBox = new QComboBox(FTable);
    // The box shows the display name but carries the field name as data, which is what CellColor
    // compares. Columns without a field can't be chosen.
    for (const TJorvGridColumn &column : FGrid->Columns())
        if (column.Field)
            columnBox->addItem(column.Field->DisplayName(), column.Field->FieldName());
    auto *testBox = new QComboBox(FTable);
    // Counts on the operators from foEqual to foNonBlanks having consecutive values. The value
    // goes in as the entry's data, so reading it back doesn't depend on its place in the list.
    for (int op = foEqual; op <= foNonBlanks; ++op)
        testBox->addItem(FilterOperatorCaption(TJorvFilterOperator(op)), op);
    auto *valueBox = new QLineEdit(FTable);
    auto *colorButton = new QPushButton(FTable);
    PaintColorButton(colorButton, Rule ? Rule->Color : QColor(255, 235, 156));
    // Holds the button and not the row number, which shifts when a row above is deleted. A
    // cancelled colour dialog gives an invalid colour, and the old one stays.
    connect(colorButton, &QPushButton::clicked, this, [this, colorButton] {
        const QColor picked = QColorDialog::getColor(colorButton->property("RuleColor").value<QColor>(), this);
        if (picked.isValid())
            PaintColorButton(colorButton, picked);
    });
    if (Rule) {
        // findData gives -1 for a value that isn't in the box; the bound turns that into the first
        // entry.
        columnBox->setCurrentIndex(std::max(0, columnBox->findData(Rule->FieldName)));
        testBox->setCurrentIndex(std::max(0, testBox->findData(int(Rule->Operator))));
        valueBox->setText(Rule->Value);
    }
    // The table takes ownership of cell widgets, so removing a row also deletes its four.
    FTable->setCellWidget(row, 0, columnBox);
    FTable->setCellWidget(row, 1, testBox);
    FTable->setCellWidget(row, 2, valueBox);
    FTable->setCellWidget(row, 3, colorButton);
    // Makes the new row current, so "Delete rule" straight after "New rule" takes the new one
    // away.
    FTable->setCurrentCell(row, 0);
}

void TJorvFormatRulesDialog::RemoveSelected()
{
    const int row = FTable->currentRow();
    // Without a current row, as in an empty table, currentRow gives -1 and nothing happens.
    if (row >= 0)
        FTable->removeRow(row);
}

std::vector<TJorvFormatRule> TJorvFormatRulesDialog::EditedRules() const
{
    std::vector<TJorvFormatRule> rules;
    for (int row = 0; row < FTable->rowCount(); ++row) {
        TJorvFormatRule rule;
        // The casts aren't checked: each row must hold the widgets AddRule put there.
        rule.FieldName = qobject_cast<QComboBox *>(FTable->cellWidget(row, 0))->currentData().toString();
        rule.Operator = TJorvFilterOperator(qobject_cast<QComboBox *>(FTable->cellWidget(row, 1))->currentData().toInt());
        rule.Value = qobject_cast<QLineEdit *>(FTable->cellWidget(row, 2))->text();
        rule.Color = FTable->cellWidget(row, 3)->property("RuleColor").value<QColor>();
        rules.push_back(rule);
    }
    return rules;
}

void TJorvFormatRulesDialog::Apply()
{
    // Replaces the whole list, in the order of the rows. No data is read again; repainting the
    // viewport is enough to show the new colours.
    FGrid->FormatRules().Rules = EditedRules();
    FGrid->View()->viewport()->update();
}

// ---- the grid's entry point

void TJorvDBGridDX::ShowCustomFormatDialog()
{
    TJorvFormatRulesDialog dialog(this);
    dialog.exec();
}

} // namespace Jorv::Controls
