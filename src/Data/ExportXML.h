#pragma once

// Rows as XML. Data: every column with its declared type, each value with the class
// SQLite stores it in. Formatted: the visible columns with their captions and the
// texts the grid shows, and a stylesheet beside the file that renders them as a table.

#include "Data/Export.h"

#include <QXmlStreamWriter>

#include <memory>

namespace Jorv::Data {

// What the XML and HTML writers share: one stream writer over the export's device, a
// write error raised with the device's reason, and the document closed at the end.
class TXmlStreamExporter : public TDataSetExporter
{
public:
    ~TXmlStreamExporter() override;

protected:
    // The writer for this export, indented by one.
    QXmlStreamWriter &StartXml(QIODevice &Stream);
    void Check(QIODevice &Stream) const;
    void EndExport(QIODevice &Stream) override;

    std::unique_ptr<QXmlStreamWriter> FXml;
};

class TXMLExporter : public TXmlStreamExporter
{
public:
    enum class TContent { Data, Formatted };

    TXMLExporter();
    ~TXMLExporter() override;

    TContent Content() const { return FContent; }
    void SetContent(TContent Value) { FContent = Value; }
    // What the document names as its source: a table, or "SQL query".
    void SetSource(const QString &Value) { FSource = Value; }
    // Formatted only: the stylesheet's name as the document refers to it (beside it).
    void SetStylesheetName(const QString &Value) { FStylesheetName = Value; }

    // The stylesheet of formatted documents: their columns and rows as an HTML table.
    static void WriteStylesheet(const QString &FileName);
    // The stylesheet's file for a document: the same name with ".xsl".
    static QString StylesheetFileFor(const QString &FileName);

protected:
    void BeginExport(QIODevice &Stream) override;
    void WriteHeader(QIODevice &Stream) override;
    void WriteRecord(QIODevice &Stream, int RecordIndex) override;

private:
    TContent FContent = TContent::Data;
    QString FSource;
    QString FStylesheetName;
};

// XML 1.0 holds no control characters but tab, line feed and carriage return: each
// other one becomes U+FFFD.
QString XmlSafeText(const QString &Text);

} // namespace Jorv::Data
