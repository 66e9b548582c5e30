/*
 * Ties one diagram layout to whichever database is current. Switching the database pulls the
 * layout from the cache, and a new layout is pushed back under the current alias. Load and Save
 * carry it between the page and an XML file, asking for a name when none is given. The setters
 * here return early on an unchanged value, so listeners hear of real changes only.
 */
#include "Common/QueryBuilderViewModel.h"

#include "Common/LayoutCacheIntf.h"
#include "Controls/QueryBuilderModel.h"
#include "System/FileTools.h"
#include "System/Platform/Exception.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/OpenDialogIntf.h"
#include "System/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Stelvane {

// The layout lives in the open-database list's cache while its database is open, so
// switching databases and back shows each one's own diagram; a file keeps it longer.

namespace {

QString queryBuilderViewModelText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

} // namespace

TStelvaneQueryBuilderViewModel::TStelvaneQueryBuilderViewModel()
{
    SetTitle(queryBuilderViewModelText("SQL builder"));
}

TStelvaneQueryBuilderViewModel::~TStelvaneQueryBuilderViewModel() = default;

void TStelvaneQueryBuilderViewModel::SetSQL(const QString &value)
{
    if (FSQL == value)
        return;
    FSQL = value;
    NotifyPropertyChanged(QStringLiteral("GeneratedSQL"));
}

void TStelvaneQueryBuilderViewModel::SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value)
{
    if (FCurrentMetadata == value)
        return;
    // Set before anything is announced, so a listener that reads CurrentMetadata or calls
    // SetLayout in response already works under the new alias.
    FCurrentMetadata = value;
    // The cached text is taken as it is: it is the diagram as last captured, so Saved
    // and the cache stay untouched.
    const QString layout = value ? LayoutCache()->GetLayout(value->AliasName()) : QString();
    if (FLayout != layout) {
        FLayout = layout;
        NotifyPropertyChanged(QStringLiteral("Layout"));
    }
    NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
    if (FOnMetadataChange.IsAssigned())
        FOnMetadataChange(this);
}

void TStelvaneQueryBuilderViewModel::SetLayout(const QString &value)
{
    if (FLayout == value)
        return;
    FLayout = value;
    // The QPointer turns null when the metadata object is destroyed. Without a database the layout
    // lives in FLayout alone.
    if (FCurrentMetadata)
        LayoutCache()->SetLayout(FCurrentMetadata->AliasName(), value);
    // Cleared before Layout is announced, so a listener that reads Saved at that moment sees
    // false.
    SetSaved(false);
    NotifyPropertyChanged(QStringLiteral("Layout"));
}

void TStelvaneQueryBuilderViewModel::SetSaved(bool value)
{
    if (FSaved == value)
        return;
    FSaved = value;
    NotifyPropertyChanged(QStringLiteral("Saved"));
}

void TStelvaneQueryBuilderViewModel::Load(const QString &fileName)
{
    QString name = fileName;
    if (name.isEmpty() && !PromptLayoutFileName(false, name))
        return;
    const QString text = Jorv::System::ReadTextFile(name);
    if (!Jorv::Controls::TQueryBuilderQuery::IsLayout(text))
        throw Jorv::System::Exception(
            queryBuilderViewModelText("The file is not a query builder layout: %1").arg(QDir::toNativeSeparators(name)));
    SetLayout(text);
    // Has to follow SetLayout, which clears Saved; the other way round a freshly loaded file would
    // count as unsaved.
    SetSaved(true);
}

bool TStelvaneQueryBuilderViewModel::Save(const QString &fileName)
{
    QString name = fileName;
    // After a cancelled dialog the result can still be true from an earlier save, so true does not
    // prove that this call wrote a file.
    if (name.isEmpty() && !PromptLayoutFileName(true, name))
        return FSaved;
    const QString folder = QFileInfo(name).absolutePath();
    if (!QDir().mkpath(folder))
        throw Jorv::System::Exception(queryBuilderViewModelText("Failed to create folder: ") + QDir::toNativeSeparators(folder));
    Jorv::System::WriteTextFile(FLayout, name, nullptr);
    // Reached only when the folder exists and the write did not raise; an exception above leaves
    // Saved as it was.
    SetSaved(true);
    return FSaved;
}

// Load and Save share one remembered folder. Cancelling leaves both fileName and that folder
// unchanged.
bool TStelvaneQueryBuilderViewModel::PromptLayoutFileName(bool forSaving, QString &fileName)
{
    auto dialog = Jorv::System::GetService<Jorv::UI::IOpenDialog>();
    auto settings = Jorv::UI::KeyValueSettings();
    const QString folderKey = QStringLiteral("LastLayoutFolder");
    dialog->SetIsSaveDialog(forSaving);
    if (forSaving)
        dialog->SetOptions(dialog->GetOptions() | Jorv::UI::ofOverwritePrompt);
    // The Qt dialog takes the suffix alone, and "*" for every name, dotted or not.
    dialog->SetDefaultExt(QStringLiteral("xml"));
    dialog->SetFilter(queryBuilderViewModelText("XML files") + QStringLiteral(" (*.xml)|*.xml|")
                      + queryBuilderViewModelText("All files") + QStringLiteral(" (*.*)|*"));
    dialog->SetInitialDir(settings->GetValues(folderKey));
    if (!dialog->Execute())
        return false;
    fileName = dialog->GetFileName();
    settings->SetValues(folderKey, QFileInfo(fileName).absolutePath());
    return true;
}

} // namespace Stelvane
