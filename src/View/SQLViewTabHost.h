#pragma once

// What the SQL page's Plan and Indexes tabs need of the view they sit in: the
// connection of the current database, the statement at the caret, a new SQL tab for a
// statement, the bottom panel made tall enough with the tab shown, and the view's
// progress panel.

#include <QString>

#include <functional>

class QWidget;

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
} // namespace Jorv::SQLite3

namespace Jorv::UI {
class TJorvOperationProgress;
} // namespace Jorv::UI

namespace Stelvane {

struct TSQLViewTabHost
{
    // The current database's connection; null without one. Not owned.
    std::function<Jorv::SQLite3::TDLSQLiteDatabase *()> Connection;
    // The statement around the caret, or the selection, with the line it begins on.
    std::function<void(QString &SQL, int &Line, bool &IsSelection)> StatementAtCaret;
    std::function<void(const QString &SQL)> NewSQLTab;
    // Gives the bottom panel the remembered results height when it is too low, and
    // shows the tab.
    std::function<void(QWidget *Tab)> RevealTab;
    // Not owned; may be null.
    std::function<Jorv::UI::TJorvOperationProgress *()> Progress;
};

} // namespace Stelvane
