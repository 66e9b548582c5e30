/*
 * Every exception here keeps its message twice, as a QString for Message and as UTF-8 bytes for
 * what, and the two change together. Derived classes add a fixed translated text or a formatted
 * one and pass it to the base. ExceptionMessage goes the other way and turns any captured
 * exception back into text.
 */
#include "System/Platform/Exception.h"
#include <QCoreApplication>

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

// Replacing m_utf8 ends the life of a pointer taken from what before the call.
void Exception::SetMessage(const QString &message)
{
    m_message = message;
    m_utf8 = message.toUtf8();
}

EListError EListError::IndexOutOfBounds(qsizetype index)
{
    return EListError(QCoreApplication::translate("Stelvane", "List index out of bounds (%1)").arg(index));
}

EInvalidCast::EInvalidCast()
    : Exception(QCoreApplication::translate("Stelvane", "Invalid class typecast"))
{}

EInvalidCast::EInvalidCast(const QString &message)
    : Exception(message)
{}

EIntOverflow::EIntOverflow()
    : Exception(QCoreApplication::translate("Stelvane", "Integer overflow"))
{}

EAbort::EAbort()
    : Exception(QCoreApplication::translate("Stelvane", "Operation aborted"))
{}

EAbstractError::EAbstractError(const QString &operation)
    : Exception(QStringLiteral("Abstract error: %1 is not implemented by this class; "
                               "use a class that implements it")
                    .arg(operation))
{}

EIntfCastError::EIntfCastError()
    : Exception(QCoreApplication::translate("Stelvane", "Interface not supported"))
{}

namespace {

// The path from the source tree's "src/" on, so that messages read the same whichever
// folder the program was built in.
QString sourceFileName(const char *path)
{
    const QString file = QString::fromUtf8(path);
    const qsizetype tree = file.lastIndexOf(QLatin1StringView("/src/"));
    if (tree >= 0)
        return file.mid(tree + 1);
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole name stays.
    return file.mid(file.lastIndexOf(u'/') + 1);
}

} // namespace

// The default location is evaluated at the call, so the message names the caller's line.
// "/b/src/A.cpp" is reported as "src/A.cpp".
EAssertionFailed::EAssertionFailed(const QString &failure, std::source_location where)
    : Exception(QStringLiteral("%1 (%2, line %3)")
                    .arg(failure, sourceFileName(where.file_name()))
                    .arg(where.line()))
    , m_failure(failure)
    , m_sourceFile(sourceFileName(where.file_name()))
    , m_line(int(where.line()))
{}

QString ExceptionMessage(std::exception_ptr error)
{
    // Rethrowing a null pointer is undefined, hence the early empty result.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        // This handler must stand before the std::exception one, which would also catch our
        // classes.
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QCoreApplication::translate("Stelvane", "Unknown exception");
    }
}

} // namespace Jorv::System
