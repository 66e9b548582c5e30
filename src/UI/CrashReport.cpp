/*
 * Turns an exception that escapes a Qt event handler into a report, offers it to a handler,
 * appends it to a file when that is wanted and tells the user. TJorvApplication::notify catches it
 * and passes it to the one TCrashReporter, whose HandleException runs MakeReport, the handler and
 * WriteReport in that order. A report is an ordered list of names and values; the exception's
 * class and message are also held as members.
 */
#include "UI/CrashReport.h"

#include "System/Platform/Exception.h"

#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QSysInfo>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <unistd.h>

namespace Jorv::UI {

// A report names the user and the machine the way crash reporters have always done,
// so that handlers that must not pass them on (the main window's) can take them out by
// name. An exception of the program's own hierarchy is named by its class; any other
// by its C++ type.

namespace {

QString crashUserName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    if (::geteuid() == 0)
        name += QStringLiteral(" <admin>");
    return name;
}

QString crashHostName()
{
    char name[256] = {};
    // One byte less than the buffer is offered, so the last zero survives even when a long name
    // fills the rest without a terminator.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

void describeException(std::exception_ptr exception, QString &className, QString &message)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is recovered, so the pointer must not
        // be null. The program's own class is tried first, to take the text from Message() and not
        // from what().
        std::rethrow_exception(exception);
    } catch (const System::Exception &e) {
        className = QString::fromLatin1(typeid(e).name());
        message = e.Message();
    } catch (const std::exception &e) {
        className = QString::fromLatin1(typeid(e).name());
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        className = QStringLiteral("unknown");
        message = QStringLiteral("unknown exception");
        // There is no type name to demangle here, so the steps below are skipped.
        return;
    }
    // The program names a class without its namespaces.
    int status = 0;
    // Takes "St13runtime_error" to "std::runtime_error", of which "runtime_error" is kept. A name
    // without a colon stays whole, since lastIndexOf gives -1 and the cut starts at 0. If
    // demangling fails, the raw name remains.
    char *demangled = abi::__cxa_demangle(className.toLatin1().constData(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        className = QString::fromLatin1(demangled);
        className = className.mid(className.lastIndexOf(u':') + 1);
    }
    // The demangler allocates its result with malloc, so it needs free; a null pointer is accepted
    // too.
    std::free(demangled);
}

} // namespace

QString TCrashReport::Field(const QString &name) const
{
    for (const auto &field : Fields)
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    return {};
}

bool TCrashReport::HasField(const QString &name) const
{
    for (const auto &field : Fields)
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TCrashReport::SetField(const QString &name, const QString &value)
{
    for (auto &field : Fields) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0) {
            field.second = value;
            return;
        }
    }
    // A new name goes to the end, so fields are written in the order in which they were first set.
    Fields.append({name, value});
}

void TCrashReport::RemoveField(const QString &name)
{
    Fields.removeIf([&](const QPair<QString, QString> &field) {
        return field.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QString TCrashReport::Text() const
{
    QString text;
    for (const auto &field : Fields)
        text += field.first + QStringLiteral(": ") + field.second + u'\n';
    return text;
}

TCrashReporter &TCrashReporter::Instance()
{
    static TCrashReporter reporter;
    return reporter;
}

TCrashReport TCrashReporter::MakeReport(std::exception_ptr exception)
{
    TCrashReport report;
    describeException(exception, report.ExceptionClass, report.ExceptionMessage);
    report.SetField(QStringLiteral("date/time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    report.SetField(QStringLiteral("computer name"), crashHostName());
    report.SetField(QStringLiteral("user name"), crashUserName());
    report.SetField(QStringLiteral("registered owner"), crashUserName());
    report.SetField(QStringLiteral("operating system"), QSysInfo::prettyProductName());
    report.SetField(QStringLiteral("executable"), QCoreApplication::applicationFilePath());
    report.SetField(QStringLiteral("process id"), QString::number(QCoreApplication::applicationPid()));
    report.SetField(QStringLiteral("exception class"), report.ExceptionClass);
    report.SetField(QStringLiteral("exception message"), report.ExceptionMessage);
    return report;
}

bool TCrashReporter::WriteReport(const TCrashReport &report) const
{
    if (FReportFileName.isEmpty())
        return false;
    QFile file(FReportFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    // The extra line break leaves an empty line between reports appended to the same file.
    const QByteArray text = (report.Text() + u'\n').toUtf8();
    return file.write(text) == text.size();
}

TCrashReport TCrashReporter::HandleException(std::exception_ptr exception)
{
    TCrashReport report = MakeReport(exception);
    bool write = !FReportFileName.isEmpty();
    if (FHandler) {
        // With a handler the default turns round: nothing is written unless the handler sets write
        // to true. Even then WriteReport refuses when no file name is set.
        write = false;
        FHandler(report, write);
    }
    if (write)
        WriteReport(report);
    return report;
}

TJorvApplication::TJorvApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TJorvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const TCrashReport report = TCrashReporter::Instance().HandleException(std::current_exception());
        // Shows the member and not the "exception message" field, so a handler that edits or
        // removes the field does not change what the user reads.
        QMessageBox::critical(activeWindow(), applicationName(), report.ExceptionMessage);
        // The event counts as not handled; returning normally lets the event loop go on.
        return false;
    }
}

} // namespace Jorv::UI
