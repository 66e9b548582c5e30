#pragma once

// What an extension registers with SQLite: one item per function or collation
// registration, as the extensions page lists them and the capture driver records them.

#include "System/Collections.h"

#include <QObject>
#include <QString>

namespace Stelvane {

// SQLite's text encoding constants as names; any other value, one with flag bits
// added (the deterministic flag, say) included, gives the empty text.
QString TextRepToEncodingName(int textRep);

class TSQLiteFunction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString InstallFunction READ InstallFunction WRITE SetInstallFunction)
    Q_PROPERTY(QString Encoding READ Encoding)
    Q_PROPERTY(int Args READ Args WRITE SetArgs)

public:
    Q_INVOKABLE explicit TSQLiteFunction(QObject *owner = nullptr) : QObject(owner) {}
    TSQLiteFunction(const QString &name, const QString &installFunction, int textRep, int args)
        : FName(name)
        , FInstallFunction(installFunction)
        , FArgs(args)
        , FTextRep(textRep)
    {}

    const QString &Name() const { return FName; }
    void SetName(const QString &value) { FName = value; }
    // The SQLite routine the registration came through.
    const QString &InstallFunction() const { return FInstallFunction; }
    void SetInstallFunction(const QString &value) { FInstallFunction = value; }
    QString Encoding() const { return TextRepToEncodingName(FTextRep); }
    // As registered: -1 is any number of arguments.
    int Args() const { return FArgs; }
    void SetArgs(int value) { FArgs = value; }
    // The text-representation argument as registered, flags included.
    int TextRep() const { return FTextRep; }
    void SetTextRep(int value) { FTextRep = value; }

private:
    QString FName;
    QString FInstallFunction;
    int FArgs = 0;
    int FTextRep = 0;
};

class TSQLiteCollation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString InstallFunction READ InstallFunction WRITE SetInstallFunction)
    Q_PROPERTY(QString Encoding READ Encoding)

public:
    Q_INVOKABLE explicit TSQLiteCollation(QObject *owner = nullptr) : QObject(owner) {}
    TSQLiteCollation(const QString &name, const QString &installFunction, int textRep)
        : FName(name)
        , FInstallFunction(installFunction)
        , FTextRep(textRep)
    {}

    const QString &Name() const { return FName; }
    void SetName(const QString &value) { FName = value; }
    const QString &InstallFunction() const { return FInstallFunction; }
    void SetInstallFunction(const QString &value) { FInstallFunction = value; }
    QString Encoding() const { return TextRepToEncodingName(FTextRep); }
    int TextRep() const { return FTextRep; }
    void SetTextRep(int value) { FTextRep = value; }

private:
    QString FName;
    QString FInstallFunction;
    int FTextRep = 0;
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

// Orders by name, ordinal and with letter case.
int CompareFunctionNames(const TSQLiteFunction *a, const TSQLiteFunction *b);
int CompareCollationNames(const TSQLiteCollation *a, const TSQLiteCollation *b);

} // namespace Stelvane
