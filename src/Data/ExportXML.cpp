/*
 * Streams rows as an XML document straight into the export's device, either as stored values with
 * their classes or as the texts shown in the grid. BeginExport opens the root element, WriteHeader
 * writes the columns and leaves the rows element open, WriteRecord adds one row, and the shared
 * EndExport closes whatever is open. All of them write through FXml, which exists only between
 * StartXml and EndExport. WriteStylesheet makes the separate XSL file, whose paths must match the
 * element and attribute names written for formatted content.
 */
#include "Data/ExportXML.h"

#include "Data/ExportCell.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

QString XmlText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

} // namespace

// Replaces unit by unit in a copy, so the length stays the same: "a", U+0001, "b" becomes "a",
// U+FFFD, "b". Escaping is no way out, as XML 1.0 forbids these characters even as references.
// Markup characters such as "<" are left to the stream writer.
QString XmlSafeText(const QString &Text)
{
    QString safe = Text;
    for (QChar &c : safe) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            c = QChar(0xFFFD);
    }
    return safe;
}

TXMLExporter::TXMLExporter() = default;
TXMLExporter::~TXMLExporter() = default;

QString TXMLExporter::StylesheetFileFor(const QString &FileName)
{
    const QFileInfo info(FileName);
    // Only the last suffix is replaced: "out/report.v2.xml" gives "out/report.v2.xsl".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".xsl"));
}

void TXMLExporter::WriteStylesheet(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(XmlText("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    // Cells carry no column name, so the template takes the alignment of the n-th cell from the
    // n-th column element. Cells and columns must therefore be written in the same order.
    const QByteArray xsl = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
        "  <xsl:output method=\"html\" encoding=\"UTF-8\" indent=\"yes\"/>\n"
        "  <xsl:template match=\"/grid\">\n"
        "    <html>\n"
        "      <head><meta charset=\"UTF-8\"/><title><xsl:value-of select=\"@source\"/></title>\n"
        "        <style>table{border-collapse:collapse}th,td{border:1px solid #c0c0c0;padding:2px 6px;"
        "white-space:pre-wrap}th{background:#e8e8e8}</style></head>\n"
        "      <body>\n"
        "        <table>\n"
        "          <tr><xsl:for-each select=\"columns/column\"><th><xsl:value-of select=\"@caption\"/></th>"
        "</xsl:for-each></tr>\n"
        "          <xsl:for-each select=\"rows/row\">\n"
        "            <tr><xsl:for-each select=\"cell\"><xsl:variable name=\"n\" select=\"position()\"/>"
        "<td style=\"text-align:{/grid/columns/column[$n]/@align}\"><xsl:value-of select=\".\"/></td>"
        "</xsl:for-each></tr>\n"
        "          </xsl:for-each>\n"
        "        </table>\n"
        "      </body>\n"
        "    </html>\n"
        "  </xsl:template>\n"
        "</xsl:stylesheet>\n");
    // QFile buffers its writes, so a full disk may show up only in the flush; the destructor's
    // close would have no way to report it.
    if (file.write(xsl) != xsl.size() || !file.flush())
        throw Exception(XmlText("Cannot write file \"%1\". %2").arg(FileName, file.errorString()));
}

TXmlStreamExporter::~TXmlStreamExporter() = default;

// Each export gets a new writer, replacing any earlier one. The writer does not own Stream, and
// the returned reference is good until EndExport resets FXml.
QXmlStreamWriter &TXmlStreamExporter::StartXml(QIODevice &Stream)
{
    FXml = std::make_unique<QXmlStreamWriter>(&Stream);
    FXml->setAutoFormatting(true);
    FXml->setAutoFormattingIndent(1);
    return *FXml;
}

void TXmlStreamExporter::Check(QIODevice &Stream) const
{
    if (FXml->hasError())
        throw Exception(XmlText("Cannot write the exported data: %1").arg(Stream.errorString()));
}

void TXmlStreamExporter::EndExport(QIODevice &Stream)
{
    // Nothing was started, or the document has already been ended.
    if (!FXml)
        return;
    // Closes every element still open, here the rows element and the root, which is why no other
    // method ends them.
    FXml->writeEndDocument();
    const bool failed = FXml->hasError();
    FXml.reset();
    // While another exception is unwinding, a second throw would hide the first error or end the
    // program, so the failure is then dropped.
    if (failed && std::uncaught_exceptions() == 0)
        throw Exception(XmlText("Cannot write the exported data: %1").arg(Stream.errorString()));
}

void TXMLExporter::BeginExport(QIODevice &Stream)
{
    if (FContent == TContent::Data) {
        // Every column, the hidden ones too; the row numbers the grid may show are none.
        FFieldNames = ExportAllColumnNames(FDataSet);
    }
    StartXml(Stream).writeStartDocument();
    // The instruction has to stand between the XML declaration and the root element. The writer
    // does not escape its data, hence toHtmlEscaped: "a&b.xsl" is written as "a&amp;b.xsl".
    if (FContent == TContent::Formatted && !FStylesheetName.isEmpty())
        FXml->writeProcessingInstruction(QStringLiteral("xml-stylesheet"),
                                         QStringLiteral("type=\"text/xsl\" href=\"%1\"")
                                             .arg(FStylesheetName.toHtmlEscaped()));
    FXml->writeStartElement(FContent == TContent::Data ? QStringLiteral("data") : QStringLiteral("grid"));
    FXml->writeAttribute(QStringLiteral("source"), XmlSafeText(FSource));
}

void TXMLExporter::WriteHeader(QIODevice &Stream)
{
    QXmlStreamWriter &xml = *FXml;
    // Null for any other kind of dataset; the type attribute is then written empty.
    auto *sqlSet = qobject_cast<SQLite3::TDLSQLDataSet *>(FDataSet);
    xml.writeStartElement(QStringLiteral("columns"));
    for (const QString &name : std::as_const(FFieldNames)) {
        TField *field = FDataSet->FieldByName(name);
        // The tag stays open for attributes until the next element is written, so the attributes
        // must follow directly.
        xml.writeEmptyElement(QStringLiteral("column"));
        if (FContent == TContent::Data) {
            xml.writeAttribute(QStringLiteral("name"), XmlSafeText(name));
            xml.writeAttribute(QStringLiteral("type"), sqlSet ? sqlSet->GetDeclaredType(field) : QString());
        } else {
            xml.writeAttribute(QStringLiteral("caption"), XmlSafeText(field->DisplayLabel()));
            xml.writeAttribute(QStringLiteral("align"), ExportIsNumberField(field) ? QStringLiteral("right")
                                                                                   : QStringLiteral("left"));
        }
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("rows"));
    Check(Stream);
}

void TXMLExporter::WriteRecord(QIODevice &Stream, int)
{
    QXmlStreamWriter &xml = *FXml;
    xml.writeStartElement(QStringLiteral("row"));
    const QList<TField *> &fields = RecordFields();
    for (TField *field : fields) {
        if (FContent == TContent::Formatted) {
            xml.writeTextElement(QStringLiteral("cell"), XmlSafeText(ExportDisplayText(field)));
            continue;
        }
        const QString storageClass = ExportStorageClassName(field);
        xml.writeStartElement(QStringLiteral("value"));
        xml.writeAttribute(QStringLiteral("name"), XmlSafeText(field->FieldName()));
        xml.writeAttribute(QStringLiteral("class"), storageClass);
        // NULL is an element with its class and no content; the class, not the missing text, marks
        // it.
        if (storageClass != u"null")
            xml.writeCharacters(XmlSafeText(ExportStoredText(field)));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    // The writer's error state stays set once raised, so a failure between two checks is still
    // found at the next one or in EndExport.
    if (FRecNo % ProgressInterval == 0)
        Check(Stream);
}

} // namespace Jorv::Data
