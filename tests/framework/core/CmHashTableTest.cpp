/*
 * Tests CmHashTable, which keeps equal elements, and CmHashDictionary, which stores associations
 * and admits each key once. HashedItem hashes to its value modulo the bucket count, so the
 * expected orders can be worked out by hand: buckets in ascending order, and within a bucket the
 * order of insertion. Reference counts and the total of live items show who holds what in each
 * ownership mode, through removal, copying, rehashing and growth. The archive tests at the end
 * write containers of strings to memory and read them back, including a damaged form that must be
 * refused.
 */
#include "framework/core/CmHashTable.h"

#include "framework/core/CmAssociation.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FMemoryStream.h"

#include "tests/framework/core/ContainerTestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A counted item placed by its value: value modulo the bucket count.
class HashedItem : public CountedItem
{
    CM_DECLARE_CLASS(HashedItem, CountedItem)

public:
    explicit HashedItem(int value = 0, int tag = 0) : CountedItem(value, tag) {}
    // A bucket count of 0 is answered with 0, because a modulo by zero is undefined.
    uint32_t hash(uint32_t tableSize) const override { return tableSize ? uint32_t(value) % tableSize : 0; }
};

// Answers its value whatever the bucket count, out of range or not.
class WildItem : public CountedItem
{
    CM_DECLARE_CLASS(WildItem, CountedItem)

public:
    explicit WildItem(int value = 0) : CountedItem(value) {}
    // A table of 4 buckets may thus be handed 4000 as a bucket number, which it has to bring into
    // range itself.
    uint32_t hash(uint32_t) const override { return uint32_t(value); }
};

// Holds one reference to each item it makes. The tests declare it before the containers that use
// its items, so those containers are destroyed first and the items are still alive when they let
// go.
struct Hashed
{
    explicit Hashed(std::initializer_list<int> values)
    {
        // Tags number the items from 0 in list order, so items with equal values can still be told
        // apart.
        int tag = 0;
        for (int value : values)
            items.push_back(new HashedItem(value, tag++));
    }
    ~Hashed()
    {
        for (HashedItem* item : items)
            item->removeReference();
    }
    HashedItem* operator[](size_t index) const { return items[index]; }
    std::vector<HashedItem*> items;
};

int tagOf(CmObject* object)
{
    const CountedItem* item = cmCast<CountedItem>(object);
    // Anything that is not a CountedItem gives -1, a tag that Hashed does not hand out.
    return item ? item->tag : -1;
}

std::vector<int> forwardKeys(const CmHashDictionary& dictionary)
{
    std::vector<int> keys;
    // A dictionary iterates over its associations, not its keys, which is why the cast and
    // getKey() are needed.
    for (CmObject* element : forwardElements(dictionary))
        keys.push_back(valueOf(static_cast<CmAssociation*>(element)->getKey()));
    return keys;
}

class CmHashTableTest : public CountedItemTest
{
};

class CmHashDictionaryTest : public CountedItemTest
{
};

} // namespace

TEST_F(CmHashTableTest, Registered)
{
    for (const char* name : {"CmHashTable", "CmHashDictionary"}) {
        CmObject* object = CmClassRegistry::getInstance()->createObject(name);
        ASSERT_NE(object, nullptr) << name;
        auto* table = cmCast<CmHashTable>(object);
        ASSERT_NE(table, nullptr);
        // An object made by name has no constructor arguments, so this is the default bucket
        // count.
        EXPECT_EQ(table->getSize(), 10);
        EXPECT_TRUE(table->isTypeOf("CmContainer"));
        EXPECT_EQ(table->isTypeOf("CmHashDictionary"), std::string(name) == "CmHashDictionary");
        // The records form a chain: the dictionary's base is the table and the table's base is the
        // container.
        EXPECT_EQ(table->getClassRecord()->base, std::string(name) == "CmHashTable"
                                                          ? &CmContainer::classRecord
                                                          : &CmHashTable::classRecord);
        object->removeReference();
    }
}

TEST_F(CmHashTableTest, SameElementTwice)
{
    Hashed items{5};
    CmHashTable table(10);
    EXPECT_TRUE(table.add(items[0]));
    // The same pointer makes a second entry of its own, and one remove() takes away just one of
    // the two.
    EXPECT_TRUE(table.add(items[0]));
    EXPECT_FALSE(table.add(nullptr));
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.countEqual(items[0]), 2);
    EXPECT_TRUE(table.remove(items[0]));
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(table.containsIdentical(items[0]));
}

TEST_F(CmHashTableTest, FindsByValueInTheArgumentsBucket)
{
    // With 10 buckets all three items fall into bucket 3, so the hash cannot separate 13 from 3
    // and equality has to decide.
    Hashed items{3, 13, 3};
    HashedItem probe(13);
    CmHashTable table(10);
    for (HashedItem* item : items.items)
        table.add(item);

    EXPECT_EQ(table.find(&probe), items[1]);
    EXPECT_TRUE(table.contains(&probe));
    EXPECT_FALSE(table.containsIdentical(&probe));
    EXPECT_EQ(table.find(items[2]), items[0]) << "the first equal one of the chain";
    EXPECT_EQ(table.countEqual(items[0]), 2);
    // The search is by value, so it stops at the equal item in position 0 although the argument
    // itself sits at position 2.
    EXPECT_EQ(table.indexOf(items[2]), 0);
    EXPECT_EQ(table.find(nullptr), nullptr);
    EXPECT_EQ(table.countEqual(nullptr), 0);

    EXPECT_TRUE(table.remove(&probe));
    EXPECT_FALSE(table.contains(&probe));
    EXPECT_TRUE(table.remove(items[2]));
    EXPECT_EQ(forwardElements(table), (std::vector<CmObject*>{items[2]}))
        << "remove takes the first equal element, not the very one";
}

TEST_F(CmHashTableTest, IterationAfterEmptyingABucket)
{
    // With 10 buckets the chains are 1, 11, 21 in bucket 1, then 4, 14 in bucket 4, and 7 alone in
    // bucket 7.
    Hashed items{1, 11, 21, 4, 14, 7};
    CmHashTable table(10);
    for (HashedItem* item : items.items)
        table.add(item);
    EXPECT_EQ(forwardValues(table), (std::vector<int>{1, 11, 21, 4, 14, 7}));

    EXPECT_TRUE(table.remove(items[1])); // middle of its chain
    EXPECT_TRUE(table.remove(items[2])); // now the last one
    EXPECT_TRUE(table.remove(items[0])); // the bucket is empty
    EXPECT_TRUE(table.add(items[2]));    // a chain emptied from its end takes new nodes
    EXPECT_TRUE(table.remove(items[4])); // last of bucket 4

    // Bucket 1 was emptied and took 21 again, and bucket 4 lost 14. Walking both ways checks that
    // the links agree in each direction.
    EXPECT_EQ(forwardValues(table), (std::vector<int>{21, 4, 7}));
    EXPECT_EQ(backwardValues(table), (std::vector<int>{7, 4, 21}));
    EXPECT_EQ(table.count(), 3);
    EXPECT_FALSE(table.isEmpty());

    table.removeAll();
    EXPECT_TRUE(table.isEmpty());
    // Removing the elements keeps the buckets.
    EXPECT_EQ(table.getSize(), 10);
    EXPECT_TRUE(forwardValues(table).empty());
}

TEST_F(CmHashTableTest, PositionsBeyondTheBucketCount)
{
    Hashed items{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    CmHashTable table(3);
    for (HashedItem* item : items.items)
        table.add(item);

    // Bucket order: 0 3 6 9 | 1 4 7 10 | 2 5 8 11
    EXPECT_EQ(valueOf(table.at(0)), 0);
    EXPECT_EQ(valueOf(table.at(5)), 4);
    EXPECT_EQ(valueOf(table.at(11)), 11);
    EXPECT_EQ(table.at(12), nullptr);
    EXPECT_EQ(table.at(-1), nullptr);

    // Position 9 is the second entry of bucket 2, the item 5. Eleven entries remain, so the last
    // position is 10 and 11 is refused.
    EXPECT_TRUE(table.removeAt(9));
    EXPECT_FALSE(table.removeAt(11));
    EXPECT_FALSE(table.containsIdentical(items[5]));
    EXPECT_EQ(table.count(), 11);
}

TEST_F(CmHashTableTest, RemoveCurrentKeepsTheIteratorUsable)
{
    Hashed items{0, 1, 2, 3, 4, 5, 6, 7};
    CmHashTable table(3);
    for (HashedItem* item : items.items)
        table.add(item);

    std::unique_ptr<CmIterator> iterator(table.newIterator());
    while (!iterator->done()) {
        // removeCurrent() moves the iterator on to the following entry, so next() is called only
        // when an element stays; calling it after a removal as well would skip one.
        if (valueOf(iterator->current()) % 2 == 0)
            EXPECT_TRUE(table.removeCurrent(iterator.get()));
        else
            iterator->next();
    }
    // The buckets held 0 3 6, then 1 4 7, then 2 5, and the odd values remain in that order.
    EXPECT_EQ(forwardValues(table), (std::vector<int>{3, 1, 7, 5}));
    // The walk above has finished, so there is no current element; a finished iterator and a null
    // one are both refused.
    EXPECT_FALSE(table.removeCurrent(iterator.get()));
    EXPECT_FALSE(table.removeCurrent(nullptr));
}

TEST_F(CmHashTableTest, OwnershipModes)
{
    for (int16_t mode : {CmContainer::kNotOwned, CmContainer::kShared}) {
        // The count while in the table: the reference of items, plus the table's own in shared
        // mode.
        int held = mode == CmContainer::kShared ? 2 : 1;
        Hashed items{1, 2};
        {
            CmHashTable table(4);
            table.setOwnership(mode);
            table.add(items[0]);
            table.add(items[1]);
            EXPECT_EQ(items[0]->getRefCount(), held);
            EXPECT_TRUE(table.remove(items[0]));
            EXPECT_EQ(items[0]->getRefCount(), 1);
            table.removeAll();
            EXPECT_EQ(items[1]->getRefCount(), 1);
            // Adding again after removeAll() shows that the mode survived, and this time the
            // table's destructor has to give the reference back.
            table.add(items[0]);
            EXPECT_EQ(items[0]->getRefCount(), held);
        }
        EXPECT_EQ(items[0]->getRefCount(), 1) << "mode " << mode;
    }

    // Owned: the table's reference is the only one.
    CmHashTable owned(4);
    owned.setOwnership(CmContainer::kOwned);
    owned.add(new HashedItem(1));
    owned.add(new HashedItem(2));
    HashedItem probe(1);
    EXPECT_TRUE(owned.remove(&probe));
    // The second item and the probe, which is a live item as well and is the one left after
    // removeAll().
    EXPECT_EQ(CountedItem::live(), 2);
    owned.removeAll();
    EXPECT_EQ(CountedItem::live(), 1);
}

TEST_F(CmHashTableTest, CopiesAndConstructionFromContainers)
{
    CmHashTable source(7);
    source.setOwnership(CmContainer::kOwned);
    for (int value : {1, 8, 2})
        source.add(new HashedItem(value));

    // In owned mode the copy clones its three elements, so each table can destroy its own. It
    // takes over the 7 buckets too, which keeps the order: 1 and 8 share bucket 1, and 2 follows.
    CmHashTable copy(source);
    EXPECT_EQ(copy.getSize(), 7);
    EXPECT_EQ(copy.getOwnership(), CmContainer::kOwned);
    EXPECT_EQ(forwardValues(copy), (std::vector<int>{1, 8, 2}));
    EXPECT_EQ(CountedItem::copies(), 3);
    EXPECT_FALSE(copy.containsIdentical(source.at(0)));

    CmHashTable assigned(2);
    // Assignment replaces the bucket count as well, from 2 to 7.
    assigned = source;
    EXPECT_EQ(assigned.getSize(), 7);
    EXPECT_EQ(forwardValues(assigned), (std::vector<int>{1, 8, 2}));

    Hashed items{4, 5};
    CmLinkedList list;
    list.add(items[0]);
    list.add(items[1]);
    // The table gets as many buckets as the list has elements: with two of them, 4 goes to bucket
    // 0 and 5 to bucket 1.
    CmHashTable fromList(list);
    EXPECT_EQ(fromList.getSize(), 2);
    EXPECT_EQ(forwardValues(fromList), (std::vector<int>{4, 5}));

    CmLinkedList emptyList;
    // An empty list leads to zero buckets, so a search has to cope without reducing a hash by that
    // count.
    CmHashTable fromEmpty(emptyList);
    EXPECT_EQ(fromEmpty.getSize(), 0);
    EXPECT_EQ(fromEmpty.find(items[0]), nullptr);
    EXPECT_TRUE(fromEmpty.add(items[0])) << "the first element brings its bucket";
    EXPECT_EQ(fromEmpty.getSize(), 1);
    EXPECT_TRUE(fromEmpty.contains(items[0]));

    std::unique_ptr<CmObject> clone(source.clone());
    auto* cloned = cmCast<CmHashTable>(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(forwardValues(*cloned), (std::vector<int>{1, 8, 2}));
}

TEST_F(CmHashTableTest, HashOutsideTheBucketsIsReduced)
{
    CmHashTable table(4);
    table.setOwnership(CmContainer::kOwned);
    // With 4 buckets only 3 is a valid bucket number as it stands; -1 becomes 4294967295 as
    // unsigned. Adding and searching must reduce a hash in the same way, or the probes below would
    // look in the wrong bucket.
    for (int value : {4000, 7, -1, 3})
        EXPECT_TRUE(table.add(new WildItem(value)));
    for (int value : {4000, 7, -1, 3}) {
        WildItem probe(value);
        EXPECT_TRUE(table.contains(&probe)) << value;
    }
}

TEST_F(CmHashTableTest, RehashKeepsEntriesOrderAndReferences)
{
    Hashed items{3, 1, 3, 5, 7};
    CmHashTable table(2);
    table.setOwnership(CmContainer::kShared);
    for (HashedItem* item : items.items)
        table.add(item);
    // All five values are odd, so with 2 buckets they share bucket 1 and keep their insertion
    // order.
    EXPECT_EQ(forwardValues(table), (std::vector<int>{3, 1, 3, 5, 7}));

    ASSERT_TRUE(table.rehash(4));
    EXPECT_EQ(table.getSize(), 4);
    EXPECT_EQ(table.count(), 5);
    // With 4 buckets, 1 and 5 move to bucket 1, while 3, 3 and 7 go to bucket 3 in the order they
    // had before.
    EXPECT_EQ(forwardValues(table), (std::vector<int>{1, 5, 3, 3, 7}));
    EXPECT_EQ(tagOf(table.find(items[2])), 0) << "equal elements keep their order";
    // One reference from items and one from the table: moving entries between buckets neither adds
    // nor drops any.
    EXPECT_EQ(items[0]->getRefCount(), 2);

    // A request for no buckets is raised to one, because the five entries need somewhere to stay.
    ASSERT_TRUE(table.rehash(0));
    EXPECT_EQ(table.getSize(), 1);
    EXPECT_EQ(table.count(), 5);
}

TEST_F(CmHashTableTest, GrowingTableStaysFast)
{
    constexpr int kCount = 100000;
    CmHashTable fixed(50);
    CmHashTable growing(50, CmHashGrowth::grow);
    growing.setOwnership(CmContainer::kOwned);
    for (int value = 0; value < kCount; ++value)
        ASSERT_TRUE(growing.add(new HashedItem(value)));
    EXPECT_EQ(growing.count(), kCount);
    // At least half as many buckets as elements means no more than two entries to a bucket on
    // average.
    EXPECT_GE(growing.getSize(), kCount / 2);
    EXPECT_EQ(fixed.getSize(), 50);

    // Lookups touch one short bucket: 10^5 of them are quick.
    HashedItem probe;
    for (int value = 0; value < kCount; ++value) {
        // The probe can change its value between searches because it is not stored; an element in
        // the table would end up in the wrong bucket.
        probe.value = value;
        ASSERT_TRUE(growing.contains(&probe)) << value;
    }
    probe.value = kCount;
    EXPECT_FALSE(growing.contains(&probe));
}

// ---------------------------------------------------------------------------

TEST_F(CmHashDictionaryTest, KeysAreUnique)
{
    // The first and third items are equal, so the third serves as a repeated key that is a
    // different object.
    Hashed items{1, 2, 1};
    {
        CmHashDictionary dictionary(10);
        EXPECT_TRUE(dictionary.add(items[0], items[1]));
        EXPECT_FALSE(dictionary.add(items[2], items[1])) << "equal key";
        EXPECT_FALSE(dictionary.add(nullptr, items[1]));

        auto* refused = new CmAssociation(items[2], items[0]);
        // A refusal must not take over the association, so the test still holds its single
        // reference and drops it itself.
        EXPECT_FALSE(dictionary.add(refused));
        EXPECT_EQ(refused->getRefCount(), 1) << "a refused association is left alone";
        refused->removeReference();
        EXPECT_FALSE(dictionary.add(items[0])) << "not an association";
        CmAssociation nullKey(nullptr, items[0]);
        EXPECT_FALSE(dictionary.add(&nullKey));

        EXPECT_EQ(dictionary.count(), 1);
        // None of the refused calls left a reference behind. nullKey still points to the first
        // item here, so an association on its own does not count as a holder.
        for (HashedItem* item : items.items)
            EXPECT_EQ(item->getRefCount(), 1);

        // An equal key reaches the entry in three ways: lookup() gives the value, find() the
        // stored key, and findAssociation() the pair.
        EXPECT_EQ(dictionary.lookup(items[2]), items[1]);
        EXPECT_EQ(dictionary.find(items[2]), items[0]) << "the stored key";
        ASSERT_NE(dictionary.findAssociation(items[2]), nullptr);
        EXPECT_EQ(dictionary.findAssociation(items[2])->getValue(), items[1]);
        EXPECT_TRUE(dictionary.contains(items[2]));
        EXPECT_EQ(dictionary.countEqual(items[2]), 1);
        // This item is in the dictionary as a value only, and lookup() goes by keys.
        EXPECT_EQ(dictionary.lookup(items[1]), nullptr);
        EXPECT_EQ(dictionary.lookup(nullptr), nullptr);
    }
    for (HashedItem* item : items.items)
        EXPECT_EQ(item->getRefCount(), 1) << "mode 0 leaves keys and values alone";
}

TEST_F(CmHashDictionaryTest, SharedModeReferences)
{
    auto* key1 = new HashedItem(1);
    auto* key2 = new HashedItem(2);
    auto* value1 = new HashedItem(10);
    auto* value2 = new HashedItem(20);
    {
        CmHashDictionary dictionary(4);
        dictionary.setOwnership(CmContainer::kShared);
        EXPECT_TRUE(dictionary.add(key1, value1));
        auto* association = new CmAssociation(key2, value2);
        EXPECT_TRUE(dictionary.add(association));
        // The creator's reference and the dictionary's; once the creator drops its own, the
        // dictionary alone keeps the association alive.
        EXPECT_EQ(association->getRefCount(), 2);
        association->removeReference();
        EXPECT_EQ(key1->getRefCount(), 2);
        EXPECT_EQ(value2->getRefCount(), 2);

        // The old value gets its reference back, from 2 to 1, and the new one rises from 2 to 3:
        // the caller's and one for each of the two entries that now use it.
        EXPECT_TRUE(dictionary.setValue(key1, value2));
        EXPECT_EQ(value1->getRefCount(), 1);
        EXPECT_EQ(value2->getRefCount(), 3);
        // value1 is not a key here, and setValue() changes existing entries without creating new
        // ones.
        EXPECT_FALSE(dictionary.setValue(value1, value1));

        EXPECT_TRUE(dictionary.remove(key2));
        EXPECT_EQ(key2->getRefCount(), 1);
        // The entry of key2 gave up its reference to the value, and the one under key1 remains
        // beside the caller's.
        EXPECT_EQ(value2->getRefCount(), 2);
        EXPECT_FALSE(dictionary.remove(key2));

        dictionary.removeAll();
        EXPECT_EQ(dictionary.getOwnership(), CmContainer::kShared) << "removeAll keeps the mode";
        EXPECT_EQ(key1->getRefCount(), 1);
        EXPECT_EQ(value2->getRefCount(), 1);

        // Still shared: the dictionary holds its own references.
        EXPECT_TRUE(dictionary.add(key2, value1));
        // After these two releases the dictionary holds the last references, so the lookups below
        // fail if it did not take its own.
        key2->removeReference();
        value1->removeReference();
        EXPECT_EQ(valueOf(dictionary.lookup(key1)), -1);
        HashedItem probe(2);
        EXPECT_EQ(valueOf(dictionary.lookup(&probe)), 10);
    }
    // key2 and value1 ended with the dictionary, leaving key1 and value2 to be released by hand.
    EXPECT_EQ(CountedItem::live(), 2);
    key1->removeReference();
    value2->removeReference();
}

TEST_F(CmHashDictionaryTest, OwnedModeReleasesKeysAndValues)
{
    CmHashDictionary dictionary(4);
    dictionary.setOwnership(CmContainer::kOwned);
    for (int key = 0; key < 6; ++key)
        dictionary.add(new HashedItem(key), new HashedItem(100 + key));
    // Six keys and six values, whose only references now belong to the dictionary.
    EXPECT_EQ(CountedItem::live(), 12);

    HashedItem probe(3);
    EXPECT_TRUE(dictionary.remove(&probe));
    // Twelve and the probe make 13, and the removed pair takes 2 away. Each later removal also
    // lowers the total by 2.
    EXPECT_EQ(CountedItem::live(), 11) << "probe included";

    std::unique_ptr<CmIterator> iterator(dictionary.newIterator());
    EXPECT_TRUE(dictionary.removeCurrent(iterator.get()));
    EXPECT_EQ(CountedItem::live(), 9);
    EXPECT_FALSE(iterator->done()) << "the iterator moved on";
    // The iterator goes before the next removal, which might otherwise free the entry it stands
    // on.
    iterator.reset();
    EXPECT_TRUE(dictionary.removeAt(1));
    EXPECT_EQ(CountedItem::live(), 7);

    dictionary.removeAll();
    EXPECT_EQ(dictionary.getOwnership(), CmContainer::kOwned);
    EXPECT_EQ(CountedItem::live(), 1);
    // Added after removeAll() and not released here: the mode is still owned, so the dictionary's
    // destructor has to free the pair.
    dictionary.add(new HashedItem(7), new HashedItem(8));
}

TEST_F(CmHashDictionaryTest, NotOwnedModeFreesItsAssociations)
{
    Hashed items{1, 2, 3, 4, 5, 6};
    CmHashDictionary dictionary(3);
    // The dictionary makes these associations itself, so even in not-owned mode it must free them,
    // though not the keys and values inside.
    dictionary.add(items[0], items[1]);
    dictionary.add(items[2], items[3]);
    dictionary.add(items[4], items[5]);
    EXPECT_TRUE(dictionary.remove(items[0]));
    // With 3 buckets, key 3 is in bucket 0 and so comes first; key 5 is the one left.
    EXPECT_TRUE(dictionary.removeAt(0));
    EXPECT_EQ(dictionary.count(), 1);
    for (HashedItem* item : items.items)
        EXPECT_EQ(item->getRefCount(), 1);
    // Sanitizer builds report associations that were not freed.
}

TEST_F(CmHashDictionaryTest, CopiesAreIndependent)
{
    for (int16_t mode : {CmContainer::kNotOwned, CmContainer::kOwned, CmContainer::kShared}) {
        Hashed items{1, 10, 2, 20};
        {
            CmHashDictionary source(5);
            source.setOwnership(mode);
            source.add(items[0], items[1]);
            source.add(items[2], items[3]);
            // Owned mode takes over one reference from each key and value, and items releases one
            // at the end too, so two are needed. In shared mode the dictionary adds its own.
            if (mode == CmContainer::kOwned)
                for (HashedItem* item : items.items)
                    item->addReference(); // the dictionary's own

            CmHashDictionary copy(source);
            EXPECT_EQ(copy.getOwnership(), mode);
            EXPECT_EQ(forwardKeys(copy), forwardKeys(source));
            // Owned mode clones the value, so the pointer differs while the number is still 10;
            // the other modes share the object.
            EXPECT_EQ(copy.lookup(items[0]) == items[1], mode != CmContainer::kOwned);
            EXPECT_EQ(valueOf(copy.lookup(items[0])), 10);

            // Changing a value in the copy must not show in the source, which holds only if each
            // dictionary has associations of its own.
            copy.setValue(items[0], nullptr);
            EXPECT_EQ(valueOf(source.lookup(items[0])), 10) << "mode " << mode;

            CmHashDictionary assigned(1);
            assigned = source;
            EXPECT_EQ(assigned.getSize(), 5);
            EXPECT_EQ(forwardKeys(assigned), forwardKeys(source));
        }
        // All three dictionaries are gone, so what remains is the reference held by items.
        for (HashedItem* item : items.items)
            EXPECT_EQ(item->getRefCount(), 1) << "mode " << mode;
    }
}

TEST_F(CmHashDictionaryTest, GrowingDictionary)
{
    CmHashDictionary dictionary(10, CmHashGrowth::grow);
    dictionary.setOwnership(CmContainer::kOwned);
    for (int key = 0; key < 20000; ++key)
        ASSERT_TRUE(dictionary.add(new HashedItem(key), new HashedItem(key * 2)));
    EXPECT_GE(dictionary.getSize(), 10000);
    HashedItem probe(12345);
    EXPECT_EQ(valueOf(dictionary.lookup(&probe)), 24690);
    probe.value = 0;
    // The probe equals the stored key 0 and is refused. Accepted, it would be a stack object under
    // a dictionary that releases what it owns.
    EXPECT_FALSE(dictionary.add(&probe, nullptr));
}

// ---------------------------------------------------------------------------

namespace {

std::string writtenForm(CmObject* object)
{
    FMemoryStream stream;
    // The flag selects the direction: true here for writing, false in readForm for reading.
    FObjectArchive archive(&stream, true);
    EXPECT_TRUE(archive.writeObject(object));
    // The length is passed explicitly, because the bytes may contain zeros that would end a C
    // string early.
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

CmObject* readForm(std::string bytes, const char* className, int32_t* status)
{
    // bytes is a by-value copy that lives until the function returns, so the stream has its data
    // for the whole read.
    FMemoryStream stream(bytes.data(), int32_t(bytes.size()));
    FObjectArchive archive(&stream, false);
    CmObject* object = archive.readObject(className);
    *status = archive.getStatus();
    return object;
}

std::string textOf(CmObject* object)
{
    const CmString* string = cmCast<CmString>(object);
    // Anything that is not a CmString reads as "null", so a failed lookup shows up as a text
    // mismatch.
    return string ? string->text() : "null";
}

} // namespace

TEST_F(CmHashDictionaryTest, ArchiveRoundTrip)
{
    for (int16_t mode : {CmContainer::kOwned, CmContainer::kShared}) {
        SCOPED_TRACE(mode);
        std::string bytes;
        {
            CmHashDictionary dictionary(20);
            dictionary.setOwnership(mode);
            for (const char* text : {"alpha", "beta", "gamma"}) {
                auto* key = new CmString(text);
                // Skips the first letter, so each value differs from its key yet can be predicted:
                // "beta" maps to "eta".
                auto* value = new CmString(text + 1);
                dictionary.add(key, value);
                // Shared mode added references of its own, so the test drops the ones from new; in
                // owned mode they were taken over. Either way the dictionary is then the sole
                // holder.
                if (mode == CmContainer::kShared) {
                    key->removeReference();
                    value->removeReference();
                }
            }
            // Only the bytes leave this scope. The dictionary and its strings are destroyed before
            // reading starts, so what comes back is built from the bytes alone.
            bytes = writtenForm(&dictionary);
        }
        int32_t status = 0;
        CmObject* object = readForm(bytes, "CmHashDictionary", &status);
        EXPECT_EQ(status, FArchive::kOk);
        auto* back = cmCast<CmHashDictionary>(object);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getOwnership(), mode);
        EXPECT_EQ(back->count(), 3);
        CmString beta("beta");
        EXPECT_EQ(textOf(back->lookup(&beta)), "eta");
        // Removing an entry by key and another by iterator checks that what was read is held with
        // the right references for the restored mode.
        EXPECT_TRUE(back->remove(&beta));
        std::unique_ptr<CmIterator> iterator(back->newIterator());
        EXPECT_TRUE(back->removeCurrent(iterator.get()));
        iterator.reset();
        // Whatever is left goes with the dictionary (the sanitizer checks).
        object->removeReference();
    }
}

TEST_F(CmHashTableTest, ArchiveRoundTripAndRepeatedKeys)
{
    CmHashTable table(5);
    table.setOwnership(CmContainer::kOwned);
    for (const char* text : {"x", "y", "x"})
        table.add(new CmString(text));
    int32_t status = 0;
    CmObject* object = readForm(writtenForm(&table), "CmHashTable", &status);
    auto* back = cmCast<CmHashTable>(object);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->count(), 3) << "a table keeps equal elements";
    CmString x("x");
    EXPECT_EQ(back->countEqual(&x), 2);
    object->removeReference();

    // A dictionary refuses a stored repeated key, and nothing read is kept.
    CmHashDictionary dictionary(5);
    dictionary.setOwnership(CmContainer::kOwned);
    dictionary.add(new CmString("k1"), new CmString("v1"));
    dictionary.add(new CmString("k2"), new CmString("v2"));
    std::string bytes = writtenForm(&dictionary);
    size_t at = bytes.find("k2");
    ASSERT_NE(at, std::string::npos);
    // Turns the stored key "k2" into "k1" without changing its length, so the repeated key is what
    // the reader meets.
    bytes[at + 1] = '1';
    EXPECT_EQ(readForm(bytes, "CmHashDictionary", &status), nullptr);
    EXPECT_NE(status, FArchive::kOk);
}
