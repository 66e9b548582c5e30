// Stand-in until the filtering and locating operations land: without a filter the
// dataset behaves as it will then; anything that needs the filter or the key search
// raises.

#include "Data/DataSet.h"

#include "System/Platform/Exception.h"

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

[[noreturn]] void dataSetFilteringNotBuilt()
{
    throw EAbstractError(QStringLiteral("not built yet"));
}

} // namespace

int TDLDataSet::FilteredCount()
{
    if (Active() && FilterActive())
        dataSetFilteringNotBuilt();
    return GetUnfilteredCount();
}

int TDLDataSet::FilteredRecNo()
{
    const int recNo = GetUnfilteredRecNo();
    if (Active() && FilterActive())
        dataSetFilteringNotBuilt();
    return recNo;
}

void TDLDataSet::SetFilterText(const QString &)
{
    dataSetFilteringNotBuilt();
}

void TDLDataSet::SetFiltered(bool)
{
    dataSetFilteringNotBuilt();
}

void TDLDataSet::SetFilterOptions(TFilterOptions)
{
    dataSetFilteringNotBuilt();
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

bool TDLDataSet::RecordMatchesFilter(TDLRecData *)
{
    if (!FilterSet())
        return true;
    dataSetFilteringNotBuilt();
}

void TDLDataSet::BeginFilterTest()
{
    if (FilterSet())
        dataSetFilteringNotBuilt();
}

void TDLDataSet::EndFilterTest() {}

void TDLDataSet::GetIdentifierValue(const QString &, Variant &)
{
    dataSetFilteringNotBuilt();
}

void TDLDataSet::RecountFiltered()
{
    if (FilterActive())
        dataSetFilteringNotBuilt();
}

void TDLDataSet::DoAfterOpen()
{
    RecountFiltered();
    TDataSet::DoAfterOpen();
}

bool TDLDataSet::LocateRecord(const QString &, const QList<Variant> &, TLocateOptions, int)
{
    dataSetFilteringNotBuilt();
}

bool TDLDataSet::Locate(const QString &, const Variant &, TLocateOptions)
{
    dataSetFilteringNotBuilt();
}

bool TDLDataSet::LocateWithin(const QString &, const Variant &, TLocateOptions, int)
{
    dataSetFilteringNotBuilt();
}

Variant TDLDataSet::Lookup(const QString &, const Variant &, const QString &)
{
    dataSetFilteringNotBuilt();
}

} // namespace Jorv::Data
