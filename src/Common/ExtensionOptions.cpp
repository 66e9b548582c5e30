/*
 * Holds the choices of the extension options dialog, proposes an entry point from what the library
 * exports, and describes the dialog to the object editor. Setting the file name drives the rest:
 * it looks up the exports and fills in the entry point, which the user may then change. The
 * property names given in the view model's constructor are the same strings the setters announce,
 * so the two must be changed together.
 */
#include "Common/ExtensionOptions.h"

#include "Common/LibraryExports.h"
#include "UI/KeyValueSettingsIntf.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Stelvane {

namespace {

QString optionsText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

QString lastExtensionFolder()
{
    // Settings that cannot be read only cost the dialog its starting folder. The value is the one
    // LoadExtensionWithOptions stores.
    try {
        return Jorv::UI::KeyValueSettings()->GetValues(QStringLiteral("LastExtensionDirectory"));
    } catch (const std::exception &) {
        return {};
    }
}

// Initialising this constant runs the registration at program start; its value has no other use.
const bool extensionOptionsViewModelRegistered = [] {
    Jorv::ObjectEditor::RegisterObjectViewModelClass(&TExtensionOptionsViewModel::staticMetaObject);
    return true;
}();

} // namespace

QString TExtensionOptions::ProposeEntryPoint(const QString &fileName)
{
    const QSet<QString> exports = LibraryExports(fileName);
    // Fixed names win over a derived one, in this order, when the library exports several.
    for (const char *fixed : {"sqlite3_extension_init", "sqlite3_icu_init", "sqlite3_modspatialite_init"}) {
        if (exports.contains(QLatin1String(fixed)))
            return QString::fromLatin1(fixed);
    }
    QString name = QFileInfo(fileName).fileName();
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    // Case matters here: "libFoo.so" gives "sqlite3_foo_init", but "LibFoo.so" keeps its prefix
    // and gives "sqlite3_libfoo_init". Only a to z survive below, so digits and underscores drop
    // out.
    if (name.startsWith(QLatin1String("lib")))
        name.remove(0, 3);
    QString letters;
    for (const QChar c : name.toLower()) {
        if (c >= u'a' && c <= u'z')
            letters.append(c);
    }
    const QString candidate = QStringLiteral("sqlite3_%1_init").arg(letters);
    // A derived name is proposed only if the library really exports it; otherwise the field stays
    // empty and Validate asks the user for one.
    return exports.contains(candidate) ? candidate : QString();
}

void TExtensionOptions::SetFileName(const QString &value)
{
    if (value == FFileName)
        return;
    FFileName = value;
    NotifyPropertyChanged(QStringLiteral("FileName"));
    // A new file name overwrites an entry point typed earlier, as that belonged to another
    // library. Setting the same name again returns above and keeps it.
    SetEntryPoint(QFileInfo(value).isFile() ? ProposeEntryPoint(value) : QString());
}

void TExtensionOptions::SetEntryPoint(const QString &value)
{
    if (value == FEntryPoint)
        return;
    FEntryPoint = value;
    NotifyPropertyChanged(QStringLiteral("EntryPoint"));
}

void TExtensionOptions::SetAuto(bool value)
{
    if (value == FAuto)
        return;
    FAuto = value;
    NotifyPropertyChanged(QStringLiteral("Auto"));
}

// Takes effect only with Auto off: LoadExtensionWithOptions returns from its automatic branch
// before reading it.
void TExtensionOptions::SetLoadWithDatabase(bool value)
{
    if (value == FLoadWithDatabase)
        return;
    FLoadWithDatabase = value;
    NotifyPropertyChanged(QStringLiteral("LoadWithDatabase"));
}

TExtensionOptionsViewModel::TExtensionOptionsViewModel()
{
    using Jorv::ObjectEditor::TProperty;
    ShowApplyButton = false;
    SetTitle(optionsText("Select extension options"));
    auto *file = Add<Jorv::ObjectEditor::TFileNameProperty>(QStringLiteral("FileName"),
                                                            QStringLiteral("Label=") + optionsText("File Name"));
    file->Options |= Jorv::UI::ofFileMustExist;
    file->DefaultExt = QStringLiteral(".so");
    // The pattern "*.so*" also shows versioned libraries such as "libfoo.so.1", which "*.so" would
    // hide.
    file->Filter = optionsText("Shared libraries") + QStringLiteral(" (*.so*)|*.so*|") + optionsText("All files")
                   + QStringLiteral(" (*.*)|*.*");
    file->InitialDir = lastExtensionFolder();
    Add<TProperty>(QStringLiteral("EntryPoint"), QStringLiteral("Label=") + optionsText("Entry Point"));
    Add<TProperty>(QStringLiteral("Auto"), QStringLiteral("Label=") + optionsText("Auto"));
    Add<TProperty>(QStringLiteral("LoadWithDatabase"),
                   QStringLiteral("Label=") + optionsText("Load whenever this database is opened"));
}

const QMetaObject *TExtensionOptionsViewModel::SourceClassType() const
{
    return &TExtensionOptions::staticMetaObject;
}

void TExtensionOptionsContext::Validate(QObject *source, QStringList &errors)
{
    TObjectEditorContext::Validate(source, errors);
    const auto *options = qobject_cast<const TExtensionOptions *>(source);
    if (!options)
        return;
    // Only one message at a time: without a file there is nothing to propose an entry point from,
    // so its absence is not reported yet.
    if (options->FileName().isEmpty())
        errors.append(optionsText("File name is required"));
    else if (options->EntryPoint().isEmpty())
        errors.append(optionsText("Entry point is required"));
}

} // namespace Stelvane
