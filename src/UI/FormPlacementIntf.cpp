/*
 * Looks up and edits key=text lines in a string list; reading and writing share one linear search,
 * so both settle on the same line.
 */
#include "UI/FormPlacementIntf.h"

namespace Jorv::UI {

namespace {

// A line without '=' counts as all name, so it can still match.
qsizetype placementLineOf(const QStringList &placements, const QString &key)
{
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const QString &line = placements.at(i);
        const qsizetype equals = line.indexOf(u'=');
        const QStringView name = equals < 0 ? QStringView(line) : QStringView(line).left(equals);
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString PlacementValue(const QStringList &placements, const QString &key)
{
    const qsizetype index = placementLineOf(placements, key);
    if (index < 0)
        return {};
    const QString &line = placements.at(index);
    const qsizetype equals = line.indexOf(u'=');
    // Only the first '=' separates: "A=b=c" gives "b=c".
    return equals < 0 ? QString() : line.mid(equals + 1);
}

void SetPlacementValue(QStringList &placements, const QString &key, const QString &text)
{
    const qsizetype index = placementLineOf(placements, key);
    if (text.isEmpty()) {
        // Later duplicates stay, and the next one then becomes the match.
        if (index >= 0)
            placements.removeAt(index);
        return;
    }
    // The key must not contain '=', or the search, which cuts names there, would not find this
    // line again.
    const QString line = key + u'=' + text;
    if (index < 0)
        placements.append(line);
    else
        placements[index] = line;
}

} // namespace Jorv::UI
