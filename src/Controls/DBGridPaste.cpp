/*
 * Pastes the clipboard's rows into the dataset behind the grid. The bytes are first loaded into a
 * memory dataset, as JSON or as delimited text, then source and target fields are paired, and only
 * then are rows inserted inside a savepoint. Success restores the dataset's settings, refreshes it
 * and releases the savepoint; a failure cancels the open row, undoes the savepoint, refreshes and
 * raises the first error again.
 */
#include "Controls/DBGrid.h"

#include "Controls/DBGridSavepoint.h"
#include "Data/MemDataSet.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "Data/SQLite3/Json.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "Data/TextDetection.h"
#include "System/Clipboard.h"
#include "System/Encoding.h"

#include <QBuffer>
#include <QGuiApplication>

namespace Jorv::Controls {

using System::TDataSet;
using System::TField;

namespace {

bool IsPasteTextField(System::TFieldType Type)
{
    return Type == System::ftString || Type == System::ftMemo || Type == System::ftWideString
           || Type == System::ftWideMemo;
}

bool IsPasteMomentField(System::TFieldType Type)
{
    return Type == System::ftDate || Type == System::ftTime || Type == System::ftDateTime;
}

// The first of the clipboard's forms a paste reads, richest first.
bool ReadPasteBytes(QByteArray &Bytes, bool &IsJSON)
{
    const QString formats[] = {System::CF_JSON_DATASET, System::CF_CSV_BINARY_QUOTED,
                               System::CF_CSV_BINARY, System::CF_CSV, QStringLiteral("text/plain")};
    for (const QString &format : formats) {
        // The first form found settles the matter: if its bytes are empty nothing is pasted, and
        // the later forms are not tried.
        if (System::GetClipboardBytes(format, Bytes)) {
            IsJSON = format == System::CF_JSON_DATASET;
            return !Bytes.isEmpty();
        }
    }
    return false;
}

void LoadPastedRows(Data::TDLMemDataSet &Rows, const QByteArray &Bytes, bool IsJSON,
                    const TJsonToBytes &Converter)
{
    QBuffer stream;
    // QBuffer takes new data only while it is closed, so this comes before open.
    stream.setData(Bytes);
    stream.open(QIODevice::ReadOnly);
    if (IsJSON) {
        LoadFromJSONStream(&Rows, stream, Converter);
        return;
    }
    const System::TEncoding encoding = System::DetectBytesEncoding(Bytes.constData(), int(Bytes.size()));
    // Each detection reads from the stream, so it is rewound before the next reader. The decimal
    // separator comes second because its search needs the delimiter.
    const QChar delimiter = Data::DetectDelimiter(stream, &encoding);
    stream.seek(0);
    const QChar decimal = Data::DetectDecimalSeparator(stream, &encoding, delimiter, true);
    stream.seek(0);
    Rows.LoadFromDelimitedText(stream, encoding, delimiter, decimal);
}

// Text meant for a date or time field is converted by the SQLite storage settings, not by the
// variant's own conversion. NULL is passed on as NULL.
void CopyPastedValue(TField *Source, TField *Target)
{
    if (Source->IsNull()) {
        Target->Clear();
        return;
    }
    if (IsPasteMomentField(Target->DataType()) && IsPasteTextField(Source->DataType())) {
        Target->SetAsDateTime(SQLite3::TextToDateTime(
            Source->AsString(), SQLite3::SQLiteStorageSettings().NumTimeType));
        return;
    }
    Target->SetAsVariant(Source->AsVariant());
}

// The SQL dataset's settings for the rows of a paste, and their way back.
class TPasteSettings
{
public:
    // For a dataset of another kind FSQL is null, and the settings calls are skipped.
    explicit TPasteSettings(TDataSet *DataSet) : FSQL(qobject_cast<SQLite3::TDLSQLDataSet *>(DataSet))
    {
        if (!FSQL)
            return;
        // A posted insert writes NULL columns explicitly, and one refresh follows the
        // last row instead of one per row.
        FSQL->SetInsertNulls(true);
        FSQL->SetRefreshAfterPost(false);
    }
    // There is no destructor to do this, so each way out after the constructor has to call it.
    void Restore()
    {
        if (!FSQL)
            return;
        FSQL->SetRefreshAfterPost(true);
        FSQL->SetInsertNulls(false);
    }
    // A sorted grid stays sorted.
    void Refresh(TDataSet *DataSet)
    {
        // The caller's choice is remembered and put back whether the refresh succeeds or throws.
        const bool keep = FSQL && FSQL->KeepOrderClause();
        if (FSQL)
            FSQL->SetKeepOrderClause(true);
        try {
            DataSet->Refresh();
        } catch (...) {
            if (FSQL)
                FSQL->SetKeepOrderClause(keep);
            throw;
        }
        if (FSQL)
            FSQL->SetKeepOrderClause(keep);
    }

private:
    SQLite3::TDLSQLDataSet *FSQL;
};

} // namespace

void TJorvDBGrid::PasteData(const QString &ClipboardFormat, bool MapFields)
{
    TDataSet *dataSet = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!dataSet)
        return;
    QByteArray marker;
    // Only the presence of this format counts; its bytes are not used.
    if (!ClipboardFormat.isEmpty() && !System::GetClipboardBytes(ClipboardFormat, marker))
        return;
    QByteArray bytes;
    bool isJSON = false;
    if (!ReadPasteBytes(bytes, isJSON))
        return;

    auto *sql = qobject_cast<SQLite3::TDLSQLDataSet *>(dataSet);
    SQLite3::TDLSQLiteDatabase *database = sql ? sql->Database() : nullptr;
    // Without a database the result is empty, which JSONValueToBytes takes as a failure, so a JSON
    // value for a BLOB field becomes NULL.
    const TJsonToBytes converter = [database](const QString &Text) {
        return database ? SQLite3::TextToJsonb(database, Text) : QByteArray();
    };

    // The override cursor needs a GUI application; under a plain QCoreApplication it is left out.
    const bool hourglass = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (hourglass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct TCursorBack
    {
        bool On;
        ~TCursorBack()
        {
            if (On)
                QGuiApplication::restoreOverrideCursor();
        }
    } cursorBack{hourglass};

    // Everything is parsed before the savepoint opens, so unreadable clipboard data raises its
    // error with the database untouched.
    Data::TDLMemDataSet rows;
    LoadPastedRows(rows, bytes, isJSON, converter);

    QStringList sourceNames;
    for (int i = 0; i < rows.FieldCount(); ++i)
        sourceNames.append(rows.Fields()[i]->FieldName());
    QStringList targetNames;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (!dataSet->Fields()[i]->ReadOnly())
            targetNames.append(dataSet->Fields()[i]->FieldName());
    if (MapFields) {
        OnMapFields()(this, &rows, dataSet, sourceNames, targetNames, MapFieldsPrompt());
    } else {
        // Without mapping, only names found on both sides remain: source id, name, x and target
        // id, name, note both become id, name.
        sourceNames.removeIf([&](const QString &name) { return !targetNames.contains(name, Qt::CaseInsensitive); });
        targetNames = sourceNames;
    }
    // Fields are paired by position in the two lists; a surplus on either side is ignored.
    const qsizetype pairs = std::min(sourceNames.size(), targetNames.size());
    if (pairs == 0)
        return;

    TGridSavepoint savepoint(database, QStringLiteral("stelvane_paste_transaction"));
    TPasteSettings settings(dataSet);
    try {
        rows.First();
        dataSet->DisableControls();
        try {
            while (!rows.Eof()) {
                dataSet->Insert();
                for (qsizetype i = 0; i < pairs; ++i) {
                    TField *source = rows.FieldByName(sourceNames.at(i));
                    TField *target = dataSet->FieldByName(targetNames.at(i));
                    if (target->ReadOnly())
                        continue;
                    CopyPastedValue(source, target);
                }
                dataSet->Post();
                rows.Next();
            }
        } catch (...) {
            dataSet->EnableControls();
            throw;
        }
        dataSet->EnableControls();
        // The savepoint is released last, so that a failing refresh can still be undone below.
        settings.Restore();
        settings.Refresh(dataSet);
        savepoint.Release();
    } catch (...) {
        // Back to what the database holds before the grid reads it again: a refresh
        // while the failed row is still being inserted could post it once more.
        try {
            if (dataSet->State() == System::dsInsert || dataSet->State() == System::dsEdit)
                dataSet->Cancel();
        } catch (const std::exception &) {
        }
        // Undone before the refresh, so that the grid reads the rows as they were before the
        // paste. Errors of the refresh are swallowed to let the original one through.
        savepoint.Undo();
        settings.Restore();
        try {
            settings.Refresh(dataSet);
        } catch (const std::exception &) {
        }
        throw;
    }
}

} // namespace Jorv::Controls
