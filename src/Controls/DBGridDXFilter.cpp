/*
 * Filter conditions are held as a tree of items and turned into two texts: an expression in the
 * dataset's filter language and a caption for people. FilterRowValue turns typed text into a
 * value, Condition stores it with its field and operator, and FilterText writes it out through
 * FilterFieldName and FilterLiteral, walking groups recursively. TJorvFilterCriteria owns the root
 * group and reports changes through Changed, which calls OnChanged at once or holds it back until
 * EndUpdate closes the outermost BeginUpdate. Edits made directly through Root() raise nothing, so
 * whoever makes them has to call Changed afterwards.
 */
#include "Controls/DBGridDXFilter.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/ScriptSplitter.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace Jorv::Controls {

QString FilterOperatorCaption(TJorvFilterOperator Operator)
{
    switch (Operator) {
    case foEqual: return QStringLiteral("equals");
    case foNotEqual: return QStringLiteral("does not equal");
    case foLess: return QStringLiteral("is less than");
    case foLessEqual: return QStringLiteral("is less than or equal to");
    case foGreater: return QStringLiteral("is greater than");
    case foGreaterEqual: return QStringLiteral("is greater than or equal to");
    case foLike: return QStringLiteral("is like");
    case foNotLike: return QStringLiteral("is not like");
    case foBlanks: return FilterIsNullText;
    case foNonBlanks: return FilterIsNotNullText;
    }
    return {};
}

bool IsNullTest(TJorvFilterOperator Operator)
{
    return Operator == foBlanks || Operator == foNonBlanks;
}

bool HoldsStrings(System::TFieldType Type)
{
    switch (Type) {
    case System::ftString:
    case System::ftWideString:
    case System::ftFixedChar:
    case System::ftFixedWideChar:
    case System::ftMemo:
    case System::ftWideMemo: return true;
    default: return false;
    }
}

bool IsBlobFilterType(System::TFieldType Type)
{
    return Type == System::ftBlob || Type == System::ftGraphic || Type == System::ftBytes
           || Type == System::ftVarBytes;
}

namespace {

bool IsIntegerFilterType(System::TFieldType Type)
{
    switch (Type) {
    case System::ftSmallint:
    case System::ftInteger:
    case System::ftWord:
    case System::ftAutoInc:
    case System::ftLargeint:
    case System::ftShortint:
    case System::ftByte:
    case System::ftLongWord: return true;
    default: return false;
    }
}

bool IsFloatFilterType(System::TFieldType Type)
{
    switch (Type) {
    case System::ftFloat:
    case System::ftCurrency:
    case System::ftBCD:
    case System::ftFMTBcd:
    case System::ftExtended:
    case System::ftSingle: return true;
    default: return false;
    }
}

} // namespace

QVariant FilterRowValue(System::TFieldType Type, const QString &Text)
{
    bool ok = false;
    const QString trimmed = Text.trimmed();
    if (IsIntegerFilterType(Type)) {
        // Whole numbers are tried as 64-bit integers first, because a double holds every integer
        // exactly only up to 2^53 and longer keys could be rounded.
        const qlonglong value = trimmed.toLongLong(&ok);
        if (ok)
            return value;
    }
    if (IsFloatFilterType(Type) || IsIntegerFilterType(Type)) {
        // An integer column comes through here too: 1.5 typed there is no whole number and becomes
        // the double 1.5. The user's locale goes first and the C locale second, so under a German
        // locale both 1,5 and 1.5 give 1.5.
        double value = QLocale().toDouble(trimmed, &ok);
        if (!ok)
            value = QLocale::c().toDouble(trimmed, &ok);
        if (ok)
            return value;
    }
    // Text that does not read as a number goes back untrimmed as a string, even for a numeric
    // column, and FilterLiteral then quotes it.
    return Text;
}

QString FilterFieldName(const QString &FieldName)
{
    // A field's name is the column's raw name, whatever it looks like.
    if (SQLite3::IsSQLiteKeyword(FieldName))
        return Data::QuoteIdentifierAlways(FieldName);
    return Data::QuoteRawIdentifierIfNeeded(FieldName);
}

QString FilterLiteral(const QVariant &Value)
{
    if (Value.isNull())
        return QString(FilterNullWord);
    switch (Value.typeId()) {
    case QMetaType::Bool: return Value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return Value.toString();
    case QMetaType::Float:
    // Seventeen significant digits are enough to read back the same double, at the price of texts
    // such as 0.10000000000000001 for 0.1.
    case QMetaType::Double:
        // QString::number ignores the locale: a point, no group separators.
        return QString::number(Value.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return u'\'' + Value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + u'\'';
    case QMetaType::QDate: return u'\'' + Value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
    // Doubling the quotes keeps the value inside its literal: O'Brien becomes 'O''Brien'.
    default: return u'\'' + Value.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    }
}

// ---- items

std::unique_ptr<TJorvFilterItem> TJorvFilterItem::Condition(const QString &FieldName, System::TFieldType FieldType,
                                                            TJorvFilterOperator Operator, const QVariant &Value,
                                                            const QString &DisplayText)
{
    auto item = std::make_unique<TJorvFilterItem>();
    item->FieldName = FieldName;
    item->FieldType = FieldType;
    item->Operator = Operator;
    item->Value = Value;
    item->DisplayText = DisplayText;
    return item;
}

std::unique_ptr<TJorvFilterItem> TJorvFilterItem::Group(bool Or)
{
    auto item = std::make_unique<TJorvFilterItem>();
    item->IsGroup = true;
    item->Or = Or;
    return item;
}

// Copies the whole subtree, so the copy shares no item with its source. The fields are copied one
// by one: a field added to the class has to be added here too, or clones lose it.
std::unique_ptr<TJorvFilterItem> TJorvFilterItem::Clone() const
{
    auto copy = std::make_unique<TJorvFilterItem>();
    copy->IsGroup = IsGroup;
    copy->Or = Or;
    copy->FieldName = FieldName;
    copy->FieldType = FieldType;
    copy->Operator = Operator;
    copy->Value = Value;
    copy->DisplayText = DisplayText;
    for (const auto &item : Items)
        copy->Items.push_back(item->Clone());
    return copy;
}

namespace {

// The symbols bring their own spaces. The two null tests have none at the end, since no literal
// follows them.
const char *FilterOperatorSymbol(TJorvFilterOperator Operator)
{
    switch (Operator) {
    case foEqual: return " = ";
    case foNotEqual: return " <> ";
    case foLess: return " < ";
    case foLessEqual: return " <= ";
    case foGreater: return " > ";
    case foGreaterEqual: return " >= ";
    case foLike: return " like ";
    case foNotLike: return " not like ";
    case foBlanks: return " is null";
    case foNonBlanks: return " is not null";
    }
    return " = ";
}

} // namespace

// Builds the text bottom up. An and-group holding A = 1 and an or-group of B = 2 and B = 3 gives
// (A = 1) and ((B = 2) or (B = 3)). An empty group gives an empty text, which the enclosing group
// leaves out, so no join word is left dangling.
QString TJorvFilterItem::FilterText() const
{
    if (!IsGroup) {
        const QString name = FilterFieldName(FieldName);
        if (IsNullTest(Operator))
            return name + QLatin1String(FilterOperatorSymbol(Operator));
        // "= NULL" is never true: a NULL value means the NULL test.
        if (Value.isNull() && (Operator == foEqual || Operator == foNotEqual))
            return name + QLatin1String(Operator == foEqual ? " is null" : " is not null");
        return name + QLatin1String(FilterOperatorSymbol(Operator)) + FilterLiteral(Value);
    }
    QStringList parts;
    for (const auto &item : Items) {
        const QString text = item->FilterText();
        if (!text.isEmpty())
            parts << text;
    }
    // "and" and "or" bind tighter than the comparisons in the filter language, as in
    // Pascal: every part of a join stands in parentheses.
    if (parts.size() > 1)
        for (QString &part : parts)
            part = u'(' + part + u')';
    return parts.join(Or ? QStringLiteral(" or ") : QStringLiteral(" and "));
}

QString TJorvFilterItem::Caption() const
{
    if (!IsGroup) {
        // An equality with a display text reads as field and text, for example Name: (Empty). The
        // not-empty test is stored as foNotEqual against an empty string, so it is recognised by
        // its display text.
        if (!DisplayText.isEmpty() && (Operator == foEqual || IsNullTest(Operator) || DisplayText == FilterNotEmptyEntry))
            return FieldName + QStringLiteral(": ") + DisplayText;
        if (IsNullTest(Operator))
            return FieldName + u' ' + FilterOperatorCaption(Operator);
        // Texts as the user typed them, in quotes; the filter text doubles them.
        const QString value = !DisplayText.isEmpty() ? DisplayText
                              : Value.typeId() == QMetaType::QString ? u'\'' + Value.toString() + u'\''
                                                                     : FilterLiteral(Value);
        return FieldName + u' ' + FilterOperatorCaption(Operator) + u' ' + value;
    }
    QStringList parts;
    // Lighter than FilterText: conditions stay bare and only inner groups of two or more items get
    // parentheses, as in A equals 1 and (B equals 2 or B equals 3).
    for (const auto &item : Items)
        parts << (item->IsGroup && item->Items.size() > 1 ? u'(' + item->Caption() + u')' : item->Caption());
    return parts.join(Or ? QStringLiteral(" or ") : QStringLiteral(" and "));
}

// ColumnItem and SetColumnItem rely on this list being free of duplicates: an item belongs to a
// column when exactly one name comes back, so a group with two tests on Price still counts as the
// item of Price.
QStringList FilterItemFields(const TJorvFilterItem &Item)
{
    QStringList fields;
    if (!Item.IsGroup)
        return {Item.FieldName};
    for (const auto &item : Item.Items)
        for (const QString &field : FilterItemFields(*item))
            if (!fields.contains(field))
                fields << field;
    return fields;
}

// ---- criteria

TJorvFilterCriteria::TJorvFilterCriteria() : FRoot(TJorvFilterItem::Group(false)) {}

void TJorvFilterCriteria::SetRoot(std::unique_ptr<TJorvFilterItem> Root)
{
    // The root must be a group, since the other methods work on its Items. Moving Root out leaves
    // it null, so the test below holds only for a lone condition, which is then wrapped. A null
    // Root gives an empty group, that is, no conditions.
    FRoot = Root && Root->IsGroup ? std::move(Root) : TJorvFilterItem::Group(false);
    if (Root && !Root->IsGroup)
        FRoot->Items.push_back(std::move(Root));
    Changed();
}

// The item stays owned by the root, so the pointer is good only until the column's item is
// replaced or removed, or the root is changed. Names are compared case-sensitively.
const TJorvFilterItem *TJorvFilterCriteria::ColumnItem(const QString &FieldName) const
{
    for (const auto &item : FRoot->Items) {
        const QStringList fields = FilterItemFields(*item);
        if (fields.size() == 1 && fields.first() == FieldName)
            return item.get();
    }
    return nullptr;
}

void TJorvFilterCriteria::SetColumnItem(const QString &FieldName, std::unique_ptr<TJorvFilterItem> Item)
{
    auto &items = FRoot->Items;
    for (auto it = items.begin(); it != items.end(); ++it) {
        const QStringList fields = FilterItemFields(**it);
        // A group that tests several fields, say Name and City, belongs to no single column and is
        // left alone. The first match is replaced in place, which keeps the order of the
        // conditions in the caption.
        if (fields.size() == 1 && fields.first() == FieldName) {
            if (Item)
                *it = std::move(Item);
            else
                items.erase(it);
            // Returning right here matters after the erase, which has made the iterator invalid.
            Changed();
            return;
        }
    }
    if (Item)
        items.push_back(std::move(Item));
    Changed();
}

void TJorvFilterCriteria::Clear()
{
    FRoot = TJorvFilterItem::Group(false);
    Changed();
}

void TJorvFilterCriteria::SetActive(bool Value)
{
    // Setting the same state again raises no event. Switching off keeps the conditions, and
    // FilterText does not look at this flag.
    if (Value == FActive)
        return;
    FActive = Value;
    Changed();
}

QString TJorvFilterCriteria::Caption() const
{
    return FRoot->Caption();
}

void TJorvFilterCriteria::EndUpdate()
{
    // Brackets nest by counting, and only the outermost end raises the event. An end without a
    // begin does nothing. The mark is cleared before the call, so changes made by the handler are
    // recorded afresh.
    if (FUpdating > 0 && --FUpdating == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        if (OnChanged)
            OnChanged();
    }
}

void TJorvFilterCriteria::Changed()
{
    if (FUpdating > 0) {
        FChangedInUpdate = true;
        return;
    }
    if (OnChanged)
        OnChanged();
}

} // namespace Jorv::Controls
