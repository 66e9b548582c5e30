#pragma once

#include "System/Collections.h"
#include "System/NotifyProperty.h"

#include <QString>

namespace Jorv::UI {

// One entry of a menu description: a command that runs an action by name, a sub-menu,
// or a separator that starts a new group with the entry after it. Entries form a tree
// through their parent names.
class TJorvMenuItem : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString ParentName READ ParentName WRITE SetParentName)
    Q_PROPERTY(QString ActionName READ ActionName WRITE SetActionName)
    Q_PROPERTY(QString DefaultCaption READ DefaultCaption WRITE SetDefaultCaption)
    Q_PROPERTY(QString ImageName READ ImageName WRITE SetImageName)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool IsSeparator READ IsSeparator WRITE SetIsSeparator)
    Q_PROPERTY(bool IsSubItem READ IsSubItem WRITE SetIsSubItem)

public:
    Q_INVOKABLE TJorvMenuItem();
    ~TJorvMenuItem() override;

    // Empty for separators.
    QString Name() const { return m_name; }
    void SetName(const QString &value);
    // Empty at the top level.
    QString ParentName() const { return m_parentName; }
    void SetParentName(const QString &value);
    QString DefaultCaption() const { return m_defaultCaption; }
    // Sets the shown caption as well.
    void SetDefaultCaption(const QString &value);
    // Empty for sub-menus and entries that run nothing.
    QString ActionName() const { return m_actionName; }
    void SetActionName(const QString &value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &value);
    bool IsSeparator() const { return m_isSeparator; }
    void SetIsSeparator(bool value);
    // Empty: the action's image is shown.
    QString ImageName() const { return m_imageName; }
    void SetImageName(const QString &value);
    bool IsSubItem() const { return m_isSubItem; }
    void SetIsSubItem(bool value);

private:
    QString m_name;
    QString m_parentName;
    QString m_defaultCaption;
    QString m_actionName;
    QString m_caption;
    bool m_isSeparator = false;
    QString m_imageName;
    bool m_isSubItem = false;
};

// A menu, toolbar set or popup menu as a flat list in display order; every entry comes
// after its parent. Names compare without regard to the case of A to Z. Owns its
// entries.
class TJorvMenu : public System::TJorvObjectList<TJorvMenuItem>
{
    Q_OBJECT

public:
    Q_INVOKABLE TJorvMenu();
    ~TJorvMenu() override;

    // Each raises EAssertionFailed, and adds nothing, when ParentName is not empty and
    // names no entry.
    using TJorvObjectList::Add;
    TJorvMenuItem *Add(const QString &name, const QString &parentName,
                       const QString &actionName, const QString &defaultCaption,
                       const QString &imageName = {});
    TJorvMenuItem *AddSeparator(const QString &parentName);
    TJorvMenuItem *AddSubItem(const QString &name, const QString &parentName,
                              const QString &defaultCaption, const QString &imageName = {});

    // The entries directly under Name.
    int ChildCount(const QString &name) const;
    // The first entry of that name; null when none.
    TJorvMenuItem *GetItemByName(const QString &name) const;

private:
    enum class TEntryKind { Command, Separator, SubItem };
    TJorvMenuItem *addEntry(TEntryKind kind, const QString &name, const QString &parentName,
                            const QString &actionName, const QString &defaultCaption,
                            const QString &imageName);
};

} // namespace Jorv::UI
