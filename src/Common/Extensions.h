#pragma once

#include "Common/SQLite3/ExtensionItems.h"
#include "Data/SQLite3/Extensions.h"
#include "System/Cloneable.h"
#include "System/Collections.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabaseExt;
}

namespace Stelvane {

// The extensions loaded into every connection (the setting AutoExtensions).
class TExtensionListExt : public Jorv::System::TJorvObjectList<Jorv::SQLite3::TSQLiteExtension>
{
    Q_OBJECT

public:
    Q_INVOKABLE TExtensionListExt();

    // Copies of the driver list's items.
    void Assign(const Jorv::SQLite3::TExtensionList &source);
    void AssignTo(Jorv::SQLite3::TExtensionList &target) const;
};

// One extension as the extensions page lists it and a profile remembers it, with
// what it registers (filled by the capture driver; never stored).
class TSQLiteExtensionInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString EntryPoint READ EntryPoint WRITE SetEntryPoint)
    Q_PROPERTY(bool Auto READ Auto WRITE SetAuto)
    Q_PROPERTY(bool Loaded READ Loaded WRITE SetLoaded)
    Q_PROPERTY(bool LoadWithDatabase READ LoadWithDatabase WRITE SetLoadWithDatabase)

public:
    Q_INVOKABLE explicit TSQLiteExtensionInfo(QObject *owner = nullptr);
    TSQLiteExtensionInfo(const QString &fileName, const QString &entryPoint, bool isAuto, bool loaded);
    ~TSQLiteExtensionInfo() override;

    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &value) { FFileName = value; }
    const QString &EntryPoint() const { return FEntryPoint; }
    void SetEntryPoint(const QString &value) { FEntryPoint = value; }
    bool Auto() const { return FAuto; }
    void SetAuto(bool value) { FAuto = value; }
    bool Loaded() const { return FLoaded; }
    void SetLoaded(bool value) { FLoaded = value; }
    bool LoadWithDatabase() const { return FLoadWithDatabase; }
    void SetLoadWithDatabase(bool value) { FLoadWithDatabase = value; }
    TSQLiteFunctionList &Functions() const { return *FFunctions; }
    TSQLiteCollationList &Collations() const { return *FCollations; }

private:
    QString FFileName;
    bool FAuto = false;
    QString FEntryPoint;
    TSQLiteFunctionList *FFunctions;   // Owned.
    TSQLiteCollationList *FCollations; // Owned.
    bool FLoaded = false;
    bool FLoadWithDatabase = false;
};

class TSQLiteExtensionInfoList : public Jorv::System::TJorvObjectList<TSQLiteExtensionInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteExtensionInfoList();
};

// The extensions remembered for one database file.
class TExtensionProfile : public QObject, public Jorv::System::ICopyProperties
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseFileName READ DatabaseFileName WRITE SetDatabaseFileName)
    Q_PROPERTY(Stelvane::TSQLiteExtensionInfoList *Extensions READ Extensions)

public:
    Q_INVOKABLE explicit TExtensionProfile(QObject *owner = nullptr);
    ~TExtensionProfile() override;

    const QString &DatabaseFileName() const { return FDatabaseFileName; }
    void SetDatabaseFileName(const QString &value) { FDatabaseFileName = value; }
    TSQLiteExtensionInfoList *Extensions() const { return FExtensions; }

    void CopyProperties(const QObject *source) override;

private:
    QString FDatabaseFileName;
    TSQLiteExtensionInfoList *FExtensions; // Owned.
};

// True for every file name but ":memory:".
bool IsDiskDatabaseFileName(const QString &fileName);

// Extensions remembered per database file. File names and extension files compare
// exactly; entry points ignore ASCII letter case, as the driver compares them.
class TExtensionProfileList : public Jorv::System::TJorvObjectList<TExtensionProfile>
{
    Q_OBJECT

public:
    Q_INVOKABLE TExtensionProfileList();

    TExtensionProfile *FindProfile(const QString &databaseFileName) const;
    bool Contains(const QString &databaseFileName, const QString &extensionFileName,
                  const QString &entryPoint) const;
    // Only for disk files and a given extension file; never twice.
    void Remember(const QString &databaseFileName, const QString &extensionFileName,
                  const QString &entryPoint);
    // Drops the profile when it has no extension left.
    void Forget(const QString &databaseFileName, const QString &extensionFileName,
                const QString &entryPoint);
    // Loads every extension remembered for the connection's file (disk files only);
    // each failure adds a line to Failures and the next one is tried.
    void Apply(Jorv::SQLite3::TDLSQLiteDatabaseExt &connection, QStringList &failures) const;
};

} // namespace Stelvane
