/*
 * Exports the rows of a grid to a file in the format asked for. ExportGridRows is the entry: it
 * finds the data set, lets PrepareExport ask the user and build an exporter, and has the grid hand
 * over the rows to write. RunExportOnPanel shows progress and the outcome around WriteExportFile,
 * which does the writing and removes the files of a run that did not finish. A stop travels as an
 * EAbort thrown from the progress callback. The folder is remembered and the file opened only
 * after a successful write.
 */
#include "Common/GridFileExport.h"

#include "Common/BaseSettingsIntf.h"
#include "Common/GridExportOptions.h"
#include "Common/JsonExportOptions.h"
#include "Controls/DBGrid.h"
#include "Controls/MessageDlg.h"
#include "Data/Export.h"
#include "Data/QuoteTools.h"
#include "Data/ExportHTML.h"
#include "Data/ExportXML.h"
#include "Data/ExportODS.h"
#include "Data/ExportXLSX.h"
#include "Data/SQLite3/Table.h"
#include "ObjectEditor/Base.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Exception.h"
#include "System/Services.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/OpenDialogIntf.h"
#include "UI/OperationProgress.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QPalette>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Stelvane {

namespace {

QString FileExportText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// What the options form shows as the source: the table, or the query of a result.
QString ExportSourceOf(Jorv::System::TDataSet *DataSet)
{
    // A table without a name is treated like a query. The name is dequoted because it is meant for
    // display.
    if (auto *table = qobject_cast<Jorv::SQLite3::TDLTable *>(DataSet); table && !table->TableName().isEmpty())
        return Jorv::Data::DequoteIdentifier(table->TableName());
    return FileExportText("SQL query");
}

// The panel of the page the grid is on: the nearest one among the grid's ancestors.
Jorv::UI::TJorvOperationProgress *ExportProgressPanel(QWidget *Grid)
{
    // findChild searches the whole subtree, so each step up widens the search and the first
    // ancestor that contains a panel ends it. A null grid gives no panel.
    for (QWidget *w = Grid ? Grid->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *panel = w->findChild<Jorv::UI::TJorvOperationProgress *>())
            return panel;
    return nullptr;
}

// Title and FileType are source texts that are translated when used. FolderKey serves both for
// reading the start folder and for remembering it afterwards, so it is kept in one place.
struct TTextFileKind
{
    const char *Title;
    const char *FileType;
    const char *Extension; // without the dot
    const char *FolderKey;
};

const TTextFileKind CsvFileKind{"Export To CSV", "CSV files", "csv", "LastCSVFileFolder"};
const TTextFileKind TsvFileKind{"Export To TSV", "TSV files", "tsv", "LastTSVFileFolder"};

bool AskTextFileName(const TTextFileKind &Kind, QString &FileName)
{
    auto dialog = Jorv::System::GetService<Jorv::UI::IOpenDialog>();
    const QString ext = QString::fromLatin1(Kind.Extension);
    dialog->SetTitle(FileExportText(Kind.Title));
    dialog->SetIsSaveDialog(true);
    dialog->SetDefaultExt(u'.' + ext);
    // For CSV, untranslated, this gives "CSV files (*.csv)|*.csv|All files (*.*)|*.*". The arg
    // call applies to the middle piece alone and fills both of its places.
    dialog->SetFilter(FileExportText(Kind.FileType) + QStringLiteral(" (*.%1)|*.%1|").arg(ext) + FileExportText("All files")
                      + QStringLiteral(" (*.*)|*.*"));
    dialog->SetInitialDir(Jorv::UI::KeyValueSettings()->GetValues(QString::fromLatin1(Kind.FolderKey)));
    // Adds the overwrite question to the options already set instead of replacing them.
    dialog->SetOptions(dialog->GetOptions() | Jorv::UI::ofOverwritePrompt);
    if (!dialog->Execute())
        return false;
    FileName = dialog->GetFileName();
    // An accepted dialog without a name counts as a cancel.
    return !FileName.isEmpty();
}

// Shows the options form of Options; false when the user cancels or names no file.
bool AskExportOptions(TExportOptions &Options, const QString &Source)
{
    // Loading comes before editing, so the form opens with the choices of the last export.
    Options.Load();
    Options.SetSource(Source);
    if (!Jorv::ObjectEditor::ObjectEditor().EditObject(&Options))
        return false;
    // Saved as soon as the user confirms: the choices are kept even if no file is named or the
    // export fails later.
    Options.Save();
    return !QString(Options.FileName()).isEmpty();
}

// Binds the exporter's progress event to the caller's function.
class TExportProgressRelay : public QObject
{
public:
    explicit TExportProgressRelay(const std::function<bool(qint64)> &Continue) : FContinue(Continue) {}
    void Progress(Jorv::Data::TBaseDataSetExporter *, qint64 Rows)
    {
        // An empty function means that the run cannot be stopped. The exception unwinds through
        // the exporter and WriteWholeFile up to WriteExportFile, which records it as a stop.
        if (FContinue && !FContinue(Rows))
            throw Jorv::System::EAbort();
    }

private:
    // A copy, so the relay does not depend on the lifetime of the function passed in.
    std::function<bool(qint64)> FContinue;
};

void WriteWholeFile(Jorv::Data::TDataSetExporter &Exporter, const QString &FileName)
{
    QFile file(FileName);
    // Truncating discards what an existing file held, before the first row is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Jorv::System::Exception(FileExportText("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    Exporter.Export(static_cast<QIODevice &>(file));
    // What the device still holds reaches the disk here: a full disk shows now.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw Jorv::System::Exception(FileExportText("Cannot write file \"%1\". %2").arg(FileName, file.errorString()));
    // Closing can still report an error, so the state is checked once more before the file counts
    // as written.
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw Jorv::System::Exception(FileExportText("Cannot write file \"%1\". %2").arg(FileName, file.errorString()));
}

// The run on the page's panel, with its Stop; the outcome told to the user.
bool RunExportOnPanel(Jorv::UI::TJorvOperationProgress *Panel, Jorv::Data::TDataSetExporter &Exporter,
                      const QString &FileName, const QStringList &BesideFiles,
                      const std::function<void()> &WriteBesideFiles)
{
    // The panel is optional: without one the export runs with no progress display and no way to
    // stop it.
    if (Panel)
        Panel->BeginOperation();
    TExportFileResult result;
    try {
        // This callback runs during the export; returning false makes the relay throw and so ends
        // the run.
        result = WriteExportFile(Exporter, FileName, BesideFiles, WriteBesideFiles, [Panel](qint64 Rows) {
            if (!Panel)
                return true;
            Panel->Report(FileExportText("Exporting rows... %1").arg(QLocale().toString(Rows)));
            return !Panel->Cancelled();
        });
    } catch (...) {
        // Ends the operation here as well, so that an exception WriteExportFile does not catch
        // leaves no panel in its busy state.
        if (Panel)
            Panel->EndOperation();
        throw;
    }
    if (Panel)
        Panel->EndOperation();
    // Stopped is tested before Written because a stopped run is not written either and would
    // otherwise be reported as a failure. A successful run shows no message.
    if (result.Stopped)
        Jorv::Controls::JorvMessageDlg(FileExportText("The export was stopped; \"%1\" was removed.").arg(FileName),
                                       Jorv::Controls::mtInformation, {Jorv::Controls::mbOK}, 0);
    else if (!result.Written)
        Jorv::Controls::JorvMessageDlg(FileExportText("The export to \"%1\" failed and the file was removed.").arg(FileName)
                                           + QStringLiteral("\n\n") + result.Failure,
                                       Jorv::Controls::mtError, {Jorv::Controls::mbOK}, 0);
    return result.Written;
}

void RememberExportFolder(const QString &Key, const QString &FileName)
{
    // Stores the folder without the file name: "/data/out/a.csv" gives "/data/out".
    Jorv::UI::KeyValueSettings()->SetValues(Key, QFileInfo(FileName).absolutePath());
}

void OpenExportedFile(const QString &FileName)
{
    // The path is made absolute first, because a relative name would not give a complete file URL.
    if (StelvaneBaseSettings()->OpenExportedFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(FileName).absoluteFilePath()));
}

// The exporter of a format with its choices set, the file it writes, the files it
// writes beside it, and the key of the folder to remember.
struct TPreparedExport
{
    // Must be set before the struct is returned, as ExportGridRows uses it without a check.
    std::unique_ptr<Jorv::Data::TDataSetExporter> Exporter;
    QString FileName;
    QStringList BesideFiles;
    // Writes BesideFiles once the file is written.
    std::function<void()> WriteBesideFiles;
    QString FolderKey;
};

// The grid's colours as it shows its rows.
Jorv::Data::THtmlGridColors GridColors(Jorv::Controls::TJorvDBGrid *Grid)
{
    const QPalette palette = Grid->palette();
    Jorv::Data::THtmlGridColors colors;
    // With alternating rows the odd colour is the main background and the even colour the
    // alternate one. Otherwise the palette's base colour is used and AlternateBackground keeps its
    // default. name() gives the form "#rrggbb".
    colors.Background = (Grid->AlternateRowColor() ? Grid->OddRowColor() : palette.color(QPalette::Base)).name();
    if (Grid->AlternateRowColor())
        colors.AlternateBackground = Grid->EvenRowColor().name();
    colors.Text = palette.color(QPalette::Text).name();
    colors.HeaderBackground = palette.color(QPalette::Button).name();
    colors.HeaderText = palette.color(QPalette::ButtonText).name();
    colors.GridLines = palette.color(QPalette::Mid).name();
    return colors;
}

// Asks the user first and builds the exporter after that, so a cancel returns nullopt with no file
// touched.
std::optional<TPreparedExport> PrepareExport(Jorv::Controls::TJorvDBGrid *Grid, TGridExportFormat Format,
                                             const QString &Source)
{
    TPreparedExport prepared;
    // A new format needs a case that sets Exporter, FileName and FolderKey; BesideFiles and
    // WriteBesideFiles may stay empty.
    switch (Format) {
    case TGridExportFormat::CSV:
    case TGridExportFormat::TSV: {
        const TTextFileKind &kind = Format == TGridExportFormat::CSV ? CsvFileKind : TsvFileKind;
        if (!AskTextFileName(kind, prepared.FileName))
            return std::nullopt;
        if (Format == TGridExportFormat::CSV)
            prepared.Exporter = std::make_unique<Jorv::Data::TCSVExporter>();
        else
            prepared.Exporter = std::make_unique<Jorv::Data::TTSVExporter>();
        // The cast relies on both exporters made above deriving from TTextExporter; SetDelimiter
        // is reached through that type.
        static_cast<Jorv::Data::TTextExporter &>(*prepared.Exporter).SetDelimiter(
            Format == TGridExportFormat::CSV ? u',' : u'\t');
        prepared.FolderKey = QString::fromLatin1(kind.FolderKey);
        break;
    }
    case TGridExportFormat::JSON: {
        TJsonExportOptions options;
        if (!AskExportOptions(options, Source))
            return std::nullopt;
        // Held under its own type until the choices are set, since Exporter is a pointer to the
        // base class; after the move json is null.
        auto json = std::make_unique<Jorv::Data::TJSONExporter>();
        json->SetIndented(options.Indented());
        json->SetIncludeBlobs(options.IncludeBlobs());
        json->SetJsonValues(options.ValueFormat());
        prepared.Exporter = std::move(json);
        prepared.FileName = options.FileName();
        prepared.FolderKey = QStringLiteral("LastJSONFileFolder");
        break;
    }
    case TGridExportFormat::XLSX: {
        TExcelExportOptions options;
        if (!AskExportOptions(options, Source))
            return std::nullopt;
        prepared.Exporter = std::make_unique<Jorv::Data::TXLSXExporter>();
        prepared.Exporter->SetIncludeBlobs(options.IncludeBlobs());
        prepared.FileName = options.FileName();
        // The same key that the options form reads its initial folder from.
        prepared.FolderKey = QStringLiteral("LastExcelFileFolder");
        break;
    }
    case TGridExportFormat::ODS: {
        TOdsExportOptions options;
        if (!AskExportOptions(options, Source))
            return std::nullopt;
        prepared.Exporter = std::make_unique<Jorv::Data::TODSExporter>();
        prepared.Exporter->SetIncludeBlobs(options.IncludeBlobs());
        prepared.FileName = options.FileName();
        prepared.FolderKey = QStringLiteral("LastODSFileFolder");
        break;
    }
    case TGridExportFormat::XML: {
        TXmlExportOptions options;
        if (!AskExportOptions(options, Source))
            return std::nullopt;
        auto xml = std::make_unique<Jorv::Data::TXMLExporter>();
        xml->SetSource(Source);
        prepared.FileName = options.FileName();
        // For xecData the exporter keeps its own default content and no second file is written.
        if (options.Content() == TXmlExportOptions::xecFormatted) {
            xml->SetContent(Jorv::Data::TXMLExporter::TContent::Formatted);
            const QString xsl = Jorv::Data::TXMLExporter::StylesheetFileFor(prepared.FileName);
            // The exporter gets the bare file name, without the folder.
            xml->SetStylesheetName(QFileInfo(xsl).fileName());
            // Listed here so that WriteExportFile removes the stylesheet too when the run does not
            // succeed.
            prepared.BesideFiles << xsl;
            // Captures the path by value, because the local variable is gone by the time the
            // function is called.
            prepared.WriteBesideFiles = [xsl] { Jorv::Data::TXMLExporter::WriteStylesheet(xsl); };
        }
        prepared.Exporter = std::move(xml);
        prepared.FolderKey = QStringLiteral("LastXMLFileFolder");
        break;
    }
    case TGridExportFormat::HTML: {
        THtmlExportOptions options;
        if (!AskExportOptions(options, Source))
            return std::nullopt;
        auto html = std::make_unique<Jorv::Data::THTMLExporter>();
        html->SetSource(Source);
        // The colours are taken now, from the grid as it looks before the export starts.
        html->SetColors(GridColors(Grid));
        // The styled choice leaves the exporter's default content in place.
        if (options.Content() == THtmlExportOptions::hecData)
            html->SetContent(Jorv::Data::THTMLExporter::TContent::Data);
        prepared.Exporter = std::move(html);
        prepared.FileName = options.FileName();
        prepared.FolderKey = QStringLiteral("LastHTMLFileFolder");
        break;
    }
    }
    return prepared;
}

} // namespace

// Works without any dialog or panel: the outcome is in the result, where Written, Stopped and a
// Failure text stand for the three ways a run can end.
TExportFileResult WriteExportFile(Jorv::Data::TDataSetExporter &Exporter, const QString &FileName,
                                  const QStringList &BesideFiles, const std::function<void()> &WriteBesideFiles,
                                  const std::function<bool(qint64 Rows)> &Continue)
{
    TExportProgressRelay relay(Continue);
    Exporter.SetOnProgress(Jorv::Data::TExportProgressEvent(&relay, &TExportProgressRelay::Progress));
    TExportFileResult result;
    try {
        WriteWholeFile(Exporter, FileName);
        // Comes after the main file is complete; an exception here still fails the whole export,
        // and both files are removed.
        if (WriteBesideFiles)
            WriteBesideFiles();
        result.Written = true;
    } catch (const Jorv::System::EAbort &) {
        // Handled ahead of the general case so that a stop is not recorded as a failure.
        result.Stopped = true;
    } catch (const std::exception &e) {
        result.Failure = QString::fromUtf8(e.what());
    }
    // The event points to the local relay, while the exporter outlives this call, so the link must
    // be cut before returning.
    Exporter.SetOnProgress({});
    if (!result.Written) {
        // The QFile in WriteWholeFile has been destroyed by now, so the file is closed when it is
        // removed.
        QFile::remove(FileName);
        for (const QString &beside : BesideFiles)
            QFile::remove(beside);
    }
    return result;
}

void ExportGridRows(Jorv::Controls::TJorvDBGrid *Grid, TGridExportFormat Format)
{
    // A missing grid, data source or data set, or one that is not active, ends the call silently.
    Jorv::System::TDataSet *dataSet = Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return;
    std::optional<TPreparedExport> prepared = PrepareExport(Grid, Format, ExportSourceOf(dataSet));
    if (!prepared)
        return;
    // Stays false if the grid never calls the function below, and then nothing is remembered or
    // opened.
    bool written = false;
    Jorv::UI::TJorvOperationProgress *panel = ExportProgressPanel(Grid);
    // The function captures locals by reference, so it must run before ExportSelection returns.
    // The data set and ranges come from the grid, which decides what the selection covers.
    Grid->ExportSelection([&](Jorv::System::TDataSet *rows, const Jorv::Data::TRecordRanges &ranges) {
        prepared->Exporter->SetDataSet(rows);
        prepared->Exporter->SetRecordRanges(ranges);
        written = RunExportOnPanel(panel, *prepared->Exporter, prepared->FileName, prepared->BesideFiles,
                                   prepared->WriteBesideFiles);
    });
    if (!written)
        return;
    // Not reached after a stop or a failure, so the last folder that worked is kept.
    RememberExportFolder(prepared->FolderKey, prepared->FileName);
    OpenExportedFile(prepared->FileName);
}

} // namespace Stelvane
