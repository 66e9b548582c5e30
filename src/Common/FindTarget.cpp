/*
 * Keeps the registered providers in one list and asks them in turn, so an earlier provider hides a
 * later one for the same control.
 */
#include "Common/FindTarget.h"

#include <vector>

namespace Stelvane {

namespace {
std::vector<TFindTargetProvider> &findTargetProviders()
{
    // Built on first use, so registering from another file's static initializer finds a ready
    // list.
    static std::vector<TFindTargetProvider> providers;
    return providers;
}
} // namespace

void RegisterFindTargetProvider(TFindTargetProvider provider)
{
    if (provider)
        findTargetProviders().push_back(provider);
}

std::shared_ptr<IFindTarget> GetFindTarget(QWidget *control)
{
    if (!control)
        return {};
    for (const TFindTargetProvider provider : findTargetProviders())
        if (auto target = provider(control))
            return target;
    return {};
}

} // namespace Stelvane
