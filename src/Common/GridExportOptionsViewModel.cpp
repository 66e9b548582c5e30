/*
 * Builds the edit forms of four export formats from shared row helpers. Each constructor sets the
 * title, hides the Apply button, adds the file and source rows and then the one row that is
 * special to its format. SourceClassType names the options class the form edits, and the property
 * names given to the rows must exist in that class. The folder keys have to equal those that
 * GridFileExport.cpp writes after a successful export, or the dialog would not open in the last
 * folder.
 */
#include "Common/GridExportOptionsViewModel.h"

#include "Common/GridExportOptions.h"
#include "UI/KeyValueSettingsIntf.h"

#include <QCoreApplication>
#include <QMetaProperty>

namespace Stelvane {

using namespace Jorv::ObjectEditor;

namespace {

// The "Stelvane" context is the same for all texts here, so translations are looked up in one
// place.
QString ExportText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

QString AllFilesFilter()
{
    // A filter is a description and a pattern split by a bar. The callers append this pair after
    // their own, so the format's own files are the first choice.
    return ExportText("All files") + QStringLiteral(" (*.*)|*.*");
}

TProperty *AddIncludeBlobDataRow(TObjectViewModel &ViewModel)
{
    // The second argument sets the label in the form "Label=text".
    return ViewModel.Add<TProperty>(QStringLiteral("IncludeBlobs"),
                                    QStringLiteral("Label=") + ExportText("Include BLOB data"));
}

} // namespace

QString ExportInitialFolder(const QString &Key)
{
    try {
        // Any std::exception becomes an empty folder, so that a form can be built without usable
        // settings.
        return Jorv::UI::KeyValueSettings()->GetValues(Key);
    } catch (const std::exception &) {
        return {};
    }
}

void AddExportFileRows(TObjectViewModel &ViewModel, const QString &DialogTitle,
                       const QString &DefaultExt, const QString &Filter, const QString &FolderKey)
{
    // The folder is read while the form is being built, so a form made earlier does not see a
    // folder remembered later.
    AddExportFileNameProperty(ViewModel, DialogTitle, DefaultExt, Filter, ExportInitialFolder(FolderKey));
    AddExportSourceProperty(ViewModel);
}

TPickListProperty *AddExportChoiceRow(TObjectViewModel &ViewModel, const QMetaObject &OptionsClass,
                                      const char *PropertyName, const QString &Label,
                                      const QStringList &DisplayTexts)
{
    auto *row = ViewModel.Add<TPickListProperty>(QString::fromLatin1(PropertyName), QString());
    // Gives -1 for an unknown property; the row is then left without initialization and the loop
    // below supplies the values.
    const int index = OptionsClass.indexOfProperty(PropertyName);
    if (index >= 0)
        row->Initialize(OptionsClass.property(index));
    row->SetValue(QStringLiteral("Label"), Label);
    row->EditorType = plRadioGroup;
    TListItems display;
    // Pairs text i with the value of the row's item i, or with i itself where the row has fewer
    // items. For the XML form without items, the two texts get 0 and 1, which are the values of
    // xecData and xecFormatted.
    for (qsizetype i = 0; i < DisplayTexts.size(); ++i)
        display.Add(DisplayTexts[i], i < row->Items().Count() ? row->Items().Objects(i) : QVariant(int(i)));
    row->SetDisplayValues(display);
    return row;
}

TXmlExportOptionsViewModel::TXmlExportOptionsViewModel()
{
    SetTitle(ExportText("XML export options"));
    ShowApplyButton = false;
    AddExportFileRows(*this, ExportText("Export To XML"), QStringLiteral(".xml"),
                      ExportText("XML files") + QStringLiteral(" (*.xml)|*.xml|") + AllFilesFilter(),
                      QStringLiteral("LastXMLFileFolder"));
    // The texts stand in the order of TXmlExportContent; swapping them would store the opposite of
    // what the user reads.
    AddExportChoiceRow(*this, TXmlExportOptions::staticMetaObject, "Content", ExportText("XML file"),
                       {ExportText("Data (every column, with its type)"),
                        ExportText("Formatted, as shown in the grid (adds a .xsl file)")});
}

const QMetaObject *TXmlExportOptionsViewModel::SourceClassType() const
{
    return &TXmlExportOptions::staticMetaObject;
}

THtmlExportOptionsViewModel::THtmlExportOptionsViewModel()
{
    SetTitle(ExportText("HTML export options"));
    ShowApplyButton = false;
    AddExportFileRows(*this, ExportText("Export To HTML"), QStringLiteral(".html"),
                      ExportText("HTML files") + QStringLiteral(" (*.html, *.htm)|*.html;*.htm|") +
                          AllFilesFilter(),
                      QStringLiteral("LastHTMLFileFolder"));
    // Styled first, as in THtmlExportContent.
    AddExportChoiceRow(*this, THtmlExportOptions::staticMetaObject, "Content", ExportText("HTML file"),
                       {ExportText("Styled, as shown in the grid"), ExportText("Data only (every column)")});
}

const QMetaObject *THtmlExportOptionsViewModel::SourceClassType() const
{
    return &THtmlExportOptions::staticMetaObject;
}

TExcelExportOptionsViewModel::TExcelExportOptionsViewModel()
{
    SetTitle(ExportText("Excel export options"));
    ShowApplyButton = false;
    AddExportFileRows(*this, ExportText("Export To Excel (XLS, XLSX)"), QStringLiteral(".xlsx"),
                      ExportText("Excel files") + QStringLiteral(" (*.xlsx)|*.xlsx|") + AllFilesFilter(),
                      QStringLiteral("LastExcelFileFolder"));
    // A single yes or no row takes the place of the radio group, because spreadsheet options have
    // no Content property.
    AddIncludeBlobDataRow(*this);
}

const QMetaObject *TExcelExportOptionsViewModel::SourceClassType() const
{
    return &TExcelExportOptions::staticMetaObject;
}

TOdsExportOptionsViewModel::TOdsExportOptionsViewModel()
{
    SetTitle(ExportText("Open Document Spreadsheet export options"));
    ShowApplyButton = false;
    AddExportFileRows(*this, ExportText("Export To Open Document Spreadsheet (ODS)"), QStringLiteral(".ods"),
                      ExportText("Open Document Spreadsheet files") + QStringLiteral(" (*.ods)|*.ods|") +
                          AllFilesFilter(),
                      QStringLiteral("LastODSFileFolder"));
    AddIncludeBlobDataRow(*this);
}

const QMetaObject *TOdsExportOptionsViewModel::SourceClassType() const
{
    return &TOdsExportOptions::staticMetaObject;
}

namespace {

// Registers the view model classes during static initialization. A new export form needs its own
// line here.
const bool gridExportViewModelsRegistered = [] {
    RegisterObjectViewModelClass(&TXmlExportOptionsViewModel::staticMetaObject);
    RegisterObjectViewModelClass(&THtmlExportOptionsViewModel::staticMetaObject);
    RegisterObjectViewModelClass(&TExcelExportOptionsViewModel::staticMetaObject);
    RegisterObjectViewModelClass(&TOdsExportOptionsViewModel::staticMetaObject);
    return true;
}();

} // namespace

} // namespace Stelvane
