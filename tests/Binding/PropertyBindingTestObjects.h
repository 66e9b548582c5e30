#pragma once

// Objects with one published property of every kind that the property bindings convert
// between. Every setter counts its calls, so a test sees a write that did not change
// anything as well as one that did.

#include "System/NotifyProperty.h"
#include "System/Platform/Interface.h"
#include "System/Platform/Method.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace PropertyBindingTest {

class IBoundSample : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{3A6F0E2B-55C1-4F0B-9C61-0B7E1D2A9C44}")
};

class TBoundSample : public IBoundSample
{};

// A view: raises OnChange after each change, as a control raises its change event.
class TBoundView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TBoundKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(TBoundOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(int Number READ Number WRITE SetNumber)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
    Q_PROPERTY(QObject *Item READ Item WRITE SetItem)
    Q_PROPERTY(PropertyBindingTest::IBoundSample *Sample READ Sample WRITE SetSample)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    enum TBoundKind { bkNone, bkTable, bkView, bkIndex };
    Q_ENUM(TBoundKind)
    enum TBoundOption { boBold = 1, boItalic = 2, boUnderline = 4 };
    Q_DECLARE_FLAGS(TBoundOptions, TBoundOption)
    Q_FLAG(TBoundOptions)

    TBoundKind Kind() const { return m_kind; }
    void SetKind(TBoundKind value) { store(m_kind, value); }
    TBoundOptions Options() const { return m_options; }
    void SetOptions(TBoundOptions value) { store(m_options, value); }
    int Number() const { return m_number; }
    void SetNumber(int value) { store(m_number, value); }
    QString Text() const { return m_text; }
    void SetText(const QString &value) { store(m_text, value); }
    QStringList Lines() const { return m_lines; }
    void SetLines(const QStringList &value) { store(m_lines, value); }
    QObject *Item() const { return m_item; }
    void SetItem(QObject *value) { store(m_item, QPointer<QObject>(value)); }
    IBoundSample *Sample() const { return m_sample; }
    void SetSample(IBoundSample *value) { store(m_sample, value); }

    Jorv::System::TNotifyEvent OnChange() const { return m_onChange; }
    void SetOnChange(const Jorv::System::TNotifyEvent &value) { m_onChange = value; }

    int Writes = 0;  // setter calls
    int Changes = 0; // OnChange raised
    // Runs inside every setter, before the change is announced.
    std::function<void()> OnWrite;

private:
    template <class T>
    void store(T &field, const T &value)
    {
        ++Writes;
        if (OnWrite)
            OnWrite();
        if (field == value)
            return;
        field = value;
        ++Changes;
        m_onChange(this);
    }

    TBoundKind m_kind = bkNone;
    TBoundOptions m_options;
    int m_number = 0;
    QString m_text;
    QStringList m_lines;
    QPointer<QObject> m_item;
    IBoundSample *m_sample = nullptr;
    Jorv::System::TNotifyEvent m_onChange;
};

// A view model: announces its own changes by name.
class TBoundModel : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(int KindIndex READ KindIndex WRITE SetKindIndex)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QObject *Item READ Item WRITE SetItem)

public:
    int KindIndex() const { return m_kindIndex; }
    void SetKindIndex(int value) { store(m_kindIndex, value, QStringLiteral("KindIndex")); }
    QString Text() const { return m_text; }
    void SetText(const QString &value) { store(m_text, value, QStringLiteral("Text")); }
    // Raw on purpose: only the binding empties it when the object goes.
    QObject *Item() const { return m_item; }
    void SetItem(QObject *value) { store(m_item, value, QStringLiteral("Item")); }

    int Writes = 0;
    int Notifications = 0;

private:
    template <class T>
    void store(T &field, const T &value, const QString &name)
    {
        ++Writes;
        if (field == value)
            return;
        field = value;
        ++Notifications;
        NotifyPropertyChanged(name);
    }

    int m_kindIndex = 0;
    QString m_text;
    QObject *m_item = nullptr;
};

} // namespace PropertyBindingTest

Q_DECLARE_OPERATORS_FOR_FLAGS(PropertyBindingTest::TBoundView::TBoundOptions)
