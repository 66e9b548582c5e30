/*
 * Holds the values a user picks for a grid export and moves them to and from text in the key/value
 * settings. The parameterless Load and Save fetch the registered settings and pass them to the
 * virtual versions, which each format overrides for its own keys. Load goes through the setters,
 * so a stored value that differs from the current one raises a change notification.
 */
#include "Common/GridExportOptions.h"

#include "System/Platform/ClassRegistry.h"
#include "UI/KeyValueSettingsIntf.h"

#include <QLocale>

namespace Stelvane {

using Jorv::UI::IKeyValueSettings;

bool ReadExportBoolean(const QString &Text, bool Default)
{
    bool isNumber = false;
    // The number is read by the default locale, so with a decimal comma "0,5" counts as a number
    // and gives true. "-1" gives true and "0" false, which is how ExportBooleanText's output comes
    // back.
    const double number = QLocale().toDouble(Text, &isNumber);
    if (isNumber)
        return number != 0;
    if (Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Reached by empty text and by words other than the two above.
    return Default;
}

QString ExportBooleanText(bool Value)
{
    return Value ? QStringLiteral("-1") : QStringLiteral("0");
}

void TExportOptions::SetFileName(const Jorv::ObjectEditor::TFileName &Value)
{
    if (Value == FFileName)
        return;
    FFileName = Value;
    NotifyPropertyChanged(QStringLiteral("FileName"));
}

void TExportOptions::SetSource(const QString &Value)
{
    if (Value == FSource)
        return;
    FSource = Value;
    NotifyPropertyChanged(QStringLiteral("Source"));
}

void TExportOptions::Load()
{
    // The call with an argument is virtual, so the derived class's Load runs even through a
    // TExportOptions reference.
    Load(*Jorv::UI::KeyValueSettings());
}

void TExportOptions::Save() const
{
    Save(*Jorv::UI::KeyValueSettings());
}

// The target file and the source are chosen anew for every export.
void TExportOptions::Load(const IKeyValueSettings &) {}
void TExportOptions::Save(IKeyValueSettings &) const {}

void TSpreadsheetExportOptions::SetIncludeBlobs(bool Value)
{
    if (Value == FIncludeBlobs)
        return;
    FIncludeBlobs = Value;
    NotifyPropertyChanged(QStringLiteral("IncludeBlobs"));
}

void TSpreadsheetExportOptions::Load(const IKeyValueSettings &Settings)
{
    // Text that cannot be read as a Boolean turns the option off.
    SetIncludeBlobs(ReadExportBoolean(Settings.GetValues(IncludeBlobsKey()), false));
}

void TSpreadsheetExportOptions::Save(IKeyValueSettings &Settings) const
{
    // The key comes from the derived class, so the Excel and ODS choices are stored apart.
    Settings.SetValues(IncludeBlobsKey(), ExportBooleanText(FIncludeBlobs));
}

void TXmlExportOptions::SetContent(TXmlExportContent Value)
{
    if (Value == FContent)
        return;
    FContent = Value;
    NotifyPropertyChanged(QStringLiteral("Content"));
}

void TXmlExportOptions::Load(const IKeyValueSettings &Settings)
{
    // The comparison is exact, case included; any other text, or none, selects xecData.
    SetContent(Settings.GetValues(QStringLiteral("XMLExportContent")) == QLatin1String("formatted")
                   ? xecFormatted
                   : xecData);
}

void TXmlExportOptions::Save(IKeyValueSettings &Settings) const
{
    Settings.SetValues(QStringLiteral("XMLExportContent"),
                       FContent == xecFormatted ? QStringLiteral("formatted") : QStringLiteral("data"));
}

void THtmlExportOptions::SetContent(THtmlExportContent Value)
{
    if (Value == FContent)
        return;
    FContent = Value;
    NotifyPropertyChanged(QStringLiteral("Content"));
}

void THtmlExportOptions::Load(const IKeyValueSettings &Settings)
{
    // Here the fallback is hecStyled, the opposite of the XML choice, so "data" is the text that
    // has to match.
    SetContent(Settings.GetValues(QStringLiteral("HTMLExportContent")) == QLatin1String("data")
                   ? hecData
                   : hecStyled);
}

void THtmlExportOptions::Save(IKeyValueSettings &Settings) const
{
    Settings.SetValues(QStringLiteral("HTMLExportContent"),
                       FContent == hecData ? QStringLiteral("data") : QStringLiteral("styled"));
}

namespace {

// Registers the four concrete classes during static initialization; TSpreadsheetExportOptions is
// abstract and is left out.
const bool gridExportOptionsRegistered = [] {
    for (const QMetaObject *cls : {&TExcelExportOptions::staticMetaObject,
                                   &TOdsExportOptions::staticMetaObject,
                                   &TXmlExportOptions::staticMetaObject,
                                   &THtmlExportOptions::staticMetaObject})
        Jorv::System::RegisterClass(cls);
    return true;
}();

} // namespace

} // namespace Stelvane
