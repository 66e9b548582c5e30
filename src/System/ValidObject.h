#pragma once

#include "System/Platform/Interface.h"

#include <QObject>
#include <QString>

namespace Jorv::System {

class IValidObject : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{422017DB-4E5C-4548-813B-C84D33E242E4}")
    // Answers true exactly when Message comes back empty.
    virtual bool CheckValidity(const QString &classLabel, const QString &methodLabel,
                               QString &message) const = 0;
};

// An object that knows whether it is alive, so that code holding a reference that may
// have outlived the object can ask before using it.
class TValidObject : public QObject, public IValidObject
{
    Q_OBJECT

public:
    TValidObject();
    ~TValidObject() override;

    bool CheckValidity(const QString &classLabel, const QString &methodLabel,
                       QString &message) const override;

    // The validity test for a reference that may be null.
    static bool CheckValidity(const TValidObject *object, const QString &classLabel,
                              const QString &methodLabel, QString &message);

    // Whether the address belongs to a live TValidObject. Never touches the memory.
    static bool IsLive(const void *address);

private:
    char m_signature[11];
};

// True when the object passes its validity test. Never dereferences a released
// TValidObject: references that may dangle should be passed with a TValidObject type.
bool IsValidObject(const TValidObject *object, const QString &classLabel,
                   const QString &methodLabel);
// Any other object: a live TValidObject is tested; an object of another class passes.
bool IsValidObject(const QObject *object, const QString &classLabel,
                   const QString &methodLabel);

// Kept for callers that assert validity at points of interest; it checks nothing.
inline void AssertValidObject(const QObject *, const QString &) {}

} // namespace Jorv::System
