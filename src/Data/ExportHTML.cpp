/*
 * Writes the rows as one HTML table through an XML writer. BeginExport settles the columns, writes
 * the head with its style sheet and opens the table; WriteHeader adds the captions and opens
 * tbody; WriteRecord then adds one tr per record. The later steps write through FXml, so
 * BeginExport has to come first, and FContent decides in each step between the grid's look and the
 * stored values.
 */
#include "Data/ExportHTML.h"

#include "Data/ExportCell.h"
#include "System/Platform/Fields.h"

#include <QRegularExpression>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

// A colour text goes into the style sheet only when it is one.
QString CssColor(const QString &Value, const char *Fallback)
{
    // Six hex digits are required: "#fff" or "red" gives the fallback, so no other text can end a
    // rule early and break the rest of the sheet.
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return hex.match(Value).hasMatch() ? Value : QString::fromLatin1(Fallback);
}

} // namespace

THTMLExporter::THTMLExporter() = default;
THTMLExporter::~THTMLExporter() = default;

void THTMLExporter::BeginExport(QIODevice &Stream)
{
    if (FContent == TContent::Data) {
        // Replaces any list set before, and has to happen before WriteHeader goes through the
        // names.
        FFieldNames = ExportAllColumnNames(FDataSet);
    }
    QXmlStreamWriter &xml = StartXml(Stream);
    xml.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    xml.writeStartElement(QStringLiteral("html"));
    xml.writeStartElement(QStringLiteral("head"));
    xml.writeEmptyElement(QStringLiteral("meta"));
    xml.writeAttribute(QStringLiteral("charset"), QStringLiteral("UTF-8"));
    xml.writeTextElement(QStringLiteral("title"), XmlSafeText(FSource));
    QString css = QStringLiteral("table{border-collapse:collapse}td,th{padding:2px 6px;white-space:pre-wrap}");
    if (FContent == TContent::Styled) {
        const QString lines = CssColor(FColors.GridLines, "#c0c0c0");
        css += QStringLiteral("td,th{border:1px solid %1}td{background:%2;color:%3}th{background:%4;color:%5}")
                   .arg(lines, CssColor(FColors.Background, "#ffffff"), CssColor(FColors.Text, "#000000"),
                        CssColor(FColors.HeaderBackground, "#e8e8e8"), CssColor(FColors.HeaderText, "#000000"));
        // An empty colour means no alternate rows, while a malformed one still gives them, in the
        // fallback "#f4f4f4". WriteRecord tests the same emptiness before it sets the class.
        if (!FColors.AlternateBackground.isEmpty())
            css += QStringLiteral("tr.alt td{background:%1}").arg(CssColor(FColors.AlternateBackground, "#f4f4f4"));
        css += QStringLiteral("td.num{text-align:right}");
    } else {
        css += QStringLiteral("td,th{border:1px solid #c0c0c0}");
    }
    // The writer escapes markup characters, but HTML does not decode entities inside style. The
    // CSS must therefore stay free of quotes, ampersands and angle brackets.
    xml.writeTextElement(QStringLiteral("style"), css);
    xml.writeEndElement(); // head
    xml.writeStartElement(QStringLiteral("body"));
    xml.writeStartElement(QStringLiteral("table"));
}

void THTMLExporter::WriteHeader(QIODevice &Stream)
{
    QXmlStreamWriter &xml = *FXml;
    xml.writeStartElement(QStringLiteral("thead"));
    xml.writeStartElement(QStringLiteral("tr"));
    for (const QString &name : std::as_const(FFieldNames)) {
        TField *field = FDataSet->FieldByName(name);
        xml.writeTextElement(QStringLiteral("th"),
                             XmlSafeText(FContent == TContent::Styled ? field->DisplayLabel() : name));
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("tbody"));
    Check(Stream);
}

void THTMLExporter::WriteRecord(QIODevice &Stream, int)
{
    QXmlStreamWriter &xml = *FXml;
    xml.writeStartElement(QStringLiteral("tr"));
    const bool styled = FContent == TContent::Styled;
    // Odd FRecNo values get the class. It must be written before the first td, as the writer takes
    // attributes only while the start tag is open.
    if (styled && !FColors.AlternateBackground.isEmpty() && FRecNo % 2 == 1)
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("alt"));
    for (TField *field : RecordFields()) {
        xml.writeStartElement(QStringLiteral("td"));
        if (styled && ExportIsNumberField(field))
            xml.writeAttribute(QStringLiteral("class"), QStringLiteral("num"));
        // Written even when empty: a td closed in its own tag is no HTML.
        xml.writeCharacters(XmlSafeText(styled ? ExportDisplayText(field) : ExportStoredText(field)));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    if (FRecNo % ProgressInterval == 0)
        Check(Stream);
}

} // namespace Jorv::Data
