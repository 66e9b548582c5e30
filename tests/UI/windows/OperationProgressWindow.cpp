// The operation progress panel on a real screen, driven by the progress handler of a
// statement that SQLite steps on the main thread. F5 starts a count to 10^9 through a
// recursive CTE on an in-memory database; the handler reports every 100 steps, and the
// panel's Stop interrupts the statement. A thread timer and an async callback fall due
// during the run. The program prints what the check script reads:
//   "shown <x> <y>"  the panel reads "...  2s"; the Stop button's centre on the screen
//   "ended code <result code> after <ms> ms from the Stop, at <ms> ms of the epoch"
//   "edit '<text>'", "timer <when>", "async <when>" (when: "during", "after", "never")
// and ends with 0 once both fired.

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "System/Async.h"
#include "System/ThreadTimer.h"
#include "UI/OperationProgress.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#ifndef BUNDLED_SQLITE_PATH
#error "the check program gets BUNDLED_SQLITE_PATH (relative to its own folder) from the build"
#endif

using namespace Jorv;

namespace {

void Say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class TProgressCheckWindow : public QWidget
{
public:
    explicit TProgressCheckWindow(SQLite3::TSQLite3Driver &driver)
    {
        setWindowTitle(QStringLiteral("Operation progress check"));
        auto *column = new QVBoxLayout(this);
        m_edit = new QLineEdit(this);
        column->addWidget(m_edit);
        auto *status = new QWidget(this);
        status->setFixedHeight(32);
        auto *row = new QHBoxLayout(status);
        row->setContentsMargins(0, 0, 0, 0);
        m_panel = new UI::TJorvOperationProgress(status);
        m_panel->setFixedWidth(340);
        row->addWidget(m_panel);
        row->addStretch();
        column->addWidget(status);
        m_panel->SetOnCancelled(System::TNotifyEvent(this, &TProgressCheckWindow::Stopped));

        m_db.SetSQLite3Driver(&driver);
        m_db.SetFileName(QStringLiteral(":memory:"));
        m_db.Open();
        m_db.SetOnProgress(SQLite3::TProgressEvent(this, &TProgressCheckWindow::Progress));

        m_timer.SetInterval(500);
        m_timer.SetOnTimer(System::TNotifyEvent(this, &TProgressCheckWindow::TimerFired));
        auto *start = new QShortcut(QKeySequence(Qt::Key_F5), this);
        connect(start, &QShortcut::activated, this, [this] { QTimer::singleShot(0, this, [this] { Run(); }); });
        m_edit->setFocus();
    }

private:
    void Run()
    {
        m_running = true;
        m_timer.SetEnabled(true);
        m_async->DoAfter([this] { m_asyncWhen = m_running ? "during" : "after"; }, 500,
                         System::toAlways, nullptr);
        QString code = QStringLiteral("none");
        m_panel->BeginOperation();
        try {
            m_db.Execute(QStringLiteral(
                "with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000000)"
                " select count(*) from c"));
        } catch (const SQLite3::ESQLiteException &error) {
            code = error.GetParam(QStringLiteral("ErrorCode"));
        }
        const qint64 sinceStop = m_sinceStop.isValid() ? m_sinceStop.elapsed() : -1;
        m_running = false;
        m_panel->EndOperation();
        Say(QStringLiteral("ended code %1 after %2 ms from the Stop, at %3 ms of the epoch")
                .arg(code)
                .arg(sinceStop)
                .arg(QDateTime::currentMSecsSinceEpoch()));
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            if (++m_polls < 200 && (!m_timerWhen || !m_asyncWhen))
                return;
            poll->stop();
            Say(QStringLiteral("edit '%1'").arg(m_edit->text()));
            Say(QStringLiteral("timer %1").arg(QLatin1String(m_timerWhen ? m_timerWhen : "never")));
            Say(QStringLiteral("async %1").arg(QLatin1String(m_asyncWhen ? m_asyncWhen : "never")));
            QApplication::exit(m_timerWhen && m_asyncWhen ? 0 : 1);
        });
        poll->start(10);
    }

    void Progress(QObject *, bool &)
    {
        m_panel->Report(QStringLiteral("Counting to 1,000,000,000"));
        if (!m_announced && m_panel->Text().endsWith(QStringLiteral("  2s"))) {
            m_announced = true;
            QPushButton *stop = m_panel->StopButton();
            const QPoint centre = stop->mapToGlobal(stop->rect().center());
            Say(QStringLiteral("shown %1 %2").arg(centre.x()).arg(centre.y()));
        }
    }

    void Stopped(QObject *)
    {
        m_sinceStop.start();
        m_db.Interrupt();
    }

    void TimerFired(QObject *)
    {
        m_timer.SetEnabled(false);
        m_timerWhen = m_running ? "during" : "after";
    }

    QLineEdit *m_edit;                  // Owned by the window.
    UI::TJorvOperationProgress *m_panel; // Owned by the window.
    SQLite3::TDLSQLiteDatabase m_db;
    System::TThreadTimer m_timer;
    std::shared_ptr<System::IAsync> m_async = System::NewAsync();
    QElapsedTimer m_sinceStop;
    bool m_running = false;
    bool m_announced = false;
    const char *m_timerWhen = nullptr;
    const char *m_asyncWhen = nullptr;
    int m_polls = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    SQLite3::TSQLite3Driver driver;
    if (!driver.sqlite3drv_load_library(QDir::cleanPath(folder + QStringLiteral("/" BUNDLED_SQLITE_PATH)))) {
        Say(QStringLiteral("cannot load the bundled SQLite library"));
        return 2;
    }
    TProgressCheckWindow window(driver);
    window.setGeometry(40, 40, 560, 120);
    window.show();
    return app.exec();
}
