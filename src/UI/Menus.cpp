/*
 * Builds a menu description as a flat list whose tree shape lies only in the parent names the
 * entries carry. The methods that add an entry by its names lead into addEntry, which checks the
 * parent, fills a new item through its setters and appends it. A setter ignores an unchanged value
 * and otherwise stores before it notifies, so that a listener reads the new value.
 */
#include "UI/Menus.h"

#include "System/Platform/Exception.h"
#include "System/UnicodeTools.h"

#include <memory>

namespace Jorv::UI {

TJorvMenuItem::TJorvMenuItem() = default;

TJorvMenuItem::~TJorvMenuItem() = default;

void TJorvMenuItem::SetName(const QString &value)
{
    if (m_name == value)
        return;
    m_name = value;
    NotifyPropertyChanged(QStringLiteral("Name"));
}

void TJorvMenuItem::SetParentName(const QString &value)
{
    if (m_parentName == value)
        return;
    m_parentName = value;
    NotifyPropertyChanged(QStringLiteral("ParentName"));
}

// A caption set earlier is overwritten, but only when the default really changes. Listeners hear
// of DefaultCaption first, while Caption still has its old text.
void TJorvMenuItem::SetDefaultCaption(const QString &value)
{
    if (m_defaultCaption == value)
        return;
    m_defaultCaption = value;
    NotifyPropertyChanged(QStringLiteral("DefaultCaption"));
    SetCaption(value);
}

void TJorvMenuItem::SetActionName(const QString &value)
{
    if (m_actionName == value)
        return;
    m_actionName = value;
    NotifyPropertyChanged(QStringLiteral("ActionName"));
}

void TJorvMenuItem::SetCaption(const QString &value)
{
    if (m_caption == value)
        return;
    m_caption = value;
    NotifyPropertyChanged(QStringLiteral("Caption"));
}

void TJorvMenuItem::SetIsSeparator(bool value)
{
    if (m_isSeparator == value)
        return;
    m_isSeparator = value;
    NotifyPropertyChanged(QStringLiteral("IsSeparator"));
}

void TJorvMenuItem::SetImageName(const QString &value)
{
    if (m_imageName == value)
        return;
    m_imageName = value;
    NotifyPropertyChanged(QStringLiteral("ImageName"));
}

void TJorvMenuItem::SetIsSubItem(bool value)
{
    if (m_isSubItem == value)
        return;
    m_isSubItem = value;
    NotifyPropertyChanged(QStringLiteral("IsSubItem"));
}

TJorvMenu::TJorvMenu() = default;

TJorvMenu::~TJorvMenu() = default;

TJorvMenuItem *TJorvMenu::Add(const QString &name, const QString &parentName,
                              const QString &actionName, const QString &defaultCaption,
                              const QString &imageName)
{
    return addEntry(TEntryKind::Command, name, parentName, actionName, defaultCaption,
                    imageName);
}

TJorvMenuItem *TJorvMenu::AddSeparator(const QString &parentName)
{
    return addEntry(TEntryKind::Separator, {}, parentName, {}, {}, {});
}

TJorvMenuItem *TJorvMenu::AddSubItem(const QString &name, const QString &parentName,
                                     const QString &defaultCaption, const QString &imageName)
{
    return addEntry(TEntryKind::SubItem, name, parentName, {}, defaultCaption, imageName);
}

TJorvMenuItem *TJorvMenu::addEntry(TEntryKind kind, const QString &name,
                                   const QString &parentName, const QString &actionName,
                                   const QString &defaultCaption, const QString &imageName)
{
    // Checked before the item exists, so a failure leaves the list as it was. After AddSubItem has
    // added "File" at the top level, an entry under "File" passes, while one under a missing
    // "Edit" raises.
    if (!parentName.isEmpty() && !GetItemByName(parentName))
        throw System::EAssertionFailed(QStringLiteral("Assertion failure"));
    auto item = std::make_unique<TJorvMenuItem>();
    const bool separator = kind == TEntryKind::Separator;
    item->SetName(name);
    if (!separator)
        item->SetActionName(actionName);
    item->SetParentName(parentName);
    item->SetDefaultCaption(defaultCaption);
    if (!separator)
        item->SetImageName(imageName);
    item->SetIsSeparator(separator);
    item->SetIsSubItem(kind == TEntryKind::SubItem);
    // Taken before release(), which empties the smart pointer as the list takes the item over.
    TJorvMenuItem *added = item.get();
    Add(item.release());
    return added;
}

// Counts direct children only, separators included, since they carry a parent name too.
int TJorvMenu::ChildCount(const QString &name) const
{
    int count = 0;
    for (qsizetype i = 0; i < Count(); ++i) {
        if (System::SameTextFast(Items(i)->ParentName(), name))
            ++count;
    }
    return count;
}

// Names are not checked for repeats when entries are added, so a later entry with the same name is
// not found here.
TJorvMenuItem *TJorvMenu::GetItemByName(const QString &name) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        if (System::SameTextFast(Items(i)->Name(), name))
            return Items(i);
    }
    return nullptr;
}

} // namespace Jorv::UI
