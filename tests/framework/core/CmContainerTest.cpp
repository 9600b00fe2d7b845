/*
 * Checks the generic code of CmContainer through VectorContainer, a subclass over a std::vector,
 * and then the attribute form that several concrete containers share. CountedItem carries
 * reference counts plus totals of live and copied objects, and the tests read these after each
 * step to tell sharing from cloning and release from destruction. The ownership mode is the thread
 * through the tests: it is read at the moment an element enters or leaves, so the order of
 * setOwnership, add and remove matters. The attribute tests work on CmString elements, first
 * through an FAttributes set directly and then through its binary form.
 */
#include "framework/core/CmContainer.h"

#include "framework/core/CmArray.h"
#include "framework/core/CmBTree.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmHashTable.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmOrderedArray.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "tests/framework/core/AttributeTestSupport.h"
#include "tests/framework/core/ContainerTestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The smallest concrete container: only the pure operations, so every
// search and copy below runs the base's generic code.
class VectorContainer : public CmContainer
{
    CM_DECLARE_CLASS(VectorContainer, CmContainer)

public:
    VectorContainer() = default;
    // The vector starts out empty, since only the base is named in the initializer list. copyFrom
    // runs in the constructor body, where virtual calls already reach the overrides of this class.
    VectorContainer(const VectorContainer& other) : CmContainer(other) { copyFrom(other); }
    // The elements have to be released here: once the base destructor runs, the vector is gone and
    // a virtual call would no longer reach this removeAll.
    ~VectorContainer() override { removeAll(); }

    bool add(CmObject* element) override
    {
        // With null refused at the door, a null from current() or at() can only mean that there is
        // no element.
        if (!element)
            return false;
        elements.push_back(element);
        retainElement(element);
        // The vector is private to this class while size is inherited, so each change of the
        // vector has to be mirrored into size by hand.
        size = int32_t(elements.size());
        return true;
    }
    // A finished iterator has a null current(), which remove answers with false. The position is
    // not moved, so after a removal it names the element that followed.
    bool removeCurrent(CmIterator* iterator) override { return remove(iterator->current()); }
    bool remove(CmObject* element) override
    {
        // Compares pointers, unlike the base's searches by value, so an equal but different object
        // is not taken out.
        auto it = std::find(elements.begin(), elements.end(), element);
        if (!element || it == elements.end())
            return false;
        elements.erase(it);
        size = int32_t(elements.size());
        // Comes last because it may destroy the element; by now neither the vector nor size
        // accounts for it.
        releaseElement(element);
        return true;
    }
    // An index out of range makes at() return null, and remove turns that into false.
    bool removeAt(int32_t index) override { return remove(at(index)); }
    void removeAll() override
    {
        // The elements move to a local vector first, so the container is already empty and
        // consistent when a release runs an element's destructor.
        std::vector<CmObject*> dropped;
        dropped.swap(elements);
        size = 0;
        for (CmObject* element : dropped)
            releaseElement(element);
    }
    CmIterator* newIterator() const override { return new Iterator(this); }

private:
    // Walks by index in both directions: next() and previous() return the element at the position
    // and then step. With two elements, last() sets position 1, two calls of previous() return the
    // second and then the first, and the position ends at -1, which done() counts as finished just
    // like a position past the end.
    class Iterator : public CmIterator
    {
    public:
        // newIterator() is const, while the base iterator takes a non-const container, hence the
        // cast.
        explicit Iterator(const VectorContainer* owner) : CmIterator(const_cast<VectorContainer*>(owner)) {}
        bool done() const override { return position < 0 || position >= int32_t(items().size()); }
        CmObject* next() override { return done() ? nullptr : items()[size_t(position++)]; }
        CmObject* previous() override { return done() ? nullptr : items()[size_t(position--)]; }
        CmObject* current() const override { return done() ? nullptr : items()[size_t(position)]; }
        void first() override { position = 0; }
        // On an empty container this gives -1, so the iterator is done at once.
        void last() override { position = int32_t(items().size()) - 1; }

    private:
        // Looks up the vector on each call, so growth or removal during a walk leaves no stale
        // pointer behind. The downcast holds because the constructor accepts nothing but a
        // VectorContainer.
        const std::vector<CmObject*>& items() const { return static_cast<VectorContainer*>(container)->elements; }
        int32_t position = 0;
    };

    std::vector<CmObject*> elements;
};

class ContainerTest : public CountedItemTest
{
};

TEST_F(ContainerTest, ClassNames)
{
    VectorContainer container;
    EXPECT_TRUE(container.isTypeOf("CmContainer"));
    EXPECT_TRUE(container.isTypeOf("CmObject"));
    EXPECT_STREQ(CmContainer::classRecord.getName(), "CmContainer");
    // A class with pure operations cannot be instantiated, so its record offers no way to create
    // one by name.
    EXPECT_EQ(CmContainer::classRecord.factory, nullptr);
    EXPECT_EQ(CmContainer::classRecord.base, &CmObject::classRecord);
    EXPECT_EQ(container.getOwnership(), CmContainer::kNotOwned);
    EXPECT_EQ(container.getSize(), 0);
    EXPECT_TRUE(container.isEmpty());
}

// What each mode does with the references of an element that enters and
// leaves, checked against the caller's own reference.
TEST_F(ContainerTest, OwnershipModesTakeAndGiveBackReferences)
{
    struct Case
    {
        int16_t mode;
        int32_t countWhileHeld;   // caller's reference included
        int32_t countAfterRemove; // 0: destroyed by the removal
    };
    // A new item starts with one reference, the caller's. Not-owned mode leaves it alone, owned
    // mode takes it over without raising the count, and shared mode adds its own, so the count
    // goes from 1 to 2 and back to 1.
    const Case cases[] = {
        {CmContainer::kNotOwned, 1, 1},
        {CmContainer::kOwned, 1, 0},
        {CmContainer::kShared, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto* item = new CountedItem(7);
        {
            VectorContainer container;
            container.setOwnership(c.mode);
            ASSERT_TRUE(container.add(item));
            EXPECT_EQ(item->getRefCount(), c.countWhileHeld);
            EXPECT_TRUE(container.remove(item));
            // The owned item is destroyed by the removal, so its count can no longer be read and
            // the live total is checked instead. The continue also skips the caller's
            // removeReference below, which would touch a dead object.
            if (c.countAfterRemove == 0) {
                EXPECT_EQ(CountedItem::live(), 0);
                continue;
            }
            EXPECT_EQ(item->getRefCount(), c.countAfterRemove);
        }
        item->removeReference();
    }
}

TEST_F(ContainerTest, DestructionReleasesAsTheModeSays)
{
    Items kept{1, 2};
    {
        VectorContainer notOwned;
        notOwned.add(kept[0]);
        VectorContainer shared;
        shared.setOwnership(CmContainer::kShared);
        shared.add(kept[1]);
        VectorContainer owned;
        owned.setOwnership(CmContainer::kOwned);
        owned.add(new CountedItem(3));
        // Two kept items and the one that only the owned container refers to.
        EXPECT_EQ(CountedItem::live(), 3);
        EXPECT_EQ(kept[1]->getRefCount(), 2);
    }
    // Leaving the scope destroyed item 3 with its owner, took the shared item from 2 back to 1 and
    // left the not-owned one untouched.
    EXPECT_EQ(CountedItem::live(), 2);
    EXPECT_EQ(kept[0]->getRefCount(), 1);
    EXPECT_EQ(kept[1]->getRefCount(), 1);
}

TEST_F(ContainerTest, ChangingTheModeKeepsTakenReferences)
{
    Items items{1};
    VectorContainer container;
    container.setOwnership(CmContainer::kShared);
    container.add(items[0]);
    // The switch does not give back the reference taken under the shared mode, and removeAll then
    // goes by the new mode and releases nothing, so the count stays at 2.
    container.setOwnership(CmContainer::kNotOwned);
    container.removeAll();
    EXPECT_EQ(items[0]->getRefCount(), 2);
    // Drops the reference the container left behind; without this the item would outlive the test.
    items[0]->removeReference();
}

TEST_F(ContainerTest, CopyFromAppendsTakesTheModeAndClonesInModeOne)
{
    VectorContainer source;
    source.setOwnership(CmContainer::kOwned);
    source.add(new CountedItem(1));
    source.add(new CountedItem(2));
    Items mine{9};

    VectorContainer target;
    // Added while the target is still not-owned, so the target takes no reference to this item.
    target.add(mine[0]);
    target.setOwnership(CmContainer::kShared); // replaced by the source's mode
    target.copyFrom(source);

    EXPECT_EQ(target.getOwnership(), CmContainer::kOwned);
    // The copy appends: 9 stays in front and the clones of 1 and 2 follow in source order.
    EXPECT_EQ(forwardValues(target), (std::vector<int>{9, 1, 2}));
    EXPECT_EQ(CountedItem::copies(), 2);
    EXPECT_NE(target.at(1), source.at(0));
    EXPECT_EQ(source.at(0)->getRefCount(), 1);
    // The element that was there before keeps its single reference.
    EXPECT_EQ(mine[0]->getRefCount(), 1);
    mine[0]->addReference(); // for the owned-mode removal to give back
    // The target now releases as an owner although it took no reference to this item. The count
    // goes from 2 to 1, which leaves mine its own reference.
    target.remove(mine[0]);
}

TEST_F(ContainerTest, CopyFromSharesInModesZeroAndTwo)
{
    for (int16_t mode : {CmContainer::kNotOwned, CmContainer::kShared}) {
        SCOPED_TRACE(mode);
        Items items{1, 2};
        VectorContainer source;
        source.setOwnership(mode);
        source.add(items[0]);
        source.add(items[1]);
        VectorContainer copy(source);
        EXPECT_EQ(copy.getOwnership(), mode);
        EXPECT_EQ(copy.at(0), items[0]);
        // In shared mode the caller, the source and the copy hold one reference each, which makes
        // 3. In not-owned mode the caller's stays the only one.
        EXPECT_EQ(items[0]->getRefCount(), mode == CmContainer::kShared ? 3 : 1);
        EXPECT_EQ(CountedItem::copies(), 0);
    }
}

TEST_F(ContainerTest, AssignReplacesTheContentsButNotItself)
{
    VectorContainer container;
    container.setOwnership(CmContainer::kOwned);
    container.add(new CountedItem(1));
    // Clearing the target first would destroy its only element before it could be copied, so
    // self-assignment has to leave the contents alone.
    container.assign(container);
    EXPECT_EQ(forwardValues(container), std::vector<int>{1});

    VectorContainer other;
    other.setOwnership(CmContainer::kOwned);
    other.add(new CountedItem(5));
    container.assign(other);
    EXPECT_EQ(forwardValues(container), std::vector<int>{5});
    // The original 5 in other and its clone in container; item 1 was destroyed when it was
    // replaced.
    EXPECT_EQ(CountedItem::live(), 2);
}

TEST_F(ContainerTest, CopyingAContainerIntoItselfDoublesItOnce)
{
    VectorContainer container;
    container.setOwnership(CmContainer::kOwned);
    container.add(new CountedItem(1));
    container.add(new CountedItem(2));
    // Source and target are the same, so the walk must stop at the elements present at the start,
    // or it would chase its own additions for ever. Two elements become four here and eight after
    // addAllFrom.
    container.copyFrom(container);
    EXPECT_EQ(forwardValues(container), (std::vector<int>{1, 2, 1, 2}));
    container.addAllFrom(container);
    EXPECT_EQ(container.count(), 8);
    // Here the source shrinks while it is being walked; the container must still end up empty with
    // the originals and the clones destroyed.
    container.removeAllFrom(container);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(CountedItem::live(), 0);
}

TEST_F(ContainerTest, AddAllFromClonesOnlyInModeOneAndKeepsTheMode)
{
    Items items{1, 2};
    VectorContainer source;
    source.add(items[0]);
    source.add(items[1]);

    VectorContainer owned;
    owned.setOwnership(CmContainer::kOwned);
    // The source is not-owned, yet the elements are cloned: the target's mode decides, and it is
    // not replaced as copyFrom would do.
    EXPECT_TRUE(owned.addAllFrom(source));
    EXPECT_EQ(owned.getOwnership(), CmContainer::kOwned);
    EXPECT_EQ(CountedItem::copies(), 2);

    VectorContainer shared;
    shared.setOwnership(CmContainer::kShared);
    shared.addAllFrom(source);
    EXPECT_EQ(shared.at(1), items[1]);
    EXPECT_EQ(items[1]->getRefCount(), 2);

    // Takes out what the source lists and gives back the shared reference, from 2 to 1.
    EXPECT_TRUE(shared.removeAllFrom(source));
    EXPECT_TRUE(shared.isEmpty());
    EXPECT_EQ(items[1]->getRefCount(), 1);
}

TEST_F(ContainerTest, SearchesOfNullAndAbsentObjects)
{
    // Two items share the value 2, so the checks can tell the first match from a later one and
    // equality from identity.
    Items items{1, 2, 2};
    VectorContainer container;
    for (CountedItem* item : items.items)
        container.add(item);
    CountedItem absent(5);
    // Equal to two elements but itself in no container, so searches by value find it and searches
    // by identity do not.
    CountedItem two(2);

    EXPECT_EQ(container.indexOf(nullptr), -1);
    EXPECT_EQ(container.indexOf(&absent), -1);
    EXPECT_EQ(container.indexOf(&two), 1);
    EXPECT_EQ(container.find(nullptr), nullptr);
    EXPECT_EQ(container.find(&two), items[1]);
    EXPECT_FALSE(container.contains(nullptr));
    EXPECT_FALSE(container.contains(&absent));
    EXPECT_TRUE(container.contains(&two));
    EXPECT_EQ(container.countEqual(nullptr), 0);
    EXPECT_EQ(container.countEqual(&two), 2);
    EXPECT_FALSE(container.containsIdentical(&two));
    EXPECT_TRUE(container.containsIdentical(items[2]));
    EXPECT_FALSE(container.containsIdentical(nullptr));

    EXPECT_EQ(container.at(-1), nullptr);
    EXPECT_EQ(container.at(container.getSize()), nullptr);
    EXPECT_EQ(container.at(2), items[2]);
}

bool valueAbove(CmObject* element, intptr_t limit)
{
    // The integer argument carries the limit itself here, whereas the next two callbacks receive
    // an address in it.
    return valueOf(element) > int(limit);
}

bool recordUntilThree(CmObject* element, intptr_t userData)
{
    // Records before it decides, so the 3 that stops the walk is still in the list.
    reinterpret_cast<std::vector<int>*>(userData)->push_back(valueOf(element));
    return valueOf(element) != 3;
}

bool neverCalled(CmObject*, intptr_t calls)
{
    ++*reinterpret_cast<int*>(calls);
    return true;
}

TEST_F(ContainerTest, WalksWithCallbacks)
{
    Items items{1, 5, 3, 7, 2};
    VectorContainer container;
    for (CountedItem* item : items.items)
        container.add(item);

    std::vector<int> seen;
    container.forEach(recordUntilThree, intptr_t(&seen));
    EXPECT_EQ(seen, (std::vector<int>{1, 5, 3}));

    // From the front the first value above 4 is the 5 at index 1. From the back, 2 is passed over
    // and the 7 at index 3 is found.
    EXPECT_EQ(container.detect(valueAbove, 4), items[1]);
    EXPECT_EQ(container.detectLast(valueAbove, 4), items[3]);
    EXPECT_EQ(container.detect(valueAbove, 9), nullptr);

    // Returns a new list that the caller has to release. The test is strict, so the last item, 2,
    // is not above 2 and stays out.
    CmLinkedList* above = container.select(valueAbove, 2);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(forwardValues(*above), (std::vector<int>{5, 3, 7}));
    EXPECT_EQ(above->getOwnership(), CmContainer::kNotOwned);
    // The list is not-owned, so its end leaves the selected items with the single reference
    // checked next.
    above->removeReference();
    EXPECT_EQ(items[1]->getRefCount(), 1);

    CountedItem three(3);
    CmLinkedList* equal = container.selectEqual(&three);
    EXPECT_EQ(forwardElements(*equal), std::vector<CmObject*>{items[2]});
    equal->removeReference();

    VectorContainer empty;
    int calls = 0;
    // An empty container has no last element to start from, so the callback must not run even
    // once.
    EXPECT_EQ(empty.detectLast(neverCalled, intptr_t(&calls)), nullptr);
    EXPECT_EQ(calls, 0);
}

// ---- Attribute form (shared by every container) ----

std::vector<std::string> sortedTexts(const CmContainer& container)
{
    std::vector<std::string> texts;
    // newIterator() hands the iterator to the caller, who deletes it. The result is sorted because
    // the containers differ in their iteration order, and the downcast relies on the tests adding
    // nothing but CmString.
    CmIterator* iterator = container.newIterator();
    while (!iterator->done())
        texts.emplace_back(static_cast<CmString*>(iterator->next())->text());
    delete iterator;
    std::sort(texts.begin(), texts.end());
    return texts;
}

using ContainerMaker = CmContainer* (*)();

// The names only label failures. Lambdas without captures convert to plain function pointers, and
// the casts give them all the return type that ContainerMaker asks for.
const std::pair<const char*, ContainerMaker> kAttributeContainers[] = {
    {"CmArray", [] { return static_cast<CmContainer*>(new CmArray); }},
    {"CmLinkedList", [] { return static_cast<CmContainer*>(new CmLinkedList); }},
    {"CmStack", [] { return static_cast<CmContainer*>(new CmStack); }},
    {"CmOrderedArray", [] { return static_cast<CmContainer*>(new CmOrderedArray); }},
    {"CmBTree", [] { return static_cast<CmContainer*>(new CmBTree); }},
    {"CmHashTable", [] { return static_cast<CmContainer*>(new CmHashTable(3)); }},
};

TEST(CmContainerAttributes, StoresModeAndElementsInOrder)
{
    for (const auto& [name, make] : kAttributeContainers) {
        releaseObjectPointer source(make());
        auto* container = static_cast<CmContainer*>(source.get());
        container->setOwnership(CmContainer::kOwned);
        for (const char* text : {"b", "a", "c"})
            container->add(new CmString(text));
        FAttributes set;
        ASSERT_TRUE(container->storeAttributes(set)) << name;
        EXPECT_EQ(set.getInt64Value("ownership"), 1) << name;
        ASSERT_EQ(set.countListItems("obj"), 3) << name;
        // The elements in iteration order, borrowed by the list.
        CmIterator* iterator = container->newIterator();
        while (!iterator->done()) {
            CmObject* element = iterator->next();
            CmObject* listed = set.nextFromObjectList("obj");
            EXPECT_EQ(listed, element) << name;
            // One reference is the container's, the other came with the object returned by
            // nextFromObjectList and is given back on the next line.
            EXPECT_EQ(element->getRefCount(), 2) << name;
            listed->removeReference();
        }
        delete iterator;

        // Mode 0 stores no "ownership".
        container->setOwnership(CmContainer::kNotOwned);
        FAttributes plain;
        ASSERT_TRUE(container->storeAttributes(plain));
        EXPECT_FALSE(plain.contains("ownership")) << name;
        // Back to owned before the container ends; in mode 0 it would leave its three strings
        // unreleased.
        container->setOwnership(CmContainer::kOwned);
    }
}

TEST(CmContainerAttributes, RoundTrips)
{
    for (const auto& [name, make] : kAttributeContainers) {
        releaseObjectPointer source(make());
        auto* container = static_cast<CmContainer*>(source.get());
        container->setOwnership(CmContainer::kOwned);
        for (const char* text : {"b", "a", "c"})
            container->add(new CmString(text));
        const std::vector<std::string> expected{"a", "b", "c"};

        // No mode is set on this side, so the owned mode checked below has to come from the
        // attributes.
        releaseObjectPointer direct(make());
        auto* restored = static_cast<CmContainer*>(direct.get());
        ASSERT_TRUE(attributetest::roundTrip(*container, *restored)) << name;
        EXPECT_EQ(restored->getOwnership(), CmContainer::kOwned) << name;
        // The elements are the very objects, each with a reference of its own.
        EXPECT_EQ(sortedTexts(*restored), expected) << name;
        EXPECT_EQ(restored->at(0)->getRefCount(), 2) << name;

        releaseObjectPointer viaBinary(make());
        auto* read = static_cast<CmContainer*>(viaBinary.get());
        ASSERT_TRUE(attributetest::roundTripBinary(*container, *read)) << name;
        EXPECT_EQ(read->getOwnership(), CmContainer::kOwned) << name;
        EXPECT_EQ(sortedTexts(*read), expected) << name;
        // Made again by class name from what was read.
        EXPECT_EQ(read->at(0)->getRefCount(), 1) << name;
    }
}

TEST(CmContainerAttributes, RemadeByClassNameAndRestoredIntoSelfSafely)
{
    CmArray source;
    source.setOwnership(CmContainer::kOwned);
    source.add(new CmString("x"));
    CmArray* remade = attributetest::remadeThroughBinary<CmArray>(source);
    // The remade array belongs to the caller, who releases it after the check.
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(sortedTexts(*remade), std::vector<std::string>{"x"});
    remade->removeReference();

    // A list that names the container itself is not added to it.
    CmArray self;
    // Built by hand with the same two names that storeAttributes writes, since a container holding
    // itself is awkward to produce otherwise.
    FAttributes set;
    set.setInt("ownership", CmContainer::kShared);
    set.addToObjectList("obj", &self, false);
    ASSERT_TRUE(self.restoreAttributes(set));
    EXPECT_EQ(self.count(), 0);
    EXPECT_EQ(self.getOwnership(), CmContainer::kShared);
    // Under the shared mode just restored, adding itself would have raised this count and tied the
    // array to its own lifetime.
    EXPECT_EQ(self.getRefCount(), 1);
}

} // namespace
