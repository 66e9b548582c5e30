// The names the SQL completion popup asks the main view model for. They come from the
// current database's connection; until the commands that read them are here, the
// lists the popup hands over stay as they are.

#include "Common/MainViewModel.h"

namespace Stelvane {

void TStelvaneMainViewModel::GetDatabases(QObject *, QStringList &) {}
void TStelvaneMainViewModel::GetSavepoints(QObject *, QStringList &) {}
void TStelvaneMainViewModel::GetCollations(QObject *, QStringList &) {}
void TStelvaneMainViewModel::GetFunctions(QObject *, QStringList &) {}
void TStelvaneMainViewModel::GetPragmas(QObject *, QStringList &) {}
void TStelvaneMainViewModel::GetTableNames(QObject *, QStringList &) {}
void TStelvaneMainViewModel::GetViewNames(QObject *, QStringList &) {}
void TStelvaneMainViewModel::GetFieldNames(QObject *, const QString &, QStringList &) {}
void TStelvaneMainViewModel::GetIndexNames(QObject *, QStringList &) {}
void TStelvaneMainViewModel::GetTriggerNames(QObject *, QStringList &) {}

} // namespace Stelvane
