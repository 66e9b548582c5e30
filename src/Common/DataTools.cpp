/*
 * Renders the rows of a dataset as lines of plain text. The table layout first scans the dataset
 * into a TDataSetData while it measures the columns, then pads the stored cells into lines; the
 * record layout writes its lines during a single scan. Both take their values from FieldText,
 * which hands BLOB values on to be shown as JSON or as a short summary. Both scans move the
 * dataset's own cursor with its controls disabled, and put it back on the first record, not on the
 * one that was current.
 */
#include "Common/DataTools.h"

#include "Data/DataSet.h"
#include "Data/DataSetUtils.h"
#include "Data/SQLite3/Json.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/Stream.h"
#include "UI/ImageToolsIntf.h"

#include <QApplication>
#include <QByteArray>
#include <QCursor>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextCursor>

#include <algorithm>

namespace Stelvane {

// The two layouts bound their work by a size count that is an estimate, not memory:
// the table layout counts the characters of the cell summaries it keeps, the record
// layout the characters of the lines it writes plus 8 a line. A scan stops after the
// record that passes the limit, so a huge result shows its first part with a note.

using Jorv::System::TDataSet;
using Jorv::System::TField;
using Jorv::System::TFieldType;

// --- TDataSetData

TDataSetData::TDataSetData(int fieldCount) : FFieldCount(fieldCount) {}

// Index faults are raised in every build: without the check a release build would write
// outside the table.
void TDataSetData::SetValues(int col, int row, const QString &value)
{
    // The column needs a test of its own: in a table of 3 columns, cell (3, 0) would have index 3,
    // which is cell (0, 1).
    if (col < 0 || col >= FFieldCount || row < 0)
        throw Jorv::System::EAssertionFailed(
            QStringLiteral("Cell (%1, %2) lies outside a table of %3 columns").arg(col).arg(row).arg(FFieldCount));
    if (row >= FRowCount) {
        FRowCount = row + 1;
        // Cells are stored row by row, so growing at the end leaves the index of the older ones as
        // it was. Setting row 4 of an empty table with 3 columns makes 5 rows, 15 cells. The
        // product is formed in size_t because it could overflow an int.
        FCells.resize(size_t(FRowCount) * size_t(FFieldCount));
    }
    FCells[size_t(row) * size_t(FFieldCount) + size_t(col)] = value;
}

QString TDataSetData::GetValues(int col, int row) const
{
    if (col < 0 || col >= FFieldCount || row < 0 || row >= Count())
        throw Jorv::System::EAssertionFailed(QStringLiteral("Cell (%1, %2) lies outside a table of %3 columns and %4 rows")
                                                 .arg(col)
                                                 .arg(row)
                                                 .arg(FFieldCount)
                                                 .arg(Count()));
    // A cell that was never set, in a row added by another cell, reads as an empty string.
    return FCells[size_t(row) * size_t(FFieldCount) + size_t(col)];
}

// --- Field texts

namespace {

bool startsWithBytes(const QByteArray &bytes, const char *signature, qsizetype length)
{
    // The length is passed in because a signature may contain a zero byte. The size test comes
    // first, so that a short value is not read past its end.
    return bytes.size() >= length && std::equal(signature, signature + length, bytes.constData());
}

QString imageKind(const QByteArray &bytes)
{
    // The format is told from the first 128 bytes, so a large value is not copied whole.
    Jorv::System::TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), std::min<qint64>(bytes.size(), 128));
    // Writing leaves the stream at its end; the format test is given it at the start.
    stream.SetPosition(0);
    switch (Jorv::UI::ImageTools()->GetImageFormat(stream)) {
    case Jorv::UI::ifJPG: return QStringLiteral("JPG");
    case Jorv::UI::ifPNG: return QStringLiteral("PNG");
    case Jorv::UI::ifGIF: return QStringLiteral("GIF");
    case Jorv::UI::ifTIFF: return QStringLiteral("TIFF");
    case Jorv::UI::ifBMP: return QStringLiteral("BMP");
    case Jorv::UI::ifICO: return QStringLiteral("ICO");
    case Jorv::UI::ifUnknown: break;
    }
    return {};
}

// Decides which columns the table layout aligns right; a type not listed goes left.
bool isNumericField(const TField *field)
{
    switch (field->DataType()) {
    case Jorv::System::ftSmallint:
    case Jorv::System::ftInteger:
    case Jorv::System::ftWord:
    case Jorv::System::ftFloat:
    case Jorv::System::ftCurrency:
    case Jorv::System::ftBCD:
    case Jorv::System::ftAutoInc:
    case Jorv::System::ftLargeint:
    case Jorv::System::ftFMTBcd:
        return true;
    default:
        return false;
    }
}

bool isValueComplete(TField *field)
{
    // Only a TDLDataSet can tell that a value was loaded in part; a field of another dataset
    // counts as complete.
    auto *dataSet = qobject_cast<Jorv::Data::TDLDataSet *>(field->DataSet());
    return !dataSet || dataSet->HasFullData(field);
}

} // namespace

QString BlobKind(const QByteArray &bytes)
{
    // The first match wins, with the image formats tried before the signatures below.
    if (QString kind = imageKind(bytes); !kind.isEmpty())
        return kind;
    if (startsWithBytes(bytes, "%PDF-", 5))
        return QStringLiteral("PDF");
    // Documents that are ZIP archives inside, such as DOCX, are reported as ZIP too.
    if (startsWithBytes(bytes, "PK\x03\x04", 4))
        return QStringLiteral("ZIP");
    // The 16 bytes are the 15 characters of the text and the zero byte that ends it.
    if (startsWithBytes(bytes, "SQLite format 3\0", 16))
        return QStringLiteral("SQLite database");
    if (startsWithBytes(bytes, "{\\rt", 4))
        return QStringLiteral("RTF");
    if (startsWithBytes(bytes, "ID3", 3))
        return QStringLiteral("MP3");
    if (startsWithBytes(bytes, "\x1f\x8b", 2))
        return QStringLiteral("GZIP");
    return {};
}

namespace {

// A value of a typeless or mistyped column may be stored as a BLOB whatever the field's
// type: the SQL dataset's own value says so.
QString blobTextOf(TField *field, const QByteArray &bytes, bool pretty)
{
    // A value loaded in part would give a wrong size and could not be read as JSON, so it gets the
    // bare "(blob)" below.
    if (isValueComplete(field)) {
        QString json;
        // JSONB is tried before the signatures, and its text is returned whole, without kind or
        // size.
        if (Jorv::SQLite3::TryJsonbBytesToText(field, bytes, json))
            return pretty ? Jorv::SQLite3::FormatJsonText(json, 2) : json;
        const QString kind = BlobKind(bytes);
        return QStringLiteral("(%1, %2 bytes)").arg(kind.isEmpty() ? QStringLiteral("blob") : kind).arg(bytes.size());
    }
    return QStringLiteral("(blob)");
}

} // namespace

QString BlobText(TField *field, bool pretty)
{
    auto *sqlDataSet = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(field->DataSet());
    return blobTextOf(field, sqlDataSet ? sqlDataSet->GetActualValue(field).AsBytes() : field->AsBytes(), pretty);
}

// The SQL dataset answers with a value as SQLite stored it, its memo fields too, which
// hold no data in the record buffer that the field's own accessors read.
QString FieldText(TField *field, TFieldTextMode mode)
{
    // Null for a dataset of another class; everything below is then asked of the field itself.
    auto *sqlDataSet = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(field->DataSet());
    const Jorv::System::Variant value = sqlDataSet ? sqlDataSet->GetActualValue(field) : Jorv::System::Variant();
    const bool isNull = sqlDataSet ? value.IsNull() : field->IsNull();
    // An array here is a value stored as a BLOB. It is tested before the field's type, so a BLOB
    // in a text column is summarised instead of being shown as text.
    const bool storedAsBlob = sqlDataSet && value.IsArray();
    QString text;
    // Keeps NULL apart from an empty string, which gives an empty text.
    if (isNull)
        text = QStringLiteral("(null)");
    else if (storedAsBlob)
        text = blobTextOf(field, value.AsBytes(), mode == ftmRecord);
    else if (!field->IsBlob() || field->DataType() == Jorv::System::ftMemo
             || field->DataType() == Jorv::System::ftWideMemo)
        text = sqlDataSet ? sqlDataSet->GetActualDisplayValue(field) : field->DisplayText();
    else
        text = BlobText(field, mode == ftmRecord);
    // Applied last, so it covers JSON and memo texts too. It keeps line breaks out of a table row
    // and holds a column to 60 characters unless its label is longer.
    if (mode == ftmTable)
        text = Jorv::Data::SingleLineSummary(text, 60);
    return text;
}

// --- The layouts

namespace {

// Records between two progress messages, so that the callback does not run for each one.
constexpr int ProgressStep = 314;
// Added for each line of the record layout, so that empty lines count toward the limit too.
constexpr int LinePadding = 8;

QString memoryLimitNote(qint64 limit)
{
    return QStringLiteral("Could not load all records: memory limit of %1 bytes reached.").arg(limit);
}

void reportProgress(const TDataToTextProgress &progress, const QString &message)
{
    // Calling an empty std::function throws, so a caller may pass none.
    if (progress)
        progress(message);
}

// Controls come back on also when rendering fails.
class TControlsDisabled
{
public:
    // The dataset is not owned and must outlive this object.
    explicit TControlsDisabled(TDataSet *dataSet) : FDataSet(dataSet) { FDataSet->DisableControls(); }
    ~TControlsDisabled() { FDataSet->EnableControls(); }
    // A copy would enable the controls twice for one disabling.
    TControlsDisabled(const TControlsDisabled &) = delete;
    TControlsDisabled &operator=(const TControlsDisabled &) = delete;

private:
    TDataSet *FDataSet;
};

// Keeps the dataset's field order. A position in this list differs from the field's Index() once a
// hidden field comes before it.
QList<TField *> visibleFields(TDataSet *dataSet)
{
    QList<TField *> fields;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (TField *field = dataSet->Fields()[i]; field->Visible())
            fields.append(field);
    return fields;
}

// Appends the cell padded to its column and the blank after it, in place: a line is
// built once at its final length.
void appendPadded(QString &line, const QString &text, int width, bool rightAligned)
{
    // A text longer than the width gets no fill and is not cut. For example, "42" right-aligned to
    // width 5 becomes three blanks, "42" and the closing blank, 6 characters in all.
    const qsizetype fill = qMax<qsizetype>(0, width - text.size());
    if (rightAligned)
        line.resize(line.size() + fill, u' ');
    line.append(text);
    if (!rightAligned)
        line.resize(line.size() + fill, u' ');
    line.append(u' ');
}

// Two steps are needed because the column widths are known only after the last record has been
// read.
void tableLayout(TDataSet *dataSet, QStringList &list, qint64 limit, const TDataToTextProgress &progress)
{
    const QList<TField *> fields = visibleFields(dataSet);
    QList<int> widths;
    // Widths start from the labels, so the header fits even when no row does more.
    for (TField *field : fields)
        widths.append(int(field->DisplayLabel().size()));
    // Sized for all fields, hidden ones included, because cells are addressed by Index(); the
    // columns of hidden fields stay empty.
    TDataSetData data(dataSet->FieldCount());
    bool truncated = false;
    {
        TControlsDisabled disabled(dataSet);
        qint64 size = 0;
        int recordNumber = 0;
        dataSet->First();
        while (!dataSet->Eof()) {
            ++recordNumber;
            for (int i = 0; i < fields.size(); ++i) {
                const QString text = FieldText(fields[i], ftmTable);
                data.SetValues(fields[i]->Index(), recordNumber - 1, text);
                widths[i] = std::max(widths[i], int(text.size()));
                size += text.size();
            }
            // Tested after the whole record is stored, so the last one shown is complete. With a
            // limit of 100 and records of 40 characters, the count goes 40, 80, 120, and the scan
            // stops with three records kept.
            if (size > limit) {
                truncated = true;
                break;
            }
            if (recordNumber % ProgressStep == 0)
                reportProgress(progress, QStringLiteral("Scanning %1 records...").arg(recordNumber));
            dataSet->Next();
        }
        // Reached after an early stop as well. The controls come back at the end of this block,
        // before the lines are built from the stored cells.
        dataSet->First();
    }
    QList<bool> rightAligned;
    // Each column takes its width and one blank: widths 5 and 8 give lines of 15 characters.
    qsizetype lineLength = 0;
    for (int i = 0; i < fields.size(); ++i)
        lineLength += widths[i] + 1;
    QString header;
    QString separator;
    header.reserve(lineLength);
    separator.reserve(lineLength);
    for (int i = 0; i < fields.size(); ++i) {
        // Filled here for the header and used again for the rows, so that labels and values align
        // alike.
        rightAligned.append(isNumericField(fields[i]));
        appendPadded(header, fields[i]->DisplayLabel(), widths[i], rightAligned[i]);
        separator.append(QString(widths[i], u'-'));
        separator.append(u' ');
    }
    list.append(header);
    list.append(separator);
    // Room for the rows and the three lines of the limit note. A dataset without records leaves
    // just the header and the separator.
    list.reserve(list.size() + data.Count() + 3);
    for (int row = 0; row < data.Count(); ++row) {
        QString line;
        line.reserve(lineLength);
        for (int i = 0; i < fields.size(); ++i)
            appendPadded(line, data.GetValues(fields[i]->Index(), row), widths[i], rightAligned[i]);
        list.append(line);
        // Rows count from 0, so the first message comes at once, the next at row 314.
        if (row % ProgressStep == 0)
            reportProgress(progress, QStringLiteral("Generating %1 records...").arg(row));
    }
    if (truncated)
        list << QString() << QString() << memoryLimitNote(limit);
    reportProgress(progress, QStringLiteral("Generated %1 records...").arg(data.Count()));
}

void recordLayout(TDataSet *dataSet, QStringList &list, qint64 limit, const TDataToTextProgress &progress)
{
    // The pair comes first in the pattern, so that a Windows line end counts as one break, not
    // two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QList<TField *> fields = visibleFields(dataSet);
    int labelWidth = 0;
    // The longest label and two blanks: with labels "id" and "name", each value starts after 6
    // characters.
    for (TField *field : fields)
        labelWidth = std::max(labelWidth, int(field->DisplayLabel().size()) + 2);
    // Puts the further lines of a value under its first one.
    const QString indent(labelWidth, u' ');
    qint64 size = 0;
    // The scan adds its lines only through here, so that the list and the size count stay in step.
    // A line of 60 characters counts as 68.
    auto add = [&](const QString &line) {
        list.append(line);
        size += line.size() + LinePadding;
    };
    bool truncated = false;
    int recordCount = 0;
    {
        TControlsDisabled disabled(dataSet);
        dataSet->First();
        while (!dataSet->Eof()) {
            QString recordLine = QStringLiteral("-[ %1 ]").arg(recordCount + 1);
            // "-[ 1 ]" has 6 characters and gets 54 dashes.
            if (recordLine.size() < 60)
                recordLine = recordLine.leftJustified(60, u'-');
            add(recordLine);
            for (TField *field : fields) {
                // Splitting an empty text still gives one empty line, so a field with an empty
                // value keeps its label.
                const QStringList lines = FieldText(field, ftmRecord).split(lineBreak);
                for (int i = 0; i < lines.size(); ++i) {
                    const QString head = i == 0 ? field->DisplayLabel().leftJustified(labelWidth) : indent;
                    if (lines[i].isEmpty()) {
                        QString bare = head;
                        // Drops the padding where no value follows: a first line keeps the label
                        // alone, a further line becomes empty.
                        while (bare.endsWith(u' '))
                            bare.chop(1);
                        add(bare);
                    } else {
                        add(head + lines[i]);
                    }
                }
            }
            ++recordCount;
            // As in the table layout, the record that passes the limit is kept whole.
            if (size > limit) {
                truncated = true;
                break;
            }
            if (recordCount % ProgressStep == 0)
                reportProgress(progress, QStringLiteral("Generating %1 records...").arg(recordCount));
            dataSet->Next();
        }
        dataSet->First();
    }
    if (truncated)
        list << QString() << QString() << memoryLimitNote(limit);
    reportProgress(progress, QStringLiteral("Generated %1 records...").arg(recordCount));
}

// The hourglass is taken back also when rendering fails.
class TBusyCursor
{
public:
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};

class TUpdatesSuspended
{
public:
    explicit TUpdatesSuspended(QWidget *widget) : FWidget(widget) { FWidget->setUpdatesEnabled(false); }
    // Enabling updates again makes Qt repaint the widget, which then shows the final text.
    ~TUpdatesSuspended() { FWidget->setUpdatesEnabled(true); }
    TUpdatesSuspended(const TUpdatesSuspended &) = delete;
    TUpdatesSuspended &operator=(const TUpdatesSuspended &) = delete;

private:
    QWidget *FWidget;
};

} // namespace

void DataSetToStrings(TDataSet *dataSet, QStringList &list, qint64 limit, const TDataToTextProgress &progress,
                      bool byRecords)
{
    // Cleared before the test, so that a closed dataset leaves an empty list, not the lines of an
    // earlier call.
    list.clear();
    if (!dataSet || !dataSet->Active())
        return;
    if (byRecords)
        recordLayout(dataSet, list, limit, progress);
    else
        tableLayout(dataSet, list, limit, progress);
}

void ShowDataSetAsText(TDataSet *dataSet, QPlainTextEdit *edit, qint64 limit, const TDataToTextProgress &progress,
                       bool byRecords)
{
    // The guards end in reverse order: the text box updates again before the hourglass goes. If
    // rendering throws, the box keeps the text it had.
    TBusyCursor busy;
    TUpdatesSuspended suspended(edit);
    QStringList list;
    DataSetToStrings(dataSet, list, limit, progress, byRecords);
    edit->setPlainText(list.join(u'\n'));
    // textCursor() returns a copy, so moving it has no effect on the text box until it is set
    // back.
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::Start);
    edit->setTextCursor(cursor);
}

} // namespace Stelvane
