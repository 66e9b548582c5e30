#pragma once

#include "System/Collections.h"

#include <QList>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

namespace Jorv::Binding {

// Member names of bindings ignore the case of the ASCII letters A to Z only.
bool SameMemberName(const QString &a, const QString &b);

// The class's reflected property of that name; invalid when there is none.
QMetaProperty FindPublishedProperty(const QMetaObject *cls, const QString &name);
// The class's published method (Q_INVOKABLE or slot) of that name, the most derived
// one when a descendant declares the name again; invalid when there is none.
QMetaMethod FindPublishedMethod(const QMetaObject *cls, const QString &name);

// One binding record: a source object and the name of one of its members. Records are
// created and freed by the lists that hold them.
class TSourceBindInfo : public QObject
{
    Q_OBJECT

public:
    TSourceBindInfo(QObject *source, const QString &sourcePropertyName);
    ~TSourceBindInfo() override;

    QObject *Source() const { return FSource; }
    const QString &SourcePropertyName() const { return FSourcePropertyName; }

    // The bucket of the source's address: bits 4 to 11.
    int Hash() const { return HashOf(FSource); }
    static int HashOf(const QObject *object);

    virtual bool References(const QObject *obj) const;
    // Drops references to an object that is being destroyed.
    virtual void ClearObjectReferences(const QObject *obj);

    // A pinned record outlives its removal from a list until the last pin is released,
    // so code that walks records may call out to code that removes them.
    bool IsPinned() const { return m_pins > 0; }
    // True once a list has let go of the record while it was pinned.
    bool IsRetired() const { return m_retired; }
    // Frees the record now, or once its last pin goes; for the lists that hold records.
    void Dispose();

protected:
    QObject *FSource;            // Not owned.
    QString FSourcePropertyName;

private:
    friend class TBindInfoPin;

    int m_pins = 0;
    bool m_retired = false;
};

// Keeps one record alive while it is in use; frees it afterwards when a list retired
// it meanwhile.
class TBindInfoPin
{
public:
    explicit TBindInfoPin(TSourceBindInfo *info);
    ~TBindInfoPin();
    TBindInfoPin(const TBindInfoPin &) = delete;
    TBindInfoPin &operator=(const TBindInfoPin &) = delete;

    TSourceBindInfo *Info() const { return m_info; }

private:
    TSourceBindInfo *m_info; // Not owned; freed here when retired.
};

using TSourceBindInfoList = System::TJorvObjectList<TSourceBindInfo>;

// Records in 256 buckets by the source's address; within a bucket, in the order added.
class TSourceBindInfoHashList
{
public:
    static constexpr int BucketCount = 256;

    TSourceBindInfoHashList();
    explicit TSourceBindInfoHashList(bool ownsObjects);
    virtual ~TSourceBindInfoHashList();
    TSourceBindInfoHashList(const TSourceBindInfoHashList &) = delete;
    TSourceBindInfoHashList &operator=(const TSourceBindInfoHashList &) = delete;

    bool OwnsObjects() const { return m_ownsObjects; }

    void Add(TSourceBindInfo *item);
    // Removes without freeing.
    TSourceBindInfo *Extract(TSourceBindInfo *item);
    // Removes, and frees when owning (a pinned record once its last pin goes); answers
    // the former index in its bucket, or -1.
    qsizetype Remove(TSourceBindInfo *item);
    void Clear();

    const TSourceBindInfoList &Bucket(int index) const { return *m_buckets.at(index); }
    const TSourceBindInfoList &BucketOf(const QObject *source) const;
    qsizetype Count() const;

    // Frees (or, when pinned, retires) every record that references Obj, walking each
    // bucket from its last record to its first.
    virtual void RemoveReference(const QObject *obj);
    // Tells every record that Obj is being destroyed.
    virtual void ClearObjectReferences(const QObject *obj);

protected:
    TSourceBindInfoList &bucket(int index) { return *m_buckets.at(index); }
    void release(TSourceBindInfo *item);

private:
    bool m_ownsObjects;
    // The buckets never own: freeing goes through release(), which spares pinned records.
    std::array<std::unique_ptr<TSourceBindInfoList>, BucketCount> m_buckets;
};

// The table that the binding classes keep.
class TBindInfoList : public TSourceBindInfoHashList
{
public:
    using TSourceBindInfoHashList::TSourceBindInfoHashList;

    // The records of Source whose member name matches (an empty name matches every
    // record of Source), most recently added first. The list does not own them.
    std::unique_ptr<TSourceBindInfoList> Filter(const QObject *source,
                                                const QString &sourcePropertyName) const;
    // The most recently added record of Source with that name (an empty name matches
    // only an empty name), or null.
    TSourceBindInfo *FindFirst(const QObject *source, const QString &sourcePropertyName) const;
};

} // namespace Jorv::Binding
