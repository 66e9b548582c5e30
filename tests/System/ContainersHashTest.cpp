/*
 * Checks the hash container against simple models. ReferenceSlot recomputes the slot of a key bit
 * by bit, and ReferencePath joins the slots of the four levels into a path whose sort order must
 * equal the order of a walk. Random keys are compared with these models, while small hand-made
 * containers cover exact key comparison, removal, stopping a walk and ownership. TItem counts its
 * destructions, which makes freeing visible.
 */
#include "System/ContainersHash.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

using namespace Jorv::System;

namespace {

class TItem : public TIndexableObject
{
public:
    explicit TItem(const QString &key, int *freed = nullptr)
        : m_key(key)
        , m_freed(freed)
    {}
    ~TItem() override
    {
        if (m_freed)
            ++*m_freed;
    }

protected:
    QString GetKeyValue() const override { return m_key; }

private:
    QString m_key;
    // Raised in the destructor, so the counter must outlive the item; null means nobody counts.
    int *m_freed; // Not owned.
};

// The slot worked out bit by bit: the 16-bit value as separate bits, rotated by moving
// each bit to its new place, then each bit of the code unit xor-ed in.
int ReferenceSlot(const QString &key, int level)
{
    // Levels 0 to 3 rotate by 2, 4, 6 and 8 bits.
    const int shift = 2 * (level + 1);
    std::array<bool, 16> bits{};
    for (const QChar c : key) {
        std::array<bool, 16> next{};
        // A left rotation: bits pushed out at the top come back at the bottom. At level 3 bit 12
        // moves to (12 + 8) % 16 = 4.
        for (int i = 0; i < 16; ++i)
            next[(i + shift) % 16] = bits[i];
        for (int i = 0; i < 16; ++i)
            next[i] = next[i] != (((c.unicode() >> i) & 1) != 0);
        bits = next;
    }
    // Only the low 8 bits form the slot, so it lies in 0 to 255. For "ab" at level 0: 0x61 rotated
    // by 2 is 0x184, xor 0x62 gives 0x1E6, and the slot is 0xE6, or 230.
    int slot = 0;
    for (int i = 0; i < 8; ++i)
        slot |= bits[i] << i;
    return slot;
}

// Arrays compare element by element from the front, so sorting by this path orders keys by their
// slot at level 0, then 1, 2 and 3.
std::array<int, 4> ReferencePath(const QString &key)
{
    return {ReferenceSlot(key, 0), ReferenceSlot(key, 1), ReferenceSlot(key, 2),
            ReferenceSlot(key, 3)};
}

QString RandomKey(std::mt19937 &random, const std::vector<char16_t> &alphabet, int maxLength)
{
    // Both ends are included, so empty keys occur too. The alphabet must not be empty, as size() -
    // 1 would wrap around.
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    QString key;
    for (int n = length(random); n > 0; --n)
        key += QChar(alphabet[pick(random)]);
    return key;
}

std::vector<TIndexableObject *> Walk(const TIndexedContainer &container)
{
    std::vector<TIndexableObject *> visited;
    bool go = true;
    // The lambda captures nothing; the result vector reaches it through the data pointer. It
    // leaves the flag alone, so go must still be true afterwards.
    container.ForEach(
        [](TIndexableObject *node, void *data, bool &) {
            static_cast<std::vector<TIndexableObject *> *>(data)->push_back(node);
        },
        &visited, go);
    EXPECT_TRUE(go);
    return visited;
}

TEST(HashContainerTest, SlotAgreesWithBitwiseReference)
{
    std::mt19937 random(1106);
    // Holds all 65536 code units, including zero and lone surrogates, so keys need not be valid
    // text.
    std::vector<char16_t> anyUnit(0x10000);
    for (size_t i = 0; i < anyUnit.size(); ++i)
        anyUnit[i] = char16_t(i);
    for (int n = 0; n < 10000; ++n) {
        const QString key = RandomKey(random, anyUnit, 40);
        for (int level = 0; level < 4; ++level)
            ASSERT_EQ(THashContainer::KeySlot(key, level), ReferenceSlot(key, level))
                << "key #" << n << " at level " << level;
    }
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(THashContainer::KeySlot(QString(), level), 0);
}

// Keys from a small alphabet share keys, slots and (for "A" and U+0141, whose one code
// unit has the same low byte) whole leaves, so the walk order, the duplicate chains and
// the exact key comparison inside a leaf are all exercised.
TEST(HashContainerTest, WalkAndLookupsFollowTheSlotTree)
{
    std::mt19937 random(20);
    const std::vector<char16_t> alphabet{u'a', u'b', u'A', u'\u0141', u'\u0161', u'z'};
    std::vector<std::unique_ptr<TItem>> items;
    // The unique_ptrs own the items. The container is declared after them and is destroyed first,
    // while they still exist.
    THashContainer container(false);
    // Six characters and at most three positions allow 1 + 6 + 36 + 216 = 259 different keys, so
    // 2000 items are certain to repeat some.
    for (int n = 0; n < 2000; ++n) {
        items.push_back(std::make_unique<TItem>(RandomKey(random, alphabet, 3)));
        container.Add(items.back().get());
    }
    EXPECT_EQ(container.Count(), 2000);

    std::vector<TIndexableObject *> expected;
    for (const auto &item : items)
        expected.push_back(item.get());
    // The sort must be stable: items with equal paths stay in the order they were added, which is
    // the order expected within a leaf, even between different keys.
    std::stable_sort(expected.begin(), expected.end(), [](auto *a, auto *b) {
        return ReferencePath(a->KeyValue()) < ReferencePath(b->KeyValue());
    });
    EXPECT_EQ(Walk(container), expected);

    for (const auto &item : items) {
        const QString key = item->KeyValue();
        std::vector<TIndexableObject *> sameKey;
        for (const auto &other : items)
            if (other->KeyValue() == key)
                sameKey.push_back(other.get());
        std::vector<TIndexableObject *> chain;
        // The chain must give the objects with this exact key in the order they were added, skip
        // others in the same leaf, and end with nullptr.
        for (TIndexableObject *o = container[key]; o; o = container.GetNext(o))
            chain.push_back(o);
        ASSERT_EQ(chain, sameKey) << key.toStdString();
    }
}

TEST(HashContainerTest, KeysAreComparedExactly)
{
    TItem upper(QStringLiteral("A")), sameLeaf(QStringLiteral("\u0141"));
    // Guards the premise: if the two keys no longer shared a leaf, the checks below would prove
    // nothing about comparing keys inside one.
    ASSERT_EQ(ReferencePath(upper.KeyValue()), ReferencePath(sameLeaf.KeyValue()));
    THashContainer container(false);
    container.Add(&upper);
    container.Add(&sameLeaf);
    EXPECT_EQ(container.GetFirst(QStringLiteral("A")), &upper);
    EXPECT_EQ(container.GetFirst(QStringLiteral("\u0141")), &sameLeaf);
    EXPECT_EQ(container.GetNext(&upper), nullptr);
    EXPECT_EQ(container.GetFirst(QStringLiteral("a")), nullptr);
}

TEST(HashContainerTest, NextOfAnObjectNotFiledIsTheFirstWithItsKey)
{
    TItem first(QStringLiteral("k")), second(QStringLiteral("k"));
    TItem outsider(QStringLiteral("k")), stranger(QStringLiteral("none"));
    THashContainer container(false);
    container.Add(&first);
    container.Add(&second);
    EXPECT_EQ(container.GetNext(&outsider), &first);
    EXPECT_EQ(container.GetNext(&stranger), nullptr);
    EXPECT_EQ(container.GetNext(nullptr), nullptr);
    ASSERT_TRUE(container.Remove(&first));
    // Once removed, the object counts as not filed, so GetNext starts again at the first object
    // with its key. A loop that removes as it goes should fetch the next object before removing
    // the current one.
    EXPECT_EQ(container.GetNext(&first), &second);
}

TEST(HashContainerTest, RemoveAnswersWhetherItFoundTheObject)
{
    TItem filed(QStringLiteral("k")), sameKey(QStringLiteral("k")), elsewhere(QStringLiteral("q"));
    THashContainer container(false);
    container.Add(&filed);
    // Remove looks for the object itself; an equal key is not enough.
    EXPECT_FALSE(container.Remove(&sameKey));
    EXPECT_FALSE(container.Remove(&elsewhere));
    EXPECT_FALSE(container.Remove(nullptr));
    EXPECT_EQ(container.Count(), 1);
    EXPECT_TRUE(container.Remove(&filed));
    EXPECT_EQ(container.Count(), 0);
    EXPECT_FALSE(container.Remove(&filed));
    EXPECT_EQ(container.Count(), 0);
    EXPECT_EQ(container.GetFirst(QStringLiteral("k")), nullptr);
}

TEST(HashContainerTest, ClearEmptiesAndTheContainerStaysUsable)
{
    TItem a(QStringLiteral("a")), b(QStringLiteral("b"));
    THashContainer container(false);
    container.Add(&a);
    container.Add(&b);
    container.Clear();
    EXPECT_EQ(container.Count(), 0);
    EXPECT_EQ(container.GetFirst(QStringLiteral("a")), nullptr);
    EXPECT_TRUE(Walk(container).empty());
    container.Add(&a);
    EXPECT_EQ(container.GetItem(QStringLiteral("a")), &a);
}

class Visitor : public QObject
{
public:
    int calls = 0;
    void StopAtFirst(TIndexableObject *, void *data, bool &Continue)
    {
        ++calls;
        EXPECT_EQ(data, this);
        Continue = false;
    }
};

TEST(HashContainerTest, VisitorThatStopsIsCalledOnce)
{
    std::vector<std::unique_ptr<TItem>> items;
    THashContainer container(false);
    // The repeated "a" puts two objects in one leaf, so a stop must end the walk within a leaf as
    // well as between slots.
    for (const char *key : {"a", "a", "b", "c", ""}) {
        items.push_back(std::make_unique<TItem>(QString::fromLatin1(key)));
        container.Add(items.back().get());
    }

    Visitor visitor;
    // The flag goes both ways: it must be true for the walk to start, and it comes back false when
    // a visitor stopped it.
    bool go = true;
    container.ForEach(TObjectMethod(&visitor, &Visitor::StopAtFirst), &visitor, go);
    EXPECT_EQ(visitor.calls, 1);
    EXPECT_FALSE(go);

    int calls = 0;
    go = true;
    container.ForEach(
        [](TIndexableObject *, void *data, bool &Continue) {
            ++*static_cast<int *>(data);
            Continue = false;
        },
        &calls, go);
    EXPECT_EQ(calls, 1);

    // A walk that is told to stop before it starts visits nothing.
    go = false;
    container.ForEach(TObjectMethod(&visitor, &Visitor::StopAtFirst), &visitor, go);
    EXPECT_EQ(visitor.calls, 1);
}

TEST(HashContainerTest, OwningContainerFreesWhatItLetsGo)
{
    int freed = 0;
    auto *removed = new TItem(QStringLiteral("r"), &freed);
    {
        THashContainer container(true);
        container.Add(removed);
        container.Add(new TItem(QStringLiteral("c"), &freed));
        EXPECT_TRUE(container.Remove(removed));
        EXPECT_EQ(freed, 1);
        container.Clear();
        EXPECT_EQ(freed, 2);
        // Left in the container on purpose: its destructor must free this item and bring the count
        // to 3.
        container.Add(new TItem(QStringLiteral("d"), &freed));
    }
    EXPECT_EQ(freed, 3);

    // A non-owning container lets go of this item by Remove, by Clear and by its own end, and the
    // count stays at 3 throughout.
    TItem kept(QStringLiteral("k"), &freed);
    {
        THashContainer container(false);
        container.Add(&kept);
        container.Remove(&kept);
        container.Add(&kept);
        container.Clear();
        container.Add(&kept);
    }
    EXPECT_EQ(freed, 3);
}

// An object filed twice is freed when its last occurrence goes, and only once.
TEST(HashContainerTest, OwningContainerFreesAnObjectFiledTwiceOnce)
{
    int freed = 0;
    auto *twice = new TItem(QStringLiteral("t"), &freed);
    THashContainer container(true);
    container.Add(twice);
    container.Add(twice);
    EXPECT_TRUE(container.Remove(twice));
    // One occurrence is still filed, so freeing now would leave the container with a dangling
    // pointer.
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(container.GetFirst(QStringLiteral("t")), twice);
    EXPECT_TRUE(container.Remove(twice));
    EXPECT_EQ(freed, 1);

    auto *again = new TItem(QStringLiteral("t"), &freed);
    container.Add(again);
    container.Add(new TItem(QStringLiteral("t"), &freed));
    // The two entries for this object have another one between them, so comparing neighbours would
    // not find the repeat. Clear sees three entries but two objects, which takes the count from 1
    // to 3.
    container.Add(again);
    EXPECT_EQ(container.Count(), 3);
    container.Clear();
    EXPECT_EQ(freed, 3);
}

} // namespace
