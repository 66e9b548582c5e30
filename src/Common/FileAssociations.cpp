#include "Common/FileAssociations.h"

#include "System/Platform/ClassRegistry.h"

#include <algorithm>

namespace Stelvane {

namespace {

const bool fileAssociationClassesRegistered = [] {
    Jorv::System::RegisterClass(&TFileAssociation::staticMetaObject);
    Jorv::System::RegisterClass(&TFileAssociationList::staticMetaObject);
    return true;
}();

} // namespace

TFileAssociation::TFileAssociation() = default;

TFileAssociation::TFileAssociation(const QString &extension, bool selected)
    : FExtension(extension)
    , FSelected(selected)
{}

void TFileAssociation::SetExtension(const QString &value)
{
    if (value == FExtension)
        return;
    FExtension = value;
    NotifyPropertyChanged(QStringLiteral("Extension"));
}

void TFileAssociation::SetSelected(bool value)
{
    if (value == FSelected)
        return;
    FSelected = value;
    NotifyPropertyChanged(QStringLiteral("Selected"));
}

int CompareFileAssociations(const TFileAssociation &a, const TFileAssociation &b)
{
    const int byName = a.Extension().compare(b.Extension(), Qt::CaseInsensitive);
    if (byName != 0)
        return byName;
    return int(b.Selected()) - int(a.Selected());
}

TFileAssociationList::TFileAssociationList() = default;

void TFileAssociationList::Sort()
{
    // Insertion sort over the list's own exchange keeps the items owned throughout.
    for (qsizetype i = 1; i < Count(); ++i) {
        for (qsizetype j = i; j > 0 && CompareFileAssociations(*Items(j - 1), *Items(j)) > 0; --j)
            Exchange(j - 1, j);
    }
}

bool TFileAssociationList::SameAs(TFileAssociationList &other)
{
    Sort();
    other.Sort();
    if (Count() != other.Count())
        return false;
    for (qsizetype i = 0; i < Count(); ++i) {
        if (Items(i)->Extension().compare(other.Items(i)->Extension(), Qt::CaseInsensitive) != 0
            || Items(i)->Selected() != other.Items(i)->Selected())
            return false;
    }
    return true;
}

} // namespace Stelvane
