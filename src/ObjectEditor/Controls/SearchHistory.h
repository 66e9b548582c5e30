#pragma once

// The history of texts searched in grids and in the whole database: at most 10, newest
// first, kept under the key-value setting "SearchHistory" as a JSON array.

#include <QString>
#include <QStringList>

namespace Jorv::Controls {

// Fills List (cleared first) with the history; loads it on the first use of the run.
void GetSearchHistory(QStringList &List);
// Puts Text at the top (an equal entry moves up) and stores the history; nothing for an
// empty text.
void AddSearchHistory(const QString &Text);
// The next use loads the history from the settings again.
void ForgetLoadedSearchHistory();

// The history as the setting stores it: compact, every character below 32 and above 127
// as a \u escape.
QString SearchHistoryJson(const QStringList &List);

} // namespace Jorv::Controls
