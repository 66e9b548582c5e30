#pragma once

#include <QString>
#include <QUuid>

namespace Jorv::System {

// The common base of the program's interfaces. Interfaces derive from it virtually,
// so that one object implementing several of them has a single IInterface and can be
// cast across them at run time. Interface references never own or count the object.
class IInterface
{
public:
    virtual ~IInterface() = default;
};

// The braced, upper-case form in which interface identifiers are written in messages,
// as in {6DF9189A-F474-4132-B69C-AABDA03A3DBF}.
QString GuidToString(const QUuid &id);

} // namespace Jorv::System

// Gives an interface its identifier: Interface::IID().
#define JORV_INTERFACE_ID(guid)                                                          \
    static const QUuid &IID()                                                             \
    {                                                                                     \
        static const QUuid id(QStringLiteral(guid));                                      \
        return id;                                                                        \
    }
