/*
 * Keeps the skin painters, decides which one the application shows and tells windows when to take
 * their colours again. Painters sit in a registry by name; SetRootSkinPainter stores one as root,
 * installs its style and palette, then swaps the object behind SkinPainterColors, which fires the
 * change signal. FixSkinColors writes a program's colours into a painter's data and repeats the
 * install and the signal if that painter is the root. The registry, root, colours, notifier and
 * list of fixed names are function-local statics without locks, so calls belong on the main
 * thread.
 */
#include "UI/SkinFixerDX.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace Jorv::UI {

namespace {

// Answers "no skin": the plain styles and the time before the skins are set up.
class TNoSkinPainterColors : public ISkinPainterColors
{
public:
    QString GetSkinName() override { return {}; }
    std::optional<TSkinPainterColors> GetColors() override { return std::nullopt; }
};

// Starts with the "no skin" object, and SetSkinPainterColors puts another in place of null, so
// readers need no null check.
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
    // Announced after the store has changed, so that a slot asking SkinPainterColors at once gets
    // the new object.
    SkinChangeNotifier().Announce();
}

TSkinChangeNotifier &SkinChangeNotifier()
{
    static TSkinChangeNotifier notifier;
    return notifier;
}

// --- Registry, plain styles and the root look and feel

namespace {

// A painter without skin data: a style as Qt has it, with that style's own palette.
class TPlainStylePainter : public TSkinPainter
{
public:
    TPlainStylePainter(QString name, QString styleKey)
        : FName(std::move(name)), FStyleKey(std::move(styleKey)) {}

    QString LookAndFeelName() const override { return FName; }
    bool IsInternal() const override { return true; }
    QStyle *CreateStyle() const override { return QStyleFactory::create(FStyleKey); }
    QPalette Palette() const override
    {
        // This style is made only to read its palette and is deleted on return; the installed one
        // is not touched. If the factory cannot make the style, a default palette is the answer.
        std::unique_ptr<QStyle> style(CreateStyle());
        return style ? style->standardPalette() : QPalette();
    }

private:
    QString FName;
    QString FStyleKey;
};

QString NativeStyleKey()
{
    // The desktop's own style where the platform names one, Fusion otherwise.
    const QStringList keys = QStyleFactory::keys();
    // The first match wins, so the order of the list is the order of preference.
    for (const QString &key : {QStringLiteral("gtk3"), QStringLiteral("Breeze"), QStringLiteral("windows11"),
                               QStringLiteral("windowsvista"), QStringLiteral("macOS")})
        if (keys.contains(key, Qt::CaseInsensitive))
            return key;
    return QStringLiteral("Fusion");
}

QList<TSkinPainterRef> &SkinPainterRegistry()
{
    static QList<TSkinPainterRef> painters;
    return painters;
}

qsizetype IndexOfSkinPainter(const QString &name)
{
    const QList<TSkinPainterRef> &painters = SkinPainterRegistry();
    for (qsizetype i = 0; i < painters.size(); ++i)
        if (painters.at(i)->LookAndFeelName().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Null until SetRootSkinPainter runs. RootSkinPainter hides that by answering the standard
// painter, while FixSkinColors reads the raw value, so a fix made before then installs nothing.
TSkinPainterRef &RootSkinPainterStore()
{
    static TSkinPainterRef painter;
    return painter;
}

// The root painter's colours, read afresh on every question so a fix applied later
// shows at once.
class TRootSkinPainterColors : public ISkinPainterColors
{
public:
    explicit TRootSkinPainterColors(TSkinPainterRef painter) : FPainter(std::move(painter)) {}

    QString GetSkinName() override { return FPainter->LookAndFeelName(); }
    std::optional<TSkinPainterColors> GetColors() override { return FPainter->Colors(); }

private:
    // Shared ownership keeps the painter alive here even after its name is unregistered or given
    // to another painter.
    TSkinPainterRef FPainter;
};

// Holds names, not painters: a new painter registered under a fixed name counts as fixed too,
// until ResetFixedSkins.
QStringList &FixedSkinNames()
{
    static QStringList names;
    return names;
}

// Adds the colour when the name is missing, unlike the helpers below, which need an existing group
// or element.
void SetSkinColor(QMap<QString, TColor> &colors, const QString &name, TColor color)
{
    colors.insert(name, color);
}

// A missing group or element is left alone: the base skin does not draw it.
void SetElementColor(TSkinData &skin, const QString &group, const QString &element, TColor color)
{
    auto groupIt = skin.Elements.find(group);
    if (groupIt == skin.Elements.end())
        return;
    auto elementIt = groupIt->find(element);
    if (elementIt == groupIt->end())
        return;
    // The image flag is cleared together with setting the colour, since an element is drawn from
    // either an image or a colour.
    elementIt->HasImage = false;
    elementIt->Color = color;
}

void SetElementTextColor(TSkinData &skin, const QString &group, const QString &element, TColor color)
{
    auto groupIt = skin.Elements.find(group);
    if (groupIt == skin.Elements.end())
        return;
    auto elementIt = groupIt->find(element);
    if (elementIt != groupIt->end())
        elementIt->TextColor = color;
}

void SetElementProperty(TSkinData &skin, const QString &group, const QString &element,
                        const QString &property, TColor color)
{
    auto groupIt = skin.Elements.find(group);
    if (groupIt == skin.Elements.end())
        return;
    auto elementIt = groupIt->find(element);
    // The element must exist, but the property need not: insert adds or overwrites it.
    if (elementIt != groupIt->end())
        elementIt->Properties.insert(property, color);
}

void SetGroupProperty(TSkinData &skin, const QString &group, const QString &property, TColor color)
{
    auto groupIt = skin.GroupProperties.find(group);
    if (groupIt != skin.GroupProperties.end())
        groupIt->insert(property, color);
}

// Each flag guards its own block, and a colour whose flags are all clear is not read. Flags of 17
// (scfContent and scfText) change the content and text colours and leave rows, scroll bars and
// forms as the base skin has them.
void ApplyColorFix(TSkinData &skin, const TSkinColorFix &fix)
{
    if (fix.Flags & scfContent) {
        SetSkinColor(skin.Colors, QStringLiteral("ContentColor"), fix.ContentColor);
        SetGroupProperty(skin, QStringLiteral("Editors"), QStringLiteral("BackgroundColor"), fix.ContentColor);
    }
    // Odd rows take ContentColor, so a fix with this flag has to fill that field even when
    // scfContent is not set.
    if (fix.Flags & scfContentRows) {
        SetSkinColor(skin.Colors, QStringLiteral("GridLikeControlContentOddColor"), fix.ContentColor);
        SetSkinColor(skin.Colors, QStringLiteral("ContentOddColor"), fix.ContentColor);
        SetSkinColor(skin.Colors, QStringLiteral("GridLikeControlContentEvenColor"), fix.EvenRowColor);
        SetSkinColor(skin.Colors, QStringLiteral("ContentEvenColor"), fix.EvenRowColor);
    }
    if (fix.Flags & scfScrollContent) {
        SetElementColor(skin, QStringLiteral("Common"), QStringLiteral("ScrollContentVert"), fix.ScrollContentColor);
        SetElementColor(skin, QStringLiteral("Common"), QStringLiteral("ScrollContentHorz"), fix.ScrollContentColor);
    }
    if (fix.Flags & scfFormContent) {
        SetElementColor(skin, QStringLiteral("Form"), QStringLiteral("FormContent"), fix.FormContentColor);
        SetElementColor(skin, QStringLiteral("Common"), QStringLiteral("GroupPanelNoBorder"), fix.FormContentColor);
    }
    if (fix.Flags & scfText) {
        for (const char *name : {"ContentTextColor", "GridLikeControlContentTextColor", "HeaderBackgroundTextColor"})
            SetSkinColor(skin.Colors, QString::fromLatin1(name), fix.TextColor);
        SetGroupProperty(skin, QStringLiteral("Editors"), QStringLiteral("TextColor"), fix.TextColor);
        for (const char *property : {"TextColor", "TextColorSelected", "TextColorHot", "TextColorSelectedHot"})
            SetElementProperty(skin, QStringLiteral("PageControl"), QStringLiteral("TabHeader"),
                               QString::fromLatin1(property), fix.TextColor);
        SetElementTextColor(skin, QStringLiteral("Common"), QStringLiteral("Button"), fix.TextColor);
        SetElementTextColor(skin, QStringLiteral("Grid"), QStringLiteral("GridFilterPanel"), fix.TextColor);
        for (const char *element : {"Bar", "BarVertical", "MainMenu", "MainMenuVertical", "Dock", "FloatBar", "PopupMenu"})
            SetElementTextColor(skin, QStringLiteral("Bars"), QString::fromLatin1(element), fix.TextColor);
    }
}

void InstallRootPainter(const TSkinPainterRef &painter)
{
    // Without a QApplication there is no widget style to set; the callers still update their own
    // state.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The application takes ownership of the style. When the painter cannot make one, the current
    // style stays and only the palette changes.
    if (QStyle *style = painter->CreateStyle())
        QApplication::setStyle(style);
    // Set after the style, because switching styles may reset the application's palette.
    QApplication::setPalette(painter->Palette());
}

} // namespace

void RegisterSkinPainter(TSkinPainterRef painter)
{
    if (!painter)
        return;
    const qsizetype index = IndexOfSkinPainter(painter->LookAndFeelName());
    // Replaced in place, so the name keeps its position in the registration order. If the old
    // painter is the root, it stays so, as the root store has its own reference.
    if (index >= 0)
        SkinPainterRegistry()[index] = std::move(painter);
    else
        SkinPainterRegistry() << std::move(painter);
}

void UnregisterSkinPainter(const QString &name)
{
    const qsizetype index = IndexOfSkinPainter(name);
    if (index >= 0)
        SkinPainterRegistry().removeAt(index);
}

TSkinPainterRef FindSkinPainter(const QString &name)
{
    const qsizetype index = IndexOfSkinPainter(name);
    return index >= 0 ? SkinPainterRegistry().at(index) : nullptr;
}

QStringList RegisteredSkinPainterNames(bool includeInternal)
{
    QStringList names;
    // The const view keeps the loop from detaching the implicitly shared list.
    for (const TSkinPainterRef &painter : std::as_const(SkinPainterRegistry()))
        if (includeInternal || !painter->IsInternal())
            names << painter->LookAndFeelName();
    return names;
}

TSkinPainterRef StandardPainter()
{
    // One instance for the whole process, so the pointer comparison in FixSkinColors recognises
    // it. Creating it does not register it.
    static const TSkinPainterRef painter =
        std::make_shared<TPlainStylePainter>(QStringLiteral("Standard"), QStringLiteral("Fusion"));
    return painter;
}

TSkinPainterRef NativePainter()
{
    static const TSkinPainterRef painter =
        std::make_shared<TPlainStylePainter>(QStringLiteral("Native"), NativeStyleKey());
    return painter;
}

void SetRootSkinPainter(TSkinPainterRef painter)
{
    if (!painter)
        painter = StandardPainter();
    // Root, style and palette are all in place before the announcement below, so a window that
    // repaints on the signal finds them consistent.
    RootSkinPainterStore() = painter;
    InstallRootPainter(painter);
    // SetSkinPainterColors announces the change.
    if (painter->Skin())
        SetSkinPainterColors(std::make_shared<TRootSkinPainterColors>(painter));
    else
        SetSkinPainterColors(nullptr);
}

TSkinPainterRef RootSkinPainter()
{
    const TSkinPainterRef &painter = RootSkinPainterStore();
    return painter ? painter : StandardPainter();
}

bool FixSkinColors(TSkinPainter *painter, const TSkinColorFix &fix)
{
    if (!painter || !painter->Skin())
        return false;
    const QString name = painter->LookAndFeelName();
    // A second fix would overwrite colours set since the first, so a name gets one turn, letter
    // case aside.
    if (FixedSkinNames().contains(name, Qt::CaseInsensitive))
        return false;
    ApplyColorFix(*painter->Skin(), fix);
    FixedSkinNames() << name;
    // The palette was taken from the data before the fix.
    const TSkinPainterRef root = RootSkinPainterStore();
    // Only the root painter is on show. A fix to another one needs no signal: its changed data is
    // read when it becomes the root.
    if (root && root.get() == painter) {
        InstallRootPainter(root);
        SkinChangeNotifier().Announce();
    }
    return true;
}

void ResetFixedSkins()
{
    // Only the names go; colours already written stay in the skin data, and the next fix is laid
    // over them.
    FixedSkinNames().clear();
}

bool IsDarkSkin(const QString &name)
{
    const TSkinPainterRef painter = FindSkinPainter(name);
    // Unknown names and plain styles count as light.
    if (!painter || !painter->Skin())
        return false;
    const std::optional<TSkinPainterColors> colors = painter->Colors();
    if (!colors)
        return false;
    const TColor rgb = ColorToRGB(colors->ContentColor);
    // The weights add up to 100, so the result stays on the 0 to 255 scale: pure green gives 255 ×
    // 59 / 100 = 150, light; pure blue gives 28, dark. A grey of 127 is dark, one of 128 is not.
    return (RedOf(rgb) * 30 + GreenOf(rgb) * 59 + BlueOf(rgb) * 11) / 100 < 128;
}

} // namespace Jorv::UI
