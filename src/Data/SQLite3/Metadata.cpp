/*
 * Keeps an index column either a name or an expression, and links owned items to the object that
 * holds them. The two setters call each other; this ends at once, because the call back passes an
 * empty text, and an empty text clears nothing on the other side.
 */
#include "Data/SQLite3/Metadata.h"

namespace Jorv::SQLite3 {

using System::TJorvCollectionNotification;

void TSQLiteIndexFieldInfo::SetFieldName(const QString &Value)
{
    DbCommon::TBaseIndexFieldInfo::SetFieldName(Value);
    if (!Value.isEmpty())
        SetExpression(QString());
}

void TSQLiteIndexFieldInfo::SetCollate(const QString &Value)
{
    if (FCollate == Value)
        return;
    FCollate = Value;
    NotifyPropertyChanged(QStringLiteral("Collate"));
}

void TSQLiteIndexFieldInfo::SetExpression(const QString &Value)
{
    if (FExpression != Value) {
        FExpression = Value;
        NotifyPropertyChanged(QStringLiteral("Expression"));
    }
    if (!Value.isEmpty())
        SetFieldName(QString());
}

bool FollowOwnedItem(QObject *Holder, QObject *Item, TJorvCollectionNotification Action)
{
    // An item that is null or not cloneable gets no owner, but the answer stays the same, so the
    // holder still announces it.
    auto *owned = qobject_cast<DbCommon::TCloneableItem *>(Item);
    switch (Action) {
    case System::vnAdded:
        if (owned)
            owned->SetOwner(Holder);
        return true;
    case System::vnRemoved:
    case System::vnExtracted:
        if (owned)
            owned->SetOwner(nullptr);
        return true;
    case System::vnModified:
    case System::vnListModified:
        return true;
    case System::vnBeginUpdate:
    case System::vnEndUpdate:
        break;
    }
    return false;
}

} // namespace Jorv::SQLite3
