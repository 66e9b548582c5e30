/*
 * Keeps type mappings as objects with properties, so that they can be edited and stored, and moves
 * them to and from the plain TDLTypeMappings. Assign replaces the whole list from a plain one, the
 * Ensure methods add only what is missing, and AssignTo writes the result back. Item setters
 * announce a change only when the value really differs. Work on several items runs between
 * BeginUpdate and EndUpdate, and EndUpdate is also reached when an error passes through.
 * AddTypeMapping refuses a duplicate name, but the item setters and Assign do not look for one.
 */
#include "Data/DbCommon/TypeMappingExt.h"

#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TextRoutines.h"
#include "System/UnicodeTools.h"

#include <algorithm>

// The mapping list that the settings store and the user edits, and its bridge to the
// connections' TDLTypeMappings. Settings files name the item class, so the reader can
// create the items.

namespace Jorv::DbCommon {

using namespace System::FieldTypes;

namespace {

// Both classes are registered while the static objects are initialised; the comma expression then
// yields true. The default constructors mention the constant so that it counts as used.
const bool TypeMappingClassesRegistered =
    (System::RegisterClass(&TDLTypeMappingExt::staticMetaObject),
     System::RegisterClass(&TDLTypeMappingsExt::staticMetaObject), true);

} // namespace

TDLTypeMappingExt::TDLTypeMappingExt()
{
    (void)TypeMappingClassesRegistered;
}

TDLTypeMappingExt::TDLTypeMappingExt(const QString &DeclaredType, TFieldType DataType)
    : FDeclaredType(DeclaredType)
    , FDataType(DataType)
{}

void TDLTypeMappingExt::SetDeclaredType(const QString &Value)
{
    // The comparison heeds case, so changing "int" to "INT" is a change and is announced. The new
    // name is stored as given, without upper-casing.
    if (Value == FDeclaredType)
        return;
    FDeclaredType = Value;
    NotifyPropertyChanged(QStringLiteral("DeclaredType"));
}

void TDLTypeMappingExt::SetDataType(TFieldType Value)
{
    if (Value == FDataType)
        return;
    FDataType = Value;
    NotifyPropertyChanged(QStringLiteral("DataType"));
}

QString TDLTypeMappingExt::DisplayType() const
{
    return FieldTypeName(FDataType);
}

void TDLTypeMappingExt::SetDisplayType(const QString &Value)
{
    const TFieldType named = FieldTypeFromName(Value);
    // A name of the current type announces nothing. Otherwise two notifications follow, DataType
    // from SetDataType and then DisplayType, both after the value has changed.
    if (named == FDataType)
        return;
    SetDataType(named);
    NotifyPropertyChanged(QStringLiteral("DisplayType"));
}

TDLTypeMappingsExt::TDLTypeMappingsExt()
{
    (void)TypeMappingClassesRegistered;
}

void TDLTypeMappingsExt::Sort()
{
    QList<TDLTypeMappingExt *> sorted;
    sorted.reserve(Count());
    for (qsizetype i = 0; i < Count(); ++i)
        sorted.append(Items(i));
    // The stable sort leaves names that differ only in case in their former order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TDLTypeMappingExt *a, const TDLTypeMappingExt *b) {
                         return System::CompareText(a->DeclaredType(), b->DeclaredType()) < 0;
                     });
    // The list swaps items but cannot place them, so the order is reached by swaps.
    BeginUpdate();
    try {
        // Places before i are final at each step. C, A, B becomes A, C, B at i = 0 and A, B, C at
        // i = 1; at i = 2 nothing is left to swap. The position is searched anew each time because
        // earlier swaps have moved items.
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            const qsizetype at = IndexOf(sorted[i]);
            if (at != i)
                Exchange(i, at);
        }
    } catch (...) {
        // BeginUpdate needs its EndUpdate on this way out too.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TDLTypeMappingsExt::Assign(const TDLTypeMappingsExt &Source)
{
    CopyFrom(Source);
}

void TDLTypeMappingsExt::Assign(const TDLTypeMappings &Source)
{
    BeginUpdate();
    try {
        Clear();
        for (qsizetype i = 0; i < Source.Count(); ++i) {
            const TDLTypeMapping &mapping = Source.Items(i);
            // The list owns the new item from here on.
            Add(new TDLTypeMappingExt(mapping.DeclaredType(), mapping.DataType()));
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TDLTypeMappingsExt::AssignTo(TDLTypeMappings &Target) const
{
    // Add is used rather than AddTypeMapping, so two items that the user gave the same name do not
    // raise an error. Searches in Target then find the first of them.
    Target.Clear();
    for (qsizetype i = 0; i < Count(); ++i)
        Target.Add(TDLTypeMapping(Items(i)->DeclaredType(), Items(i)->DataType()));
}

TDLTypeMappingExt *TDLTypeMappingsExt::AddTypeMapping(const QString &DeclaredType,
                                                      TFieldType DataType)
{
    if (FindDeclaredType(DeclaredType)) {
        throw System::EAssertionFailed(
            QStringLiteral("The declared type %1 is mapped already; use EnsureTypeMapping to "
                           "add it only when it is missing")
                .arg(DeclaredType));
    }
    // The caller may change the returned item but must not delete it, as it belongs to the list.
    auto *item = new TDLTypeMappingExt(UpperDeclaredType(DeclaredType), DataType);
    Add(item);
    return item;
}

TDLTypeMappingExt *TDLTypeMappingsExt::FindDeclaredType(const QString &DeclaredType) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        if (System::SameTextFast(Items(i)->DeclaredType(), DeclaredType))
            return Items(i);
    }
    return nullptr;
}

void TDLTypeMappingsExt::EnsureTypeMapping(const QString &DeclaredType, TFieldType DataType)
{
    // A listed name keeps its data type, even when it differs from the one passed.
    if (!FindDeclaredType(DeclaredType))
        AddTypeMapping(DeclaredType, DataType);
}

void TDLTypeMappingsExt::EnsureFrom(const TDLTypeMappings *Source)
{
    if (!Source)
        return;
    BeginUpdate();
    // A name that occurs twice in Source is added once, with the type of its first mapping.
    try {
        for (qsizetype i = 0; i < Source->Count(); ++i)
            EnsureTypeMapping(Source->Items(i).DeclaredType(), Source->Items(i).DataType());
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TDLTypeMappingsExt::EnsureSQLiteTypeMappings()
{
    // Missing names are appended in this order; a list that has all six is left as it is.
    EnsureTypeMapping(QStringLiteral("INT"), ftLargeint);
    EnsureTypeMapping(QStringLiteral("INTEGER"), ftLargeint);
    EnsureTypeMapping(QStringLiteral("REAL"), ftFloat);
    EnsureTypeMapping(QStringLiteral("TEXT"), ftWideString);
    EnsureTypeMapping(QStringLiteral("BLOB"), ftBlob);
    EnsureTypeMapping(QStringLiteral("ANY"), ftWideString);
}

} // namespace Jorv::DbCommon
