/*
 * Holds the state of commands, tells observers about changes, and keeps the process-wide switch
 * that adds descriptions to tooltips. The setters compare first, store next and notify last, so a
 * reader called back sees the new state and an equal value causes no notification. Constructors
 * and destructors keep a list of the live actions, which ApplyExplainCommands walks to have
 * tooltips read again. The flags and the list have no lock, so actions must be created, destroyed
 * and switched on one thread.
 */
#include "UI/Actions.h"

#include <QList>
#include <QScopeGuard>

namespace Jorv::UI {

namespace {

// Every action that exists, so that a switch of ExplainCommands reaches all of them.
// Actions destroyed while the program ends, after this list is gone, leave it alone.
bool actionsLiveListGone = false;

struct TActionsLiveList
{
    QList<TJorvAction *> Actions;
    ~TActionsLiveList() { actionsLiveListGone = true; }
};

// The function-local static is built by the first action and destroyed at exit. The flag is a
// plain bool without a destructor, so it can still be read afterwards and turns the result into
// null; callers must test for that.
TActionsLiveList *actionsLiveList()
{
    static TActionsLiveList list;
    return actionsLiveListGone ? nullptr : &list;
}

bool actionsExplainCommands = true;
// Set while ApplyExplainCommands notifies, so that an observer calling it again cannot start a
// second round inside the first.
bool actionsApplyingExplainCommands = false;

const QString actionsToolTip = QStringLiteral("ToolTip");

} // namespace

TJorvAction::TJorvAction()
{
    if (TActionsLiveList *live = actionsLiveList())
        live->Actions.append(this);
}

TJorvAction::~TJorvAction()
{
    if (TActionsLiveList *live = actionsLiveList())
        live->Actions.removeOne(this);
}

void TJorvAction::SetName(const QString &value)
{
    if (m_name == value)
        return;
    m_name = value;
    NotifyPropertyChanged(QStringLiteral("Name"));
}

void TJorvAction::SetCaption(const QString &value)
{
    if (m_caption == value)
        return;
    m_caption = value;
    NotifyPropertyChanged(QStringLiteral("Caption"));
    // Announced whether or not a hint hides the caption in the tooltip; an observer may then read
    // an unchanged text, which costs only the read.
    NotifyPropertyChanged(actionsToolTip);
}

void TJorvAction::SetHint(const QString &value)
{
    if (m_hint == value)
        return;
    m_hint = value;
    NotifyPropertyChanged(QStringLiteral("Hint"));
    NotifyPropertyChanged(actionsToolTip);
}

void TJorvAction::SetDescription(const QString &value)
{
    if (m_description == value)
        return;
    m_description = value;
    NotifyPropertyChanged(QStringLiteral("Description"));
    NotifyPropertyChanged(actionsToolTip);
}

QString TJorvAction::ToolTip() const
{
    return ComposeToolTip(m_hint.isEmpty() ? m_caption : m_hint, m_description);
}

void TJorvAction::SetDefaultCaption(const QString &value)
{
    if (m_defaultCaption == value)
        return;
    m_defaultCaption = value;
    NotifyPropertyChanged(QStringLiteral("DefaultCaption"));
    // Reached only for a new default. With the default "Open" and a translated caption "Ouvrir",
    // setting "Open" again returns above and keeps "Ouvrir"; setting "Load" replaces both.
    SetCaption(value);
}

void TJorvAction::SetEnabled(bool value)
{
    if (m_enabled == value)
        return;
    m_enabled = value;
    NotifyPropertyChanged(QStringLiteral("Enabled"));
}

void TJorvAction::SetVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    NotifyPropertyChanged(QStringLiteral("Visible"));
}

void TJorvAction::SetImageName(const QString &value)
{
    if (m_imageName == value)
        return;
    m_imageName = value;
    NotifyPropertyChanged(QStringLiteral("ImageName"));
}

void TJorvAction::SetOnExecute(const System::TNotifyEvent &value)
{
    if (m_onExecute.SameCode(value))
        return;
    m_onExecute = value;
    NotifyPropertyChanged(QStringLiteral("OnExecute"));
}

void TJorvAction::SetShortcut(const QKeySequence &value)
{
    if (m_shortcut == value)
        return;
    m_shortcut = value;
    NotifyPropertyChanged(QStringLiteral("Shortcut"));
}

TJorvActionList::TJorvActionList() = default;

TJorvActionList::~TJorvActionList() = default;

TJorvAction *TJorvActionList::Add(const QString &name, const QString &defaultCaption,
                                  const QString &imageName, const QKeySequence &shortcut)
{
    return Add(name, defaultCaption, imageName, System::TNotifyEvent(), shortcut);
}

TJorvAction *TJorvActionList::Add(const QString &name, const QString &defaultCaption,
                                  const QString &imageName,
                                  const System::TNotifyEvent &onExecute,
                                  const QKeySequence &shortcut)
{
    auto *action = new TJorvAction;
    action->SetName(name);
    action->SetDefaultCaption(defaultCaption);
    action->SetImageName(imageName);
    if (onExecute.IsAssigned())
        action->SetOnExecute(onExecute);
    action->SetShortcut(shortcut);
    // The list takes the action last, with its properties set, so whoever follows the list meets a
    // complete action.
    Add(action);
    return action;
}

TJorvAction *TJorvActionList::GetItemByName(const QString &name) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        if (Items(i)->Name() == name)
            return Items(i);
    }
    return nullptr;
}

bool ExplainCommands()
{
    return actionsExplainCommands;
}

void ApplyExplainCommands(bool value)
{
    if (value == actionsExplainCommands || actionsApplyingExplainCommands)
        return;
    // Stored before the notifications, because ComposeToolTip reads the flag while observers fetch
    // the new tooltip.
    actionsExplainCommands = value;
    actionsApplyingExplainCommands = true;
    // Clears the mark on each way out, including an exception from an observer; left set, it would
    // block later switches.
    const auto clearGuard = qScopeGuard([] { actionsApplyingExplainCommands = false; });
    TActionsLiveList *live = actionsLiveList();
    if (!live)
        return;
    // An observer may create or destroy actions while it re-reads a tooltip: only the
    // actions of the snapshot that still exist are told.
    const QList<TJorvAction *> snapshot = live->Actions;
    for (TJorvAction *action : snapshot) {
        // Compares addresses only, so a pointer in the snapshot whose action has been destroyed is
        // not dereferenced.
        if (live->Actions.contains(action))
            action->NotifyPropertyChanged(action, actionsToolTip);
    }
}

// With the text "Open" and the description "Opens a file" the result is "Open", a line break and
// "Opens a file". An empty text gives the description alone, without a leading break, and with the
// flag off the text comes back unchanged.
QString ComposeToolTip(const QString &text, const QString &description)
{
    QString result = text;
    if (!description.isEmpty() && actionsExplainCommands) {
        if (!result.isEmpty())
            result += QStringLiteral("\r\n");
        result += description;
    }
    return result;
}

} // namespace Jorv::UI
