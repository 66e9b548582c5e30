#pragma once

// Conditional formatting of the grid: rules that colour the cells of a column whose
// value passes a test, and the dialog that manages them.

#include "Controls/DBGridDXFilter.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QVariant>

#include <vector>

class QTableWidget;

namespace Jorv::Controls {

class TJorvDBGridDX;

struct TJorvFormatRule
{
    QString FieldName;
    TJorvFilterOperator Operator = foEqual;
    QString Value;
    QColor Color;
};

// The rules in order; the first that matches a cell colours it.
class TJorvFormatRules
{
public:
    std::vector<TJorvFormatRule> Rules;

    // The colour of a cell of FieldName with Value (null for NULL); false when no
    // rule matches.
    bool CellColor(const QString &FieldName, const QVariant &Value, QColor &Color) const;
    static bool Matches(const TJorvFormatRule &Rule, const QVariant &Value);
};

class TJorvFormatRulesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TJorvFormatRulesDialog(TJorvDBGridDX *Grid);

    QTableWidget *Table() const { return FTable; }
    // Adds a row for a rule (a new one on the first column when none).
    void AddRule(const TJorvFormatRule *Rule = nullptr);
    void RemoveSelected();
    std::vector<TJorvFormatRule> EditedRules() const;
    // The grid takes the edited rules and paints again.
    void Apply();

private:
    TJorvDBGridDX *FGrid;
    QTableWidget *FTable;
};

} // namespace Jorv::Controls
