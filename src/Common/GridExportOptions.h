/*
 * Declares option objects whose setters notify on a change and whose virtual Load and Save receive
 * the settings store as a parameter. The parameterless pair in the base class forwards to these,
 * so code holding a TExportOptions reference reaches the version of the actual format. The two
 * spreadsheet formats share one implementation and differ in their settings key, while XML and
 * HTML each carry a content choice of their own.
 */
#pragma once

// The choices of the grid's file exports (spreadsheet, XML and HTML), remembered
// between runs in the key/value settings.

#include "System/NotifyProperty.h"
#include "ObjectEditor/ViewModel.h"

#include <QString>

namespace Jorv::UI {
// A declaration is enough here, since the class is used by reference; the source file includes the
// full interface.
class IKeyValueSettings;
}

namespace Stelvane {

// A stored Boolean: a number in the user's format (zero false), or "True" or "False"
// in any case; anything else, or nothing, is Default.
bool ReadExportBoolean(const QString &Text, bool Default);
// "-1" or "0".
QString ExportBooleanText(bool Value);

class TExportOptions : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(Jorv::ObjectEditor::TFileName FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString Source READ Source WRITE SetSource)

public:
    // Invokable, so the meta-object can create an instance without arguments.
    Q_INVOKABLE TExportOptions() = default;

    Jorv::ObjectEditor::TFileName FileName() const { return FFileName; }
    void SetFileName(const Jorv::ObjectEditor::TFileName &Value);
    const QString &Source() const { return FSource; }
    void SetSource(const QString &Value);

    // Through the registered key/value settings.
    void Load();
    void Save() const;
    // The base versions have empty bodies, and the overrides below do not call them. If the base
    // ever stores something, the overrides must call it.
    virtual void Load(const Jorv::UI::IKeyValueSettings &Settings);
    virtual void Save(Jorv::UI::IKeyValueSettings &Settings) const;

private:
    // Kept as a plain string; the getter converts it to TFileName on return.
    QString FFileName;
    QString FSource;
};

// Abstract through IncludeBlobsKey. The using declarations matter: without them the overrides
// would hide the parameterless Load and Save from callers that hold a derived type.
class TSpreadsheetExportOptions : public TExportOptions
{
    Q_OBJECT
    Q_PROPERTY(bool IncludeBlobs READ IncludeBlobs WRITE SetIncludeBlobs)

public:
    bool IncludeBlobs() const { return FIncludeBlobs; }
    void SetIncludeBlobs(bool Value);

    // Class function: the settings key of IncludeBlobs.
    virtual QString IncludeBlobsKey() const = 0;

    using TExportOptions::Load;
    using TExportOptions::Save;
    void Load(const Jorv::UI::IKeyValueSettings &Settings) override;
    void Save(Jorv::UI::IKeyValueSettings &Settings) const override;

private:
    // The same value that Load falls back to when the settings hold nothing readable.
    bool FIncludeBlobs = false;
};

class TExcelExportOptions : public TSpreadsheetExportOptions
{
    Q_OBJECT

public:
    Q_INVOKABLE TExcelExportOptions() = default;
    QString IncludeBlobsKey() const override { return QStringLiteral("ExcelExportIncludeBlobs"); }
};

class TOdsExportOptions : public TSpreadsheetExportOptions
{
    Q_OBJECT

public:
    Q_INVOKABLE TOdsExportOptions() = default;
    QString IncludeBlobsKey() const override { return QStringLiteral("ODSExportIncludeBlobs"); }
};

class TXmlExportOptions : public TExportOptions
{
    Q_OBJECT
    Q_PROPERTY(TXmlExportContent Content READ Content WRITE SetContent)

public:
    // The order of the enumerators must match the display texts that the view model passes to
    // AddExportChoiceRow, which pairs them by position.
    enum TXmlExportContent { xecData, xecFormatted };
    Q_ENUM(TXmlExportContent)

    Q_INVOKABLE TXmlExportOptions() = default;

    TXmlExportContent Content() const { return FContent; }
    void SetContent(TXmlExportContent Value);

    using TExportOptions::Load;
    using TExportOptions::Save;
    void Load(const Jorv::UI::IKeyValueSettings &Settings) override;
    void Save(Jorv::UI::IKeyValueSettings &Settings) const override;

private:
    // Agrees with the fallback in Load, as FContent does in the HTML class.
    TXmlExportContent FContent = xecData;
};

class THtmlExportOptions : public TExportOptions
{
    Q_OBJECT
    Q_PROPERTY(THtmlExportContent Content READ Content WRITE SetContent)

public:
    // Styled comes first here, unlike in the XML class; the view model's texts follow the same
    // order.
    enum THtmlExportContent { hecStyled, hecData };
    Q_ENUM(THtmlExportContent)

    Q_INVOKABLE THtmlExportOptions() = default;

    THtmlExportContent Content() const { return FContent; }
    void SetContent(THtmlExportContent Value);

    using TExportOptions::Load;
    using TExportOptions::Save;
    void Load(const Jorv::UI::IKeyValueSettings &Settings) override;
    void Save(Jorv::UI::IKeyValueSettings &Settings) const override;

private:
    THtmlExportContent FContent = hecStyled;
};

} // namespace Stelvane
