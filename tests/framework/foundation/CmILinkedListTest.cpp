/*
 * Checks a linked list that is chained through getNext and can still be walked backwards by its
 * iterator. The tests insert, remove, replace, copy and archive links, then compare the values in
 * order and have expectConsistent check count, ends and both walking directions. Ownership is
 * followed through reference counts and the number of live TestLink objects. The fixture base and
 * value helpers come from ListTestObjects.h.
 */
#include "framework/foundation/CmILinkedList.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "tests/framework/foundation/ListTestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ILinkedListTest : public TestLinkTest
{
protected:
    // An owning list of new links with the given values.
    static void fill(CmILinkedList& list, std::initializer_list<int32_t> values)
    {
        // Setting the mode first makes the list responsible for the new links, to which the test
        // keeps no pointer.
        list.setOwnership(CmContainer::kOwned);
        for (int32_t value : values)
            ASSERT_TRUE(list.append(new TestLink(value)));
    }

    // Count, ends and chain agree, walked both ways.
    static void expectConsistent(const CmILinkedList& list)
    {
        std::vector<int32_t> forward = valuesForward(list);
        // Stops here on a wrong count, because the checks below use count() to index the last
        // link.
        ASSERT_EQ(int32_t(forward.size()), list.count());
        std::vector<int32_t> backward = valuesBackward(list);
        // The backward walk must mirror the forward one; a step back that skipped or repeated a
        // link would show here.
        EXPECT_EQ(std::vector<int32_t>(forward.rbegin(), forward.rend()), backward);
        if (list.isEmpty()) {
            EXPECT_EQ(list.getFirst(), nullptr);
            EXPECT_EQ(list.getLast(), nullptr);
        } else {
            EXPECT_EQ(list.getFirst(), list.at(0));
            EXPECT_EQ(list.getLast(), list.at(list.count() - 1));
            EXPECT_EQ(list.getLast()->getNext(), nullptr);
        }
    }
};

TEST_F(ILinkedListTest, ClassRecordsAndFactories)
{
    struct Case
    {
        const char* name;
        const char* base;
    };
    // Pairs a class name with the name of its direct base, as the registry should report them.
    for (Case c : {Case{"CmILink", "CmObject"}, Case{"CmILinkedList", "CmContainer"}}) {
        SCOPED_TRACE(c.name);
        CmClassRecord* record = CmClassRegistry::getInstance()->findClass(c.name);
        // Fatal on purpose, since the next lines dereference the record.
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->base->getName(), c.base);
        EXPECT_EQ(record->version, 0);
        CmObject* made = record->createInstance();
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassName(), c.name);
        EXPECT_TRUE(made->isTypeOf("CmObject"));
        made->removeReference();
    }
    CmILinkedList list;
    EXPECT_TRUE(list.isTypeOf("CmContainer"));
    // The similar name does not make it a subclass, so code that tests for CmLinkedList will not
    // accept this list.
    EXPECT_FALSE(list.isTypeOf("CmLinkedList"));
}

TEST_F(ILinkedListTest, InsertionsKeepOrderAndEnds)
{
    CmILinkedList list;
    fill(list, {2, 4});
    // Is not in the list itself. The insertions look for a link equal to it, so the 4 already in
    // the list serves as the place to insert.
    TestLink reference(4);
    EXPECT_TRUE(list.prepend(new TestLink(1)));
    EXPECT_TRUE(list.insertBefore(&reference, new TestLink(3)));
    EXPECT_TRUE(list.insertAfter(&reference, new TestLink(6)));
    // The list is {1, 2, 3, 4, 6} at this point. Index 4 holds the 6, and the 5 takes its place
    // and pushes it back.
    EXPECT_TRUE(list.insertAt(4, new TestLink(5)));
    EXPECT_EQ(valuesForward(list), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    expectConsistent(list);

    // Declared after the list, so it is destroyed before the list it walks.
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->last();
    // Inserting behind the last link must also move the list's last pointer, which
    // expectConsistent checks below.
    EXPECT_TRUE(list.insertAfter(iterator.get(), new TestLink(7)));
    iterator->first();
    EXPECT_TRUE(list.insertBefore(iterator.get(), new TestLink(0)));
    EXPECT_EQ(valuesForward(list), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    expectConsistent(list);
}

TEST_F(ILinkedListTest, RefusedInsertionsTakeNothing)
{
    CmILinkedList list;
    TestLink loose(9);
    // Equals the first link once the list is filled, so the later refusal with this reference is
    // due to the null link alone.
    TestLink reference(1);
    // Empty list: nothing to stand beside.
    EXPECT_FALSE(list.insertAfter(&reference, &loose));
    // insertAt needs a link already standing at the index, so even 0 is refused while the list is
    // empty. With two links only 0 and 1 are accepted.
    EXPECT_FALSE(list.insertAt(0, &loose));
    EXPECT_FALSE(list.append(nullptr));
    EXPECT_FALSE(list.prepend(nullptr));

    fill(list, {1, 2});
    TestLink absent(7);
    EXPECT_FALSE(list.insertAfter(&absent, &loose));
    EXPECT_FALSE(list.insertBefore(&absent, &loose));
    EXPECT_FALSE(list.insertAt(2, &loose)) << "appending is add's job";
    EXPECT_FALSE(list.insertAt(-1, &loose));
    EXPECT_FALSE(list.insertAfter(&reference, nullptr));
    EXPECT_EQ(list.count(), 2);
    // A refused link must come back untouched, with no pointer into the list.
    EXPECT_EQ(loose.getNext(), nullptr);
}

TEST_F(ILinkedListTest, PlainObjectIsRefused)
{
    CmILinkedList list;
    // add accepts a CmObject* at compile time, so the list has to check at run time that the
    // object is a link.
    CmObject plain;
    EXPECT_FALSE(list.add(&plain));
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(ILinkedListTest, ContainerSearchesAnswerNothingButLinkSearchesWork)
{
    CmILinkedList list;
    fill(list, {1, 2, 3, 2});
    TestLink probe(2);
    // The general container calls find nothing in this list, even when handed one of its own
    // links. Callers need the link searches further down.
    EXPECT_FALSE(list.remove(list.at(1))) << "remove never removes";
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.find(&probe), nullptr);
    EXPECT_FALSE(list.contains(&probe));
    EXPECT_EQ(list.countEqual(&probe), 0);

    // Two links hold a 2, at index 1 and 3. Searches by equality give the first of them, while
    // containsIdentical recognises the second by its address.
    EXPECT_EQ(list.findEqual(&probe), list.at(1));
    EXPECT_TRUE(list.containsEqual(&probe));
    EXPECT_EQ(list.countEqualLinks(&probe), 2);
    EXPECT_EQ(list.indexOf(&probe), 1);
    EXPECT_TRUE(list.containsIdentical(list.at(3)));
    EXPECT_EQ(list.findEqual(nullptr), nullptr);
    // The cast picks the overload for objects; indexOf also takes an iterator.
    EXPECT_EQ(list.indexOf(static_cast<CmObject*>(nullptr)), -1);
}

TEST_F(ILinkedListTest, RemovalsClearNextAndReleaseByMode)
{
    // Links the test owns too, so the list's releases can be counted.
    std::vector<TestLink*> links;
    // The link with value n sits at links[n - 1], which the index checks below rely on.
    for (int32_t value : {1, 2, 3, 4, 5})
        links.push_back(new TestLink(value));
    CmILinkedList list;
    list.setOwnership(CmContainer::kShared);
    for (TestLink* link : links)
        list.append(link);
    EXPECT_EQ(links[0]->getRefCount(), 2);

    TestLink probe(3);
    // Takes out links[2]. Its count falls from 2 to 1, which leaves just the test's own reference.
    EXPECT_TRUE(list.removeEqual(&probe));
    EXPECT_EQ(links[2]->getNext(), nullptr);
    EXPECT_EQ(links[2]->getRefCount(), 1) << "released as mode 2 says";
    EXPECT_FALSE(list.removeEqual(&probe));

    EXPECT_TRUE(list.removeLink(links[4])); // the last one
    // With the 5 gone, the last pointer has to step back to the link before it, the 4.
    EXPECT_EQ(list.getLast(), links[3]);
    EXPECT_FALSE(list.removeLink(links[4]));

    // Unlike removeEqual and removeLink, this call does not release the link, so the count stays
    // at 2 until the caller drops the reference it was handed.
    CmILink* first = list.removeFirst();
    EXPECT_EQ(first, links[0]);
    EXPECT_EQ(first->getNext(), nullptr);
    EXPECT_EQ(first->getRefCount(), 2) << "the list's reference goes to the caller";
    first->removeReference();

    // Only {2, 4} is left. The first call removes the 4, after which index 1 is out of range.
    EXPECT_TRUE(list.removeAt(1));
    EXPECT_FALSE(list.removeAt(1));
    EXPECT_EQ(valuesForward(list), (std::vector<int32_t>{2}));
    expectConsistent(list);
    list.removeAll();
    // A count of 1 for all five links shows that each way out of the list gave up exactly one
    // reference.
    for (TestLink* link : links)
        EXPECT_EQ(link->getRefCount(), 1);
    for (TestLink* link : links)
        link->removeReference();
}

TEST_F(ILinkedListTest, RemoveFirstAndLastOfSingleLinkEmptyTheList)
{
    // Runs once from each end. With a single link, either removal has to clear both the first and
    // the last pointer.
    for (bool fromFront : {true, false}) {
        CmILinkedList list;
        auto* link = new TestLink(1);
        list.append(link);
        CmILink* taken = fromFront ? list.removeFirst() : list.removeLast();
        EXPECT_EQ(taken, link);
        EXPECT_EQ(taken->getNext(), nullptr);
        expectConsistent(list);
        EXPECT_EQ(list.removeFirst(), nullptr);
        EXPECT_EQ(list.removeLast(), nullptr);
        taken->removeReference();
    }
}

TEST_F(ILinkedListTest, ReplaceAtKeepsFirstAndTracksLast)
{
    CmILinkedList list;
    fill(list, {1, 2, 3});
    auto* replacement = new TestLink(9);
    // The refused calls must neither keep nor release the replacement, because the same link is
    // used again below.
    EXPECT_FALSE(list.replaceAt(0, replacement)) << "the first link is not replaceable";
    EXPECT_FALSE(list.replaceAt(3, replacement));
    EXPECT_FALSE(list.replaceAt(1, nullptr));
    // Index 2 is the last link, so the last pointer must change along with the chain.
    EXPECT_TRUE(list.replaceAt(2, replacement));
    EXPECT_EQ(list.getLast(), replacement);
    EXPECT_EQ(TestLink::live(), 3) << "the old link was released in mode 1";
    // The list holds the only reference here. Releasing the old link before securing the new one
    // would destroy the link that is being put in.
    EXPECT_TRUE(list.replaceAt(2, replacement)) << "replacing a link by itself";
    EXPECT_EQ(valuesForward(list), (std::vector<int32_t>{1, 2, 9}));
    expectConsistent(list);
}

TEST_F(ILinkedListTest, IteratorWalksBothWaysAndSurvivesRemoveCurrent)
{
    CmILinkedList list;
    fill(list, {1, 2, 3, 4});
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->last();
    EXPECT_EQ(linkValue(iterator->previous()), 4);
    EXPECT_EQ(linkValue(iterator->current()), 3);
    iterator->first();
    // Returns the 1 and steps off the front. From there next() gives null and does not return to
    // the first link.
    EXPECT_EQ(linkValue(iterator->previous()), 1);
    EXPECT_TRUE(iterator->done()) << "before the first link";
    EXPECT_EQ(iterator->next(), nullptr);

    // Removing the even links while walking: the released links are
    // destroyed, and the iterator must go on from their successors.
    iterator->first();
    while (!iterator->done()) {
        // There is no next() after a removal because removeCurrent already moves on; a further
        // step would skip a link. On {1, 2, 3, 4} the walk passes 1, removes 2, passes 3 and
        // removes 4.
        if (linkValue(iterator->current()) % 2 == 0)
            EXPECT_TRUE(list.removeCurrent(iterator.get()));
        else
            iterator->next();
    }
    EXPECT_EQ(valuesForward(list), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(TestLink::live(), 2);
    // The iterator has run off the end, so there is no current link to remove.
    EXPECT_FALSE(list.removeCurrent(iterator.get()));
    expectConsistent(list);
}

TEST_F(ILinkedListTest, IndexOfIteratorAndBounds)
{
    CmILinkedList list;
    fill(list, {5, 6, 7});
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->next();
    EXPECT_EQ(list.indexOf(iterator.get()), 1);
    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.at(3), nullptr);
    EXPECT_EQ(linkValue(list.at(2)), 7);
}

TEST_F(ILinkedListTest, CopiesShareLinksExceptInOwnedMode)
{
    CmILinkedList source;
    fill(source, {1, 2, 3});

    // In owned mode a copy clones each link, so emptying it leaves the source whole.
    CmILinkedList owned(source);
    EXPECT_EQ(owned.getOwnership(), CmContainer::kOwned);
    EXPECT_EQ(valuesForward(owned), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_NE(owned.getFirst(), source.getFirst());
    expectConsistent(owned);
    owned.removeAll();
    EXPECT_EQ(valuesForward(source), (std::vector<int32_t>{1, 2, 3})) << "the clones were independent";

    // Without ownership the copy refers to the very same links, so both lists have the same first
    // and last link.
    source.setOwnership(CmContainer::kNotOwned);
    CmILinkedList shared(source);
    EXPECT_EQ(shared.getFirst(), source.getFirst());
    EXPECT_EQ(shared.getLast(), source.getLast());
    shared.removeAll();
    // Restored once the sharing list is empty, so that source alone releases the three links in
    // the end.
    source.setOwnership(CmContainer::kOwned);

    CmILinkedList assigned;
    fill(assigned, {8});
    assigned = source;
    EXPECT_EQ(valuesForward(assigned), (std::vector<int32_t>{1, 2, 3}));
    // Three links in source and three clones in assigned. The former 8 and the clones of the
    // emptied copy are gone.
    EXPECT_EQ(TestLink::live(), 6);
}

TEST_F(ILinkedListTest, ArchiveRoundTrip)
{
    auto* stream = new FMemoryStream();
    {
        CmILinkedList list;
        fill(list, {4, 5, 6});
        FBinaryArchive writer(stream, true);
        ASSERT_TRUE(writer.writeObject(&list));
    }
    stream->rewind();
    FBinaryArchive reader(stream, false);
    CmObject* loaded = reader.readObject("CmILinkedList");
    ASSERT_NE(loaded, nullptr);
    auto* list = static_cast<CmILinkedList*>(loaded);
    // The mode is stored with the list, so the loaded copy owns its links without being told to.
    EXPECT_EQ(list->getOwnership(), CmContainer::kOwned);
    EXPECT_EQ(valuesForward(*list), (std::vector<int32_t>{4, 5, 6}));
    expectConsistent(*list);
    loaded->removeReference();
    stream->release();
}

TEST_F(ILinkedListTest, ArchiveNamingOneLinkTwiceIsRefused)
{
    // A stored list whose second element refers back to its first: taking it
    // would close the chain into a loop.
    auto* stream = new FMemoryStream();
    {
        auto* link = new TestLink(1);
        FBinaryArchive writer(stream, true);
        stream->writeInt16(CmContainer::kOwned);
        // The count matches the two entries that follow, so load cannot fail for lack of data; the
        // repeated link is the reason.
        stream->writeInt32(2);
        ASSERT_TRUE(writer.writeObject(link));
        ASSERT_TRUE(writer.writeObject(link));
        link->removeReference();
    }
    stream->rewind();
    {
        FBinaryArchive reader(stream, false);
        CmILinkedList list;
        EXPECT_FALSE(list.load(reader));
        // The link accepted before the failure stays, and the list must still be a well-formed
        // chain of one.
        EXPECT_EQ(list.count(), 1);
        expectConsistent(list);
    }
    stream->release();
}

} // namespace
