#include "Common/ExtensionOptions.h"

namespace Stelvane {

void TExtensionOptions::SetFileName(const QString &value)
{
    if (value == FFileName)
        return;
    FFileName = value;
    NotifyPropertyChanged(QStringLiteral("FileName"));
}

void TExtensionOptions::SetEntryPoint(const QString &value)
{
    if (value == FEntryPoint)
        return;
    FEntryPoint = value;
    NotifyPropertyChanged(QStringLiteral("EntryPoint"));
}

void TExtensionOptions::SetAuto(bool value)
{
    if (value == FAuto)
        return;
    FAuto = value;
    NotifyPropertyChanged(QStringLiteral("Auto"));
}

void TExtensionOptions::SetLoadWithDatabase(bool value)
{
    if (value == FLoadWithDatabase)
        return;
    FLoadWithDatabase = value;
    NotifyPropertyChanged(QStringLiteral("LoadWithDatabase"));
}

} // namespace Stelvane
