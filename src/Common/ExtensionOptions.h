#pragma once

#include "System/NotifyProperty.h"

#include <QString>

namespace Stelvane {

// How one extension is to be loaded: its file and entry point (empty for SQLite's
// default), as an automatic extension for every connection, and whether it is loaded
// again whenever the current database file opens.
class TExtensionOptions : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString EntryPoint READ EntryPoint WRITE SetEntryPoint)
    Q_PROPERTY(bool Auto READ Auto WRITE SetAuto)
    Q_PROPERTY(bool LoadWithDatabase READ LoadWithDatabase WRITE SetLoadWithDatabase)

public:
    Q_INVOKABLE TExtensionOptions() = default;

    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &value);
    const QString &EntryPoint() const { return FEntryPoint; }
    void SetEntryPoint(const QString &value);
    bool Auto() const { return FAuto; }
    void SetAuto(bool value);
    bool LoadWithDatabase() const { return FLoadWithDatabase; }
    void SetLoadWithDatabase(bool value);

private:
    QString FFileName;
    QString FEntryPoint;
    bool FAuto = false;
    bool FLoadWithDatabase = false;
};

} // namespace Stelvane
