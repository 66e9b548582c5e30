/*
 * A setter of TTestItem stores a changed value and then raises the property notification.
 * TRecorder hands out events bound to its own handlers, and each handler adds one string to the
 * shared list, so a test can compare the content and the order of all callbacks at once.
 * TTestOwner shows the two ways of holding objects: a plain pointer to a child and a list that is
 * its own member.
 */
#pragma once

// Small model classes for the object-model tests: observable items with reflected
// properties of the kinds the tools handle, a typed list, and an observer that records
// what it is told.

#include "QtPrinters.h"
#include "System/Collections.h"
#include "System/NotifyProperty.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"

#include <QStringList>
#include <QVariantList>

#include <functional>

namespace Jorv::System::Tests {

class TTestItem : public TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(TShape Shape READ Shape WRITE SetShape)
    Q_PROPERTY(QString Caption READ Caption)

public:
    enum TShape { shRound, shSquare };
    Q_ENUM(TShape)

    Q_INVOKABLE TTestItem() = default;
    explicit TTestItem(const QString &name, int size = 0)
        : m_name(name)
        , m_size(size)
    {
        // Sets the object name once. SetName changes only m_name, so TRecorder keeps reporting the
        // item under the name it was constructed with.
        setObjectName(name);
    }

    QString Name() const { return m_name; }
    void SetName(const QString &name) { setAndNotify(m_name, name, QStringLiteral("Name")); }
    int Size() const { return m_size; }
    void SetSize(int size) { setAndNotify(m_size, size, QStringLiteral("Size")); }
    TShape Shape() const { return m_shape; }
    void SetShape(TShape shape) { setAndNotify(m_shape, shape, QStringLiteral("Shape")); }
    // Derived from the name, yet a change of the name is notified as "Name" only, never as
    // "Caption".
    QString Caption() const { return m_name.toUpper(); }

private:
    // Stores before it notifies, so a handler that reads the property sees the new value. An equal
    // value is dropped silently: SetSize(0) on a new item raises nothing.
    template <class T>
    void setAndNotify(T &field, const T &value, const QString &property)
    {
        if (field == value)
            return;
        field = value;
        NotifyPropertyChanged(property);
    }

    QString m_name;
    int m_size = 0;
    TShape m_shape = shRound;
};

class TTestDerivedItem : public TTestItem
{
    Q_OBJECT
    Q_PROPERTY(double Weight READ Weight WRITE SetWeight)

public:
    Q_INVOKABLE TTestDerivedItem() = default;
    double Weight() const { return m_weight; }
    // Unlike the inherited setters, this one stores without a notification.
    void SetWeight(double weight) { m_weight = weight; }

private:
    double m_weight = 0;
};

class TTestItemList : public TJorvObjectList<TTestItem>
{
    Q_OBJECT

public:
    Q_INVOKABLE TTestItemList() = default;
    explicit TTestItemList(bool ownsObjects)
        : TJorvObjectList<TTestItem>(ownsObjects)
    {}
};

// An object with an object-valued property, a list property whose setter copies the
// list's contents, and an event.
class TTestOwner : public TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::Tests::TTestItem *Child READ Child WRITE SetChild)
    Q_PROPERTY(Jorv::System::Tests::TTestItemList *Items READ Items WRITE SetItems)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    Q_INVOKABLE TTestOwner() = default;

    TTestItem *Child() const { return m_child; }
    // Keeps only the pointer, so the caller must keep the child alive for as long as it is read
    // through this owner.
    void SetChild(TTestItem *child) { m_child = child; }
    // Hands out the member itself for editing in place, hence the const_cast in a const getter.
    // The pointer lasts as long as the owner and must not be deleted.
    TTestItemList *Items() const { return const_cast<TTestItemList *>(&m_items); }
    // The argument must not be null, as it is dereferenced; the list passed in stays with the
    // caller.
    void SetItems(TTestItemList *items) { m_items.CopyFrom(*items); }
    TNotifyEvent OnChange() const { return m_onChange; }
    void SetOnChange(const TNotifyEvent &event) { m_onChange = event; }

private:
    TTestItem *m_child = nullptr; // Not owned.
    TTestItemList m_items;
    TNotifyEvent m_onChange;
};

// Records every notification it receives as "action:item".
class TRecorder : public QObject
{
    Q_OBJECT

public:
    QStringList seen;
    // Runs once, after the next property notification, which lets a test act from inside a
    // callback.
    std::function<void()> onNext;

    void OnListChanged(TJorvObjectListBase *, QObject *item, TJorvCollectionNotification action)
    {
        // Indexed by the notification's value, so the entries must keep the order of the
        // enumeration.
        static const char *const names[] = {"vnAdded",        "vnRemoved",     "vnExtracted",
                                            "vnModified",     "vnListModified", "vnBeginUpdate",
                                            "vnEndUpdate"};
        seen.append(QStringLiteral("%1:%2").arg(QLatin1String(names[action]),
                                                item ? item->objectName() : QStringLiteral("nil")));
    }

    void OnPropertyChanged(QObject *sender, const QString &name)
    {
        seen.append(QStringLiteral("%1.%2").arg(sender ? sender->objectName() : QStringLiteral("nil"),
                                                name));
        // Emptied before it is called: if next changes a property, the nested notification is
        // recorded but does not run it again.
        if (auto next = std::exchange(onNext, nullptr))
            next();
    }

    void OnNotify(QObject *) { seen.append(QStringLiteral("notified")); }

    // Writes a different prefix, so two subscriptions to the same event can be told apart.
    void OnOther(QObject *, const QString &name) { seen.append(QStringLiteral("other:") + name); }

    TJorvCollectionNotifyEvent ListEvent() { return {this, &TRecorder::OnListChanged}; }
    TPropertyChangedEvent PropertyEvent() { return {this, &TRecorder::OnPropertyChanged}; }
    TPropertyChangedEvent OtherEvent() { return {this, &TRecorder::OnOther}; }
};

// The message of the exception that action raises.
inline QString messageOf(const std::function<void()> &action)
{
    // Only Exception and types derived from it are turned into text; anything else passes on to
    // the test.
    try {
        action();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(nothing raised)");
}

} // namespace Jorv::System::Tests
