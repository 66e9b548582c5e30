#include "Common/SQLViewModel.h"

#include "Common/MainViewModel.h"
#include "System/Platform/Exception.h"
#include "System/Services.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/OpenDialogIntf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Stelvane {

namespace {

QString SQLPageText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

QString ReadScriptText(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Jorv::System::EInOutError(QStringLiteral("Cannot open file \"%1\". %2")
                                            .arg(fileName, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

} // namespace

TStelvaneSQLViewModel::TStelvaneSQLViewModel()
    : FDataSet(new Jorv::SQLite3::TDLSQLDataSet(this))
{
}

TStelvaneSQLViewModel::~TStelvaneSQLViewModel() = default;

void TStelvaneSQLViewModel::SetSQL(const QString &value)
{
    if (FSQL == value)
        return;
    FSQL = value;
    NotifyPropertyChanged(QStringLiteral("SQL"));
    SetSaved(false);
}

void TStelvaneSQLViewModel::SetSaved(bool value)
{
    if (FSaved == value)
        return;
    FSaved = value;
    NotifyPropertyChanged(QStringLiteral("Saved"));
}

QString TStelvaneSQLViewModel::FileNameCaption() const
{
    return QFileInfo(FFileName).fileName();
}

void TStelvaneSQLViewModel::SetQueryStatus(const QString &value)
{
    if (FQueryStatus == value)
        return;
    FQueryStatus = value;
    NotifyPropertyChanged(QStringLiteral("QueryStatus"));
}

void TStelvaneSQLViewModel::SetFileName(const QString &value)
{
    if (FFileName == value)
        return;
    FFileName = value;
    NotifyPropertyChanged(QStringLiteral("FileName"));
    NotifyPropertyChanged(QStringLiteral("FileNameCaption"));
    NotifyPropertyChanged(QStringLiteral("FileNameHint"));
}

void TStelvaneSQLViewModel::Open(const QString &fileName)
{
    const QString text = ReadScriptText(fileName);
    SetSQL(text);
    SetFileName(TStelvaneMainViewModel::IsQueryFileName(fileName) ? QString() : fileName);
    SetSaved(true);
}

bool TStelvaneSQLViewModel::Save()
{
    return SaveAs(FFileName);
}

bool TStelvaneSQLViewModel::SaveAs(const QString &fileName)
{
    QString target = fileName;
    if (target.isEmpty() && !PromptSQLScriptFileName(true, target))
        return false;
    WriteTo(target);
    SetFileName(TStelvaneMainViewModel::IsQueryFileName(target) ? QString() : target);
    SetSaved(true);
    return true;
}

void TStelvaneSQLViewModel::WriteTo(const QString &fileName)
{
    // The settings folder of a first run may not exist yet when its tab files are written.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(FSQL.toUtf8()) < 0 || !file.commit())
        throw Jorv::System::EInOutError(QStringLiteral("Cannot write file \"%1\". %2")
                                            .arg(fileName, file.errorString()));
}

bool TStelvaneSQLViewModel::CanClose()
{
    return true;
}

bool TStelvaneSQLViewModel::PromptSQLScriptFileName(bool forSaving, QString &fileName)
{
    auto dialog = Jorv::System::GetService<Jorv::UI::IOpenDialog>();
    auto folders = Jorv::UI::KeyValueSettings();
    const QString folderKey = QStringLiteral("LastSQLScriptFolder");
    dialog->SetIsSaveDialog(forSaving);
    dialog->SetDefaultExt(QStringLiteral("sql"));
    dialog->SetFilter(SQLPageText("SQL scripts") + QStringLiteral("|*.sql|")
                      + SQLPageText("All files") + QStringLiteral("|*"));
    dialog->SetInitialDir(folders->GetValues(folderKey));
    dialog->SetFileName(fileName);
    if (!forSaving)
        dialog->SetOptions(dialog->GetOptions() | Jorv::UI::ofFileMustExist);
    if (!dialog->Execute())
        return false;
    fileName = dialog->GetFileName();
    folders->SetValues(folderKey, QFileInfo(fileName).absolutePath());
    return true;
}

void TStelvaneSQLViewModel::DropFile(QObject *, const QString &fileName)
{
    Open(fileName);
}

void TStelvaneSQLViewModel::QueryAborted(QObject *) {}

} // namespace Stelvane
