#pragma once

// The base of the data migration engines: the source and destination objects, the
// options, the events through which a caller follows and steers a run, the
// bookkeeping of objects skipped after an error, and the process-wide registry of
// engine classes.

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace Jorv::DataMigration {

class TDataMigrationService;

// The options every engine has; each engine derives its own.
class TDataMigrationOptions : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ContinueOnError READ ContinueOnError WRITE SetContinueOnError)

public:
    Q_INVOKABLE TDataMigrationOptions() = default;

    // An error of one object skips that object and the run goes on.
    bool ContinueOnError() const { return FContinueOnError; }
    void SetContinueOnError(bool Value) { FContinueOnError = Value; }

private:
    bool FContinueOnError = false;
};

using TLogEvent = std::function<void(TDataMigrationService *Sender, const QString &Msg)>;
using TProgressEvent = std::function<void(TDataMigrationService *Sender, int Position, int Max)>;
using TTableProgressEvent = std::function<void(TDataMigrationService *Sender, const QString &TableName,
                                               qint64 Records, qint64 Total)>;
using TCheckAbortEvent = std::function<void(TDataMigrationService *Sender, bool &Aborted)>;
using TTransferErrorEvent = std::function<void(TDataMigrationService *Sender, const QString &Error)>;
using TNotifyEvent = std::function<void(TDataMigrationService *Sender)>;

// An engine class as the registry holds it: how to make one and what it reads and
// writes. A null source or destination class takes any object on that side.
struct TDataMigrationServiceClass
{
    const char *Name;
    std::function<std::unique_ptr<TDataMigrationService>()> Create;
    const QMetaObject *SourceClass;
    const QMetaObject *DestClass;
};

class TDataMigrationService
{
public:
    TDataMigrationService();
    virtual ~TDataMigrationService();
    TDataMigrationService(const TDataMigrationService &) = delete;
    TDataMigrationService &operator=(const TDataMigrationService &) = delete;

    static const TDataMigrationServiceClass &Class();

    // What is read and what is written (a connection, a stream); not owned. Writing
    // one that is not of the engine's class is a programming error.
    QObject *Source() const { return FSource; }
    void SetSource(QObject *Value);
    QObject *Dest() const { return FDest; }
    void SetDest(QObject *Value);

    TDataMigrationOptions &Options() const { return *FOptions; }

    // Resets the options to the engine's defaults.
    virtual void InitGlobalOptions() {}
    // Fills the per-object options from the source's schema.
    virtual void InitDetailOptions() {}
    virtual void Execute() {}
    virtual const QMetaObject *SourceClass() const { return nullptr; }
    virtual const QMetaObject *DestClass() const { return nullptr; }

    TTransferErrorEvent OnTransferError;
    TCheckAbortEvent OnCheckAbort;
    TNotifyEvent OnTransferComplete;
    TProgressEvent OnProgress;
    TLogEvent OnLog;
    TTableProgressEvent OnTableProgress;

protected:
    // The engine's options object, made once by the constructor of the most derived
    // class through this (a constructor cannot reach the derived class's factory).
    void ReplaceOptions(std::unique_ptr<TDataMigrationOptions> Options);

    virtual void BeginObject() {}
    virtual void EndObject(bool Failed) { (void)Failed; }

    void ResetSkipped(int Count);
    void MarkSkipped(int Index, const QString &Name);
    bool IsSkipped(int Index) const;
    int SkippedCount() const { return int(FSkippedNames.size()); }
    QString SkippedNamesText() const;
    void LogSkippedSummary();
    // True when the error is swallowed: the object is skipped and the run goes on.
    bool HandleObjectError(int Index, const QString &Name, const QString &Message);

    // Runs Run; an error that ends it goes to OnTransferError with its message and on
    // to the caller unless HideExceptions.
    void ReportRunError(bool HideExceptions, const std::function<void()> &Run);

    void DoLog(const QString &Msg);
    void DoProgress(int Position, int Max);
    void DoTableProgress(const QString &TableName, qint64 Records, qint64 Total);
    void DoCheckAbort(bool &Aborted);
    void DoTransferError(const QString &Error);
    void DoTransferComplete();

private:
    QObject *FSource = nullptr; // Not owned.
    QObject *FDest = nullptr;   // Not owned.
    std::unique_ptr<TDataMigrationOptions> FOptions;
    std::vector<bool> FSkipped;
    QStringList FSkippedNames;
};

// The registry's position of the class; "Data migration Service already registered"
// for another class with exactly the same source and destination classes.
int RegisterMigrationService(const TDataMigrationServiceClass &ServiceClass);
// The registered class that fits the pair with the fewest parent steps, the earlier
// one on a tie; null and -1 when none fits.
void FindMigrationService(const QMetaObject *SourceClass, const QMetaObject *DestClass,
                          const TDataMigrationServiceClass *&Service, int &Distance);

// The localized "Active transaction on destination database, transfer aborted".
QString ActiveTransactionMessage();
QString MigrationText(const char *Text);

} // namespace Jorv::DataMigration
