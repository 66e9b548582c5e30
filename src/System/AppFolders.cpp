#include "System/AppFolders.h"

#include <mutex>

namespace Jorv::System {

// TAppFolders says where the program keeps its own files: a per-user data folder and
// one shared by all users, each the platform's special folder followed by the
// program's sub-folder (GetAppDir), or both the executable's folder in portable mode.
// This general class has no sub-folder and no portable mode; a product derives from
// it to give both and installs its class with SetAppFolders.
//
// Nothing is cached and nothing is created: every call computes the folder anew, and
// whoever writes into a folder creates it.
//
// When a special folder cannot be determined (no usable HOME), the executable's
// folder stands in for the data folder, as in portable mode, so that the program
// never falls back on the file system's root or on the current directory.

TAppFolders::TAppFolders() = default;

TAppFolders::TAppFolders(const TSpecialFolders &specialFolders)
    : m_fixed(specialFolders)
{}

bool TAppFolders::IsPortable() const
{
    return false;
}

QString TAppFolders::GetAppDir() const
{
    return {};
}

TSpecialFolders TAppFolders::SpecialFolders() const
{
    return m_fixed ? *m_fixed : TSpecialFolders::OfProcess();
}

QString TAppFolders::DataPath(const QString &specialFolder) const
{
    if (IsPortable() || specialFolder.isEmpty())
        return SpecialFolders().ExecutableFolder();
    return WithTrailingDelimiter(specialFolder) + GetAppDir();
}

QString TAppFolders::GetCommonDataPath() const
{
    return DataPath(SpecialFolders().CommonData());
}

QString TAppFolders::GetUserDataPath() const
{
    return DataPath(SpecialFolders().UserData());
}

namespace {

struct ProcessFolders
{
    std::mutex lock;
    std::shared_ptr<IAppFolders> folders;
};

ProcessFolders &ProcessAppFolders()
{
    static ProcessFolders process;
    return process;
}

} // namespace

std::shared_ptr<IAppFolders> AppFolders()
{
    ProcessFolders &process = ProcessAppFolders();
    std::lock_guard guard(process.lock);
    if (!process.folders)
        process.folders = std::make_shared<TAppFolders>();
    return process.folders;
}

void SetAppFolders(std::shared_ptr<IAppFolders> folders)
{
    ProcessFolders &process = ProcessAppFolders();
    std::lock_guard guard(process.lock);
    process.folders = std::move(folders);
}

} // namespace Jorv::System
