#pragma once

// The run log of applied design scripts: each designer of the design page records the
// script it ran with a comment on how it ended, as the object's last change script and
// in a process-wide store keyed by database alias and object name, so that the same
// object selected again after the schema refresh has replaced its item shows the same
// text. The store lives in memory only; it is empty at every start.

#include <QString>

namespace Stelvane {

// Every line of Text (CR, LF or CR LF end one) as "-- ", the line and CR LF; empty for
// an empty text.
QString CommentLines(const QString &Text);

// "-- This executed with no errors." and CR LF when ErrorText is blank; otherwise
// "Error: " and ErrorText, commented line by line.
QString RunOutcomeComment(const QString &ErrorText);

// The alias and the name, both lower case (A to Z only), joined by the character 1.
QString LastChangeScriptKey(const QString &Alias, const QString &Name);

// Keeps Script as the last run log of the object; a blank script forgets it, a blank
// name does nothing.
void StoreLastChangeScript(const QString &Alias, const QString &Name, const QString &Script);
// The last run log of the object; empty when none is kept.
QString FindLastChangeScript(const QString &Alias, const QString &Name);

} // namespace Stelvane
