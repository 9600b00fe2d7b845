/*
 * Checks a doubly linked list whose links carry their own next and previous pointers. Most tests
 * build an owning list through fill, change it, and pass it to expectValues, which walks it in
 * both directions and compares contents, count and ends. Every TestDLink built or destroyed moves
 * one shared counter. The fixture zeroes that counter before a test and expects zero afterwards,
 * so a test must give back each reference it holds on a link before it ends.
 */
#include "framework/foundation/CmIDLinkedList.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FStream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace cmidlinkedlisttest {

// A registered link with a value that counts its live instances, so
// ownership faults show as leaks or early deaths.
class TestDLink : public CmIDLink
{
    CM_DECLARE_REGISTERED_CLASS(TestDLink, CmIDLink)

public:
    // Both constructors count up because the destructor counts down for every instance; an
    // uncounted copy would drive the total below zero.
    explicit TestDLink(int32_t value = 0) : value(value) { ++live(); }
    TestDLink(const TestDLink& other) : CmIDLink(other), value(other.value) { ++live(); }
    ~TestDLink() override { --live(); }

    // Equality goes by value, so a probe on the stack can match a different link inside a list.
    bool isEqual(const CmObject* other) const override
    {
        const TestDLink* link = cmCast<TestDLink>(other);
        return link ? link->value == value : CmObject::isEqual(other);
    }
    int32_t compare(const CmObject* other) const override
    {
        const TestDLink* link = cmCast<TestDLink>(other);
        // An object of another type makes this link the greater one. Among links the values
        // decide: 3 against 5 gives -1, and equal values give 0.
        return !link ? 1 : value < link->value ? -1 : value > link->value ? 1 : 0;
    }
    // Only the value is written, not the neighbours, so the order after loading has to come from
    // the order in which the list stores its links. load must read exactly what save writes.
    bool save(FArchive& archive) override { return archive.stream && archive.stream->writeInt32(value); }
    bool load(FArchive& archive) override { return archive.stream && archive.stream->readInt32(&value); }

    // Returned by reference so that the constructors, the destructor and the fixture's reset all
    // work on the same count.
    static int& live()
    {
        static int count = 0;
        return count;
    }

    int32_t value;
};

CM_REGISTER_CLASS(TestDLink);

namespace {

// The tests use no negative values, so -1 in a result shows an object that is not a TestDLink.
int32_t idLinkValue(CmObject* object)
{
    const TestDLink* link = cmCast<TestDLink>(object);
    return link ? link->value : -1;
}

class IDLinkedListTest : public testing::Test
{
protected:
    // Starting from zero keeps a leak in one test from failing the next one too.
    void SetUp() override { TestDLink::live() = 0; }
    // Runs after the test body has returned, when its local lists and links are already destroyed.
    void TearDown() override { EXPECT_EQ(TestDLink::live(), 0) << "links leaked"; }

    // An owning list of new links with the given values.
    static void fill(CmIDLinkedList& list, std::initializer_list<int32_t> values)
    {
        // The mode is set before the first append so that the list takes over the reference each
        // new link is born with. Links go behind those already present. A failed ASSERT leaves
        // only this helper, and the calling test runs on.
        list.setOwnership(CmContainer::kOwned);
        for (int32_t value : values)
            ASSERT_TRUE(list.append(new TestDLink(value)));
    }

    static std::vector<int32_t> values(const CmIDLinkedList& list)
    {
        std::vector<int32_t> out;
        CmIterator* iterator = list.newIterator();
        // The size test stops a chain that loops: with a count of 3 the walk ends after at most 4
        // values, and the extra one makes the comparison fail instead of hanging the test.
        while (!iterator->done() && out.size() <= size_t(list.count()))
            out.push_back(idLinkValue(iterator->next()));
        delete iterator;
        return out;
    }

    // Count, ends and both chains agree.
    static void expectValues(const CmIDLinkedList& list, std::vector<int32_t> expected)
    {
        EXPECT_EQ(values(list), expected);
        EXPECT_EQ(list.count(), int32_t(expected.size()));
        std::vector<int32_t> backward;
        CmIterator* iterator = list.newIterator();
        // previous() returns the current link and then steps back, so a walk from the last link
        // yields the values in reverse, under the same kind of bound as the forward walk.
        iterator->last();
        while (!iterator->done() && backward.size() <= expected.size())
            backward.push_back(idLinkValue(iterator->previous()));
        delete iterator;
        EXPECT_EQ(backward, std::vector<int32_t>(expected.rbegin(), expected.rend()));
        if (list.isEmpty()) {
            EXPECT_EQ(list.getFirst(), nullptr);
            EXPECT_EQ(list.getLast(), nullptr);
        } else {
            EXPECT_EQ(list.getFirst()->getPrevious(), nullptr);
            EXPECT_EQ(list.getLast()->getNext(), nullptr);
        }
    }

    // The cast is unchecked, so this is meant for lists that hold only CmIDLink objects and for an
    // index within range.
    static CmIDLink* link(const CmIDLinkedList& list, int32_t index)
    {
        return static_cast<CmIDLink*>(list.at(index));
    }
};

TEST_F(IDLinkedListTest, InsertionsKeepBothChains)
{
    CmIDLinkedList list;
    fill(list, {2, 4});
    EXPECT_TRUE(list.prepend(new TestDLink(1)));
    // Index 2 of {1, 2, 4} holds the 4, so the 3 lands in front of it.
    EXPECT_TRUE(list.insertAt(2, new TestDLink(3)));
    EXPECT_TRUE(list.insertAt(4, new TestDLink(5))); // index == count appends
    expectValues(list, {1, 2, 3, 4, 5});

    // This link lives on the stack. An insertion that wrongly took it would leave the owning list
    // pointing at an object that dies before the list does. With five links, 6 is the first index
    // past the append position.
    TestDLink extra(9);
    EXPECT_FALSE(list.insertAt(6, &extra));
    EXPECT_FALSE(list.insertAt(-1, &extra));
    EXPECT_FALSE(list.insertAt(0, nullptr));
    EXPECT_FALSE(list.append(nullptr));
    CmObject notALink;
    EXPECT_FALSE(list.add(&notALink));

    EXPECT_TRUE(list.insertAfter(list.getLast(), new TestDLink(6)));
    EXPECT_TRUE(list.insertBefore(list.getFirst(), new TestDLink(0)));
    // Index 1 of {0, 1, 2, 3, 4, 5, 6} is the 1, so 10 goes behind it. That shifts the 2 to index
    // 3, which is why 20 ends up between 10 and 2.
    EXPECT_TRUE(list.insertAfter(link(list, 1), new TestDLink(10)));
    EXPECT_TRUE(list.insertBefore(link(list, 3), new TestDLink(20)));
    expectValues(list, {0, 1, 10, 20, 2, 3, 4, 5, 6});

    CmIterator* iterator = list.newIterator();
    iterator->last();
    // The iterator stays on the 6 through both insertions, so 7 lands before it and 8 after it,
    // and 8 becomes the new last link.
    EXPECT_TRUE(list.insertBefore(iterator, new TestDLink(7)));
    EXPECT_TRUE(list.insertAfter(iterator, new TestDLink(8)));
    delete iterator;
    expectValues(list, {0, 1, 10, 20, 2, 3, 4, 5, 7, 6, 8});

    // A reference in no list, or an empty list, is refused.
    TestDLink refused(99);
    EXPECT_FALSE(list.insertAfter(&extra, &refused));
    EXPECT_FALSE(list.insertBefore(&extra, &refused));
    expectValues(list, {0, 1, 10, 20, 2, 3, 4, 5, 7, 6, 8});
    CmIDLinkedList empty;
    EXPECT_FALSE(empty.insertAfter(&extra, &extra));
}

TEST_F(IDLinkedListTest, AddSortedPlacesEqualsByTheirEnds)
{
    CmIDLinkedList list;
    list.setOwnership(CmContainer::kOwned);
    for (int32_t value : {5, 1, 9, 3, 7, 9, 1})
        ASSERT_TRUE(list.addSorted(new TestDLink(value)));
    expectValues(list, {1, 1, 3, 5, 7, 9, 9});

    // Equal to the last goes behind it; equal to the first goes in front.
    auto* last = new TestDLink(9);
    auto* first = new TestDLink(1);
    list.addSorted(last);
    list.addSorted(first);
    // Pointers are compared because the values alone could not tell the new 9 and 1 from the equal
    // links already there.
    EXPECT_EQ(list.getLast(), last);
    EXPECT_EQ(list.getFirst(), first);
    EXPECT_FALSE(list.addSorted(nullptr));
}

TEST_F(IDLinkedListTest, RemovalUnlinksAndReleases)
{
    // The three cases remove the first, the middle and the last link, so both ends and an inner
    // joint are each relinked once.
    struct Case
    {
        int32_t index;
        std::vector<int32_t> left;
    };
    for (const Case& c : {Case{0, {2, 3}}, Case{1, {1, 3}}, Case{2, {1, 2}}}) {
        SCOPED_TRACE(c.index);
        CmIDLinkedList list;
        fill(list, {1, 2, 3});
        CmIDLink* gone = link(list, c.index);
        // The extra reference keeps the link alive once the list lets go of its own. The count
        // goes from 2 to 1, and the neighbour pointers can still be read.
        gone->addReference();
        EXPECT_TRUE(list.remove(gone));
        EXPECT_EQ(gone->getNext(), nullptr);
        EXPECT_EQ(gone->getPrevious(), nullptr);
        EXPECT_EQ(gone->getRefCount(), 1);
        gone->removeReference();
        expectValues(list, c.left);
    }

    CmIDLinkedList list;
    fill(list, {1});
    // Has the same value as the link in the list, so the refusal shows that remove looks for the
    // link itself and not for an equal one.
    TestDLink loose(1);
    EXPECT_FALSE(list.remove(&loose)); // in no list
    EXPECT_TRUE(list.remove(list.getFirst()));
    expectValues(list, {});
    EXPECT_FALSE(list.remove(&loose));
}

TEST_F(IDLinkedListTest, ContainerRemoveFindsNothingButOtherRemovalsDo)
{
    CmIDLinkedList list;
    fill(list, {1, 2, 3, 4});
    // Held as CmObject*, which selects the general container remove instead of the one taking a
    // CmIDLink*. The general one and the searches below report nothing even for a link that is in
    // the list; only the identity search finds it.
    CmObject* second = list.at(1);
    EXPECT_FALSE(list.remove(second));
    EXPECT_EQ(list.find(second), nullptr);
    EXPECT_FALSE(list.contains(second));
    EXPECT_EQ(list.countEqual(second), 0);
    EXPECT_TRUE(list.containsIdentical(second));

    // Leaves {1, 3, 4}, so index 3 now equals the count and is refused.
    EXPECT_TRUE(list.removeAt(1));
    EXPECT_FALSE(list.removeAt(3));
    CmIterator* iterator = list.newIterator();
    // Steps from the 1 to the 3, which is the link removeCurrent then takes out.
    iterator->next();
    EXPECT_TRUE(list.removeCurrent(iterator));
    // The iterator moved on to the next link.
    EXPECT_EQ(idLinkValue(iterator->current()), 4);
    delete iterator;
    expectValues(list, {1, 4});
}

TEST_F(IDLinkedListTest, SearchesByEquality)
{
    CmIDLinkedList list;
    fill(list, {3, 5, 3, 7});
    TestDLink probe(3);
    TestDLink missing(8);
    EXPECT_EQ(list.findEqual(&probe), list.at(0));
    EXPECT_TRUE(list.containsEqual(&probe));
    EXPECT_EQ(list.countEqualLinks(&probe), 2);
    EXPECT_EQ(list.indexOfEqual(&missing), -1);
    EXPECT_EQ(list.indexOfEqual(&probe), 0);
    EXPECT_EQ(list.findEqual(nullptr), nullptr);
    EXPECT_EQ(list.countEqualLinks(nullptr), 0);

    CmIterator* iterator = list.newIterator();
    iterator->last();
    EXPECT_EQ(list.indexOf(iterator), 3);
    delete iterator;

    // The link itself goes when it is given; a probe removes the first equal link.
    EXPECT_TRUE(list.removeEqual(list.at(2)));
    expectValues(list, {3, 5, 7});
    EXPECT_TRUE(list.removeEqual(&probe));
    expectValues(list, {5, 7});
    EXPECT_FALSE(list.removeEqual(&missing));
    EXPECT_EQ(probe.getNext(), nullptr);
}

TEST_F(IDLinkedListTest, PopsHandOverTheReference)
{
    CmIDLinkedList list;
    fill(list, {1, 2, 3});
    // A pop does not release the link: the list's reference passes to the caller, who has to call
    // removeReference later.
    CmIDLink* front = list.popFront();
    CmIDLink* back = list.popBack();
    EXPECT_EQ(idLinkValue(front), 1);
    EXPECT_EQ(idLinkValue(back), 3);
    expectValues(list, {2});
    // Popped links are out of the list even with their old pointers.
    EXPECT_FALSE(list.remove(front));
    EXPECT_FALSE(list.insertAfter(back, front));
    front->removeReference();
    back->removeReference();
    // The last link also needs its reference dropped here, or the live count would stay at 1.
    list.popBack()->removeReference();
    expectValues(list, {});
    EXPECT_EQ(list.popFront(), nullptr);
    EXPECT_EQ(list.popBack(), nullptr);
}

TEST_F(IDLinkedListTest, RemoveAllPerModeAndRelinking)
{
    // The test keeps the creation reference of both links. A shared list adds one of its own,
    // giving 2, and drops it when it is destroyed at the end of the block.
    auto* a = new TestDLink(1);
    auto* b = new TestDLink(2);
    {
        CmIDLinkedList shared;
        shared.setOwnership(CmContainer::kShared);
        shared.append(a);
        shared.append(b);
        EXPECT_EQ(a->getRefCount(), 2);
    }
    EXPECT_EQ(a->getRefCount(), 1);

    CmIDLinkedList plain;
    plain.append(a);
    plain.append(b);
    plain.removeAll();
    expectValues(plain, {});
    EXPECT_EQ(a->getNext(), b); // left as they were
    // b still points back at a from its earlier place, and a still points on to b. Append has to
    // overwrite both stale pointers, or the chain b, a would run on into b again.
    plain.append(b);
    EXPECT_EQ(b->getPrevious(), nullptr);
    plain.append(a);
    expectValues(plain, {2, 1});
    // Empties the list before the test drops its references, so the list does not point at
    // destroyed links.
    plain.removeAll();
    a->removeReference();
    b->removeReference();
}

TEST_F(IDLinkedListTest, JoiningSwappingAndTakingOver)
{
    CmIDLinkedList a, b;
    fill(a, {1, 2});
    fill(b, {3, 4});
    // Joining moves the links and does not copy them, so b must end up empty; otherwise two owning
    // lists would release the same links.
    EXPECT_TRUE(a.appendList(b));
    expectValues(a, {1, 2, 3, 4});
    expectValues(b, {});
    fill(b, {0});
    EXPECT_TRUE(a.prependList(b));
    expectValues(a, {0, 1, 2, 3, 4});
    EXPECT_FALSE(a.appendList(a));

    // An empty list takes the other's mode with its links.
    CmIDLinkedList empty;
    EXPECT_TRUE(empty.appendList(a));
    EXPECT_EQ(empty.getOwnership(), CmContainer::kOwned);
    expectValues(empty, {0, 1, 2, 3, 4});

    CmIDLinkedList c;
    c.setOwnership(CmContainer::kShared);
    // The modes change places together with the links, so each link is still released under the
    // mode it was added with.
    EXPECT_TRUE(c.swap(empty));
    EXPECT_EQ(c.getOwnership(), CmContainer::kOwned);
    EXPECT_EQ(empty.getOwnership(), CmContainer::kShared);
    expectValues(c, {0, 1, 2, 3, 4});

    CmIDLinkedList d;
    fill(d, {9, 9});
    // The two 9s that d owned must be released in the process; the fixture's live count would show
    // them otherwise.
    EXPECT_TRUE(d.takeOver(c));
    expectValues(d, {0, 1, 2, 3, 4});
    expectValues(c, {});
    EXPECT_FALSE(d.takeOver(d));
    EXPECT_FALSE(d.swap(d));
}

TEST_F(IDLinkedListTest, OwningCopiesAreIndependent)
{
    CmIDLinkedList source;
    fill(source, {1, 2, 3});
    CmIDLinkedList copy(source);
    // Three originals and three clones: copying an owning list copies its links, so no link has
    // two owners.
    EXPECT_EQ(TestDLink::live(), 6);
    copy.popFront()->removeReference();
    expectValues(source, {1, 2, 3});
    expectValues(copy, {2, 3});

    CmIDLinkedList assigned;
    fill(assigned, {8});
    // The old link 8 has to be released by the assignment, since nothing else refers to it.
    assigned = source;
    expectValues(assigned, {1, 2, 3});
    auto* cloned = static_cast<CmIDLinkedList*>(source.clone());
    expectValues(*cloned, {1, 2, 3});
    cloned->removeReference();
}

TEST_F(IDLinkedListTest, ArchiveRoundTripAndARepeatedLink)
{
    auto* stream = new FMemoryStream();
    {
        CmIDLinkedList list;
        fill(list, {4, 5, 6});
        FBinaryArchive writer(stream, true);
        ASSERT_TRUE(writer.writeObject(&list));
    }
    // Writing leaves the position at the end of the data, so reading has to start over from the
    // front.
    stream->rewind();
    {
        FBinaryArchive reader(stream, false);
        CmObject* loaded = reader.readObject("CmIDLinkedList");
        ASSERT_NE(loaded, nullptr);
        auto* list = static_cast<CmIDLinkedList*>(loaded);
        // No one set a mode on the loaded list, so kOwned can only have come from the archive.
        EXPECT_EQ(list->getOwnership(), CmContainer::kOwned);
        expectValues(*list, {4, 5, 6});
        loaded->removeReference();
    }
    stream->release();

    // A stored list naming one link twice would close the chain into a loop.
    stream = new FMemoryStream();
    {
        auto* link = new TestDLink(1);
        FBinaryArchive writer(stream, true);
        // Builds the stored form by hand: the mode as 16 bits, the count as 32 bits, then the
        // links. The second writeObject names the same link again.
        stream->writeInt16(CmContainer::kOwned);
        stream->writeInt32(3);
        ASSERT_TRUE(writer.writeObject(link));
        ASSERT_TRUE(writer.writeObject(link));
        link->removeReference();
    }
    stream->rewind();
    {
        FBinaryArchive reader(stream, false);
        CmIDLinkedList list;
        EXPECT_FALSE(list.load(reader));
        // The first link stays in the list although load fails, and it must stand as a proper
        // chain of one.
        expectValues(list, {1});
    }
    stream->release();
}

TEST_F(IDLinkedListTest, RegisteredByName)
{
    // The instance comes back as a CmObject* with one reference, which the caller has to drop.
    CmObject* list = CmIDLinkedList::classRecord.createInstance();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isTypeOf("CmContainer"));
    list->removeReference();
    CmObject* made = CmIDLink::classRecord.createInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTypeOf("CmObject"));
    made->removeReference();
}

} // namespace

} // namespace cmidlinkedlisttest
