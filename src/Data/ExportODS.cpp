/*
 * Builds an OpenDocument spreadsheet in two stages. BeginExport, WriteHeader and WriteRecord
 * stream content.xml into a temporary file through FXml, starting a new sheet when one is full;
 * EndExport then finishes that file, and Package zips it with the small fixed parts and copies the
 * result into the export's stream. That stream gets nothing before EndExport, so a run that fails
 * earlier leaves it untouched. FContent and FXml live from BeginExport to EndExport, and the file
 * must stay on disk until the archive is closed.
 */
#include "Data/ExportODS.h"

#include "Data/ExportCell.h"
#include "Data/SQLite3/ValueInfo.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/FormatSettings.h"

#include <QCoreApplication>
#include <QDir>

#include <zip.h>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

// Elements are written by namespace, not by prefix. Each document binds its prefixes with
// writeNamespace before its root element; without that Qt makes up prefixes of its own.
const QString OfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString StyleNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString NumberNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
const QString ManifestNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
const QString MetaNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0");
const QByteArray OdsMimeType = QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet");

QString OdsText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// The elements of a date or time style for a format in the user's codes: runs of
// y, m, d, h, n and s, "ampm", the rest as literal text.
void WriteDataStyleParts(QXmlStreamWriter &Xml, const QString &Format)
{
    QString literal;
    // Literal text is gathered across several runs and has to go out before the next element, or
    // it would land after the part it precedes.
    auto flush = [&] {
        if (!literal.isEmpty())
            Xml.writeTextElement(NumberNs, QStringLiteral("text"), literal);
        literal.clear();
    };
    for (qsizetype i = 0; i < Format.size();) {
        const QChar c = Format[i].toLower();
        // Tested before the runs of single letters: otherwise "ampm" would come out as a literal
        // a, a month, a literal p and another month.
        if (Format.mid(i, 4).compare(u"ampm", Qt::CaseInsensitive) == 0) {
            flush();
            Xml.writeEmptyElement(NumberNs, QStringLiteral("am-pm"));
            i += 4;
            continue;
        }
        // One run of the same letter, in either case, makes one element: "dd.mm.yyyy" gives day,
        // ".", month, "." and year.
        qsizetype run = 1;
        while (i + run < Format.size() && Format[i + run].toLower() == c)
            ++run;
        QString element;
        bool textual = false;
        switch (c.unicode()) {
        case u'y': element = QStringLiteral("year"); break;
        case u'm': element = QStringLiteral("month"); textual = run >= 3; break;
        case u'd': element = run >= 3 ? QStringLiteral("day-of-week") : QStringLiteral("day"); break;
        case u'h': element = QStringLiteral("hours"); break;
        case u'n': element = QStringLiteral("minutes"); break;
        case u's': element = QStringLiteral("seconds"); break;
        default: break;
        }
        if (element.isEmpty()) {
            // Quote marks are dropped from the literal text; other characters are kept as they
            // were typed.
            if (c != u'"' && c != u'\'')
                literal += Format.mid(i, run);
            i += run;
            continue;
        }
        flush();
        Xml.writeEmptyElement(NumberNs, element);
        // The long style needs three letters for a year and four for a weekday, so "yy" and "ddd"
        // stay short while "yyyy" and "dddd" are long. For the day, the hours, the minutes and the
        // seconds two letters are enough: "dd" is long, "d" is not.
        const bool isLong = element == u"year" ? run >= 3 : (element == u"day-of-week" ? run >= 4 : run >= 2);
        if (isLong || (textual && run >= 4))
            Xml.writeAttribute(NumberNs, QStringLiteral("style"), QStringLiteral("long"));
        if (textual)
            Xml.writeAttribute(NumberNs, QStringLiteral("textual"), QStringLiteral("true"));
        i += run;
    }
    flush();
}

// The form office:time-value takes: 10:20:30 becomes "PT10H20M30S", and with 5 milliseconds
// "PT10H20M30.005S".
QString IsoDuration(TDateTime Value)
{
    const TDateTimeParts p = DecodeDateTime(Value);
    QString text = QString::asprintf("PT%02dH%02dM%02d", p.Hour, p.Minute, p.Second);
    if (p.MilliSecond != 0)
        text += QString::asprintf(".%03d", p.MilliSecond);
    return text + u'S';
}

// Owns a libzip archive for one package. Adding only registers sources, and libzip reads them in
// Close; an archive destroyed without a successful Close is discarded, so an exception on the way
// leaves no half-written package.
class TZipArchive
{
public:
    explicit TZipArchive(const QString &FileName)
    {
        int error = 0;
        FZip = zip_open(QFile::encodeName(FileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!FZip) {
            // There is no archive to ask for the error text when opening fails, so it is made from
            // the bare code.
            zip_error_t z;
            zip_error_init_with_code(&z, error);
            const QString text = QString::fromUtf8(zip_error_strerror(&z));
            zip_error_fini(&z);
            throw Exception(OdsText("Cannot create the package \"%1\": %2").arg(FileName, text));
        }
    }
    ~TZipArchive()
    {
        if (FZip)
            zip_discard(FZip);
    }

    // The bytes must stay until Close.
    void AddBytes(const char *Name, const QByteArray &Bytes, bool Stored)
    {
        // The final 0 tells libzip that it does not own the buffer and must not free it.
        zip_source_t *source = zip_source_buffer(FZip, Bytes.constData(), zip_uint64_t(Bytes.size()), 0);
        Add(Name, source, Stored);
    }
    void AddFile(const char *Name, const QString &FileName)
    {
        // The range 0 to -1 means the whole file. It is opened by name, so whatever was written to
        // it has to be flushed first.
        Add(Name, zip_source_file(FZip, QFile::encodeName(FileName).constData(), 0, -1), false);
    }
    void Close()
    {
        if (zip_close(FZip) != 0)
            Fail("close");
        // After a successful close libzip has freed the handle, and the destructor must not touch
        // it. When closing fails the handle stays valid: Fail reads its error and the destructor
        // discards it.
        FZip = nullptr;
    }

private:
    void Add(const char *Name, zip_source_t *Source, bool Stored)
    {
        // A source that could not be made comes in as null; the check here serves both ways of
        // adding.
        if (!Source)
            Fail(Name);
        const zip_int64_t index = zip_file_add(FZip, Name, Source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // libzip takes over the source only when the add succeeds, so it has to be freed here
            // on failure.
            zip_source_free(Source);
            Fail(Name);
        }
        if (Stored && zip_set_file_compression(FZip, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
            Fail(Name);
    }
    [[noreturn]] void Fail(const char *Step)
    {
        throw Exception(OdsText("Cannot write the package (%1): %2")
                            .arg(QString::fromLatin1(Step), QString::fromUtf8(zip_strerror(FZip))));
    }

    zip_t *FZip = nullptr;
};

// An empty set of common styles; the ones the cells use are automatic styles in content.xml.
// writeEndDocument closes the root that is still open.
QByteArray OdsStylesXml()
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeNamespace(OfficeNs, QStringLiteral("office"));
    xml.writeStartElement(OfficeNs, QStringLiteral("document-styles"));
    xml.writeAttribute(OfficeNs, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeEmptyElement(OfficeNs, QStringLiteral("styles"));
    xml.writeEndDocument();
    return bytes;
}

QByteArray OdsMetaXml()
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeNamespace(OfficeNs, QStringLiteral("office"));
    xml.writeNamespace(MetaNs, QStringLiteral("meta"));
    xml.writeStartElement(OfficeNs, QStringLiteral("document-meta"));
    xml.writeAttribute(OfficeNs, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(OfficeNs, QStringLiteral("meta"));
    xml.writeTextElement(MetaNs, QStringLiteral("generator"), QCoreApplication::applicationName());
    xml.writeEndDocument();
    return bytes;
}

QByteArray OdsManifestXml()
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeNamespace(ManifestNs, QStringLiteral("manifest"));
    xml.writeStartElement(ManifestNs, QStringLiteral("manifest"));
    xml.writeAttribute(ManifestNs, QStringLiteral("version"), QStringLiteral("1.2"));
    auto entry = [&](const QString &Path, const QString &Type) {
        xml.writeEmptyElement(ManifestNs, QStringLiteral("file-entry"));
        xml.writeAttribute(ManifestNs, QStringLiteral("full-path"), Path);
        xml.writeAttribute(ManifestNs, QStringLiteral("media-type"), Type);
    };
    // The path "/" stands for the package itself and carries its MIME type. A part added in
    // Package needs an entry here as well.
    entry(QStringLiteral("/"), QString::fromLatin1(OdsMimeType));
    entry(QStringLiteral("content.xml"), QStringLiteral("text/xml"));
    entry(QStringLiteral("styles.xml"), QStringLiteral("text/xml"));
    entry(QStringLiteral("meta.xml"), QStringLiteral("text/xml"));
    xml.writeEndDocument();
    return bytes;
}

} // namespace

TODSExporter::TODSExporter() = default;
TODSExporter::~TODSExporter() = default;

void TODSExporter::CheckContent() const
{
    // The writer remembers a failed write, so a check now and then finds any earlier failure and
    // not only one in the last call.
    if (FXml->hasError() || FContent->error() != QFileDevice::NoError)
        throw Exception(OdsText("Cannot write the spreadsheet's table: %1").arg(FContent->errorString()));
}

void TODSExporter::BeginExport(QIODevice &)
{
    // The file is removed when FContent is reset. It holds the whole table, so a large export
    // needs disk space and not memory.
    FContent = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/stelvane-XXXXXX-content.xml"));
    if (!FContent->open())
        throw Exception(OdsText("Cannot create a temporary file: %1").arg(FContent->errorString()));
    FXml = std::make_unique<QXmlStreamWriter>(FContent.get());
    QXmlStreamWriter &xml = *FXml;
    xml.writeStartDocument();
    for (const auto &[ns, prefix] : {std::pair{OfficeNs, "office"}, {TableNs, "table"}, {TextNs, "text"},
                                      {StyleNs, "style"}, {NumberNs, "number"}})
        xml.writeNamespace(ns, QString::fromLatin1(prefix));
    xml.writeStartElement(OfficeNs, QStringLiteral("document-content"));
    xml.writeAttribute(OfficeNs, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(OfficeNs, QStringLiteral("automatic-styles"));
    const TFormatSettings &settings = TFormatSettings::User();
    const QString date = settings.ShortDateFormat.isEmpty() ? QStringLiteral("yyyy-mm-dd") : settings.ShortDateFormat;
    const QString time = settings.LongTimeFormat.isEmpty() ? QStringLiteral("hh:nn:ss") : settings.LongTimeFormat;
    // The order gives the cell styles their numbers: ce1 for dates, ce2 for times, ce3 for both.
    // WriteRecord names them literally, so a new entry belongs at the end.
    const std::tuple<const char *, const char *, QString> styles[] = {
        {"date-style", "N1", date}, {"time-style", "N2", time}, {"date-style", "N3", date + u' ' + time}};
    int n = 0;
    for (const auto &[element, name, format] : styles) {
        xml.writeStartElement(NumberNs, QString::fromLatin1(element));
        xml.writeAttribute(StyleNs, QStringLiteral("name"), QString::fromLatin1(name));
        WriteDataStyleParts(xml, format);
        xml.writeEndElement();
        ++n;
        // A cell cannot point at a date or time style directly: it names a table-cell style, which
        // refers to the data style by name.
        xml.writeEmptyElement(StyleNs, QStringLiteral("style"));
        xml.writeAttribute(StyleNs, QStringLiteral("name"), QStringLiteral("ce%1").arg(n));
        xml.writeAttribute(StyleNs, QStringLiteral("family"), QStringLiteral("table-cell"));
        xml.writeAttribute(StyleNs, QStringLiteral("data-style-name"), QString::fromLatin1(name));
    }
    xml.writeEndElement(); // automatic-styles
    xml.writeStartElement(OfficeNs, QStringLiteral("body"));
    // Left open for the sheets; writeEndDocument in EndExport closes these elements along with the
    // last table.
    xml.writeStartElement(OfficeNs, QStringLiteral("spreadsheet"));
    FSheetCount = 0;
}

void TODSExporter::WriteTextCell(const QString &Text)
{
    QXmlStreamWriter &xml = *FXml;
    xml.writeStartElement(TableNs, QStringLiteral("table-cell"));
    xml.writeAttribute(OfficeNs, QStringLiteral("value-type"), QStringLiteral("string"));
    // One paragraph per line; a space that would collapse is written as a space element.
    for (const QString &line : Text.split(u'\n')) {
        xml.writeStartElement(TextNs, QStringLiteral("p"));
        QString run;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            // In "a  b" the first space stays text and the second, which follows a space, becomes
            // an element. A space at either end of a line becomes one too.
            const bool collapsing = c == u' ' && (i == 0 || line[i - 1] == u' ' || i + 1 == line.size());
            if (c == u'\t' || collapsing) {
                // The text gathered so far goes out first, so that the element lands at its place
                // in the line.
                xml.writeCharacters(run);
                run.clear();
                xml.writeEmptyElement(TextNs, c == u'\t' ? QStringLiteral("tab") : QStringLiteral("s"));
            } else if (c == u'\r' || (c.unicode() < 0x20)) {
                // XML 1.0 holds no other control characters.
                xml.writeCharacters(run);
                run.clear();
                if (c == u'\r')
                    xml.writeEmptyElement(TextNs, QStringLiteral("line-break"));
            } else {
                run += c;
            }
        }
        xml.writeCharacters(run);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void TODSExporter::AddSheet()
{
    QXmlStreamWriter &xml = *FXml;
    // A table stays open while rows are added, since it is not known in advance which record is
    // its last; the next sheet or the end of the document closes it.
    if (FSheetCount > 0)
        xml.writeEndElement(); // the table before
    ++FSheetCount;
    xml.writeStartElement(TableNs, QStringLiteral("table"));
    xml.writeAttribute(TableNs, QStringLiteral("name"), QStringLiteral("Sheet%1").arg(FSheetCount));
    xml.writeStartElement(TableNs, QStringLiteral("table-row"));
    // Each sheet repeats the column names as its first row, so it can be read without the one
    // before.
    for (const QString &name : std::as_const(FFieldNames))
        WriteTextCell(name);
    xml.writeEndElement();
    FSheetRow = 1;
}

void TODSExporter::WriteHeader(QIODevice &)
{
    AddSheet();
}

void TODSExporter::WriteRecord(QIODevice &, int)
{
    // FSheetRow is 1 after the header, so record k of a sheet is written while it equals k. A
    // sheet therefore takes RowsPerSheet records below its header before the next one starts.
    if (FSheetRow > RowsPerSheet)
        AddSheet();
    QXmlStreamWriter &xml = *FXml;
    xml.writeStartElement(TableNs, QStringLiteral("table-row"));
    const QList<TField *> &fields = RecordFields();
    for (TField *field : fields) {
        const TExportCell cell = ExportCellOf(field);
        auto numberCell = [&](const QString &Value) {
            xml.writeStartElement(TableNs, QStringLiteral("table-cell"));
            xml.writeAttribute(OfficeNs, QStringLiteral("value-type"), QStringLiteral("float"));
            xml.writeAttribute(OfficeNs, QStringLiteral("value"), Value);
            // The attribute holds the value a reader calculates with, and the paragraph holds the
            // text form of the cell.
            xml.writeTextElement(TextNs, QStringLiteral("p"), Value);
            xml.writeEndElement();
        };
        auto dateCell = [&](const char *Style, const char *Type, const char *Attribute, const QString &Value) {
            xml.writeStartElement(TableNs, QStringLiteral("table-cell"));
            xml.writeAttribute(TableNs, QStringLiteral("style-name"), QString::fromLatin1(Style));
            xml.writeAttribute(OfficeNs, QStringLiteral("value-type"), QString::fromLatin1(Type));
            xml.writeAttribute(OfficeNs, QString::fromLatin1(Attribute), Value);
            xml.writeTextElement(TextNs, QStringLiteral("p"), Value);
            xml.writeEndElement();
        };
        switch (cell.Kind) {
        case TExportCellKind::Empty:
            xml.writeEmptyElement(TableNs, QStringLiteral("table-cell"));
            break;
        case TExportCellKind::Integer:
            // Readers hold numbers as doubles: an integer beyond their exact range
            // keeps its digits as text.
            if (SQLite3::IsSafeInteger(cell.Integer))
                numberCell(cell.Text);
            else
                WriteTextCell(cell.Text);
            break;
        case TExportCellKind::Real:
            // 17 significant digits bring every finite double back unchanged, at the price of
            // longer texts: 0.1 is written as 0.10000000000000001.
            numberCell(QString::number(cell.Real, 'g', 17));
            break;
        case TExportCellKind::Date:
            dateCell("ce1", "date", "date-value", ExportIsoDateTime(cell.DateTime, cell.Kind));
            break;
        case TExportCellKind::Time:
            // A time cell takes a duration, not a clock time, hence IsoDuration here and
            // ExportIsoDateTime for the other two.
            dateCell("ce2", "time", "time-value", IsoDuration(cell.DateTime));
            break;
        case TExportCellKind::DateTime:
            // OpenDocument has no value type of its own for date and time together: "date" covers
            // both, and only the style ce3 makes the time show.
            dateCell("ce3", "date", "date-value", ExportIsoDateTime(cell.DateTime, cell.Kind));
            break;
        case TExportCellKind::Blob:
            // The format has no binary cell, so a BLOB becomes hex text: the bytes 0A FF read
            // "0AFF". The empty cell in the other case keeps the later columns in place.
            if (FIncludeBlobs && !cell.Bytes.isEmpty())
                WriteTextCell(QString::fromLatin1(cell.Bytes.toHex().toUpper()));
            else
                xml.writeEmptyElement(TableNs, QStringLiteral("table-cell"));
            break;
        case TExportCellKind::Text:
            WriteTextCell(cell.Text);
            break;
        }
    }
    xml.writeEndElement();
    ++FSheetRow;
    // Checking every 4096 rows stops a run on a full disk early without a test for each record.
    // The count starts anew on each sheet, and EndExport checks what is left.
    if (FSheetRow % 4096 == 0)
        CheckContent();
}

void TODSExporter::EndExport(QIODevice &Stream)
{
    // Null before BeginExport has made the writer and after a finished run, so a repeated call
    // does nothing.
    if (!FXml)
        return;
    // After a failure nothing is packaged; the error that ended the run goes on.
    if (std::uncaught_exceptions() > 0) {
        FXml.reset();
        FContent.reset();
        return;
    }
    FXml->writeEndDocument();
    CheckContent();
    // The writer points at the file and has to go before the file does.
    FXml.reset();
    if (!FContent->flush())
        CheckContent();
    FContent->close();
    Package(Stream);
    FContent.reset();
}

void TODSExporter::Package(QIODevice &Stream)
{
    QTemporaryFile package(QDir::tempPath() + QStringLiteral("/stelvane-XXXXXX.ods"));
    if (!package.open())
        throw Exception(OdsText("Cannot create a temporary file: %1").arg(package.errorString()));
    package.close();
    // These three must outlive zip: AddBytes keeps only a pointer to them, and Close reads them.
    // The block below ends the archive first.
    const QByteArray styles = OdsStylesXml();
    const QByteArray meta = OdsMetaXml();
    const QByteArray manifest = OdsManifestXml();
    {
        TZipArchive zip(package.fileName());
        // OpenDocument wants this entry first and uncompressed, so that the file type can be read
        // at a fixed place near the start of the package.
        zip.AddBytes("mimetype", OdsMimeType, true);
        zip.AddFile("content.xml", FContent->fileName());
        zip.AddBytes("styles.xml", styles, false);
        zip.AddBytes("meta.xml", meta, false);
        zip.AddBytes("META-INF/manifest.xml", manifest, false);
        zip.Close();
    }
    // Only a closed archive is complete on disk, so the copy comes after the block. The temporary
    // package is removed when this method returns.
    CopyMadeFile(package.fileName(), Stream);
}

} // namespace Jorv::Data
