/*
 * Offers the program's file dialog service on top of QFileDialog. Most properties write straight
 * through to one dialog that Dialog() creates on demand, while the filter text and the options are
 * also kept here in the program's own form. ApplyOptions translates the options for Qt, and
 * Execute shows the dialog in a loop until the choice stands or the user cancels. Whether it opens
 * or saves must be settled first, since reading or setting nearly any other property creates the
 * dialog.
 */
#include "Controls/UI/OpenDialogVcl.h"

#include "Controls/MessageDlg.h"
#include "System/Platform/Exception.h"
#include "UI/UxGuideIntf.h"
#include "UI/ViewFormVcl.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>

namespace Jorv::UI {

namespace {

TFileDialogRunner &openDialogRunner()
{
    // A function-local static is built on first use, so a runner can be set even while other
    // globals are still being initialized.
    static TFileDialogRunner runner;
    return runner;
}

bool openDialogRun(QFileDialog &dialog)
{
    if (const TFileDialogRunner &runner = openDialogRunner())
        return runner(dialog);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

QStringList QtNameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are read in pairs of description and patterns. A last part without a partner is
    // dropped, and an empty filter gives no entries.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = pattern.trimmed();
        QString description = parts.at(i).trimmed();
        // A description that lists its patterns already would show them twice.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        // "Text (*.txt)" has its bracket at 5 and is cut to "Text" before the patterns are added
        // again. A description that starts with its last bracket is kept whole, as nothing would
        // remain of it.
        if (open > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(open).trimmed();
        result.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                      + QLatin1Char(')'));
    }
    return result;
}

TFileDialogRunner SetFileDialogRunner(TFileDialogRunner runner)
{
    return std::exchange(openDialogRunner(), std::move(runner));
}

TOpenDialogVcl::TOpenDialogVcl() = default;

TOpenDialogVcl::~TOpenDialogVcl()
{
    delete FOpenDialog.data();
}

QFileDialog &TOpenDialogVcl::Dialog()
{
    // The pointer becomes null if the main form deletes the dialog first; the next call then makes
    // a new one with the current kind and options.
    if (!FOpenDialog) {
        FOpenDialog = new QFileDialog(UxGuide()->GetMainForm());
        FOpenDialog->setAcceptMode(FIsSaveDialog ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        ApplyOptions();
    }
    return *FOpenDialog;
}

QString TOpenDialogVcl::GetDefaultExt()
{
    return Dialog().defaultSuffix();
}

QString TOpenDialogVcl::GetFileName()
{
    return Dialog().selectedFiles().value(0);
}

QString TOpenDialogVcl::GetFilter()
{
    // Reading counts as use too: it creates the dialog and so fixes its kind. The text is answered
    // as it was set, not in Qt's form.
    Dialog();
    return FFilter;
}

QString TOpenDialogVcl::GetInitialDir()
{
    return Dialog().directory().path();
}

TOpenOptions TOpenDialogVcl::GetOptions()
{
    Dialog();
    return FOptions;
}

QString TOpenDialogVcl::GetTitle()
{
    return Dialog().windowTitle();
}

void TOpenDialogVcl::SetDefaultExt(const QString &value)
{
    QString suffix = value;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    Dialog().setDefaultSuffix(suffix);
}

void TOpenDialogVcl::SetFileName(const QString &value)
{
    QFileDialog &dialog = Dialog();
    const QFileInfo info(value);
    // A value with a folder that exists also moves the dialog there. A bare name such as "a.csv"
    // has the path "." and leaves the directory alone.
    if (!value.isEmpty() && info.dir().exists() && info.path() != QStringLiteral("."))
        dialog.setDirectory(info.absolutePath());
    dialog.selectFile(value);
}

void TOpenDialogVcl::SetFilter(const QString &value)
{
    Dialog().setNameFilters(QtNameFilters(value));
    FFilter = value;
}

void TOpenDialogVcl::SetInitialDir(const QString &value)
{
    if (!value.isEmpty())
        Dialog().setDirectory(value);
}

void TOpenDialogVcl::SetOptions(TOpenOptions value)
{
    Dialog();
    FOptions = value;
    ApplyOptions();
}

void TOpenDialogVcl::SetTitle(const QString &value)
{
    Dialog().setWindowTitle(value);
}

void TOpenDialogVcl::SetIsSaveDialog(bool value)
{
    // The accept mode is set just once, when Dialog() creates the dialog, so a later change would
    // not reach it.
    if (FOpenDialog)
        throw System::EAssertionFailed(QStringLiteral(
            "IsSaveDialog must be set before any other property of the file dialog"));
    FIsSaveDialog = value;
}

TOpenOptionsEx TOpenDialogVcl::GetOptionsEx()
{
    Dialog();
    return FOptionsEx;
}

void TOpenDialogVcl::SetOptionsEx(TOpenOptionsEx value)
{
    Dialog();
    FOptionsEx = value;
}

// The program's options as Qt's. Qt's own overwrite question stays off: Execute asks.
void TOpenDialogVcl::ApplyOptions()
{
    QFileDialog &dialog = *FOpenDialog;
    if (FIsSaveDialog)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (FOptions.testFlag(ofAllowMultiSelect))
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (FOptions.testFlag(ofFileMustExist))
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::DontResolveSymlinks, FOptions.testFlag(ofNoDereferenceLinks));
    QDir::Filters filters = dialog.filter();
    filters.setFlag(QDir::Hidden, FOptions.testFlag(ofForceShowHidden));
    dialog.setFilter(filters);
}

bool TOpenDialogVcl::Execute()
{
    QFileDialog &dialog = Dialog();
    const bool ownPrompt = FIsSaveDialog && FOptions.testFlag(ofOverwritePrompt);
    if (ownPrompt)
        FOptions.setFlag(ofOverwritePrompt, false);
    // Put back on every way out, an error included.
    const auto restore = qScopeGuard([this, ownPrompt] {
        if (ownPrompt)
            FOptions.setFlag(ofOverwritePrompt, true);
    });
    ApplyOptions();
    for (;;) {
        if (!openDialogRun(dialog))
            return false;
        const QString chosen = dialog.selectedFiles().value(0);
        // Without the program's own prompt, or for a name not yet in use, the choice stands at
        // once. After the question any answer but Yes shows the dialog again, so the user leaves
        // by Yes, another name or Cancel.
        if (!ownPrompt || !QFileInfo(chosen).exists())
            return true;
        const int answer = Controls::JorvMessageDlg(
            QCoreApplication::translate("Stelvane", "Overwrite existing file?"), Controls::mtWarning,
            {Controls::mbYes, Controls::mbNo}, 0);
        if (answer == mrYes)
            return true;
        // Asked again with the same choice in place.
        dialog.selectFile(chosen);
    }
}

void RegisterOpenDialogVcl()
{
    static const bool registered = [] {
        System::RegisterServiceFactory<TOpenDialogVclFactory>();
        return true;
    }();
    (void)registered;
}

namespace {
// Initializing this constant registers the service at program start; the static in
// RegisterOpenDialogVcl makes a further explicit call do nothing.
const bool openDialogVclRegistered = [] {
    RegisterOpenDialogVcl();
    return true;
}();
} // namespace

} // namespace Jorv::UI
