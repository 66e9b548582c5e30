#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <source_location>

namespace Jorv::System {

// The base of every exception the program raises itself. It carries a message, the
// exception that caused it (when one exception is raised in place of another) and a
// stack-trace text that a stack-trace provider may fill.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);
    Exception(const QString &message, std::exception_ptr inner);
    ~Exception() override;

    const QString &Message() const { return m_message; }
    void SetMessage(const QString &message);

    std::exception_ptr InnerException() const { return m_inner; }

    const QString &StackTrace() const { return m_stackTrace; }
    void SetStackTrace(const QString &text) { m_stackTrace = text; }

    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    QString m_stackTrace;
    std::exception_ptr m_inner;
};

// An index outside a list's bounds.
class EListError : public Exception
{
public:
    using Exception::Exception;
    static EListError IndexOutOfBounds(qsizetype index);
};

// An object used as a class it is not, or a value used in an operation its kind does
// not have.
class EInvalidCast : public Exception
{
public:
    EInvalidCast();
    explicit EInvalidCast(const QString &message);
};

// An object asked for an interface it does not implement.
class EIntfCastError : public Exception
{
public:
    EIntfCastError();
};

// A file operation that failed, with the system's message for the failure.
class EInOutError : public Exception
{
public:
    using Exception::Exception;
};

// The system has run out of something a call needed, such as timers.
class EOutOfResources : public Exception
{
public:
    using Exception::Exception;
};

// A text that does not convert to the value asked of it.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// An argument outside the range an operation accepts.
class ERangeError : public Exception
{
public:
    using Exception::Exception;
};

// A computation that left the range of its integer type.
class EIntOverflow : public Exception
{
public:
    EIntOverflow();
    using Exception::Exception;
};

// A call of an operation that the object's class declares but does not implement.
class EAbstractError : public Exception
{
public:
    explicit EAbstractError(const QString &operation);
};

// A dataset, field, parameter or connection used in a way it does not allow.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// A bookmark that names no row of the dataset it is used with.
class EBookmarkError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// An operation given up on purpose, which no one is to be told about.
class EAbort : public Exception
{
public:
    EAbort();
};

// A stream that could not be read, written or positioned as asked.
class EStreamError : public Exception
{
public:
    using Exception::Exception;
};

// A text that names no value of a property's enumeration or set.
class EPropertyConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A condition the program's own logic relies on did not hold. Raised in every build:
// the message names what failed and where, "<failure> (<source file>, line <n>)".
class EAssertionFailed : public Exception
{
public:
    explicit EAssertionFailed(const QString &failure,
                              std::source_location where = std::source_location::current());

    const QString &Failure() const { return m_failure; }
    const QString &SourceFile() const { return m_sourceFile; }
    int Line() const { return m_line; }

private:
    QString m_failure;
    QString m_sourceFile;
    int m_line = 0;
};

// The message of any exception: ours, a standard one, or a placeholder.
QString ExceptionMessage(std::exception_ptr error);

} // namespace Jorv::System
