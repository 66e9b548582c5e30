#pragma once

// The functions and collations an extension installs, as the extensions page lists
// them. A thin form of the extensions work's item classes.

#include "System/Collections.h"

#include <QObject>
#include <QString>

namespace Stelvane {

class TSQLiteFunction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString InstallFunction READ InstallFunction WRITE SetInstallFunction)
    Q_PROPERTY(QString Encoding READ Encoding WRITE SetEncoding)
    Q_PROPERTY(int Args READ Args WRITE SetArgs)

public:
    Q_INVOKABLE explicit TSQLiteFunction(QObject *owner = nullptr) : QObject(owner) {}

    const QString &Name() const { return FName; }
    void SetName(const QString &value) { FName = value; }
    const QString &InstallFunction() const { return FInstallFunction; }
    void SetInstallFunction(const QString &value) { FInstallFunction = value; }
    const QString &Encoding() const { return FEncoding; }
    void SetEncoding(const QString &value) { FEncoding = value; }
    int Args() const { return FArgs; }
    void SetArgs(int value) { FArgs = value; }

private:
    QString FName;
    QString FInstallFunction;
    QString FEncoding;
    int FArgs = 0;
};

class TSQLiteCollation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString InstallFunction READ InstallFunction WRITE SetInstallFunction)
    Q_PROPERTY(QString Encoding READ Encoding WRITE SetEncoding)

public:
    Q_INVOKABLE explicit TSQLiteCollation(QObject *owner = nullptr) : QObject(owner) {}

    const QString &Name() const { return FName; }
    void SetName(const QString &value) { FName = value; }
    const QString &InstallFunction() const { return FInstallFunction; }
    void SetInstallFunction(const QString &value) { FInstallFunction = value; }
    const QString &Encoding() const { return FEncoding; }
    void SetEncoding(const QString &value) { FEncoding = value; }

private:
    QString FName;
    QString FInstallFunction;
    QString FEncoding;
};

class TSQLiteFunctionList : public Jorv::System::TJorvObjectList<TSQLiteFunction>
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteFunctionList() = default;
};

class TSQLiteCollationList : public Jorv::System::TJorvObjectList<TSQLiteCollation>
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteCollationList() = default;
};

} // namespace Stelvane
