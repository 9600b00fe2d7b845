/*
 * Checks a dictionary built as a linked list whose elements are associations, each pairing a key
 * with a value. Keys are compared by content, so the tests search with separate probe objects on
 * the stack. The ownership mode decides what becomes of keys and values on removal, destruction
 * and copying, and most checks here read reference counts or the number of live items to show it.
 * Calls inherited from the list work on associations and treat keys and values differently from
 * the dictionary's own calls.
 */
#include "framework/foundation/CmDictionary.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "tests/framework/core/ContainerTestObjects.h"
#include "tests/framework/foundation/ListTestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using DictionaryTest = CountedItemTest;

// Keys in iteration order.
std::vector<int> keysOf(const CmDictionary& dictionary)
{
    std::vector<int> keys;
    // The iterator is allocated for the caller, who must delete it. next returns the current
    // association and moves on, so done has to be asked first.
    CmIterator* iterator = dictionary.newIterator();
    while (!iterator->done())
        keys.push_back(valueOf(static_cast<CmAssociation*>(iterator->next())->getKey()));
    delete iterator;
    return keys;
}

// An owning dictionary of key k -> value 10 k.
void fill(CmDictionary& dictionary, std::initializer_list<int> keys)
{
    // The dictionary takes over the references that came with new, so tests do not release these
    // items. Each key adds two live items. A failed ASSERT leaves this helper but not the test
    // that called it.
    dictionary.setOwnership(CmContainer::kOwned);
    for (int key : keys)
        ASSERT_TRUE(dictionary.add(new CountedItem(key), new CountedItem(10 * key)));
}

TEST_F(DictionaryTest, ClassRecord)
{
    CmClassRecord* record = CmClassRegistry::getInstance()->findClass("CmDictionary");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->base->getName(), "CmDLinkedList");
    CmObject* made = record->createInstance();
    ASSERT_NE(made, nullptr);
    for (const char* name : {"CmDictionary", "CmDLinkedList", "CmContainer", "CmObject"})
        EXPECT_TRUE(made->isTypeOf(name)) << name;
    made->removeReference();
}

TEST_F(DictionaryTest, LookupsByKey)
{
    CmDictionary dictionary;
    fill(dictionary, {1, 2, 3});
    CountedItem two(2);
    CountedItem absent(7);
    // There are several ways to ask with one probe: lookup gives the value, find the stored key,
    // and findAssociation the entry that holds both.
    EXPECT_EQ(valueOf(dictionary.lookup(&two)), 20);
    EXPECT_EQ(dictionary.lookup(&absent), nullptr);
    EXPECT_EQ(dictionary.lookup(nullptr), nullptr);
    EXPECT_EQ(valueOf(dictionary.find(&two)), 2);
    EXPECT_NE(dictionary.find(&two), &two) << "the stored key";
    EXPECT_EQ(valueOf(dictionary.findAssociation(&two)->getValue()), 20);
    EXPECT_TRUE(dictionary.contains(&two));
    EXPECT_FALSE(dictionary.contains(&absent));
    EXPECT_EQ(dictionary.countEqual(&two), 1);
    EXPECT_EQ(dictionary.countEqual(&absent), 0);

    CountedItem thirty(30);
    // keyOf searches the other way, from a value equal to 30 back to its key 3.
    EXPECT_EQ(valueOf(dictionary.keyOf(&thirty)), 3);
    EXPECT_EQ(dictionary.keyOf(&absent), nullptr);
    EXPECT_EQ(keysOf(dictionary), (std::vector<int>{1, 2, 3}));
}

TEST_F(DictionaryTest, EqualKeyIsRefusedAndTheFirstValueStays)
{
    CmDictionary dictionary;
    fill(dictionary, {1});
    auto* key = new CountedItem(1);
    auto* value = new CountedItem(99);
    // A refused add takes nothing over, so key and value still belong to the test, which releases
    // them at the end.
    EXPECT_FALSE(dictionary.add(key, value));
    // The refused key equals the stored one and therefore finds the first value, 10 and not 99.
    EXPECT_EQ(valueOf(dictionary.lookup(key)), 10);
    EXPECT_EQ(dictionary.count(), 1);
    EXPECT_FALSE(dictionary.add(nullptr, value)) << "a null key could never be found";
    key->removeReference();
    value->removeReference();
}

TEST_F(DictionaryTest, AddElementTakesOnlyAssociationsWithNewKeys)
{
    CmDictionary dictionary;
    fill(dictionary, {1});
    CountedItem plain(5);
    EXPECT_FALSE(dictionary.add(&plain));
    EXPECT_FALSE(dictionary.add(static_cast<CmObject*>(nullptr)));

    CountedItem key(1);
    // These associations can live on the stack because the dictionary refuses them and keeps no
    // pointer to them.
    CmAssociation sameKey(&key, nullptr);
    EXPECT_FALSE(dictionary.add(&sameKey));
    CmAssociation noKey(nullptr, &plain);
    EXPECT_FALSE(dictionary.add(&noKey));

    auto* association = new CmAssociation(new CountedItem(2), new CountedItem(20));
    EXPECT_TRUE(dictionary.add(association));
    // The association itself becomes the entry; no new one is made around its key and value.
    EXPECT_EQ(dictionary.findAssociation(association->getKey()), association);
    EXPECT_EQ(dictionary.count(), 2);
}

TEST_F(DictionaryTest, RemoveReleasesKeyAndValueByMode)
{
    struct Case
    {
        int16_t mode;
        // This is counted beyond the one reference the test keeps. In mode kNotOwned the reference
        // from new survives, so 1 + 1 = 2 is expected; the other two modes release it, leaving 1 +
        // 0 = 1.
        int references; // each object's count after removal
    };
    for (Case c : {Case{CmContainer::kNotOwned, 1}, Case{CmContainer::kOwned, 0}, Case{CmContainer::kShared, 0}}) {
        SCOPED_TRACE(c.mode);
        auto* key = new CountedItem(1);
        auto* value = new CountedItem(10);
        // Keep the objects alive for the count in the releasing modes.
        key->addReference();
        value->addReference();
        {
            // The dictionary is destroyed before the counts are read, so a second release of the
            // removed pair would show as well.
            CmDictionary dictionary;
            dictionary.setOwnership(c.mode);
            ASSERT_TRUE(dictionary.add(key, value));
            EXPECT_EQ(key->getRefCount(), 2) << "no reference taken on entry";
            CountedItem probe(1);
            CountedItem absent(2);
            EXPECT_FALSE(dictionary.remove(&absent));
            EXPECT_TRUE(dictionary.remove(&probe));
            EXPECT_TRUE(dictionary.isEmpty());
        }
        EXPECT_EQ(key->getRefCount(), 1 + c.references);
        EXPECT_EQ(value->getRefCount(), 1 + c.references);
        key->removeReference();
        value->removeReference();
        // In this mode the reference from new was never handed over, so the test has to return it
        // too, or both items would leak.
        if (c.mode == CmContainer::kNotOwned) {
            key->removeReference();
            value->removeReference();
        }
    }
}

TEST_F(DictionaryTest, AnAssociationOfTheDictionaryCanBeRemovedDirectly)
{
    CmDictionary dictionary;
    fill(dictionary, {1, 2});
    CountedItem two(2);
    CmAssociation* association = dictionary.findAssociation(&two);
    // Passing the stored association removes that very entry, with no need for an equal key.
    EXPECT_TRUE(dictionary.remove(association));
    EXPECT_EQ(keysOf(dictionary), (std::vector<int>{1}));
    // The three are the remaining key and value and the probe two.
    EXPECT_EQ(CountedItem::live(), 3) << "key and value released with their entry";
}

TEST_F(DictionaryTest, ReplaceValue)
{
    CmDictionary dictionary;
    fill(dictionary, {1});
    CountedItem key(1);
    CountedItem absent(2);
    auto* value = new CountedItem(11);
    // The failed call does not take the value, so the same object can be offered again on the next
    // line.
    EXPECT_FALSE(dictionary.replaceValue(&absent, value));
    EXPECT_TRUE(dictionary.replaceValue(&key, value));
    // Still alive are the stored key, the new value 11 and the two items on the stack; the old
    // value 10 is gone.
    EXPECT_EQ(CountedItem::live(), 4) << "the old value was released";
    // Releasing the old value here would destroy the object that is being stored, and the lookup
    // below would read a dead item.
    EXPECT_TRUE(dictionary.replaceValue(&key, value)) << "the same value: nothing released";
    EXPECT_EQ(valueOf(dictionary.lookup(&key)), 11);
}

TEST_F(DictionaryTest, RemoveAllAndDestructionReleaseEverythingOwned)
{
    {
        CmDictionary dictionary;
        fill(dictionary, {1, 2, 3});
        dictionary.removeAll();
        EXPECT_EQ(CountedItem::live(), 0);
        // This must be checked before the next fill, which sets the mode itself. The second fill
        // shows that an emptied dictionary can be used again.
        EXPECT_EQ(dictionary.getOwnership(), CmContainer::kOwned) << "the mode stays";
        fill(dictionary, {4, 5});
    }
    EXPECT_EQ(CountedItem::live(), 0);
}

TEST_F(DictionaryTest, SharedModeKeepsTheCallersAssociationReference)
{
    auto* association = new CmAssociation(new CountedItem(1), new CountedItem(10));
    {
        CmDictionary dictionary;
        dictionary.setOwnership(CmContainer::kShared);
        ASSERT_TRUE(dictionary.add(association));
        // In shared mode the dictionary adds its own reference to an association it is given: 1
        // becomes 2.
        EXPECT_EQ(association->getRefCount(), 2);
    }
    // Key and value were handed over and released; the association is the caller's.
    EXPECT_EQ(association->getRefCount(), 1);
    // This is read before the test drops the association, so it was the dictionary that released
    // key and value.
    EXPECT_EQ(CountedItem::live(), 0);
    association->removeReference();
}

TEST_F(DictionaryTest, InheritedRemovalsLeaveKeyAndValue)
{
    CmDictionary dictionary;
    fill(dictionary, {1, 2});
    CountedItem* key = nullptr;
    CountedItem* value = nullptr;
    {
        // Key and value are fetched now because the entry can no longer be reached through the
        // dictionary once it is removed.
        auto* association = static_cast<CmAssociation*>(dictionary.at(0));
        key = static_cast<CountedItem*>(association->getKey());
        value = static_cast<CountedItem*>(association->getValue());
    }
    // removeAt comes from the list and unlinks the entry without releasing its key and value, even
    // in owned mode. Four items stay alive, and the first pair now has to be released by hand.
    EXPECT_TRUE(dictionary.removeAt(0));
    EXPECT_EQ(keysOf(dictionary), (std::vector<int>{2}));
    EXPECT_EQ(CountedItem::live(), 4);
    key->removeReference();
    value->removeReference();
}

TEST_F(DictionaryTest, CopiesHaveAssociationsOfTheirOwn)
{
    // Whatever the mode, destroying one dictionary must leave the other whole
    // and nothing may be released twice.
    for (int16_t mode : {CmContainer::kNotOwned, CmContainer::kOwned, CmContainer::kShared}) {
        SCOPED_TRACE(mode);
        Items keys{1, 2};
        Items values{10, 20};
        // In the owned and shared modes the dictionary will release what it holds, while the
        // fixture's item lists hold the references from creation. The extra reference keeps the
        // two from releasing the same one.
        if (mode != CmContainer::kNotOwned) {
            // The source dictionary is handed a reference of its own.
            for (CountedItem* item : keys.items)
                item->addReference();
            for (CountedItem* item : values.items)
                item->addReference();
        }
        auto source = std::make_unique<CmDictionary>();
        source->setOwnership(mode);
        source->add(keys[0], values[0]);
        source->add(keys[1], values[1]);
        {
            CmDictionary copy(*source);
            EXPECT_EQ(copy.getOwnership(), mode);
            EXPECT_EQ(keysOf(copy), (std::vector<int>{1, 2}));
            // Copies must not share associations, or destroying one dictionary would take entries
            // away from the other.
            EXPECT_NE(copy.at(0), source->at(0));
            CountedItem probe(2);
            EXPECT_EQ(valueOf(copy.lookup(&probe)), 20);
            if (mode == CmContainer::kOwned) {
                // An owning copy holds a clone that equals the key but is another object, so both
                // dictionaries can release their own.
                EXPECT_NE(copy.find(&probe), keys[1]) << "clones";
            }
        }
        // The copy has just been destroyed and the source must still answer. Below the roles are
        // swapped: the source goes first and the assigned dictionary has to survive.
        EXPECT_EQ(valueOf(source->lookup(keys[0])), 10);
        CmDictionary assigned;
        assigned = *source;
        source.reset();
        CountedItem probe(1);
        EXPECT_EQ(valueOf(assigned.lookup(&probe)), 10);
    }
}

TEST_F(DictionaryTest, ArchiveRoundTrip)
{
    // The counter is static, so it is reset in case an earlier test left it at another value.
    TestLink::live() = 0;
    auto* stream = new FMemoryStream();
    {
        CmDictionary dictionary;
        dictionary.setOwnership(CmContainer::kOwned);
        for (int32_t key : {1, 2})
            dictionary.add(new TestLink(key), new TestLink(10 * key));
        FBinaryArchive writer(stream, true);
        ASSERT_TRUE(writer.writeObject(&dictionary));
    }
    stream->rewind();
    {
        FBinaryArchive reader(stream, false);
        CmObject* loaded = reader.readObject("CmDictionary");
        ASSERT_NE(loaded, nullptr);
        auto* dictionary = static_cast<CmDictionary*>(loaded);
        // The ownership mode travels with the archive. A loaded dictionary has to own its items,
        // since nothing else holds the objects created while reading.
        EXPECT_EQ(dictionary->getOwnership(), CmContainer::kOwned);
        EXPECT_EQ(dictionary->count(), 2);
        TestLink two(2);
        EXPECT_EQ(linkValue(dictionary->lookup(&two)), 20);
        // Dropping the dictionary releases the loaded keys and values, and the probe two ends with
        // the block, so the count can reach 0.
        loaded->removeReference();
    }
    stream->release();
    EXPECT_EQ(TestLink::live(), 0) << "keys and values released with the loaded dictionary";
}

} // namespace
