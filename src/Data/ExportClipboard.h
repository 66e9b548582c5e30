#pragma once

// Copies rows of a dataset to the clipboard in every form a paste may want: TSV as
// plain text, CSV with and without BLOB contents, and the JSON dataset.

#include "Data/Export.h"

#include <QString>
#include <QStringList>

namespace Jorv::System {
class TDataSet;
}

namespace Jorv::Data {

// Bookmarks empty: every row. FieldNames empty: the visible data fields. ExtraFormat,
// when not empty, is a MIME type placed with a single zero byte as a marker. The
// cursor moves and is not restored. After a failure the forms made so far are on the
// clipboard, the cursor and the controls are back to normal, and the error goes on.
void CopyRowsToClipboard(System::TDataSet *DataSet, const TBookmarkArray &Bookmarks,
                         const QStringList &FieldNames, const QString &ExtraFormat);
// The same for runs of rows by RecNo; Ranges empty: every row.
void CopyRecordRangesToClipboard(System::TDataSet *DataSet, const TRecordRanges &Ranges,
                                 const QStringList &FieldNames, const QString &ExtraFormat);

} // namespace Jorv::Data
