#pragma once

// The SQL log: one row for every statement that a connection of the open databases
// finishes (with its run time) and one for every statement that fails to prepare (with
// SQLite's result code, its message and the call stack of that moment). It hooks the
// connections of its list of open databases and keeps the rows in a memory dataset
// that the log page shows. Rows may be reported from any thread; they are appended on
// the main thread, in the order reported.

#include "Common/MetadataList.h"
#include "Data/MemDataSet.h"
#include "System/CollectionsCommon.h"
#include "UI/ViewModel.h"

#include <QString>

#include <atomic>
#include <memory>

namespace Jorv::System {
class TThreadTimer;
}

namespace Stelvane {

// Shared by the log and every append still on its way to the main thread: an append
// that arrives after the log is gone finds it dead and does nothing.
class ILogAliveToken
{
public:
    virtual ~ILogAliveToken() = default;
    virtual bool IsAlive() const = 0;
    virtual void Kill() = 0;
};

class TLogAliveToken : public ILogAliveToken
{
public:
    bool IsAlive() const override { return FAlive.load(); }
    void Kill() override { FAlive.store(false); }

private:
    std::atomic<bool> FAlive{true};
};

class TStelvaneLogViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Data::TDLMemDataSet *DataSet READ DataSet)
    Q_PROPERTY(Stelvane::TMetadataList *MetadataList READ MetadataList WRITE SetMetadataList)

public:
    Q_INVOKABLE TStelvaneLogViewModel();
    ~TStelvaneLogViewModel() override;

    Jorv::Data::TDLMemDataSet *DataSet() const { return FDataSet; }
    TMetadataList *MetadataList() const { return FMetadataList; }
    // Unhooks the connections of the old list and hooks those of the new one, and those
    // that join it later.
    void SetMetadataList(TMetadataList *value);

    // From any thread. Time is in ms, negative for none; ErrorCode negative for none.
    // The row's values are taken on the calling thread, the stack only for an error.
    void Add(QObject *sender, const QString &sql, const QString &errorMessage, int time, int errorCode,
             qint64 threadId);

    // The connection events the log hooks.
    void DatabaseOnProfile(QObject *sender, const QString &sql, quint64 nanoseconds);
    void DatabaseAfterPrepare(QObject *sender, const QString &sql, int resultCode);

    // Empties the log; numbering starts again at 1.
    Q_INVOKABLE void Clear(QObject *sender);

    // The oldest half goes when the log reaches this many rows.
    static constexpr int TrimAt = 20000;
    static constexpr int TrimCount = 10000;

    // The display texts of the columns that show less or other than they hold.
    static QString DeltaText(double days);
    static QString SQLDisplayText(const QString &sql);
    static QString StackDisplayText(const QString &compactStack);

private:
    struct TLogRow;

    void Append(const TLogRow &row);
    void CreateFields();
    void HookConnection(Jorv::SQLite3::TDLSQLiteMetadata *metadata, bool hook);
    void HookAll(bool hook);
    void ListNotify(Jorv::System::TJorvObjectListBase *sender, QObject *item,
                    Jorv::System::TJorvCollectionNotification action);
    void ObjectFreed(QObject *sender);
    void TimerTick(QObject *sender);

    std::shared_ptr<ILogAliveToken> FAliveToken;
    Jorv::Data::TDLMemDataSet *FDataSet;     // Owned.
    qint64 FLastID = 0;
    double FFirstTime = 0;
    Jorv::System::TThreadTimer *FTimer;      // Owned.
    TMetadataList *FMetadataList = nullptr;  // Not owned.
    bool FDisplayHeld = false;
};

} // namespace Stelvane
