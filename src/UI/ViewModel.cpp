#include "UI/ViewModel.h"

#include "System/UnicodeTools.h"

#include <QScopedValueRollback>

namespace Jorv::UI {

TViewModel::TViewModel() = default;

TViewModel::~TViewModel() = default;

void TViewModel::SetTitle(const QString &value)
{
    if (m_title == value)
        return;
    m_title = value;
    NotifyPropertyChanged(QStringLiteral("Title"));
}

void TViewModel::SetSelected(bool value)
{
    if (m_selected == value)
        return;
    m_selected = value;
    NotifyPropertyChanged(QStringLiteral("Selected"));
}

// The list's Selected follows its items: after every change the list announces it is
// the first selected item in list order, and an item that turns itself on takes the
// selection. Whenever the list settles its Selected it writes every item's Selected to
// match, so at most one item is ever on; when two are on at once (a selected item
// added beside the selected one), the earlier in list order wins.
//
// The base list announces a removal or extraction while the item is still in the
// list, so the item that is leaving is passed along and neither counts as selected
// nor has its own Selected touched: an extracted item keeps the state it had.
//
// While the list writes its items' Selected it ignores their echoes; otherwise each
// item switched off on the way would make the list settle on an intermediate choice
// and announce it.

TViewModelList::TViewModelList() = default;

TViewModelList::~TViewModelList() = default;

TViewModel *TViewModelList::FirstSelected() const
{
    return firstSelectedExcept(nullptr);
}

TViewModel *TViewModelList::firstSelectedExcept(const QObject *leaving) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        TViewModel *item = Items(i);
        if (item != leaving && item->Selected())
            return item;
    }
    return nullptr;
}

void TViewModelList::SetSelected(TViewModel *value)
{
    if (value == m_selected)
        return;
    follow(value, nullptr);
}

void TViewModelList::follow(TViewModel *value, const QObject *leaving)
{
    const bool changed = value != m_selected;
    m_selected = value;
    applySelection(leaving);
    if (changed)
        m_notifier.NotifyPropertyChanged(this, QStringLiteral("Selected"));
}

void TViewModelList::applySelection(const QObject *leaving)
{
    const QScopedValueRollback<bool> applying(m_applying, true);
    for (qsizetype i = 0; i < Count(); ++i) {
        TViewModel *item = Items(i);
        if (item != leaving)
            item->SetSelected(item == m_selected);
    }
}

void TViewModelList::Notify(QObject *item, System::TJorvCollectionNotification action)
{
    TJorvObjectList<TViewModel>::Notify(item, action);
    if (m_applying)
        return;
    const bool leavingList = action == System::vnRemoved || action == System::vnExtracted;
    const QObject *leaving = leavingList ? item : nullptr;
    follow(firstSelectedExcept(leaving), leaving);
}

void TViewModelList::ItemPropertyChanged(QObject *sender, const QString &propertyName)
{
    // Taken before the base announces the change: the follow-up to that announcement
    // would otherwise keep the earlier selected item and switch this one off again.
    if (!m_applying && System::SameTextFast(propertyName, QStringLiteral("Selected"))) {
        auto *item = qobject_cast<TViewModel *>(sender);
        if (item && item->Selected())
            SetSelected(item);
    }
    TJorvObjectList<TViewModel>::ItemPropertyChanged(sender, propertyName);
}

void TViewModelList::AddObserver(const System::TPropertyChangedEvent &event)
{
    m_notifier.AddObserver(event);
}

void TViewModelList::RemoveObserver(const System::TPropertyChangedEvent &event)
{
    m_notifier.RemoveObserver(event);
}

void TViewModelList::NotifyPropertyChanged(QObject *sender, const QString &propertyName)
{
    m_notifier.NotifyPropertyChanged(sender, propertyName);
}

} // namespace Jorv::UI
