#pragma once

#include "System/Platform/Method.h"

#include <QAction>
#include <QFont>
#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QToolBar>

#include <functional>

class QMenuBar;
class QWidget;

namespace Jorv::UI {

class TJorvActionList;
class TJorvMainActionList;
class TJorvMenu;

// A command of a form as its bars run it. Its published properties mirror those of a
// TJorvAction through bindings; its shortcut works while the form is active. Inside a
// form's action list the list's dispatcher of its key runs it (several actions may
// carry one key); on its own it holds the key itself.
class TJorvBarAction : public QAction
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)
    Q_PROPERTY(QKeySequence Shortcut READ Shortcut WRITE SetShortcut)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    // Published so that a page can bind the command to its own view model by name.
    Q_PROPERTY(Jorv::System::TNotifyEvent OnExecute MEMBER OnExecute)

public:
    explicit TJorvBarAction(QObject *parent = nullptr);

    // QAction's tooltip falls back to the text; the hint does not.
    QString Hint() const { return FHint; }
    void SetHint(const QString &value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value) { FImageIndex = value; }
    // The key the action answers to, shown by its menu items.
    const QKeySequence &Shortcut() const { return FShortcut; }
    void SetShortcut(const QKeySequence &value);
    System::TNotifyEvent OnExecute;

private:
    friend class TJorvMainActionList;

    QString FHint;
    int FImageIndex = -1;
    QKeySequence FShortcut;
    TJorvMainActionList *FList = nullptr; // Not owned: the list that dispatches its key.
};

// The glyphs of a bar manager: five lists filled in step, so one index serves the
// normal, disabled, hot, large and disabled large form of a glyph.
struct TBarImageLists
{
    int SmallSize = 16;
    int LargeSize = 24;
    QList<QImage> Normal;
    QList<QImage> Disabled;
    QList<QImage> Hot;
    QList<QImage> Large;
    QList<QImage> DisabledLarge;

    void Clear();
    // Normal, disabled and hot at the small size, or large and disabled large, as an
    // icon with its modes; an empty icon for -1.
    QIcon Icon(int index, bool large) const;
};

// A place kept in image lists for a glyph whose pixels are made on first asking.
struct TReservedGlyph
{
    int Index = -1;
    QString Name;
};

// The form's platform actions ("MainActions"), owned by the form. Qt runs none of two
// enabled actions that share a key, so the actions of the list hold no key of their
// own: one dispatcher per key runs the first enabled, visible action carrying it, in
// list order, and is enabled only while there is one (else the key goes on to the
// focused control).
class TJorvMainActionList : public QObject
{
    Q_OBJECT

public:
    explicit TJorvMainActionList(QWidget *form);

    QWidget *Form() const;
    const QList<TJorvBarAction *> &Actions() const { return FActions; }
    // The first action of that name, compared ignoring the case of A to Z; null for an
    // empty name or none.
    TJorvBarAction *FindAction(const QString &name) const;
    // Frees every action and empties the image list.
    void Clear();
    // Takes the action into the list; its shortcut then works on the form.
    void Append(TJorvBarAction *action);
    // The actions' glyphs (Normal alone, at the small size), made on first asking.
    TBarImageLists &Images();
    // The next index of the glyph resource in Images; EResNotFound, as the image tools
    // raise it, for a resource that is not shipped.
    int ReserveGlyph(const QString &resourceName);
    // The size of the actions' glyphs; nothing is made.
    int SmallGlyphSize() const { return FImages.SmallSize; }
    // The action a press of Key runs now; null when none would run.
    TJorvBarAction *ShortcutTarget(const QKeySequence &key) const;
    // The dispatcher of Key; null when no action ever carried it.
    QAction *Dispatcher(const QKeySequence &key) const;

private:
    friend class TJorvBarAction;

    void Dispatch(const QKeySequence &key);
    // Makes the dispatchers of every carried key and sets their enabled states.
    void UpdateDispatchers();
    // An action's enabled or visible state moved: only its own key can have another
    // target now.
    void ActionChanged(TJorvBarAction *action);

    QList<TJorvBarAction *> FActions; // Owned by the form, as its children.
    QList<QAction *> FDispatchers;    // Owned by the form, as its children.
    TBarImageLists FImages;
    QList<TReservedGlyph> FReservedGlyphs;
};

// One menu entry or toolbar button. It follows its platform action (caption, hint,
// enabled, visible, shortcut) and runs it; without an action it runs nothing and its
// caption follows the menu entry through a binding.
class TJorvBarItem : public QAction
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)

public:
    explicit TJorvBarItem(QObject *parent = nullptr);

    TJorvBarAction *LinkedAction() const { return FAction; }
    void SetLinkedAction(TJorvBarAction *action);
    // A separator line comes before the item.
    bool BeginGroup() const { return FBeginGroup; }
    void SetBeginGroup(bool value) { FBeginGroup = value; }
    bool IsSubItem() const { return menu() != nullptr; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value) { FImageIndex = value; }

private:
    void FollowAction();

    TJorvBarAction *FAction = nullptr; // Not owned.
    bool FBeginGroup = false;
    int FImageIndex = -1;
};

// Whether a bar is meant to be shown, also while its form is hidden; a widget's own
// "visible" answers false then, and a binding would take a hidden setting for done.
class TJorvBarVisibility : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
    explicit TJorvBarVisibility(QWidget *bar);

    bool Visible() const;
    void SetVisible(bool value);
};

// A toolbar that the user can neither move nor float.
class TJorvToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit TJorvToolBar(QWidget *parent = nullptr);

    // The binding target of the toolbar setting; owned by the bar.
    TJorvBarVisibility *Visibility() const { return FVisibility; }

private:
    TJorvBarVisibility *FVisibility;
};

// The bars of one form ("BarManager"), owned by the form: the main menu bar on top,
// the toolbars in a row below it, and the glyphs of their items.
class TJorvBarManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool LargeIcons READ LargeIcons WRITE SetLargeIcons)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnLargeIconsChange READ OnLargeIconsChange WRITE
                   SetOnLargeIconsChange)

public:
    explicit TJorvBarManager(QWidget *form);

    QWidget *Form() const;
    // Null until the main menu is built.
    QMenuBar *MainMenuBar() const { return FMainMenuBar; }
    QMenuBar *AddMainMenuBar(const QString &name, const QString &caption);
    TJorvToolBar *AddToolBar(const QString &name, const QString &caption);
    const QList<TJorvToolBar *> &ToolBars() const { return FToolBars; }
    // The toolbar of that name, compared ignoring the case of A to Z; null when none.
    TJorvToolBar *FindToolBar(const QString &name) const;
    // The menu bar and the toolbars, in that order.
    QList<QWidget *> Bars() const;

    bool LargeIcons() const { return FLargeIcons; }
    // Resizes the toolbars' glyphs and, when the flag changed, raises OnLargeIconsChange.
    void SetLargeIcons(bool value);
    // The items' glyphs in all five forms. A form's bars name many glyphs that only an
    // opened menu shows, so binding keeps each one's place (ReserveGlyph) and the
    // pixels are made here on first asking; an item's icon makes its own when first
    // drawn.
    TBarImageLists &Images();
    // The next index of the glyphs of ImageName at both sizes; EResNotFound, as the
    // image tools raise it, when a size is not shipped.
    int ReserveGlyph(const QString &imageName);
    // The sizes of the small and the large glyphs; nothing is made.
    int SmallGlyphSize() const { return FImages.SmallSize; }
    int LargeGlyphSize() const { return FImages.LargeSize; }
    // The font of the menu bar and the toolbars, those added later too.
    QFont Font() const { return FFont; }
    void SetFont(const QFont &value);
    System::TNotifyEvent OnLargeIconsChange() const { return FOnLargeIconsChange; }
    void SetOnLargeIconsChange(const System::TNotifyEvent &event) { FOnLargeIconsChange = event; }

private:
    QWidget *BarDock();
    void ApplyFont(QWidget *bar) const;

    QWidget *FDock = nullptr;          // Owned by the form.
    QMenuBar *FMainMenuBar = nullptr;  // Owned by the form.
    QList<TJorvToolBar *> FToolBars;   // Owned by the form.
    bool FLargeIcons = false;
    TBarImageLists FImages;
    QList<TReservedGlyph> FReservedGlyphs;
    QFont FFont;
    bool FFontSet = false;
    System::TNotifyEvent FOnLargeIconsChange;
};

// A popup menu: OnPopup runs before it shows, OnCloseUp once it has closed. It keeps a
// font of its own (the menu font setting binds to "Font").
class TJorvPopupMenu : public QMenu
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TNotifyEvent OnPopup READ OnPopup WRITE SetOnPopup)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnCloseUp READ OnCloseUp WRITE SetOnCloseUp)

public:
    Q_INVOKABLE explicit TJorvPopupMenu(QWidget *parent = nullptr);

    System::TNotifyEvent OnPopup() const { return FOnPopup; }
    void SetOnPopup(const System::TNotifyEvent &event) { FOnPopup = event; }
    System::TNotifyEvent OnCloseUp() const { return FOnCloseUp; }
    void SetOnCloseUp(const System::TNotifyEvent &event) { FOnCloseUp = event; }

private:
    System::TNotifyEvent FOnPopup;
    System::TNotifyEvent FOnCloseUp;
};

// The form's components of those names, created when missing.
TJorvBarManager *GetBarManager(QWidget *form);
TJorvMainActionList *GetMainActionList(QWidget *form);

// Mirrors the actions into the form's platform actions and builds the main menu bar
// and the toolbars from their descriptions (each top-level toolbar entry is a toolbar,
// its children its buttons). Description errors raise EAssertionFailed.
void BindActionsToBarManager(TJorvActionList *actions, TJorvMenu *menu, TJorvMenu *toolbars,
                             QWidget *form);
// Fills a popup menu from a description; its items are named after the popup, a
// process-wide fill number and the entry ("pm_1_miCopy").
void BindMenuToPopupMenu(TJorvActionList *actions, TJorvMenu *menu, QMenu *popupMenu, QWidget *form);

using TFileNameProc = std::function<void(const QString &fileName)>;

// The recent files of a sub-menu: at most MaxCount entries, one action each, kept where
// the list was added. Items is the whole list; the first MaxCount are shown.
class TJorvRecentFilesList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)

public:
    static constexpr int MaxCount = 10;

    explicit TJorvRecentFilesList(QMenu *menu);

    QStringList Items() const { return FItems; }
    void SetItems(const QStringList &items);
    const QList<QAction *> &EntryActions() const { return FEntries; }
    // Clicking entry Index.
    std::function<void(TJorvRecentFilesList *sender, int index)> OnClick;

private:
    void Rebuild();

    QMenu *FMenu;                 // Not owned: the list's owner.
    QAction *FAnchor;             // Owned by the menu: entries go before it.
    QList<QAction *> FEntries;    // Owned by the menu.
    QStringList FItems;
};

// Opens the clicked entry of a recent-files list; owned by the list it serves.
class TRecentFilesHandler : public QObject
{
    Q_OBJECT

public:
    TRecentFilesHandler(QObject *owner, TFileNameProc proc);

    // Nothing for an empty entry or without a procedure.
    void Click(TJorvRecentFilesList *sender, int index);

private:
    TFileNameProc FProc;
};

// Adds a recent-files list, bound to Source's string-list property, to every sub-menu
// whose name ends with Suffix (ignoring the case of A to Z), anywhere in the container:
// a bar manager (all its bars) or a popup menu. A matching item that is no sub-menu
// raises EInvalidCast.
void AttachRecentFilesList(QObject *container, const QString &suffix, TFileNameProc openProc,
                           QObject *source, const QString &sourcePropertyName);

// "Flat", "Standard", "Ultra Flat", "Office", "Native", then the names of the skins
// offered to the user, sorted, each once.
QStringList GetBarStyleNames();

} // namespace Jorv::UI
