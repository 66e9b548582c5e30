#pragma once

#include "System/Collections.h"
#include "System/NotifyProperty.h"
#include "System/Platform/Method.h"

#include <QKeySequence>
#include <QString>

namespace Jorv::UI {

// One command of a view model, described without any control: the bars and menus that
// show it follow its properties through bindings. Every write that changes a value
// announces it, and "ToolTip" with each of the texts the tooltip is made of.
class TJorvAction : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(QString ToolTip READ ToolTip)
    Q_PROPERTY(QString DefaultCaption READ DefaultCaption WRITE SetDefaultCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(QString ImageName READ ImageName WRITE SetImageName)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnExecute READ OnExecute WRITE SetOnExecute)
    Q_PROPERTY(QKeySequence Shortcut READ Shortcut WRITE SetShortcut)

public:
    Q_INVOKABLE TJorvAction();
    ~TJorvAction() override;

    QString Name() const { return m_name; }
    void SetName(const QString &value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &value);
    QString Hint() const { return m_hint; }
    void SetHint(const QString &value);
    QString Description() const { return m_description; }
    void SetDescription(const QString &value);
    // The hint, or the caption when there is no hint, with the description below it
    // while commands are explained.
    QString ToolTip() const;
    QString DefaultCaption() const { return m_defaultCaption; }
    // The program's own caption; it becomes the shown caption too, which a translation
    // may then replace.
    void SetDefaultCaption(const QString &value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    QString ImageName() const { return m_imageName; }
    void SetImageName(const QString &value);
    System::TNotifyEvent OnExecute() const { return m_onExecute; }
    // A handler with the code of the stored one counts as the same, whatever object it
    // is bound to: a view model rebuilt for another object keeps its bars untouched.
    void SetOnExecute(const System::TNotifyEvent &value);
    QKeySequence Shortcut() const { return m_shortcut; }
    void SetShortcut(const QKeySequence &value);

private:
    QString m_name;
    bool m_enabled = true;
    QString m_defaultCaption;
    bool m_visible = true;
    System::TNotifyEvent m_onExecute;
    QString m_imageName;
    QKeySequence m_shortcut;
    QString m_caption;
    QString m_hint;
    QString m_description;
};

// The commands of one view model. Owns its actions.
class TJorvActionList : public System::TJorvObjectList<TJorvAction>
{
    Q_OBJECT

public:
    Q_INVOKABLE TJorvActionList();
    ~TJorvActionList() override;

    using TJorvObjectList::Add;
    TJorvAction *Add(const QString &name, const QString &defaultCaption,
                     const QString &imageName, const QKeySequence &shortcut = {});
    TJorvAction *Add(const QString &name, const QString &defaultCaption,
                     const QString &imageName, const System::TNotifyEvent &onExecute,
                     const QKeySequence &shortcut = {});

    // The first action whose name is Name exactly, letter case included; null when none.
    TJorvAction *GetItemByName(const QString &name) const;
};

// Whether tooltips explain commands with their descriptions; on until the settings say.
bool ExplainCommands();
// Sets the flag and has every live action announce "ToolTip", so that each control
// showing one reads its tooltip again. Nothing happens for the value the flag has, or
// while a previous call is still announcing.
void ApplyExplainCommands(bool value);
// Text, with Description on a line of its own below it while commands are explained.
QString ComposeToolTip(const QString &text, const QString &description);

} // namespace Jorv::UI
