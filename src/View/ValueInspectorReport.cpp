/*
 * Turns the facts of one cell into the report's plain text: a section on the column, one on the
 * value as stored, then, where they apply, the date readings and closing notes. BuildReport
 * collects the lines in a list and joins them at the end, with ReportLine aligning the labelled
 * ones. Both are static and use just their arguments and the translations, so a report can be
 * built without a window.
 */
#include "View/ValueInspector.h"

#include "Data/SQLite3/DataTypesStorage.h"

#include <QCoreApplication>

#include <cmath>

namespace Stelvane {

using namespace Jorv::SQLite3;

namespace {

QString ValueInspectorReportText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

} // namespace

// The value starts after 2 + 18 + 1 = 21 characters: "Name" is padded with 14 spaces. A label of
// 20 characters moves its value two places to the right.
QString TfrmValueInspector::ReportLine(const QString &Label, const QString &Value)
{
    // A label longer than the column is not cut.
    return QStringLiteral("  ") + Label.leftJustified(ReportLabelWidth, u' ') + u' ' + Value;
}

QString TfrmValueInspector::BuildReport(const TValueInspectorFacts &Facts, qsizetype TextLimit)
{
    const auto text = ValueInspectorReportText;
    QStringList lines;
    lines << text("Column");
    lines << ReportLine(text("Name"), Facts.FieldName);
    lines << ReportLine(text("Declared type"), Facts.DeclaredType);
    // One of the two lines appears, never both: a column with a strict type has its type enforced,
    // so its affinity is not reported.
    if (StrictTypeByte(Facts.TypeWord) != stNone)
        lines << ReportLine(text("Strict"), text("yes - the declared type is enforced, not preferred"));
    else
        lines << ReportLine(text("Affinity"), AffinityToStr(TSQLiteAffinity(AffinityByte(Facts.TypeWord))));
    lines << ReportLine(text("Allowed"), StorageClassSetToStr(PossibleStorageClasses(Facts.TypeWord)));
    lines << ReportLine(text("Access"), Facts.CanWrite ? text("Read-write") : text("Read-only"));
    lines << QString();

    lines << text("Value");
    lines << ReportLine(text("Storage class"), StorageClassToStr(Facts.Storage));
    switch (Facts.Storage) {
    case scNull: lines << ReportLine(text("Contents"), text("(null - nothing is stored)")); break;
    case scInteger: lines << ReportLine(text("Exact value"), QString::number(Facts.Integer)); break;
    case scReal: lines << ReportLine(text("Exact value"), FloatToRoundTripStr(Facts.Real)); break;
    case scText:
        // Counts UTF-16 units, so a character outside the basic plane counts as two. The length of
        // a blob below is in bytes.
        lines << ReportLine(text("Length"), QString::number(Facts.Text.size()));
        lines << ReportLine(text("Contents"), ShortVisibleText(Facts.Text, TextLimit));
        break;
    case scBlob:
        lines << ReportLine(text("Length"), QString::number(Facts.Bytes.size()));
        if (Facts.IsJsonb)
            lines << ReportLine(text("Contents"), QStringLiteral("JSONB"));
        lines << ReportLine(text("First bytes"), BytesToHexPreview(Facts.Bytes, 32));
        break;
    }
    if (Facts.Storage == scInteger || Facts.Storage == scReal) {
        lines << QString() << text("Read as a date");
        // The flag tells the readings whether the number was stored as an integer, since that
        // changes how it may be read as a date.
        const TDateReadings readings = Facts.Storage == scInteger ? GetDateReadings(double(Facts.Integer), true)
                                                                  : GetDateReadings(Facts.Real, false);
        // A reading that does not fit keeps its line, so the reader sees that it was tried.
        for (const TDateReading &reading : readings)
            lines << ReportLine(reading.Name, reading.Valid ? reading.Text : text("(out of range)"));
    }
    // Both values go in by one arg call, which replaces them in a single pass; a declared type
    // that itself contains "%1" stays as it is.
    if (Facts.Suspicious) {
        lines << QString()
              << text("Stored as %1, in a column declared %2. SQLite allows this -- a declared type constrains "
                      "nothing -- and the grid greys the cell to point it out.")
                     .arg(StorageClassToStr(Facts.Storage), Facts.DeclaredType);
    }
    if (!Facts.WhyReadOnly.isEmpty())
        lines << QString() << Facts.WhyReadOnly;
    // The last line gets its break too, so the memo shows an empty line at the end.
    QString report;
    for (const QString &line : std::as_const(lines))
        report += line + QStringLiteral("\r\n");
    return report;
}

} // namespace Stelvane
