/*
 * Looks up published members by name and keeps binding records in buckets chosen by the source's
 * address, with deletion put off while a record is in use. The hash depends on the source pointer
 * alone, so a search by source scans one bucket, whereas dropping references to an object has to
 * walk them all. Removal first takes the record off its list and then calls Dispose, which deletes
 * it or marks it for the last pin to delete. The pin count is a plain integer without locking.
 */
#include "Binding/Base.h"

#include <QtGlobal>

#include <cstdint>

namespace Jorv::Binding {

// A binding record may be removed by the very code it is calling out to: a target that
// unbinds itself, or destroys the source, while the record dispatches its event. Code
// that walks records pins them (TBindInfoPin); a list that lets go of a pinned record
// only retires it, and the last pin frees it. The walker asks IsRetired() after every
// call out and stops using a retired record.
//
//     TBindInfoPin pin(record);
//     callOut();                  // may remove the record from its list
//     if (record->IsRetired())
//         return;                 // still safe to read; freed when pin goes

bool SameMemberName(const QString &a, const QString &b)
{
    // Folding replaces one code unit by one, so names of different length can't match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        // The distance is 32: 'n' (110) becomes 'N' (78). Units outside a to z are compared as
        // they are.
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - (u'a' - u'A'));
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - (u'a' - u'A'));
        if (x != y)
            return false;
    }
    return true;
}

QMetaProperty FindPublishedProperty(const QMetaObject *cls, const QString &name)
{
    if (!cls)
        return {};
    // Qt numbers inherited properties before a class's own, so counting down meets the most
    // derived declaration first.
    for (int i = cls->propertyCount() - 1; i >= 0; --i) {
        const QMetaProperty property = cls->property(i);
        if (SameMemberName(QString::fromLatin1(property.name()), name))
            return property;
    }
    return {};
}

QMetaMethod FindPublishedMethod(const QMetaObject *cls, const QString &name)
{
    if (!cls)
        return {};
    for (int i = cls->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = cls->method(i);
        // Signals share this index range and are passed over, so a signal's name alone finds
        // nothing.
        if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot)
            continue;
        // Moc repeats a method once per defaulted argument; the full one is the method.
        if (method.attributes() & QMetaMethod::Cloned)
            continue;
        if (SameMemberName(QString::fromLatin1(method.name()), name))
            return method;
    }
    return {};
}

TSourceBindInfo::TSourceBindInfo(QObject *source, const QString &sourcePropertyName)
    : FSource(source)
    , FSourcePropertyName(sourcePropertyName)
{}

TSourceBindInfo::~TSourceBindInfo()
{
    // Deleting a pinned record directly would leave its pin with a dangling pointer; Dispose
    // avoids that.
    Q_ASSERT(m_pins == 0);
}

int TSourceBindInfo::HashOf(const QObject *object)
{
    // Address 0x1234 shifted by 4 is 0x123, and the mask leaves 0x23, bucket 35. The mask keeps
    // the result within 0 to 255, the valid bucket indexes.
    return int((reinterpret_cast<std::uintptr_t>(object) >> 4) & 0xFF);
}

bool TSourceBindInfo::References(const QObject *obj) const
{
    return obj == FSource;
}

void TSourceBindInfo::ClearObjectReferences(const QObject *) {}

void TSourceBindInfo::Dispose()
{
    // Without a pin the record is gone when this returns, so the caller must not touch it again.
    if (m_pins > 0)
        m_retired = true;
    else
        delete this;
}

TBindInfoPin::TBindInfoPin(TSourceBindInfo *info)
    : m_info(info)
{
    if (m_info)
        ++m_info->m_pins;
}

TBindInfoPin::~TBindInfoPin()
{
    if (!m_info)
        return;
    // With two pins on a retired record, the first to go lowers the count to 1 and leaves it
    // alone; the second deletes it.
    if (--m_info->m_pins == 0 && m_info->m_retired)
        delete m_info;
}

TSourceBindInfoHashList::TSourceBindInfoHashList()
    : TSourceBindInfoHashList(true)
{}

TSourceBindInfoHashList::TSourceBindInfoHashList(bool ownsObjects)
    : m_ownsObjects(ownsObjects)
{
    for (auto &bucket : m_buckets)
        bucket = std::make_unique<TSourceBindInfoList>(false);
}

TSourceBindInfoHashList::~TSourceBindInfoHashList()
{
    // The buckets don't own their records, so destroying them alone would free none.
    Clear();
}

void TSourceBindInfoHashList::release(TSourceBindInfo *item)
{
    if (m_ownsObjects && item)
        item->Dispose();
}

void TSourceBindInfoHashList::Add(TSourceBindInfo *item)
{
    bucket(item->Hash()).Add(item);
}

TSourceBindInfo *TSourceBindInfoHashList::Extract(TSourceBindInfo *item)
{
    TSourceBindInfoList &list = bucket(item->Hash());
    if (list.IndexOf(item) < 0)
        return nullptr;
    return list.Extract(item);
}

qsizetype TSourceBindInfoHashList::Remove(TSourceBindInfo *item)
{
    const qsizetype index = bucket(item->Hash()).Remove(item);
    // A record that isn't in its bucket is left alone, not freed.
    if (index >= 0)
        release(item);
    return index;
}

void TSourceBindInfoHashList::Clear()
{
    for (auto &list : m_buckets) {
        // The count is read afresh each round, and the record leaves the list before its release,
        // so code run by its destructor no longer finds it there.
        while (!list->IsEmpty()) {
            TSourceBindInfo *item = list->Items(list->Count() - 1);
            list->Extract(item);
            release(item);
        }
    }
}

const TSourceBindInfoList &TSourceBindInfoHashList::BucketOf(const QObject *source) const
{
    return Bucket(TSourceBindInfo::HashOf(source));
}

qsizetype TSourceBindInfoHashList::Count() const
{
    qsizetype count = 0;
    for (const auto &list : m_buckets)
        count += list->Count();
    return count;
}

void TSourceBindInfoHashList::RemoveReference(const QObject *obj)
{
    for (auto &list : m_buckets) {
        for (qsizetype i = list->Count() - 1; i >= 0; --i) {
            // Freeing a record may run code that removes others. If i is 4 and only three records
            // remain, 4 and 3 are skipped and the walk resumes at 2.
            if (i >= list->Count())
                continue;
            TSourceBindInfo *item = list->Items(i);
            if (item->References(obj))
                Remove(item);
        }
    }
}

void TSourceBindInfoHashList::ClearObjectReferences(const QObject *obj)
{
    for (auto &list : m_buckets) {
        for (qsizetype i = 0; i < list->Count(); ++i)
            list->Items(i)->ClearObjectReferences(obj);
    }
}

std::unique_ptr<TSourceBindInfoList>
TBindInfoList::Filter(const QObject *source, const QString &sourcePropertyName) const
{
    auto result = std::make_unique<TSourceBindInfoList>(false);
    const TSourceBindInfoList &list = BucketOf(source);
    for (qsizetype i = list.Count() - 1; i >= 0; --i) {
        TSourceBindInfo *item = list.Items(i);
        // Sources can share a bucket, as 0x1234 and 0x2234 both hash to 0x23, so the pointer
        // itself must be compared.
        if (item->Source() == source
            && (sourcePropertyName.isEmpty()
                || SameMemberName(item->SourcePropertyName(), sourcePropertyName)))
            result->Add(item);
    }
    return result;
}

TSourceBindInfo *TBindInfoList::FindFirst(const QObject *source,
                                          const QString &sourcePropertyName) const
{
    const TSourceBindInfoList &list = BucketOf(source);
    for (qsizetype i = list.Count() - 1; i >= 0; --i) {
        TSourceBindInfo *item = list.Items(i);
        if (item->Source() == source
            && SameMemberName(item->SourcePropertyName(), sourcePropertyName))
            return item;
    }
    return nullptr;
}

} // namespace Jorv::Binding
