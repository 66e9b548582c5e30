#include "System/ValidObject.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace Jorv::System {

// A released object's memory may already belong to something else, so reading a
// marker from it proves nothing and may fault. The markers are kept for the test
// of an object during its own destruction; whether an address is a live TValidObject
// is answered by a record of the live ones, which never reads the object.

namespace {

constexpr char AliveMarker[] = "7303019845";
constexpr char DestroyedMarker[] = "2918460371";

struct LiveObjects
{
    std::mutex lock;
    std::unordered_set<const void *> addresses;
};

LiveObjects &liveObjects()
{
    // Never destroyed: objects may still be released while static destructors run.
    static auto *instance = new LiveObjects;
    return *instance;
}

} // namespace

TValidObject::TValidObject()
{
    std::memcpy(m_signature, AliveMarker, sizeof m_signature);
    LiveObjects &live = liveObjects();
    std::lock_guard guard(live.lock);
    live.addresses.insert(static_cast<const QObject *>(this));
}

TValidObject::~TValidObject()
{
    std::memcpy(m_signature, DestroyedMarker, sizeof m_signature);
    LiveObjects &live = liveObjects();
    std::lock_guard guard(live.lock);
    live.addresses.erase(static_cast<const QObject *>(this));
}

bool TValidObject::IsLive(const void *address)
{
    LiveObjects &live = liveObjects();
    std::lock_guard guard(live.lock);
    return live.addresses.count(address) != 0;
}

bool TValidObject::CheckValidity(const QString &classLabel, const QString &methodLabel,
                                 QString &message) const
{
    return CheckValidity(this, classLabel, methodLabel, message);
}

// Reads the marker of an object that may be in the middle of its destruction, when its
// dynamic type is already a base class: that is the point of the test, so the
// sanitizer's dynamic-type check is off here.
__attribute__((no_sanitize("vptr"))) bool TValidObject::CheckValidity(
    const TValidObject *object, const QString &classLabel, const QString &methodLabel,
    QString &message)
{
    message.clear();
    if (!object) {
        message = QStringLiteral("Error 100223. Accessing nil object.");
        return false;
    }
    const char *signature = object->m_signature;
    if (std::memcmp(signature, AliveMarker, sizeof AliveMarker) == 0)
        return true;
    if (std::memcmp(signature, DestroyedMarker, sizeof DestroyedMarker) == 0)
        message = QStringLiteral("Error 100224. Accessing destroyed object.");
    else if (signature[0] == '\0')
        message = QStringLiteral("Error 100225. Accessing uninitialized object.");
    else
        message = QStringLiteral("Error 100226. Accessing uninitialized object.");
    message += QStringLiteral(" [%1] [%2]").arg(classLabel, methodLabel);
    return false;
}

bool IsValidObject(const TValidObject *object, const QString &classLabel,
                   const QString &methodLabel)
{
    if (!object || !TValidObject::IsLive(static_cast<const QObject *>(object)))
        return false;
    QString message;
    return object->CheckValidity(classLabel, methodLabel, message);
}

bool IsValidObject(const QObject *object, const QString &classLabel,
                   const QString &methodLabel)
{
    if (!object)
        return false;
    if (!TValidObject::IsLive(object))
        return true;
    return IsValidObject(static_cast<const TValidObject *>(object), classLabel, methodLabel);
}

} // namespace Jorv::System
