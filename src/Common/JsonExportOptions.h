/*
 * Exposes the choices as Qt properties, so that forms can reach them by name, and translates the
 * value choice into the exporter's own type.
 */
#pragma once

// The choices of the grid's JSON file export, remembered between runs.

#include "Common/GridExportOptions.h"
#include "Data/Export.h"

namespace Stelvane {

class TJsonExportOptions : public TExportOptions
{
    Q_OBJECT
    Q_PROPERTY(TJsonExportValues JsonValues READ JsonValues WRITE SetJsonValues)
    Q_PROPERTY(bool IncludeBlobs READ IncludeBlobs WRITE SetIncludeBlobs)
    Q_PROPERTY(bool Indented READ Indented WRITE SetIndented)

public:
    // The edit form lists its two captions in this same order, embedded first, so keep both lists
    // in step.
    enum TJsonExportValues { jevEmbedded, jevText };
    Q_ENUM(TJsonExportValues)

    Q_INVOKABLE TJsonExportOptions() = default;

    TJsonExportValues JsonValues() const { return FJsonValues; }
    void SetJsonValues(TJsonExportValues Value);
    bool IncludeBlobs() const { return FIncludeBlobs; }
    void SetIncludeBlobs(bool Value);
    bool Indented() const { return FIndented; }
    void SetIndented(bool Value);

    // The JSON exporter's value format for these choices.
    Jorv::Data::TJorvJsonValueFormat ValueFormat() const;

    using TExportOptions::Load;
    using TExportOptions::Save;
    // Declaring Load and Save here would hide base overloads with other parameters; the using
    // declarations above keep those callable.
    void Load(const Jorv::UI::IKeyValueSettings &Settings) override;
    void Save(Jorv::UI::IKeyValueSettings &Settings) const override;

private:
    TJsonExportValues FJsonValues = jevEmbedded;
    bool FIncludeBlobs = true;
    bool FIndented = true;
};

} // namespace Stelvane
