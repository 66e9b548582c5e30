#pragma once

// A copy of a database written under a name of its own beside its target, which takes
// the target's name only once it is complete: a stopped or failed copy then leaves an
// older file of that name as it was.

#include <QString>

namespace Stelvane::CopyBeside {

// A name in the target's folder that no file has: ".<name>.<random>.<Kind>".
QString TemporaryName(const QString &target, const QString &kind);
// The file and the -wal, -shm and -journal SQLite may have kept beside it.
void RemoveWithSideFiles(const QString &fileName);
// Renames Temporary over Target, after removing Target's side files (an old journal
// would be played into the new file when it is opened); false when the rename failed.
bool TakeTargetName(const QString &temporary, const QString &target);

} // namespace Stelvane::CopyBeside
