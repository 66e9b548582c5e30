/*
 * Keeps the current sink for progress reports and supplies a silent one while none is installed.
 */
#include "Binding/UI/Progress.h"

namespace Jorv::UI {

void TProgress::DoProgress(const QString &, int, int) {}

namespace {

std::shared_ptr<IProgress> &installedProgressService()
{
    static std::shared_ptr<IProgress> service;
    return service;
}

} // namespace

std::shared_ptr<IProgress> GetProgressService()
{
    // A null pointer tests false, so installing null leads on to the silent sink.
    if (const std::shared_ptr<IProgress> &installed = installedProgressService())
        return installed;
    static const std::shared_ptr<IProgress> silent = std::make_shared<TProgress>();
    return silent;
}

void SetProgressService(std::shared_ptr<IProgress> service)
{
    installedProgressService() = std::move(service);
}

} // namespace Jorv::UI
