#pragma once

#include <QApplication>
#include <QList>
#include <QPair>
#include <QString>

#include <exception>
#include <functional>

namespace Jorv::UI {

// The report of one unhandled exception, as named fields before it is written: the
// time, the program, the process, the user ("<admin>" marks an effective user id of 0),
// the computer, the exception's class and message.
class TCrashReport
{
public:
    QString ExceptionClass;
    QString ExceptionMessage;
    QList<QPair<QString, QString>> Fields;

    // Empty when there is no such field; names are compared without case.
    QString Field(const QString &name) const;
    bool HasField(const QString &name) const;
    void SetField(const QString &name, const QString &value);
    void RemoveField(const QString &name);
    // One "name: value" line per field.
    QString Text() const;
};

// Collects the unhandled exceptions of the main thread. Handlers edit each report and
// decide whether it is written; without a handler the report is written when a report
// file is set. The exception is then shown to the user, and the program goes on.
class TCrashReporter
{
public:
    using THandler = std::function<void(TCrashReport &report, bool &write)>;

    static TCrashReporter &Instance();

    // Where reports go (this run's log name with ".bugreport.txt"); empty: nowhere.
    QString ReportFileName() const { return FReportFileName; }
    void SetReportFileName(const QString &fileName) { FReportFileName = fileName; }
    // One handler at a time (the main window's); an empty one removes it.
    void SetHandler(THandler handler) { FHandler = std::move(handler); }
    bool HasHandler() const { return bool(FHandler); }

    static TCrashReport MakeReport(std::exception_ptr exception);
    // Appends the report to the report file; false when there is none or it fails.
    bool WriteReport(const TCrashReport &report) const;
    // Builds, edits and writes the report; returns it as written or not.
    TCrashReport HandleException(std::exception_ptr exception);

private:
    QString FReportFileName;
    THandler FHandler;
};

// The application object of the program: an exception that escapes an event handler
// reaches the crash reporter and a message box instead of ending the program.
class TJorvApplication : public QApplication
{
    Q_OBJECT

public:
    TJorvApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace Jorv::UI
