/*
 * Keeps the choices of the JSON export and carries them to and from the key-value settings. The
 * setters announce a property only when its value really changes, and Load goes through them, so
 * loaded values reach observers the same way as edited ones.
 */
#include "Common/JsonExportOptions.h"

#include "System/Platform/ClassRegistry.h"
#include "UI/KeyValueSettingsIntf.h"

namespace Stelvane {

using Jorv::UI::IKeyValueSettings;

void TJsonExportOptions::SetJsonValues(TJsonExportValues Value)
{
    if (Value == FJsonValues)
        return;
    FJsonValues = Value;
    NotifyPropertyChanged(QStringLiteral("JsonValues"));
}

void TJsonExportOptions::SetIncludeBlobs(bool Value)
{
    if (Value == FIncludeBlobs)
        return;
    FIncludeBlobs = Value;
    NotifyPropertyChanged(QStringLiteral("IncludeBlobs"));
}

void TJsonExportOptions::SetIndented(bool Value)
{
    if (Value == FIndented)
        return;
    FIndented = Value;
    NotifyPropertyChanged(QStringLiteral("Indented"));
}

Jorv::Data::TJorvJsonValueFormat TJsonExportOptions::ValueFormat() const
{
    return FJsonValues == jevText ? Jorv::Data::jvfText : Jorv::Data::jvfEmbedded;
}

void TJsonExportOptions::Load(const IKeyValueSettings &Settings)
{
    // Any stored text other than "text", an empty one included, selects jevEmbedded, which is also
    // the member's initial value.
    SetJsonValues(Settings.GetValues(QStringLiteral("JSONExportValues")) == QLatin1String("text")
                      ? jevText
                      : jevEmbedded);
    SetIncludeBlobs(ReadExportBoolean(Settings.GetValues(QStringLiteral("JSONExportIncludeBlobs")), true));
    SetIndented(ReadExportBoolean(Settings.GetValues(QStringLiteral("JSONExportIndented")), true));
}

void TJsonExportOptions::Save(IKeyValueSettings &Settings) const
{
    // Load compares with the word "text" written here, so the two spellings must stay equal.
    Settings.SetValues(QStringLiteral("JSONExportValues"),
                       FJsonValues == jevText ? QStringLiteral("text") : QStringLiteral("embedded"));
    Settings.SetValues(QStringLiteral("JSONExportIncludeBlobs"), ExportBooleanText(FIncludeBlobs));
    Settings.SetValues(QStringLiteral("JSONExportIndented"), ExportBooleanText(FIndented));
}

namespace {

// Runs while the program's static objects are initialized, so the class is registered without an
// explicit call; the constant only gives the lambda a place to run.
const bool jsonExportOptionsRegistered = [] {
    Jorv::System::RegisterClass(&TJsonExportOptions::staticMetaObject);
    return true;
}();

} // namespace

} // namespace Stelvane
