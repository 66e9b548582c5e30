/*
 * Compares the extensions the desktop ties to one program id with those the user has selected, and
 * registers or unregisters the difference. Refresh reads the desktop's state into FFileExtensions
 * and builds new items from it; after Selected has been edited, Apply reads the desktop again,
 * acts item by item and ends in another Refresh. Reading and registering use the same ProgramId
 * and executable path, so what Apply registers is what Refresh looks up.
 */
#include "Common/FileAssociations.h"

#include "Common/BaseSettingsIntf.h"
#include "Common/Tools.h"
#include "System/Platform/ClassRegistry.h"
#include "System/RegFileType.h"

#include <QCoreApplication>

#include <algorithm>

namespace Stelvane {

namespace {

// The constant exists for the side effect of its initializer, which registers both classes during
// static initialization.
const bool fileAssociationClassesRegistered = [] {
    Jorv::System::RegisterClass(&TFileAssociation::staticMetaObject);
    Jorv::System::RegisterClass(&TFileAssociationList::staticMetaObject);
    return true;
}();

const char *const ProgramId = "sqlitedb";

QString programExecutable()
{
    return QCoreApplication::applicationFilePath();
}

} // namespace

TFileAssociation::TFileAssociation() = default;

TFileAssociation::TFileAssociation(const QString &extension, bool selected)
    : FExtension(extension)
    , FSelected(selected)
{}

void TFileAssociation::SetExtension(const QString &value)
{
    // An unchanged value raises no notification, so listeners hear of real changes alone.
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
    // With equal names, a selected and b not gives 0 - 1 = -1, which puts a first.
    return int(b.Selected()) - int(a.Selected());
}

TFileAssociationList::TFileAssociationList() = default;

void TFileAssociationList::Refresh()
{
    GetAssociatedExtensions(QString::fromLatin1(ProgramId), programExecutable(), FFileExtensions);
    QStringList all;
    // The first spelling wins: if ".db" is already in the list, a later ".DB" is dropped.
    const auto addOnce = [&all](const QString &extension) {
        if (!extension.isEmpty() && !all.contains(extension, Qt::CaseInsensitive))
            all.append(extension);
    };
    // The associated extensions go in before the defaults, so their spelling is the one kept.
    for (const QString &extension : FFileExtensions)
        addOnce(extension);
    for (const QString &extension : StelvaneBaseSettings()->DefaultDBExtensions())
        addOnce(extension);
    std::sort(all.begin(), all.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    Clear();
    for (const QString &extension : all)
        Add(new TFileAssociation(extension, FFileExtensions.contains(extension, Qt::CaseInsensitive)));
}

void TFileAssociationList::Apply()
{
    const QString executable = programExecutable();
    // What the desktop holds now, not at the last Refresh: a copied list has none.
    GetAssociatedExtensions(QString::fromLatin1(ProgramId), executable, FFileExtensions);
    // Stays false for an empty list too, which then also removes the program's registration below.
    bool anySelected = false;
    for (qsizetype i = 0; i < Count(); ++i) {
        const TFileAssociation *item = Items(i);
        const bool associated = FFileExtensions.contains(item->Extension(), Qt::CaseInsensitive);
        anySelected = anySelected || item->Selected();
        if (item->Selected() && !associated) {
            // An exception from here or from UnregisterFileType leaves the method at once: later
            // items are not handled and the closing Refresh does not run.
            Jorv::System::RegisterFileType(item->Extension(), QString::fromLatin1(ProgramId),
                                           QCoreApplication::translate("Stelvane", "SQLite Database"),
                                           QString(), executable);
        } else if (!item->Selected() && associated) {
            Jorv::System::UnregisterFileType(item->Extension());
        }
    }
    if (!anySelected) {
        try {
            Jorv::System::UnregisterFileTypeProgram(QString::fromLatin1(ProgramId));
        } catch (const std::exception &) {
            // As the registry's deletions here: what cannot go stays.
        }
    }
    // Replaces the items, so pointers taken from the list before Apply must not be used after it.
    Refresh();
}

void TFileAssociationList::Sort()
{
    // Insertion sort over the list's own exchange keeps the items owned throughout.
    for (qsizetype i = 1; i < Count(); ++i) {
        // Stops at the first pair already in order; items that compare equal are not exchanged and
        // keep their order.
        for (qsizetype j = i; j > 0 && CompareFileAssociations(*Items(j - 1), *Items(j)) > 0; --j)
            Exchange(j - 1, j);
    }
}

bool TFileAssociationList::SameAs(TFileAssociationList &other)
{
    // Both lists stay sorted afterwards, even when the answer is false.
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
