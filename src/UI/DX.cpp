/*
 * Builds the bars, menus and shortcuts of a form from a view model's actions and menus, and keeps
 * them up to date. BindActionsToBarManager first mirrors the actions into the form's
 * TJorvMainActionList and then builds the links: a click on a TJorvBarItem triggers its
 * TJorvBarAction, whose changes flow back into the item. Keys take another path, through one
 * dispatcher action per key that picks its target when pressed. Glyph names are checked while
 * building, but the image lists are filled only when asked for. Everything here belongs on the GUI
 * thread.
 */
#include "UI/DX.h"

#include "UI/ImageToolsIntf.h"

#include "Binding/Base.h"
#include "Binding/Properties.h"
#include "System/Platform/Exception.h"
#include "System/Services.h"
#include "UI/Actions.h"
#include "UI/ImageTools.h"
#include "UI/Menus.h"
#include "UI/ProgramGlyphs.h"
#include "UI/Scaling.h"
#include "UI/SettingsIntfVcl.h"
#include "UI/SkinFixerDX.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <algorithm>

// The bars of a form in Qt's widgets: the bar manager's main menu is a QMenuBar, its
// toolbars QToolBars in one row below it, popup menus QMenus. Every menu entry and
// toolbar button is a QAction of its own that follows the platform action of the
// form's "MainActions"; only the platform actions carry working shortcuts, so a
// command shown in three places never makes its key ambiguous.

namespace Jorv::UI {

namespace {

// The constructors give these names to their objects and the lookups in GetBarManager and
// GetMainActionList search for them, so both sides must use the same constants.
const QString barManagerName = QStringLiteral("BarManager");
const QString mainActionsName = QStringLiteral("MainActions");
const QString mainMenuBarName = QStringLiteral("bar_MainMenu");

bool EndsWithIgnoringAsciiCase(const QString &text, const QString &suffix)
{
    return text.size() >= suffix.size() && Binding::SameMemberName(text.right(suffix.size()), suffix);
}

// The widgets whose actions are item links: menu bar, menus and toolbars.
QList<TJorvBarItem *> LinksOf(QWidget *container)
{
    QList<TJorvBarItem *> items;
    // Separators are plain actions and fail the cast, so callers see item links only.
    for (QAction *action : container->actions())
        if (auto *item = qobject_cast<TJorvBarItem *>(action))
            items << item;
    return items;
}

// Depth first through the sub-menus.
TJorvBarItem *FindItemLink(QWidget *container, const QString &name)
{
    for (TJorvBarItem *item : LinksOf(container)) {
        // The item itself is tested before its sub-menu, so with equal names the one met first
        // from the top wins.
        if (Binding::SameMemberName(item->objectName(), name))
            return item;
        if (item->menu())
            if (TJorvBarItem *found = FindItemLink(item->menu(), name))
                return found;
    }
    return nullptr;
}

// Unlike FindItemLink it does not stop at a match: it goes on into the sub-menu of a matching item
// and collects in menu order.
void CollectItemLinksBySuffix(QWidget *container, const QString &suffix, QList<TJorvBarItem *> &found)
{
    for (TJorvBarItem *item : LinksOf(container)) {
        if (EndsWithIgnoringAsciiCase(item->objectName(), suffix))
            found << item;
        if (item->menu())
            CollectItemLinksBySuffix(item->menu(), suffix, found);
    }
}

// The process's settings object, whose "ShowToolbar" the toolbars follow. Without one
// registered (helper programs, early start-up) the bars keep their defaults.
std::shared_ptr<IUISettings> UISettingsService()
{
    return System::FindService<IUISettings>();
}

// Null when no service is registered or the service is not a QObject. The shared pointer ends with
// this statement, so the result is usable only as long as something else owns the service.
QObject *UISettingsObject()
{
    return dynamic_cast<QObject *>(UISettingsService().get());
}

// Without a settings service the answer is false, which means small icons.
bool LargeToolbarIconsSetting()
{
    const std::shared_ptr<IUISettings> settings = UISettingsService();
    return settings && settings->LargeToolbarIcons();
}

void AddLink(QWidget *container, TJorvBarItem *item)
{
    // A group is drawn as a separator just before its first item, so the separator has to be added
    // first.
    if (item->BeginGroup()) {
        auto *separator = new QAction(container);
        separator->setSeparator(true);
        container->addAction(separator);
    }
    container->addAction(item);
}

// A shipped variant of a glyph, or one the image tools derive from its plain form.
QImage BarGlyphVariant(IImageTools &tools, const QString &resource, const QImage &plain, bool disabled)
{
    // Derived once per glyph: the plain form of a name never changes while the program
    // runs. Bars are built on the main thread only.
    static QHash<QString, QImage> derived;
    // The size is compared as well, so an image stored for a plain form of other dimensions is
    // replaced and not reused.
    if (const auto it = derived.constFind(resource); it != derived.constEnd() && it->size() == plain.size())
        return *it;
    QImage variant;
    try {
        tools.LoadBitmapFromRCData(variant, resource);
    } catch (const EResNotFound &) {
        // Only a missing resource leads to a derived image; other failures of the loading go on to
        // the caller.
        if (disabled)
            tools.MakeDisabled(plain, variant);
        else
            tools.MakeHot(plain, variant);
    }
    derived.insert(resource, variant);
    return variant;
}

// The name "open" at size 16 gives "open_16"; the variants add "_d" for disabled and "_h" for hot,
// as in "open_16_d".
QString GlyphResourceName(const QString &imageName, int size)
{
    return imageName + u'_' + QString::number(size);
}

// Fails as the image tools fail (EResNotFound) for a resource that is not shipped.
void RequireGlyphResource(const QString &resourceName)
{
    if (!TImageTools::HasResource(resourceName)) {
        QImage missing;
        ImageTools()->LoadBitmapFromRCData(missing, resourceName);
    }
}

// The five forms of a bar glyph, in the order of the image lists.
struct TBarGlyphs
{
    QImage Normal;
    QImage Disabled;
    QImage Hot;
    QImage Large;
    QImage DisabledLarge;
};

TBarGlyphs MakeBarGlyphs(const QString &imageName, int smallSize, int largeSize)
{
    const std::shared_ptr<IImageTools> tools = ImageTools();
    const QString small = GlyphResourceName(imageName, smallSize);
    const QString large = GlyphResourceName(imageName, largeSize);
    TBarGlyphs glyphs;
    // The plain forms come first because the variants below may be derived from them.
    tools->LoadBitmapFromRCData(glyphs.Normal, small);
    tools->LoadBitmapFromRCData(glyphs.Large, large);
    glyphs.Disabled = BarGlyphVariant(*tools, small + QStringLiteral("_d"), glyphs.Normal, true);
    glyphs.Hot = BarGlyphVariant(*tools, small + QStringLiteral("_h"), glyphs.Normal, false);
    glyphs.DisabledLarge = BarGlyphVariant(*tools, large + QStringLiteral("_d"), glyphs.Large, true);
    return glyphs;
}

// One icon of every state at both sizes, so that menus (small) and toolbars (small or
// large, as the settings choose) each find theirs.
QIcon BarItemIcon(const TBarGlyphs &glyphs)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(glyphs.Normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(glyphs.Disabled), QIcon::Disabled);
    // Qt picks the Active mode for an item under the pointer. There is no large hot glyph, so only
    // the small one is added.
    icon.addPixmap(QPixmap::fromImage(glyphs.Hot), QIcon::Active);
    icon.addPixmap(QPixmap::fromImage(glyphs.Large), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(glyphs.DisabledLarge), QIcon::Disabled);
    return icon;
}

// A missing plain glyph at either size fails at once, as the image tools fail
// (EResNotFound): the program ships every size of every glyph it names.
void AttachBarItemGlyphs(TJorvBarManager *manager, TJorvBarItem *item, const QString &imageName)
{
    if (imageName.isEmpty())
        return;
    // Reserving throws for a missing resource before the item gets an icon.
    item->SetImageIndex(manager->ReserveGlyph(imageName));
    // The function captures the name and the sizes by value and not the manager, so it can run
    // without regard to the manager's lifetime.
    item->setIcon(SkinAwareIcon(DeferredIcon([imageName, small = manager->SmallGlyphSize(),
                                              large = manager->LargeGlyphSize()] {
        return BarItemIcon(MakeBarGlyphs(imageName, small, large));
    })));
}

QString ItemImageName(TJorvActionList *actions, const TJorvMenuItem *entry, const TJorvBarItem *item)
{
    // The entry's own image name wins. Only an entry without one that is linked to an action
    // borrows the action's image; the result may be empty, which AttachBarItemGlyphs takes as no
    // glyph.
    if (!entry->ImageName().isEmpty() || !item->LinkedAction())
        return entry->ImageName();
    const TJorvAction *action = actions ? actions->GetItemByName(entry->ActionName()) : nullptr;
    return action ? action->ImageName() : QString();
}

// Links the item to the entry's platform action; an entry naming a missing action is a
// programming error.
void LinkEntryAction(TJorvMainActionList *actionList, const TJorvMenuItem *entry, TJorvBarItem *item)
{
    if (entry->ActionName().isEmpty())
        return;
    TJorvBarAction *action = actionList->FindAction(entry->ActionName());
    if (!action)
        throw System::EAssertionFailed(QStringLiteral("Action not found: ") + entry->ActionName());
    item->SetLinkedAction(action);
}

// Turns a flat list of entries into nested menus. An entry with a parent name goes into the menu
// of the link built for that parent, so parents must come before their children in the list. With
// the prefix "bar_MainMenu", an entry "Open" under "File" looks for "bar_MainMenu_File" and
// becomes "bar_MainMenu_Open".
void BuildMenuLinks(TJorvActionList *actions, TJorvMainActionList *actionList, TJorvMenu *menu,
                    QWidget *links, TJorvBarManager *manager, const QString &prefix)
{
    // A separator only marks the next entry as the start of a group. Two in a row therefore draw
    // one line, and one at the end of the list draws none.
    bool previousWasSeparator = false;
    for (qsizetype i = 0; i < menu->Count(); ++i) {
        TJorvMenuItem *entry = menu->Items(i);
        if (entry->IsSeparator()) {
            previousWasSeparator = true;
            continue;
        }
        const bool beginGroup = previousWasSeparator;
        previousWasSeparator = false;
        if (entry->Name().isEmpty())
            throw System::EAssertionFailed(QStringLiteral("Assertion failure"));
        // An entry that others name as their parent needs a menu even when it is not marked as a
        // sub-item.
        const bool isSubItem = entry->IsSubItem() || menu->ChildCount(entry->Name()) > 0;

        QWidget *container = links;
        if (!entry->ParentName().isEmpty()) {
            TJorvBarItem *parent = FindItemLink(links, prefix + u'_' + entry->ParentName());
            // A child whose parent was not built, or has no menu, is left out together with any
            // group mark it carried.
            if (!parent || !parent->menu())
                continue;
            container = parent->menu();
        }

        auto *item = new TJorvBarItem(container);
        item->setObjectName(prefix + u'_' + entry->Name());
        item->SetBeginGroup(beginGroup);
        if (isSubItem) {
            auto *subMenu = new QMenu(container);
            subMenu->setObjectName(item->objectName() + QStringLiteral("_Menu"));
            item->setMenu(subMenu);
        }
        try {
            LinkEntryAction(actionList, entry, item);
        } catch (...) {
            // A QAction does not own its menu, so both are deleted here. Neither has been added to
            // the container's actions yet, and deleting a null menu does nothing.
            delete item->menu();
            delete item;
            throw;
        }
        if (!entry->Caption().isEmpty())
            item->setText(entry->Caption());
        // A linked item takes its caption from the action; an unlinked one has only the entry to
        // follow.
        if (!item->LinkedAction())
            Binding::PropertyBinding().Add(entry, QStringLiteral("Caption"), item, QStringLiteral("Caption"));
        AddLink(container, item);
        AttachBarItemGlyphs(manager, item, ItemImageName(actions, entry, item));
    }
}

void MirrorActions(TJorvActionList *actions, TJorvMainActionList *actionList)
{
    // Binding the same form again starts from an empty list. A null actions list therefore just
    // removes what was mirrored before.
    actionList->Clear();
    if (!actions)
        return;
    for (qsizetype i = 0; i < actions->Count(); ++i) {
        TJorvAction *source = actions->Items(i);
        auto *action = new TJorvBarAction(actionList->Form());
        action->setObjectName(source->Name());
        // The index -1 means no image; TBarImageLists::Icon answers it with an empty icon.
        action->SetImageIndex(-1);
        if (!source->ImageName().isEmpty()) {
            const QString resource = GlyphResourceName(source->ImageName(), actionList->SmallGlyphSize());
            action->SetImageIndex(actionList->ReserveGlyph(resource));
            action->setIcon(SkinAwareIcon(DeferredIcon([resource] {
                QImage glyph;
                ImageTools()->LoadBitmapFromRCData(glyph, resource);
                return QIcon(QPixmap::fromImage(glyph));
            })));
        }
        // The handler is copied once and is not among the bindings below, so it has to be set on
        // the source before the form is bound.
        action->OnExecute = source->OnExecute();
        // Appended before the bindings are made, so that a shortcut they deliver finds FList set
        // and goes to a dispatcher.
        actionList->Append(action);
        Binding::TPropertyBinding &binding = Binding::PropertyBinding();
        binding.Add(source, QStringLiteral("Caption"), action, QStringLiteral("Caption"));
        // The source's composed tooltip becomes the hint, so a switch of ExplainCommands, which
        // announces "ToolTip", reaches the bars through this binding.
        binding.Add(source, QStringLiteral("ToolTip"), action, QStringLiteral("Hint"));
        binding.Add(source, QStringLiteral("Enabled"), action, QStringLiteral("Enabled"));
        binding.Add(source, QStringLiteral("Visible"), action, QStringLiteral("Visible"));
        binding.Add(source, QStringLiteral("Shortcut"), action, QStringLiteral("Shortcut"));
    }
}

void BuildMainMenuBar(TJorvActionList *actions, TJorvMainActionList *actionList, TJorvMenu *menu,
                      TJorvBarManager *manager)
{
    // The bar is created even without a menu and then stays empty.
    QMenuBar *bar = manager->AddMainMenuBar(mainMenuBarName, QCoreApplication::translate("Stelvane", "Main Menu"));
    if (menu)
        BuildMenuLinks(actions, actionList, menu, bar, manager, mainMenuBarName);
}

void BuildToolbars(TJorvActionList *actions, TJorvMainActionList *actionList, TJorvMenu *toolbars,
                   TJorvBarManager *manager)
{
    if (!toolbars)
        return;
    // An entry without a parent makes a bar, one with a parent makes a button on it, so a bar must
    // stand before its buttons. An entry "Main" becomes "bar_Main"; a button "Open" with the
    // parent "Main" looks that up and is named "tbitem_Open".
    for (qsizetype i = 0; i < toolbars->Count(); ++i) {
        TJorvMenuItem *entry = toolbars->Items(i);
        if (entry->Name().isEmpty())
            throw System::EAssertionFailed(QStringLiteral("Assertion failure"));
        if (entry->ParentName().isEmpty()) {
            TJorvToolBar *bar = manager->AddToolBar(QStringLiteral("bar_") + entry->Name(), entry->Caption());
            if (QObject *settings = UISettingsObject())
                Binding::PropertyBinding().Add(settings, QStringLiteral("ShowToolbar"), bar->Visibility(),
                                               QStringLiteral("Visible"));
            continue;
        }
        TJorvToolBar *bar = manager->FindToolBar(QStringLiteral("bar_") + entry->ParentName());
        if (!bar)
            throw System::EAssertionFailed(QStringLiteral("Bar not found: ") + entry->ParentName());
        // Held by the unique_ptr while linking may throw; after the release the bar, which is its
        // parent, owns it.
        auto item = std::make_unique<TJorvBarItem>(bar);
        item->setObjectName(QStringLiteral("tbitem_") + entry->Name());
        LinkEntryAction(actionList, entry, item.get());
        if (!item->LinkedAction())
            Binding::PropertyBinding().Add(entry, QStringLiteral("Caption"), item.get(), QStringLiteral("Hint"));
        TJorvBarItem *button = item.release();
        bar->addAction(button);
        AttachBarItemGlyphs(manager, button, ItemImageName(actions, entry, button));
    }
}

// One counter for the whole process, so that popup menus with the same object name still get
// different link names.
int &PopupMenuCounter()
{
    static int counter = 0;
    return counter;
}

} // namespace

// --- TJorvBarAction

TJorvBarAction::TJorvBarAction(QObject *parent)
    : QAction(parent)
{
    setShortcutContext(Qt::WindowShortcut);
    // The one place where the handler runs: clicks on linked items and shortcut dispatchers arrive
    // here through trigger().
    connect(this, &QAction::triggered, this, [this] {
        if (OnExecute.IsAssigned())
            OnExecute(this);
    });
}

void TJorvBarAction::SetHint(const QString &value)
{
    // Stored before setToolTip, which emits changed() for a new text and so makes linked items
    // fetch the hint at once.
    FHint = value;
    setToolTip(value);
}

void TJorvBarAction::SetShortcut(const QKeySequence &value)
{
    if (FShortcut == value)
        return;
    FShortcut = value;
    // In a list the key is kept off the action itself. Updating the dispatchers goes through the
    // known keys, so it also switches off the old key's dispatcher when no usable action holds
    // that key any more.
    if (FList)
        FList->UpdateDispatchers();
    else
        setShortcut(value);
    // In a list no Qt shortcut has changed, so the signal is emitted by hand; linked items need it
    // to show the new key.
    emit changed();
}

// --- TBarImageLists

void TBarImageLists::Clear()
{
    // An index refers to the same glyph in each filled list, so the lists are emptied together.
    Normal.clear();
    Disabled.clear();
    Hot.clear();
    Large.clear();
    DisabledLarge.clear();
}

QIcon TBarImageLists::Icon(int index, bool large) const
{
    const QList<QImage> &normal = large ? Large : Normal;
    // Covers -1 as well as an index past the end. The variant lists are checked separately below
    // because TJorvMainActionList fills only Normal.
    if (index < 0 || index >= normal.size())
        return {};
    QIcon icon(QPixmap::fromImage(normal.at(index)));
    const QList<QImage> &disabled = large ? DisabledLarge : Disabled;
    if (index < disabled.size())
        icon.addPixmap(QPixmap::fromImage(disabled.at(index)), QIcon::Disabled);
    if (!large && index < Hot.size())
        icon.addPixmap(QPixmap::fromImage(Hot.at(index)), QIcon::Active);
    return SkinAwareIcon(icon);
}

// --- TJorvMainActionList

TJorvMainActionList::TJorvMainActionList(QWidget *form)
    : QObject(form)
{
    setObjectName(mainActionsName);
    FImages.SmallSize = SmallIconSize();
    FImages.LargeSize = SmallIconSize();
}

QWidget *TJorvMainActionList::Form() const
{
    // The constructor accepts only a widget as parent, which is what makes the cast valid as long
    // as the list is not given another parent.
    return static_cast<QWidget *>(parent());
}

TJorvBarAction *TJorvMainActionList::FindAction(const QString &name) const
{
    // Without this test an empty name could match an action that has no object name.
    if (name.isEmpty())
        return nullptr;
    for (TJorvBarAction *action : FActions)
        if (Binding::SameMemberName(action->objectName(), name))
            return action;
    return nullptr;
}

void TJorvMainActionList::Clear()
{
    // The list is emptied before the deletions because each one raises destroyed(), whose handler
    // walks FActions in UpdateDispatchers; it must not meet an action that is already gone.
    const QList<TJorvBarAction *> actions = std::exchange(FActions, {});
    qDeleteAll(actions);
    FImages.Clear();
    FReservedGlyphs.clear();
    // With no actions left this disables the dispatchers but keeps them, ready for the same keys
    // when actions are added again.
    UpdateDispatchers();
}

TBarImageLists &TJorvMainActionList::Images()
{
    // Loads the images into the places ReserveGlyph left empty. The exchange clears the
    // reservations, so a further call has nothing to load unless more were made.
    for (const TReservedGlyph &reserved : std::exchange(FReservedGlyphs, {}))
        ImageTools()->LoadBitmapFromRCData(FImages.Normal[reserved.Index], reserved.Name);
    return FImages;
}

int TJorvMainActionList::ReserveGlyph(const QString &resourceName)
{
    // Checked before the list grows, so a missing resource leaves no empty place behind.
    RequireGlyphResource(resourceName);
    FImages.Normal << QImage();
    const int index = int(FImages.Normal.size()) - 1;
    FReservedGlyphs << TReservedGlyph{index, resourceName};
    return index;
}

void TJorvMainActionList::Append(TJorvBarAction *action)
{
    FActions << action;
    // The pointer serves only as a value to remove; the action is already being destroyed when
    // this runs.
    connect(action, &QObject::destroyed, this, [this, action] {
        FActions.removeOne(action);
        UpdateDispatchers();
    });
    Form()->addAction(action);
    // The key moves from the action to the list's dispatcher of it.
    action->FList = this;
    // Emptied before changed() is connected below, so this step does not run ActionChanged;
    // UpdateDispatchers at the end handles the key. Left on the action, the key would be ambiguous
    // with its dispatcher.
    action->setShortcut(QKeySequence());
    connect(action, &QAction::changed, this, [this, action] { ActionChanged(action); });
    UpdateDispatchers();
}

// Several actions may share a key: the first in list order that is enabled and visible gets it. If
// the first of two is disabled, the second answers, and when neither is usable the result is null.
TJorvBarAction *TJorvMainActionList::ShortcutTarget(const QKeySequence &key) const
{
    if (key.isEmpty())
        return nullptr;
    for (TJorvBarAction *action : FActions)
        if (action->Shortcut() == key && action->isEnabled() && action->isVisible())
            return action;
    return nullptr;
}

QAction *TJorvMainActionList::Dispatcher(const QKeySequence &key) const
{
    for (QAction *dispatcher : FDispatchers)
        if (dispatcher->shortcut() == key)
            return dispatcher;
    return nullptr;
}

void TJorvMainActionList::Dispatch(const QKeySequence &key)
{
    // The target is looked up at the key press and not stored, so a change of state since the
    // dispatcher was made is respected.
    if (TJorvBarAction *action = ShortcutTarget(key))
        action->trigger();
}

// A click changes the enabled state of dozens of actions; recomputing every key's
// target for each of them made that quadratic in the number of actions.
void TJorvMainActionList::ActionChanged(TJorvBarAction *action)
{
    const QKeySequence &key = action->Shortcut();
    if (key.isEmpty())
        return;
    // Only the dispatcher of this key is touched. A key that has none yet needs the full update,
    // which creates it.
    if (QAction *dispatcher = Dispatcher(key))
        dispatcher->setEnabled(ShortcutTarget(key) != nullptr);
    else
        UpdateDispatchers();
}

// Creates a dispatcher for each key that lacks one, then enables those whose key has a usable
// target. Dispatchers of unused keys are not deleted, only disabled, and are found again by their
// key.
void TJorvMainActionList::UpdateDispatchers()
{
    for (TJorvBarAction *action : FActions) {
        const QKeySequence &key = action->Shortcut();
        if (key.isEmpty() || Dispatcher(key))
            continue;
        auto *dispatcher = new QAction(Form());
        dispatcher->setObjectName(QStringLiteral("dispatch_") + key.toString(QKeySequence::PortableText));
        dispatcher->setShortcut(key);
        dispatcher->setShortcutContext(Qt::WindowShortcut);
        // The key is captured by value, since the reference above belongs to an action that may be
        // gone before the dispatcher is.
        connect(dispatcher, &QAction::triggered, this, [this, key] { Dispatch(key); });
        connect(dispatcher, &QObject::destroyed, this,
                [this, dispatcher] { FDispatchers.removeOne(dispatcher); });
        FDispatchers << dispatcher;
        Form()->addAction(dispatcher);
    }
    for (QAction *dispatcher : FDispatchers)
        dispatcher->setEnabled(ShortcutTarget(dispatcher->shortcut()) != nullptr);
}

// --- TJorvBarItem

TJorvBarItem::TJorvBarItem(QObject *parent)
    : QAction(parent)
{
    // The platform action holds the working shortcut; the item only shows it.
    setShortcutContext(Qt::WidgetShortcut);
}

void TJorvBarItem::SetLinkedAction(TJorvBarAction *action)
{
    if (FAction)
        disconnect(FAction, nullptr, this, nullptr);
    FAction = action;
    if (!action)
        return;
    connect(action, &QAction::changed, this, &TJorvBarItem::FollowAction);
    // Clears the pointer so that LinkedAction() does not hand out a destroyed action; the item
    // itself stays on its bar.
    connect(action, &QObject::destroyed, this, [this] { FAction = nullptr; });
    // The action is the context object, so the connection ends with it and a later click does not
    // reach a dead pointer.
    connect(this, &QAction::triggered, action, [action] { action->trigger(); });
    // Copies the present state at once; the connection above reports only later changes.
    FollowAction();
}

void TJorvBarItem::FollowAction()
{
    setText(FAction->text());
    setToolTip(FAction->Hint());
    setEnabled(FAction->isEnabled());
    setVisible(FAction->isVisible());
    // Reads the stored Shortcut() and not Qt's shortcut(), which Append has emptied for an action
    // in a list.
    setShortcut(FAction->Shortcut());
}

// --- TJorvToolBar

TJorvBarVisibility::TJorvBarVisibility(QWidget *bar)
    : QObject(bar)
{}

bool TJorvBarVisibility::Visible() const
{
    // Asks isHidden() and not isVisible(): a bar on a form that is not shown yet is not visible,
    // though nobody has hidden it.
    return !static_cast<QWidget *>(parent())->isHidden();
}

void TJorvBarVisibility::SetVisible(bool value)
{
    static_cast<QWidget *>(parent())->setVisible(value);
}

TJorvToolBar::TJorvToolBar(QWidget *parent)
    : QToolBar(parent)
    , FVisibility(new TJorvBarVisibility(this))
{
    // The bars stay where the manager puts them; the user can neither drag nor detach them.
    setMovable(false);
    setFloatable(false);
}

// --- TJorvBarManager

TJorvBarManager::TJorvBarManager(QWidget *form)
    : QObject(form)
{
    setObjectName(barManagerName);
    FImages.SmallSize = SmallIconSize();
    FImages.LargeSize = LargeIconSize();
    if (form)
        FFont = form->font();
}

QWidget *TJorvBarManager::Form() const
{
    return static_cast<QWidget *>(parent());
}

// Forms that are not main windows get a strip above their layout's content.
QWidget *TJorvBarManager::BarDock()
{
    // Built once per form. Its last row holds the toolbars and ends in a stretch that pushes them
    // to the left; the menu bar is inserted above. AddMainMenuBar and AddToolBar depend on this
    // arrangement and on the layout types used here.
    if (FDock)
        return FDock;
    QWidget *form = Form();
    FDock = new QWidget(form);
    FDock->setObjectName(QStringLiteral("BarDock"));
    auto *rows = new QVBoxLayout(FDock);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *toolbarRow = new QHBoxLayout;
    toolbarRow->setContentsMargins(0, 0, 0, 0);
    toolbarRow->setSpacing(0);
    toolbarRow->addStretch(1);
    rows->addLayout(toolbarRow);
    QLayout *layout = form->layout();
    // A form without a layout gets one, because the strip is attached as the menu bar of a layout,
    // which keeps it above the content.
    if (!layout) {
        layout = new QVBoxLayout(form);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->setMenuBar(FDock);
    return FDock;
}

QMenuBar *TJorvBarManager::AddMainMenuBar(const QString &name, const QString &caption)
{
    auto *bar = new QMenuBar(Form());
    bar->setObjectName(name);
    bar->setWindowTitle(caption);
    // Keeps the menu inside the form on platforms that would otherwise move it to a global menu
    // bar.
    bar->setNativeMenuBar(false);
    if (auto *window = qobject_cast<QMainWindow *>(Form())) {
        window->setMenuBar(bar);
    } else {
        auto *rows = static_cast<QVBoxLayout *>(BarDock()->layout());
        // Inserted at the top so that the toolbar row stays last, where AddToolBar looks for it.
        rows->insertWidget(0, bar);
    }
    FMainMenuBar = bar;
    ApplyFont(bar);
    return bar;
}

TJorvToolBar *TJorvBarManager::AddToolBar(const QString &name, const QString &caption)
{
    auto *bar = new TJorvToolBar(Form());
    bar->setObjectName(name);
    bar->setWindowTitle(caption);
    const int size = FLargeIcons ? FImages.LargeSize : FImages.SmallSize;
    bar->setIconSize(QSize(size, size));
    ApplyFont(bar);
    if (auto *window = qobject_cast<QMainWindow *>(Form())) {
        // The break before the first toolbar starts a fresh row; the following ones join it.
        if (FToolBars.isEmpty())
            window->addToolBarBreak(Qt::TopToolBarArea);
        window->addToolBar(Qt::TopToolBarArea, bar);
    } else {
        auto *rows = static_cast<QVBoxLayout *>(BarDock()->layout());
        auto *toolbarRow = static_cast<QHBoxLayout *>(rows->itemAt(rows->count() - 1)->layout());
        // Inserts before the closing stretch. An empty row counts 1 and takes the bar at 0; with
        // one bar it counts 2 and the next goes to 1, so the bars keep the order of their
        // creation.
        toolbarRow->insertWidget(toolbarRow->count() - 1, bar);
    }
    FToolBars << bar;
    // A bar destroyed by its form or by other code leaves the list, so that Bars() and FindToolBar
    // do not return a dead pointer.
    connect(bar, &QObject::destroyed, this, [this, bar] { FToolBars.removeOne(bar); });
    return bar;
}

TJorvToolBar *TJorvBarManager::FindToolBar(const QString &name) const
{
    for (TJorvToolBar *bar : FToolBars)
        if (Binding::SameMemberName(bar->objectName(), name))
            return bar;
    return nullptr;
}

QList<QWidget *> TJorvBarManager::Bars() const
{
    QList<QWidget *> bars;
    if (FMainMenuBar)
        bars << FMainMenuBar;
    for (TJorvToolBar *bar : FToolBars)
        bars << bar;
    return bars;
}

void TJorvBarManager::SetLargeIcons(bool value)
{
    // The icon size is applied in any case, but the event is raised only for a real change, after
    // the bars have their new size.
    const bool changed = value != FLargeIcons;
    FLargeIcons = value;
    const int size = value ? FImages.LargeSize : FImages.SmallSize;
    for (TJorvToolBar *bar : std::as_const(FToolBars))
        bar->setIconSize(QSize(size, size));
    if (changed)
        FOnLargeIconsChange(this);
}

TBarImageLists &TJorvBarManager::Images()
{
    // Works like its namesake in TJorvMainActionList, but fills the five forms of each glyph at
    // the reserved index.
    for (const TReservedGlyph &reserved : std::exchange(FReservedGlyphs, {})) {
        TBarGlyphs glyphs = MakeBarGlyphs(reserved.Name, FImages.SmallSize, FImages.LargeSize);
        FImages.Normal[reserved.Index] = std::move(glyphs.Normal);
        FImages.Disabled[reserved.Index] = std::move(glyphs.Disabled);
        FImages.Hot[reserved.Index] = std::move(glyphs.Hot);
        FImages.Large[reserved.Index] = std::move(glyphs.Large);
        FImages.DisabledLarge[reserved.Index] = std::move(glyphs.DisabledLarge);
    }
    return FImages;
}

int TJorvBarManager::ReserveGlyph(const QString &imageName)
{
    // Both sizes are checked before the lists grow, so a missing one leaves the lists at equal
    // length.
    RequireGlyphResource(GlyphResourceName(imageName, FImages.SmallSize));
    RequireGlyphResource(GlyphResourceName(imageName, FImages.LargeSize));
    for (QList<QImage> *list : {&FImages.Normal, &FImages.Disabled, &FImages.Hot, &FImages.Large,
                                &FImages.DisabledLarge})
        *list << QImage();
    // The lists grow in step, so the last index of Normal is valid for the others too: with three
    // glyphs present the new one gets 3.
    const int index = int(FImages.Normal.size()) - 1;
    FReservedGlyphs << TReservedGlyph{index, imageName};
    return index;
}

void TJorvBarManager::SetFont(const QFont &value)
{
    FFont = value;
    // From here on bars added later take this font as well, through ApplyFont; until then bars
    // keep the font Qt gives them.
    FFontSet = true;
    for (QWidget *bar : Bars())
        ApplyFont(bar);
}

void TJorvBarManager::ApplyFont(QWidget *bar) const
{
    if (FFontSet)
        bar->setFont(FFont);
}

// --- TJorvPopupMenu

TJorvPopupMenu::TJorvPopupMenu(QWidget *parent)
    : QMenu(parent)
{
    // Raised before the menu appears, so a handler can still change its entries.
    connect(this, &QMenu::aboutToShow, this, [this] { FOnPopup(this); });
    connect(this, &QMenu::aboutToHide, this, [this] { FOnCloseUp(this); });
}

// --- Building

TJorvBarManager *GetBarManager(QWidget *form)
{
    // Only direct children are searched, so the manager of a form nested inside this one is not
    // taken by mistake.
    if (auto *manager = form->findChild<TJorvBarManager *>(barManagerName, Qt::FindDirectChildrenOnly))
        return manager;
    return new TJorvBarManager(form);
}

TJorvMainActionList *GetMainActionList(QWidget *form)
{
    if (auto *list = form->findChild<TJorvMainActionList *>(mainActionsName, Qt::FindDirectChildrenOnly))
        return list;
    return new TJorvMainActionList(form);
}

void BindActionsToBarManager(TJorvActionList *actions, TJorvMenu *menu, TJorvMenu *toolbars, QWidget *form)
{
    TJorvBarManager *manager = GetBarManager(form);
    // Set before the toolbars are made, because AddToolBar takes its icon size from it.
    manager->SetLargeIcons(LargeToolbarIconsSetting());
    TJorvMainActionList *actionList = GetMainActionList(form);
    // The actions must be mirrored before anything is built: LinkEntryAction searches this list
    // and throws for a name it does not find.
    MirrorActions(actions, actionList);
    // Painting is held back while the bars grow piece by piece, and is switched on again on the
    // error path too; otherwise the form would stay frozen.
    form->setUpdatesEnabled(false);
    try {
        BuildMainMenuBar(actions, actionList, menu, manager);
        BuildToolbars(actions, actionList, toolbars, manager);
    } catch (...) {
        form->setUpdatesEnabled(true);
        throw;
    }
    form->setUpdatesEnabled(true);
}

// Mirrors no actions itself, so a menu whose entries name actions needs BindActionsToBarManager to
// have run for the same form first.
void BindMenuToPopupMenu(TJorvActionList *actions, TJorvMenu *menu, QMenu *popupMenu, QWidget *form)
{
    TJorvBarManager *manager = GetBarManager(form);
    TJorvMainActionList *actionList = GetMainActionList(form);
    const int number = ++PopupMenuCounter();
    BuildMenuLinks(actions, actionList, menu, popupMenu, manager,
                   popupMenu->objectName() + u'_' + QString::number(number));
}

// --- Recent files

TJorvRecentFilesList::TJorvRecentFilesList(QMenu *menu)
    : QObject(menu)
    , FMenu(menu)
    , FAnchor(new QAction(menu))
{
    // The hidden action marks the place of the list in the menu: entries are inserted before it,
    // so they keep their order and position through each rebuild.
    FAnchor->setVisible(false);
    menu->addAction(FAnchor);
}

void TJorvRecentFilesList::SetItems(const QStringList &items)
{
    // An unchanged list keeps its entries, so a repeated notification does not rebuild the menu.
    if (items == FItems)
        return;
    FItems = items;
    Rebuild();
}

void TJorvRecentFilesList::Rebuild()
{
    qDeleteAll(std::exchange(FEntries, {}));
    const qsizetype count = std::min<qsizetype>(FItems.size(), MaxCount);
    for (qsizetype i = 0; i < count; ++i) {
        auto *entry = new QAction(FMenu);
        // A file name may hold "&", which a menu would take for a mnemonic.
        entry->setText(QString(FItems.at(i)).replace(u'&', QStringLiteral("&&")));
        // The entry remembers its position in FItems and not the file name; a change of the items
        // rebuilds the entries, which keeps the two in step.
        const int index = int(i);
        connect(entry, &QAction::triggered, this, [this, index] {
            if (OnClick)
                OnClick(this, index);
        });
        FMenu->insertAction(FAnchor, entry);
        FEntries << entry;
    }
}

TRecentFilesHandler::TRecentFilesHandler(QObject *owner, TFileNameProc proc)
    : QObject(owner)
    , FProc(std::move(proc))
{}

void TRecentFilesHandler::Click(TJorvRecentFilesList *sender, int index)
{
    // Checks the index against the sender's present items and ignores a click that does not fit
    // them.
    if (!sender || index < 0 || index >= sender->Items().size())
        return;
    const QString fileName = sender->Items().at(index);
    if (!fileName.isEmpty() && FProc)
        FProc(fileName);
}

// Accepts a bar manager, whose bars are all searched, or a single menu; for another kind of
// container nothing is found and nothing happens. Each item whose name ends in the suffix gets a
// list of its own, bound to the same source property.
void AttachRecentFilesList(QObject *container, const QString &suffix, TFileNameProc openProc,
                           QObject *source, const QString &sourcePropertyName)
{
    QList<TJorvBarItem *> found;
    if (auto *manager = qobject_cast<TJorvBarManager *>(container)) {
        for (QWidget *bar : manager->Bars())
            CollectItemLinksBySuffix(bar, suffix, found);
    } else if (auto *popup = qobject_cast<QMenu *>(container)) {
        CollectItemLinksBySuffix(popup, suffix, found);
    }
    for (TJorvBarItem *item : std::as_const(found)) {
        if (!item->menu())
            throw System::EInvalidCast(QStringLiteral("Invalid class typecast: ") + item->objectName()
                                       + QStringLiteral(" is not a sub-menu"));
        auto *list = new TJorvRecentFilesList(item->menu());
        // The handler is a child of the list and the list a child of the menu, so they go away
        // together and the pointer captured below stays valid as long as the list can call it.
        auto *handler = new TRecentFilesHandler(list, openProc);
        list->OnClick = [handler](TJorvRecentFilesList *sender, int index) { handler->Click(sender, index); };
        Binding::PropertyBinding().Add(source, sourcePropertyName, list, QStringLiteral("Items"));
    }
}

// --- Styles

QStringList GetBarStyleNames()
{
    // The built-in names come first in this fixed order; only the skin names behind them are
    // sorted.
    QStringList names{QStringLiteral("Flat"), QStringLiteral("Standard"), QStringLiteral("Ultra Flat"),
                      QStringLiteral("Office"), QStringLiteral("Native")};
    QStringList skins = RegisteredSkinPainterNames();
    std::sort(skins.begin(), skins.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Removes neighbours that differ only in case, which the sort above has brought together:
    // "Sky", "blue" and "Blue" leave one spelling of blue, then "Sky".
    skins.erase(std::unique(skins.begin(), skins.end(),
                            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
                skins.end());
    return names + skins;
}

} // namespace Jorv::UI
