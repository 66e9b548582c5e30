#pragma once

// What the main window hands the Find window: where to search first, and the way back
// from a hit to its row.

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace Jorv::Controls {
class TJorvDBGrid;
}

namespace Stelvane {

enum TSearchScope { ssGrid, ssTable, ssDatabase };

struct TSearchTarget
{
    QString Alias;  // empty when no database is current
    QString Schema; // "main" when the tree's name has none
    QString Table;  // empty when no table is selected or the grid is not that table's
    QPointer<Jorv::Controls::TJorvDBGrid> Grid; // the grid offered for searching
    QString GridCaption;
    TSearchScope Preferred = ssDatabase;
};

// Opens the table in the data page and, when key fields are given, locates the row.
using TSearchNavigateEvent = std::function<void(const QString &Alias, const QString &Schema, const QString &Table,
                                                const QStringList &KeyFields, const QStringList &KeyValues)>;

} // namespace Stelvane
