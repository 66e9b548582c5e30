#pragma once

// Rows as an HTML page of one table, UTF-8, well-formed as XML too. Styled: the grid as
// shown (visible columns, captions, display texts, alignment, the grid's colours).
// Data only: every column by name, the stored values as plain cells.

#include "Data/ExportXML.h"

namespace Jorv::Data {

// The grid's colours, as CSS colour texts ("#rrggbb").
struct THtmlGridColors
{
    QString Background = QStringLiteral("#ffffff");
    QString Text = QStringLiteral("#000000");
    QString AlternateBackground; // empty: no alternate rows
    QString HeaderBackground = QStringLiteral("#e8e8e8");
    QString HeaderText = QStringLiteral("#000000");
    QString GridLines = QStringLiteral("#c0c0c0");
};

class THTMLExporter : public TXmlStreamExporter
{
public:
    enum class TContent { Styled, Data };

    THTMLExporter();
    ~THTMLExporter() override;

    TContent Content() const { return FContent; }
    void SetContent(TContent Value) { FContent = Value; }
    // The page's title: a table, or "SQL query".
    void SetSource(const QString &Value) { FSource = Value; }
    void SetColors(const THtmlGridColors &Value) { FColors = Value; }

protected:
    void BeginExport(QIODevice &Stream) override;
    void WriteHeader(QIODevice &Stream) override;
    void WriteRecord(QIODevice &Stream, int RecordIndex) override;

private:
    TContent FContent = TContent::Styled;
    QString FSource;
    THtmlGridColors FColors;
};

} // namespace Jorv::Data
