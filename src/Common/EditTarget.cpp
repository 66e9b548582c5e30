/*
 * Keeps one list of provider functions and asks them in turn for a target for a control.
 */
#include "Common/EditTarget.h"

#include <vector>

namespace Stelvane {

namespace {
std::vector<TEditTargetProvider> &editTargetProviders()
{
    // Built on first use, so a provider registered during static initialisation already finds the
    // list.
    static std::vector<TEditTargetProvider> providers;
    return providers;
}
} // namespace

void RegisterEditTargetProvider(TEditTargetProvider provider)
{
    if (provider)
        editTargetProviders().push_back(provider);
}

std::shared_ptr<IEditTarget> GetEditTarget(QWidget *control)
{
    if (!control)
        return {};
    for (const TEditTargetProvider provider : editTargetProviders())
        if (auto target = provider(control))
            return target;
    return {};
}

} // namespace Stelvane
