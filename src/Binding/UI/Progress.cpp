#include "Binding/UI/Progress.h"

namespace Jorv::UI {

void TProgress::DoProgress(const QString &, int, int) {}

std::shared_ptr<IProgress> GetProgressService()
{
    static const std::shared_ptr<IProgress> service = std::make_shared<TProgress>();
    return service;
}

} // namespace Jorv::UI
