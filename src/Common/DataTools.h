#pragma once

// The rows of a dataset as plain text, for pages that show results as text instead of
// a grid: a table of fixed-width columns, or one block of lines per record.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QByteArray;
class QPlainTextEdit;

namespace Jorv::System {
class TDataSet;
class TField;
} // namespace Jorv::System

namespace Stelvane {

// A table of strings with a fixed number of columns, grown by rows as cells are set.
// The rows lie one after another in one store, so that a scan of many rows allocates
// the table a few times, not once a row.
class TDataSetData
{
public:
    explicit TDataSetData(int fieldCount);

    int FieldCount() const { return FFieldCount; }
    int Count() const { return FRowCount; }

    // Appends rows of empty cells until Row exists. EAssertionFailed for a column
    // outside the table or a negative row.
    void SetValues(int col, int row, const QString &value);
    // EAssertionFailed for a cell outside the table.
    QString GetValues(int col, int row) const;

private:
    int FFieldCount;
    int FRowCount = 0;
    std::vector<QString> FCells;
};

// Receives "Scanning …", "Generating …" and "Generated …" texts while a result renders.
using TDataToTextProgress = std::function<void(const QString &message)>;

// The modes of a field's text.
enum TFieldTextMode { ftmTable = 0, ftmRecord = 1 };

// What a BLOB holds, by its first bytes: "PNG", "ZIP", "SQLite database", …, or empty.
QString BlobKind(const QByteArray &bytes);
// "(PNG, 1234 bytes)", "(blob, 10 bytes)", "(blob)" for a value not loaded in full, or
// the JSON text of a JSONB value (indented when Pretty).
QString BlobText(Jorv::System::TField *field, bool pretty);
// "(null)", the display text, or the BLOB text; on one line of at most 60 characters
// in the table mode.
QString FieldText(Jorv::System::TField *field, TFieldTextMode mode);

// Clears List and fills it with the dataset's rows, until the size count passes Limit
// (bytes). Nothing for a missing or closed dataset.
void DataSetToStrings(Jorv::System::TDataSet *dataSet, QStringList &list, qint64 limit,
                      const TDataToTextProgress &progress, bool byRecords);

// Puts the rendered rows into the text box with the caret at the start.
void ShowDataSetAsText(Jorv::System::TDataSet *dataSet, QPlainTextEdit *edit, qint64 limit,
                       const TDataToTextProgress &progress, bool byRecords);

} // namespace Stelvane
