// Filtering and locating of TDLDataSet.
//
// The filter text is handed to the evaluator afresh for every row: the evaluator
// computes while it parses, so there is no compiled form to keep. A row under test is
// reached through FFilterBuffer, which every field read addresses while a test runs;
// tests nest (a fetch inside a count), and only the outermost one clears the mark.
//
// The key search walks the rows through the dataset's own navigation with the
// controls disabled, so that no grid repaints while it runs; the row limit bounds
// that walk when a posted row is looked for again.

#include "Data/DataSet.h"

#include "Data/DataSetUtils.h"
#include "System/Platform/Exception.h"

#include <QLocale>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

// The text without the blanks and control characters at its end.
QString dataSetFilteringTrimRight(const QString &Text)
{
    qsizetype end = Text.size();
    while (end > 0 && Text.at(end - 1) <= QLatin1Char(' '))
        --end;
    return Text.left(end);
}

QString dataSetFilteringUpper(const QString &Text)
{
    return QLocale().toUpper(Text);
}

// Reopens an open dataset on its first row with the controls quiet meanwhile.
void dataSetFilteringReopen(TDLDataSet &DataSet)
{
    DataSet.DisableControls();
    try {
        DataSet.Close();
        DataSet.Open();
        DataSet.First();
    } catch (...) {
        DataSet.EnableControls();
        throw;
    }
    DataSet.EnableControls();
}

// Search values are compared in the forms the fields give: small integers and
// single-precision values as 64-bit integers, ftString texts as the field's text is
// prepared before the comparison.
QList<Variant> dataSetFilteringPrepareKeys(const QList<TField *> &Fields,
                                           const QList<Variant> &KeyValues,
                                           TLocateOptions Options)
{
    QList<Variant> values = KeyValues;
    for (qsizetype i = 0; i < values.size(); ++i) {
        Variant &value = values[i];
        if (Fields.at(i)->DataType() == ftString && !value.IsNull() && !value.IsEmpty()) {
            QString text = value.AsString();
            if (Options.testFlag(loCaseInsensitive))
                text = dataSetFilteringUpper(text);
            value = dataSetFilteringTrimRight(text);
        }
        switch (value.Type()) {
        case varShortInt:
        case varByte:
        case varSmallint:
        case varWord:
        case varInteger:
        case varLongWord:
        case varSingle:
            value = Variant(value.AsInt64());
            break;
        default:
            break;
        }
    }
    return values;
}

} // namespace

// ---- filter properties

void TDLDataSet::SetFilterText(const QString &Value)
{
    if (Value == Filter())
        return;
    TDataSet::SetFilterText(Value);
    ResetInitialized();
    if (Active() && Filtered())
        dataSetFilteringReopen(*this);
}

void TDLDataSet::SetFiltered(bool Value)
{
    if (Value == Filtered())
        return;
    TDataSet::SetFiltered(Value);
    ResetInitialized();
    if (Active())
        dataSetFilteringReopen(*this);
}

void TDLDataSet::SetFilterOptions(TFilterOptions Value)
{
    TDataSet::SetFilterOptions(Value);
    FExpr->SetCaseInsensitive(Value.testFlag(foCaseInsensitive));
}

bool TDLDataSet::FilterSet()
{
    return Filtered() && (OnFilterRecord().IsAssigned() || !Filter().isEmpty());
}

bool TDLDataSet::FilterActive()
{
    return Filtered()
           && (OnFilterRecord().IsAssigned() || (!Filter().isEmpty() && !GetServerFilter()));
}

// ---- the filter test

void TDLDataSet::BeginFilterTest()
{
    if (!FilterSet())
        return;
    if (FFilteringCount == 0)
        FFiltering = true;
    ++FFilteringCount;
}

void TDLDataSet::EndFilterTest()
{
    if (FFilteringCount == 0)
        return;
    if (--FFilteringCount == 0)
        FFiltering = false;
}

bool TDLDataSet::RecordMatchesFilter(TDLRecData *RecData)
{
    if (!FilterSet())
        return true;
    BeginFilterTest();
    // A test nested in a handler's own search must not leave the outer test reading
    // the inner row.
    TDLRecData *const previous = FFilterBuffer;
    FFilterBuffer = RecData;
    bool accepted = true;
    try {
        if (!Filter().isEmpty() && !GetServerFilter()) {
            // A filter that does not evaluate hides the row; the user sees fewer rows,
            // not an error per row.
            try {
                FExpr->SetExpression(Filter());
                FExpr->Execute();
                accepted = FExpr->Value() == Variant(true);
            } catch (...) {
                accepted = false;
            }
        }
        if (OnFilterRecord().IsAssigned())
            OnFilterRecord()(this, accepted);
    } catch (...) {
        FFilterBuffer = previous;
        EndFilterTest();
        throw;
    }
    FFilterBuffer = previous;
    EndFilterTest();
    return accepted;
}

void TDLDataSet::GetIdentifierValue(const QString &Ident, Variant &Value)
{
    QString name = Ident;
    if (name.size() >= 2
        && ((name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            || (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))))
        name = name.mid(1, name.size() - 2);
    if (name.isEmpty())
        return;
    Value = GetFilterFieldValue(FieldByName(name));
}

Variant TDLDataSet::GetFilterFieldValue(TField *Field)
{
    return Field->AsVariant();
}

// ---- counting and numbering

void TDLDataSet::RecountFiltered()
{
    if (!FilterActive())
        return;
    CalcRecordCount();
    int passed = 0;
    BeginFilterTest();
    try {
        const int count = GetUnfilteredCount();
        for (int i = 0; i < count; ++i) {
            TDLRecData *item = FRecs ? FRecs->GetItems(i) : nullptr;
            if (!item)
                continue;
            if (RecordMatchesFilter(item))
                item->SetIndex(++passed);
            else
                item->SetIndex(-1);
        }
    } catch (...) {
        EndFilterTest();
        throw;
    }
    EndFilterTest();
    FFilteredCount = passed;
}

void TDLDataSet::DoAfterOpen()
{
    RecountFiltered();
    TDataSet::DoAfterOpen();
}

int TDLDataSet::FilteredCount()
{
    if (Active() && FilterActive())
        return FFilteredCount;
    return GetUnfilteredCount();
}

int TDLDataSet::FilteredRecNo()
{
    const int recNo = GetUnfilteredRecNo();
    if (!Active() || !FilterActive())
        return recNo;
    if (!FRecs || FCurRec < 0 || FCurRec >= FRecs->Count())
        return -1;
    TDLRecData *item = FRecs->GetItems(FCurRec);
    return item ? int(item->Index()) : -1;
}

// ---- the key search

bool TDLDataSet::LocateRowMatches(const QList<TField *> &Fields, const QList<Variant> &Values,
                                  TLocateOptions Options)
{
    for (qsizetype i = 0; i < Fields.size(); ++i) {
        TField *field = Fields.at(i);
        const Variant &wanted = Values.at(i);
        const Variant value = field->AsVariant();
        if (value.IsNull()) {
            if (!wanted.IsNull())
                return false;
            continue;
        }
        if (wanted.IsNull())
            return false;
        Variant converted;
        try {
            converted = wanted.IsArray() || wanted.IsEmpty() ? value : value.AsType(wanted.Type());
        } catch (const EConvertError &) {
            return false;
        }
        bool matches = false;
        switch (field->DataType()) {
        case ftString: {
            QString text = dataSetFilteringTrimRight(field->AsString());
            if (Options.testFlag(loCaseInsensitive))
                text = dataSetFilteringUpper(text);
            const QString wantedText = wanted.AsString();
            matches = Options.testFlag(loPartialKey)
                          ? !wantedText.isEmpty() && text.startsWith(wantedText)
                          : text == wantedText;
            break;
        }
        case ftBlob:
        case ftGraphic:
            if (converted.IsArray() || wanted.IsArray())
                matches = converted.Type() == wanted.Type() && VarArraysEqual(converted, wanted);
            else
                matches = converted == wanted;
            break;
        default:
            try {
                matches = !converted.IsArray() && !wanted.IsArray() && wanted == converted;
            } catch (const EConvertError &) {
                matches = false;
            }
            break;
        }
        if (!matches)
            return false;
    }
    return true;
}

bool TDLDataSet::LocateRecord(const QString &KeyFields, const QList<Variant> &KeyValues,
                              TLocateOptions Options, int MaxRows)
{
    DisableControls();
    try {
        QList<TField *> fields;
        GetFieldList(fields, KeyFields);
        bool found = false;
        // An empty dataset has no row to compare: its fields read as Null and would
        // match a Null key.
        if (fields.size() == KeyValues.size() && !IsEmpty()) {
            const TBookmark start = GetBookmark();
            const QList<Variant> values = dataSetFilteringPrepareKeys(fields, KeyValues, Options);
            if (Eof())
                First();
            bool firstMove = true;
            int moves = 0;
            for (;;) {
                if (LocateRowMatches(fields, values, Options)) {
                    found = true;
                    break;
                }
                if (firstMove) {
                    First();
                    firstMove = false;
                } else {
                    Next();
                }
                ++moves;
                if (Eof() || (MaxRows > 0 && moves > MaxRows))
                    break;
            }
            if (found)
                CursorPosChanged();
            else if (!start.isEmpty())
                GotoBookmark(start);
        }
        EnableControls();
        return found;
    } catch (...) {
        EnableControls();
        throw;
    }
}

bool TDLDataSet::Locate(const QString &KeyFields, const Variant &KeyValues,
                        TLocateOptions Options)
{
    return LocateWithin(KeyFields, KeyValues, Options, 0);
}

bool TDLDataSet::LocateWithin(const QString &KeyFields, const Variant &KeyValues,
                              TLocateOptions Options, int MaxRows)
{
    DoBeforeScroll();
    const bool found = LocateRecord(KeyFields, VariantToArray(KeyValues), Options, MaxRows);
    if (found)
        DoAfterScroll();
    return found;
}

Variant TDLDataSet::Lookup(const QString &KeyFields, const Variant &KeyValues,
                           const QString &ResultFields)
{
    Variant result = Variant::Null();
    if (LocateRecord(KeyFields, VariantToArray(KeyValues), {}, 0) && !ResultFields.isEmpty())
        result = FieldValues(ResultFields);
    return result;
}

} // namespace Jorv::Data
