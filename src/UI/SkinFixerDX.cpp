#include "UI/SkinFixerDX.h"

namespace Jorv::UI {

namespace {

// Answers "no skin": the plain styles and the time before the skins are set up.
class TNoSkinPainterColors : public ISkinPainterColors
{
public:
    QString GetSkinName() override { return {}; }
    std::optional<TSkinPainterColors> GetColors() override { return std::nullopt; }
};

std::shared_ptr<ISkinPainterColors> &SkinPainterColorsStore()
{
    static std::shared_ptr<ISkinPainterColors> colors = std::make_shared<TNoSkinPainterColors>();
    return colors;
}

} // namespace

std::shared_ptr<ISkinPainterColors> SkinPainterColors()
{
    return SkinPainterColorsStore();
}

void SetSkinPainterColors(std::shared_ptr<ISkinPainterColors> colors)
{
    SkinPainterColorsStore() = colors ? std::move(colors) : std::make_shared<TNoSkinPainterColors>();
    SkinChangeNotifier().Announce();
}

TSkinChangeNotifier &SkinChangeNotifier()
{
    static TSkinChangeNotifier notifier;
    return notifier;
}

} // namespace Jorv::UI
