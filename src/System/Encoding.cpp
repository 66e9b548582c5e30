#include "System/Encoding.h"

#include "System/Platform/Exception.h"

#include <QMutex>
#include <QMutexLocker>

#include <typeinfo>
#include <QCoreApplication>

// The process has one encoding detector. Until a real one registers, the base answers,
// so that reading text works (as UTF-8) before and without detection. Only one real
// detector may ever register: a second would silently change how every file is read.

namespace Jorv::System {

namespace {

struct TRegistration
{
    QMutex lock;
    const TEncodingDetector *detector; // Not owned: a static instance.
};

TRegistration &registration()
{
    static const TEncodingDetector base;
    static TRegistration instance{{}, &base};
    return instance;
}

const TEncodingDetector &registeredDetector()
{
    TRegistration &r = registration();
    QMutexLocker locker(&r.lock);
    return *r.detector;
}

} // namespace

TEncodingDetector::~TEncodingDetector() = default;

TEncoding TEncodingDetector::GetStreamEncoding(QIODevice &) const
{
    return TEncoding::UTF8();
}

TEncoding TEncodingDetector::GetFileEncoding(const QString &) const
{
    return TEncoding::UTF8();
}

TEncoding TEncodingDetector::GetBytesEncoding(const char *, int) const
{
    return TEncoding::UTF8();
}

void RegisterEncodingDetector(const TEncodingDetector &detector)
{
    TRegistration &r = registration();
    QMutexLocker locker(&r.lock);
    if (typeid(*r.detector) != typeid(TEncodingDetector))
        throw Exception(QCoreApplication::translate("Stelvane", "Encoding detector already assigned"));
    r.detector = &detector;
}

TEncoding DetectFileEncoding(const QString &fileName)
{
    return registeredDetector().GetFileEncoding(fileName);
}

TEncoding DetectBytesEncoding(const char *buffer, int size)
{
    return registeredDetector().GetBytesEncoding(buffer, size);
}

} // namespace Jorv::System
