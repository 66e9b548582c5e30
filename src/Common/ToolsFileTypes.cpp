/*
 * Works out which file extensions belong to databases, builds the file dialog filter from them and
 * maintains recent-item lists. DatabaseFileFilter merges the extensions associated with this
 * program and those of the settings through addSortedUnique, whose binary search needs the list to
 * be sorted already.
 */
#include "Common/Tools.h"

#include "Common/BaseSettingsIntf.h"
#include "System/RegFileType.h"

#include <QCoreApplication>

#include <algorithm>

namespace Stelvane {

namespace {

constexpr qsizetype RecentItemsMax = 10;

// Sorted without case, each extension once.
void addSortedUnique(QStringList &list, const QString &extension)
{
    if (extension.isEmpty() || list.contains(extension, Qt::CaseInsensitive))
        return;
    const auto at = std::lower_bound(list.begin(), list.end(), extension, [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    list.insert(at, extension);
}

// Settings that are missing or raise an error give no extensions, so the filter is still built
// from the associated ones.
QStringList defaultDBExtensions()
{
    try {
        if (auto settings = StelvaneBaseSettings())
            return settings->DefaultDBExtensions();
    } catch (const std::exception &) {
    }
    return {};
}

} // namespace

void GetAssociatedExtensions(const QString &progId, const QString &executable, QStringList &list)
{
    list.clear();
    if (!Jorv::System::FileTypeProgramExists(progId))
        return;
    // Paths on Linux differ by case: the program is matched exactly.
    if (Jorv::System::FileTypeDefaultProgram(progId) != executable)
        return;
    list = Jorv::System::FileTypeExtensions(progId);
}

QString DefaultDatabaseExt()
{
    return QStringLiteral(".db3");
}

QString DatabaseFileFilter()
{
    QStringList associated;
    GetAssociatedExtensions(QStringLiteral("sqlitedb"), QCoreApplication::applicationFilePath(), associated);
    QStringList masks;
    for (const QString &extension : associated)
        addSortedUnique(masks, u'*' + extension);
    for (const QString &extension : defaultDBExtensions())
        addSortedUnique(masks, u'*' + extension);
    // With ".db3" associated and ".db" from the settings, the untranslated result is "SQLite
    // database files (*.db, *.db3)|*.db;*.db3|All files (*)|*".
    return QCoreApplication::translate("Stelvane", "SQLite database files")
           + QStringLiteral(" (%1)|%2|").arg(masks.join(QStringLiteral(", ")), masks.join(u';'))
           + QCoreApplication::translate("Stelvane", "All files") + QStringLiteral(" (*)|*");
}

void AddRecentItem(const QString &item, QStringList &list)
{
    if (item.isEmpty())
        return;
    list.removeAll(item);
    list.prepend(item);
    // A new item put before ten others makes eleven; the entry at index 10, the last one, goes.
    while (list.size() > RecentItemsMax)
        list.removeAt(RecentItemsMax);
}

} // namespace Stelvane
