#include "System/Platform/Exception.h"

namespace Jorv::System {

Exception::Exception(const QString &message)
    : m_message(message)
    , m_utf8(message.toUtf8())
{}

Exception::Exception(const QString &message, std::exception_ptr inner)
    : m_message(message)
    , m_utf8(message.toUtf8())
    , m_inner(std::move(inner))
{}

Exception::~Exception() = default;

void Exception::SetMessage(const QString &message)
{
    m_message = message;
    m_utf8 = message.toUtf8();
}

EListError EListError::IndexOutOfBounds(qsizetype index)
{
    return EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

EInvalidCast::EInvalidCast()
    : Exception(QStringLiteral("Invalid class typecast"))
{}

EIntfCastError::EIntfCastError()
    : Exception(QStringLiteral("Interface not supported"))
{}

QString ExceptionMessage(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

} // namespace Jorv::System
