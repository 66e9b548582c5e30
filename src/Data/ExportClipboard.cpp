/*
 * Turns the chosen rows into several clipboard forms and places them together. Both public
 * functions wrap their row choice in a TClipboardRows and share CopyClipboardRows, which runs a
 * TSV, a CSV and a JSON exporter in turn over the same dataset and collects the results in formats
 * and plainText. Two local guards restore the cursor and the controls and, when a form fails,
 * still place what was made.
 */
#include "Data/ExportClipboard.h"

#include "System/Clipboard.h"
#include "System/Platform/TextEncoding.h"

#include <QCursor>
#include <QGuiApplication>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

constexpr int ClipboardUtf16LE = 1200;

// The rows to copy: by bookmark or by runs of RecNo; neither given, every row.
struct TClipboardRows
{
    // References, so the lists must live as long as the export runs. The empty list a caller
    // writes as {} lasts until its call to CopyClipboardRows returns.
    const TBookmarkArray &Bookmarks;
    const TRecordRanges &Ranges;
};

template <typename TExporter>
void PrepareClipboardExporter(TExporter &Exporter, TDataSet *DataSet,
                              const TClipboardRows &Rows, const QStringList &FieldNames)
{
    Exporter.SetDataSet(DataSet);
    Exporter.SetBookmarks(Rows.Bookmarks);
    Exporter.SetRecordRanges(Rows.Ranges);
    Exporter.SetFieldNames(FieldNames);
}

void CopyClipboardRows(TDataSet *DataSet, const TClipboardRows &Bookmarks,
                       const QStringList &FieldNames, const QString &ExtraFormat);

} // namespace

void CopyRowsToClipboard(TDataSet *DataSet, const TBookmarkArray &Bookmarks,
                         const QStringList &FieldNames, const QString &ExtraFormat)
{
    CopyClipboardRows(DataSet, {Bookmarks, {}}, FieldNames, ExtraFormat);
}

void CopyRecordRangesToClipboard(TDataSet *DataSet, const TRecordRanges &Ranges,
                                 const QStringList &FieldNames, const QString &ExtraFormat)
{
    CopyClipboardRows(DataSet, {{}, Ranges}, FieldNames, ExtraFormat);
}

namespace {

void CopyClipboardRows(TDataSet *DataSet, const TClipboardRows &Bookmarks,
                       const QStringList &FieldNames, const QString &ExtraFormat)
{
    if (!DataSet)
        return;
    DataSet->DisableControls();
    // An override cursor needs a GUI application; under a plain QCoreApplication the cast gives
    // null and the cursor is left alone.
    const bool hourglass = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (hourglass)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    struct TRestore
    {
        TDataSet *DataSet;
        bool Hourglass;
        ~TRestore()
        {
            DataSet->EnableControls();
            if (Hourglass)
                QGuiApplication::restoreOverrideCursor();
        }
    } restore{DataSet, hourglass};

    QList<TClipboardFormat> formats;
    QString plainText; // null until the TSV text is made
    // Whatever was made reaches the clipboard, also when a later form fails.
    struct TPlace
    {
        QList<TClipboardFormat> &Formats;
        QString &PlainText;
        bool Done = false;
        // This guard is declared after restore and so runs before it: the clipboard is filled
        // while the controls are still disabled. The lists it refers to are declared earlier and
        // are still alive.
        ~TPlace()
        {
            if (Done)
                return;
            try {
                SetClipboardFormats(Formats, PlainText);
            } catch (...) {
                // The error that ended the copy is the one reported.
            }
        }
    } place{formats, plainText};

    const TEncoding utf16 = TEncoding::GetEncoding(ClipboardUtf16LE);
    const TEncoding &utf8 = TEncoding::UTF8();

    // Plain text: the TSV form; the clipboard keeps one text, so the UTF-16 form other
    // systems ask for separately is the same text here.
    TTSVExporter tsv;
    PrepareClipboardExporter(tsv, DataSet, Bookmarks, FieldNames);
    tsv.SetIncludeBlobs(false);
    tsv.SetEncoding(&utf8);
    plainText = QString::fromUtf8(tsv.Export());

    // One exporter makes the CSV forms, and its settings carry over from one Export to the next.
    // The order matters: the binary forms are UTF-16 with a preamble because both were set before
    // them, and the quoted form keeps the BLOBs too.
    TCSVExporter csv;
    PrepareClipboardExporter(csv, DataSet, Bookmarks, FieldNames);
    csv.SetDelimiter(u',');
    csv.SetIncludeBlobs(false);
    csv.SetEncoding(&utf8);
    const QByteArray csvUtf8 = csv.Export();
    formats.append({CF_CSV, csvUtf8});
    formats.append({CF_CSV_UTF8, csvUtf8});
    csv.SetEncoding(&utf16);
    csv.SetWriteEncodingPreamble(true);
    formats.append({CF_CSV_UTF16, csv.Export()});
    csv.SetIncludeBlobs(true);
    formats.append({CF_CSV_BINARY, csv.Export()});
    csv.SetAlwaysQuoteTextValues(true);
    formats.append({CF_CSV_BINARY_QUOTED, csv.Export()});

    if (!ExtraFormat.isEmpty())
        formats.append({ExtraFormat, QByteArray(1, '\0')});

    TJSONExporter json;
    PrepareClipboardExporter(json, DataSet, Bookmarks, FieldNames);
    json.SetIndented(false);
    json.SetJsonValues(jvfSource);
    json.SetIncludeBlobs(true);
    formats.append({CF_JSON_DATASET, json.Export()});

    // Set before the call, so that a failure in SetClipboardFormats goes out at once and the guard
    // does not try a second time.
    place.Done = true;
    SetClipboardFormats(formats, plainText);
}

} // namespace

} // namespace Jorv::Data
