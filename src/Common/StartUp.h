#pragma once

// What the program's main block leans on: the language of the user texts, the splash
// card with its guard against modal dialogs, and the two file-type tests that decide
// how a dropped file is opened.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace Stelvane {

// Loads the language files and makes the localizer use the language the settings
// name; an empty setting becomes "English" first.
void InitializeLanguage();

// Makes the splash card, hidden; the caller hands ownership over.
using TSplashFormMaker = std::function<QWidget *()>;

// Unless an argument after the program's own path is "-ns" (letter case aside): makes
// the splash card, keeps it on top, centres it on the monitor of the stored main-window
// placement, and installs the guard as the application's modal-begin handler.
void PrepareSplash(const QStringList &arguments, const TSplashFormMaker &makeForm);
// Shows the prepared card once and stops it from being repainted, so that it keeps
// its picture while start-up keeps the main thread busy.
void ShowSplash();
// Frees the card and puts the previous modal-begin handler back; a start-up longer
// than 14 seconds is logged. Caller names who asks. A second call does nothing.
void CloseSplash(const QString &caller);
// The card; null when there is none.
QWidget *SplashForm();
// Whether the guard is installed as the modal-begin handler.
bool SplashGuardHooked();
// The module tear-down: frees the guard.
void FreeSplashGuard();

// The application's modal-begin handler while the splash is up.
class TSplashModalGuard : public QObject
{
    Q_OBJECT

public:
    // Closes the splash, then announces the dialog to the handler that was installed
    // before the guard.
    Q_INVOKABLE void ModalBegin(QObject *sender);
};

// A file whose extension is ".sql", letter case aside.
bool IsSQLScriptFile(const QString &fileName);
// ".db3", ".db" or ".sqlite" (letter case aside), an extension associated with this
// program, or a file whose header is an SQLite 3 database's. A missing file is none.
bool IsDatabaseFile(const QString &fileName);

} // namespace Stelvane
