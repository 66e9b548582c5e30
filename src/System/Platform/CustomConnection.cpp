#include "System/Platform/CustomConnection.h"

namespace Jorv::System {

// A descendant disconnects in its own destructor (or before it): from here DoDisconnect
// would no longer reach its override.
//
// A failing DoConnect or DoDisconnect passes its exception on; the after event is then
// not raised, and the state is whatever GetConnected answers.

TCustomConnection::TCustomConnection(QObject *owner)
    : QObject(owner)
{}

TCustomConnection::~TCustomConnection() = default;

bool TCustomConnection::GetConnected() const
{
    return false;
}

void TCustomConnection::SetConnected(bool connected)
{
    if (m_loading) {
        m_connectWhenLoaded = connected;
        return;
    }
    if (connected == GetConnected())
        return;
    if (connected) {
        m_beforeConnect(this);
        DoConnect();
        m_afterConnect(this);
    } else {
        m_beforeDisconnect(this);
        DoDisconnect();
        m_afterDisconnect(this);
    }
}

void TCustomConnection::BeginLoading()
{
    m_loading = true;
    m_connectWhenLoaded = false;
}

void TCustomConnection::Loaded()
{
    m_loading = false;
    if (std::exchange(m_connectWhenLoaded, false))
        SetConnected(true);
}

void TCustomConnection::DoConnect() {}

void TCustomConnection::DoDisconnect() {}

} // namespace Jorv::System
