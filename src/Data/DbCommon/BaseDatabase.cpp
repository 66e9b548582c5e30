/*
 * Keeps the alias of a connection and tells the OnRenameAlias handler of a new one once stored.
 */
#include "Data/DbCommon/BaseDatabase.h"

namespace Jorv::DbCommon {

TBaseDatabase::TBaseDatabase(QObject *AOwner)
    : TCustomConnection(AOwner)
{}

TBaseDatabase::~TBaseDatabase() = default;

void TBaseDatabase::SetAliasName(const QString &Value)
{
    if (Value == FAliasName)
        return;
    FAliasName = Value;
    FOnRenameAlias(this);
}

} // namespace Jorv::DbCommon
