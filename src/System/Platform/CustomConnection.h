#pragma once

#include "System/Platform/Method.h"

#include <QObject>

namespace Jorv::System {

// The base of a connection to a database: Connected opens and closes it through the
// virtual DoConnect and DoDisconnect, between the before and after events.
class TCustomConnection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Connected READ GetConnected WRITE SetConnected)
    Q_PROPERTY(Jorv::System::TNotifyEvent BeforeConnect READ BeforeConnect
                   WRITE SetBeforeConnect)
    Q_PROPERTY(Jorv::System::TNotifyEvent AfterConnect READ AfterConnect WRITE SetAfterConnect)
    Q_PROPERTY(Jorv::System::TNotifyEvent BeforeDisconnect READ BeforeDisconnect
                   WRITE SetBeforeDisconnect)
    Q_PROPERTY(Jorv::System::TNotifyEvent AfterDisconnect READ AfterDisconnect
                   WRITE SetAfterDisconnect)

public:
    Q_INVOKABLE explicit TCustomConnection(QObject *owner = nullptr);
    ~TCustomConnection() override;

    // Whether the connection is open; the base is never.
    virtual bool GetConnected() const;
    // Nothing when the state is already the one asked for. While loading, only notes
    // the value for Loaded.
    void SetConnected(bool connected);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // Loading: the properties are being read, for instance from settings; connecting
    // waits until Loaded.
    bool IsLoading() const { return m_loading; }
    void BeginLoading();
    // Ends loading and connects when Connected was set true meanwhile.
    virtual void Loaded();

    TNotifyEvent BeforeConnect() const { return m_beforeConnect; }
    void SetBeforeConnect(const TNotifyEvent &event) { m_beforeConnect = event; }
    TNotifyEvent AfterConnect() const { return m_afterConnect; }
    void SetAfterConnect(const TNotifyEvent &event) { m_afterConnect = event; }
    TNotifyEvent BeforeDisconnect() const { return m_beforeDisconnect; }
    void SetBeforeDisconnect(const TNotifyEvent &event) { m_beforeDisconnect = event; }
    TNotifyEvent AfterDisconnect() const { return m_afterDisconnect; }
    void SetAfterDisconnect(const TNotifyEvent &event) { m_afterDisconnect = event; }

protected:
    // Open and close the connection itself; the base does nothing.
    virtual void DoConnect();
    virtual void DoDisconnect();

private:
    bool m_loading = false;
    bool m_connectWhenLoaded = false;
    TNotifyEvent m_beforeConnect;
    TNotifyEvent m_afterConnect;
    TNotifyEvent m_beforeDisconnect;
    TNotifyEvent m_afterDisconnect;
};

} // namespace Jorv::System
