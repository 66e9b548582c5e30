/*
 * Sample objects whose properties cover many kinds of value, from integers and flags to dates and
 * a nested object, plus two smaller items for lists. Values are reached through Qt's property
 * system, which calls the accessors named in each Q_PROPERTY. Most setters go through a private
 * template that drops an equal value, stores a new one and then tells the observers; the few that
 * assign directly change the object silently. The nested detail object is handed out by pointer
 * but stays a part of its item.
 */
#pragma once

#include "System/Collections.h"
#include "System/NotifyProperty.h"
#include "System/Platform/Currency.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Item classes for the object dataset and the list editor: one property of every kind
// the dataset tells apart, and a small column-like item for the grid.

namespace ObjectDataSetTest {

// The object property's own object: serialized as JSON into its field.
class TItemDetail : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Note READ Note WRITE SetNote)

public:
    // Invokable, so an object can be created from the metaobject alone, without naming the class
    // in C++.
    Q_INVOKABLE TItemDetail() = default;
    QString Note() const { return m_note; }
    // Assigns without a notification, so observers of the detail hear nothing of a new note.
    void SetNote(const QString &value) { m_note = value; }

private:
    QString m_note;
};

class TKindsItem : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(int Number READ Number WRITE SetNumber)
    Q_PROPERTY(qint64 Big READ Big WRITE SetBig)
    Q_PROPERTY(QChar Letter READ Letter WRITE SetLetter)
    Q_PROPERTY(bool Flag READ Flag WRITE SetFlag)
    Q_PROPERTY(TColour Colour READ Colour WRITE SetColour)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TStyles Styles READ Styles WRITE SetStyles)
    Q_PROPERTY(ObjectDataSetTest::TItemDetail *Detail READ Detail WRITE SetDetail)
    Q_PROPERTY(Jorv::System::TCurrency Price READ Price WRITE SetPrice)
    Q_PROPERTY(QDate Day READ Day WRITE SetDay)
    Q_PROPERTY(QTime Clock READ Clock WRITE SetClock)
    Q_PROPERTY(QDateTime Moment READ Moment WRITE SetMoment)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(float Rough READ Rough WRITE SetRough)

public:
    enum TColour { clRed, clGreen, clBlue };
    // Puts the constant names into the metaobject, so a property value of 1 can also be read or
    // written as "clGreen".
    Q_ENUM(TColour)
    enum TStyle { stBold = 0x1, stItalic = 0x2, stUnderline = 0x4 };
    // Each TStyle constant is a bit of its own, so a set is the sum of its members: bold with
    // underline is 0x1 + 0x4 = 5.
    Q_DECLARE_FLAGS(TStyles, TStyle)
    Q_FLAG(TStyles)

    Q_INVOKABLE TKindsItem() { m_detail.setParent(this); }

    int Number() const { return m_number; }
    void SetNumber(int value) { set(m_number, value, QStringLiteral("Number")); }
    qint64 Big() const { return m_big; }
    void SetBig(qint64 value) { set(m_big, value, QStringLiteral("Big")); }
    QChar Letter() const { return m_letter; }
    void SetLetter(QChar value) { set(m_letter, value, QStringLiteral("Letter")); }
    bool Flag() const { return m_flag; }
    void SetFlag(bool value) { set(m_flag, value, QStringLiteral("Flag")); }
    TColour Colour() const { return m_colour; }
    void SetColour(TColour value) { set(m_colour, value, QStringLiteral("Colour")); }
    // Trims, so a post shows what the setter kept.
    QString Name() const { return m_name; }
    // Trimming comes before the comparison in set: with "ab" stored, " ab " counts as equal and
    // nobody is notified.
    void SetName(const QString &value) { set(m_name, value.trimmed(), QStringLiteral("Name")); }
    TStyles Styles() const { return m_styles; }
    void SetStyles(TStyles value) { set(m_styles, value, QStringLiteral("Styles")); }
    // The address of a member, so it is never null and stays the same for the item's life. Callers
    // must not delete it or keep it longer than the item.
    TItemDetail *Detail() { return &m_detail; }
    void SetDetail(TItemDetail *value)
    {
        // Only the note is copied; the passed object stays with the caller and Detail() keeps its
        // address. Null, or the item's own detail, changes nothing.
        if (value && value != &m_detail)
            m_detail.SetNote(value->Note());
    }
    Jorv::System::TCurrency Price() const { return m_price; }
    void SetPrice(Jorv::System::TCurrency value) { set(m_price, value, QStringLiteral("Price")); }
    QDate Day() const { return m_day; }
    void SetDay(const QDate &value) { set(m_day, value, QStringLiteral("Day")); }
    QTime Clock() const { return m_clock; }
    void SetClock(const QTime &value) { set(m_clock, value, QStringLiteral("Clock")); }
    QDateTime Moment() const { return m_moment; }
    void SetMoment(const QDateTime &value) { set(m_moment, value, QStringLiteral("Moment")); }
    double Ratio() const { return m_ratio; }
    void SetRatio(double value) { set(m_ratio, value, QStringLiteral("Ratio")); }
    float Rough() const { return m_rough; }
    // Bypasses set: the value is stored even when equal, and observers are not told.
    void SetRough(float value) { m_rough = value; }

private:
    // T is deduced from both the member and the value, so a setter must pass exactly the member's
    // type.
    template <class T>
    void set(T &member, const T &value, const QString &name)
    {
        if (member == value)
            return;
        // Stored before the notification, so an observer that calls the getter already sees the
        // new value.
        member = value;
        NotifyPropertyChanged(name);
    }

    int m_number = 0;
    qint64 m_big = 0;
    // Starts as a real letter; a default QChar would be the null character.
    QChar m_letter = u'a';
    bool m_flag = false;
    TColour m_colour = clRed;
    QString m_name;
    TStyles m_styles;
    // A member that is also a QObject child of the item. It is destroyed before the QObject base
    // and leaves the child list then, so the base does not delete it a second time.
    TItemDetail m_detail;
    Jorv::System::TCurrency m_price;
    QDate m_day;
    QTime m_clock;
    QDateTime m_moment;
    double m_ratio = 0;
    float m_rough = 0;
};

using TKindsList = Jorv::System::TJorvObjectList<TKindsItem>;

// A column of a table design, as the table designer's column list holds them.
class TColumnItem : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString DataType READ DataType WRITE SetDataType)
    Q_PROPERTY(bool NotNull READ NotNull WRITE SetNotNull)

public:
    Q_INVOKABLE TColumnItem() = default;
    QString Name() const { return m_name; }
    void SetName(const QString &value) { set(m_name, value, QStringLiteral("Name")); }
    QString DataType() const { return m_dataType; }
    void SetDataType(const QString &value) { set(m_dataType, value, QStringLiteral("DataType")); }
    bool NotNull() const { return m_notNull; }
    void SetNotNull(bool value) { set(m_notNull, value, QStringLiteral("NotNull")); }

private:
    // Works as the template in TKindsItem does: equal values end early, new ones are stored and
    // then announced by property name.
    template <class T>
    void set(T &member, const T &value, const QString &name)
    {
        if (member == value)
            return;
        member = value;
        NotifyPropertyChanged(name);
    }

    QString m_name;
    QString m_dataType;
    bool m_notNull = false;
};

// Another item type: its lists have another clipboard marker.
class TIndexItem : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    Q_INVOKABLE TIndexItem() = default;
    QString Name() const { return m_name; }
    // Unlike the column's name, this one changes without a notification.
    void SetName(const QString &value) { m_name = value; }

private:
    QString m_name;
};

using TColumnList = Jorv::System::TJorvObjectList<TColumnItem>;
using TIndexList = Jorv::System::TJorvObjectList<TIndexItem>;

} // namespace ObjectDataSetTest

// Makes stBold | stItalic a TStyles of value 3 instead of a plain int. It has to follow the class,
// where the flag type is complete.
Q_DECLARE_OPERATORS_FOR_FLAGS(ObjectDataSetTest::TKindsItem::TStyles)
