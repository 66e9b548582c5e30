#pragma once

// The widths of a grid's columns by field name, kept across column rebuilds.

#include <QList>
#include <QString>
#include <QStringList>

namespace Jorv::Controls {

class TColumnWidths
{
public:
    // True after construction, Clear and every SetWidthsByName; the grid sets it false
    // once it has applied the widths to its columns.
    bool Updated = true;

    int Count() const { return int(FNames.size()); }
    const QString &Name(int Index) const { return FNames[Index]; }
    void Clear();
    // 0 for a name not stored.
    int GetWidthsByName(const QString &FieldName) const;
    void SetWidthsByName(const QString &FieldName, int Value);
    // Stores the width only when it is above the stored one (a missing name counts as 0).
    void UpdateWidth(const QString &FieldName, int Value);
    int GetWidths(int Index) const { return FWidths[Index]; }
    void SetWidths(int Index, int Value) { FWidths[Index] = Value; }

private:
    QStringList FNames;
    QList<int> FWidths;
};

} // namespace Jorv::Controls
