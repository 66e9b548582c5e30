#pragma once

// The grid's filter conditions and the filter text they make: groups of conditions on
// the grid's fields, written in the dataset's filter language, where every value the
// user typed becomes a literal (quotes doubled), so no value changes the expression.
// Beside them the filter's own wording ("Is null", "(Empty)" and the others).

#include "System/Platform/FieldType.h"

#include <QLatin1StringView>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace Jorv::Controls {

// The filter's wording: the blank tests speak of NULL, and a text column can be tested
// for the empty string apart from NULL.
inline constexpr QLatin1StringView FilterIsNullText("Is null");
inline constexpr QLatin1StringView FilterIsNotNullText("Is not null");
inline constexpr QLatin1StringView FilterNullWord("NULL");
inline constexpr QLatin1StringView FilterNullEntry("(Null)");
inline constexpr QLatin1StringView FilterNotNullEntry("(Not null)");
inline constexpr QLatin1StringView FilterEmptyEntry("(Empty)");
inline constexpr QLatin1StringView FilterNotEmptyEntry("(Not empty)");
inline constexpr QLatin1StringView FilterCustomEntry("(Custom...)");

enum TJorvFilterOperator : quint8 {
    foEqual,
    foNotEqual,
    foLess,
    foLessEqual,
    foGreater,
    foGreaterEqual,
    foLike,
    foNotLike,
    foBlanks,    // is null
    foNonBlanks, // is not null
};

// The operator's words in the dialogs, in the order of the enumeration.
QString FilterOperatorCaption(TJorvFilterOperator Operator);
bool IsNullTest(TJorvFilterOperator Operator);
// Text, memo and wide memo fields: their values are strings.
bool HoldsStrings(System::TFieldType Type);
bool IsBlobFilterType(System::TFieldType Type);

// A condition on one field, or a group of items joined by "and" or "or".
class TJorvFilterItem
{
public:
    static std::unique_ptr<TJorvFilterItem> Condition(const QString &FieldName, System::TFieldType FieldType,
                                                      TJorvFilterOperator Operator, const QVariant &Value,
                                                      const QString &DisplayText = QString());
    static std::unique_ptr<TJorvFilterItem> Group(bool Or);
    std::unique_ptr<TJorvFilterItem> Clone() const;

    bool IsGroup = false;
    // A group's items and how they join.
    bool Or = false;
    std::vector<std::unique_ptr<TJorvFilterItem>> Items;
    // A condition's field, test and value; a null value is NULL.
    QString FieldName;
    System::TFieldType FieldType = System::ftUnknown;
    TJorvFilterOperator Operator = foEqual;
    QVariant Value;
    // What the filter bar shows for the value; empty shows the value itself.
    QString DisplayText;

    // The item in the filter language; empty for an empty group.
    QString FilterText() const;
    // The item as the filter bar shows it.
    QString Caption() const;
    bool Empty() const { return IsGroup && Items.empty(); }
};

// A value typed for a column: a number where the column holds numbers and the text
// reads as one (in the user's locale or with a point), else the text.
QVariant FilterRowValue(System::TFieldType Type, const QString &Text);

// The name of a field in the filter text: keywords always quoted, other names only
// when they are not plain identifiers.
QString FilterFieldName(const QString &FieldName);
// A value as a literal of the filter language; floats with a decimal point whatever
// the locale.
QString FilterLiteral(const QVariant &Value);

// The grid's conditions: a root group joined by "and", one item per filtered column
// from the filter row, or what the custom dialog and the builder made.
class TJorvFilterCriteria
{
public:
    TJorvFilterCriteria();

    TJorvFilterItem &Root() { return *FRoot; }
    const TJorvFilterItem &Root() const { return *FRoot; }
    void SetRoot(std::unique_ptr<TJorvFilterItem> Root);
    // The item of the field's column at the root (a condition or a group of the
    // field's conditions); null when the column is not filtered.
    const TJorvFilterItem *ColumnItem(const QString &FieldName) const;
    // Replaces the column's item; null removes it.
    void SetColumnItem(const QString &FieldName, std::unique_ptr<TJorvFilterItem> Item);
    void Clear();
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool Empty() const { return FRoot->Items.empty(); }
    QString FilterText() const { return FRoot->FilterText(); }
    QString Caption() const;

    // Changes inside the bracket raise OnChanged once, at its end.
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();
    // Raises OnChanged now (or at the end of the bracket).
    void Changed();
    std::function<void()> OnChanged;

private:
    std::unique_ptr<TJorvFilterItem> FRoot;
    bool FActive = true;
    int FUpdating = 0;
    bool FChangedInUpdate = false;
};

// The fields an item tests, each once, in order.
QStringList FilterItemFields(const TJorvFilterItem &Item);

} // namespace Jorv::Controls
