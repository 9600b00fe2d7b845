#pragma once
// An intrusive doubly linked list: each element is a CmIDLink that carries
// its own next and previous pointers, so adding allocates nothing and
// unlinking a known link takes constant time. Tree entries keep their
// children in such lists, and event queues are made of them.
//
// A link is in at most one list at a time. Unlinking trusts that a link with
// neighbours belongs to the list it is removed from. removeAll, popFront and
// popBack leave the links' own pointers as they were; the next insertion of
// such a link sets them afresh. A copy in mode 0 or 2 takes the source's own
// links and so shares their chain with the source; only a copy in mode 1
// (clones) is independent.

#include "framework/core/CmContainer.h"

class CmIDLink : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmIDLink, CmObject)

public:
    CmIDLink() = default;
    // Keeps the source's pointers; a list that takes the copy sets them.
    CmIDLink(const CmIDLink& other) = default;
    // Touches no neighbour.
    ~CmIDLink() override = default;

    CmIDLink* getNext() const { return next; }
    CmIDLink* getPrevious() const { return previous; }
    void setNext(CmIDLink* link) { next = link; }
    void setPrevious(CmIDLink* link) { previous = link; }

private:
    CmIDLink* next = nullptr;
    CmIDLink* previous = nullptr;
};

class CmIDLinkedList : public CmContainer
{
    CM_DECLARE_REGISTERED_CLASS(CmIDLinkedList, CmContainer)

public:
    CmIDLinkedList() = default;
    // Takes the other's mode and its links (clones in mode 1).
    CmIDLinkedList(const CmIDLinkedList& other);
    CmIDLinkedList& operator=(const CmIDLinkedList& other);
    ~CmIDLinkedList() override;

    // ---- Container ----
    // Appends a CmIDLink; anything else is refused.
    bool add(CmObject* element) override;
    bool removeCurrent(CmIterator* iterator) override;
    // Always false: the container searches (find, contains, countEqual)
    // answer nothing for this list; links leave through remove(link),
    // removeEqual, removeCurrent or removeAt.
    bool remove(CmObject* element) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    CmObject* at(int32_t index) const override;
    CmObject* find(CmObject* object) const override;
    bool contains(CmObject* object) const override;
    int32_t countEqual(CmObject* object) const override;
    CmIterator* newIterator() const override;
    // Links read from an archive or an attribute set must be free: one met
    // twice would close the chain into a loop.
    bool load(FArchive& archive) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // ---- The list's own operations ----
    bool append(CmIDLink* link);
    bool prepend(CmIDLink* link);
    // 0 <= index <= count: in front of the index-th link, or last.
    bool insertAt(int32_t index, CmIDLink* link);
    bool insertAfter(CmIDLink* reference, CmIDLink* link);
    bool insertAfter(CmIterator* iterator, CmIDLink* link);
    bool insertBefore(CmIDLink* reference, CmIDLink* link);
    bool insertBefore(CmIterator* iterator, CmIDLink* link);
    // Behind every link it does not compare below (link.compare(other)).
    bool addSorted(CmIDLink* link);
    // Unlinks the link, clears its pointers and releases it per the mode.
    bool remove(CmIDLink* link);
    // Unlink an end and hand over the list's reference; null when empty.
    CmIDLink* popFront();
    CmIDLink* popBack();

    // The searches by l.isEqual(object).
    CmIDLink* findEqual(CmObject* object) const;
    bool containsEqual(CmObject* object) const;
    int32_t countEqualLinks(CmObject* object) const;
    int32_t indexOfEqual(CmObject* object) const;
    using CmContainer::indexOf;
    // The position of the iterator's current link; -1 when none.
    int32_t indexOf(CmIterator* iterator) const;
    // Removes the object itself when it is a link of this list, else the
    // first link equal to it.
    bool removeEqual(CmObject* object);

    // Join the other's chain behind (or in front of) this one; the other is
    // left empty. An empty list takes the other's mode as well.
    bool appendList(CmIDLinkedList& other);
    bool prependList(CmIDLinkedList& other);
    // Empties this list, then takes the other's links, count and mode.
    bool takeOver(CmIDLinkedList& other);
    bool swap(CmIDLinkedList& other);

    CmIDLink* getFirst() const { return first; }
    CmIDLink* getLast() const { return last; }

private:
    friend class CmIDLinkedListIterator;

    void linkBetween(CmIDLink* before, CmIDLink* link, CmIDLink* after);
    // Moves an own iterator standing on `link` past it before the link leaves.
    void stepPast(CmIterator* iterator, const CmIDLink* link) const;
    // Moves the other's chain here, leaving it empty.
    void takeChain(CmIDLinkedList& other);
    bool isFree(const CmIDLink* link) const;
    // Cheap plausibility test: the ends are this list's, others have both neighbours.
    bool isLinked(const CmIDLink* link) const;

    CmIDLink* first = nullptr;
    CmIDLink* last = nullptr;
    bool loading = false;
};

class CmIDLinkedListIterator : public CmIterator
{
public:
    explicit CmIDLinkedListIterator(const CmIDLinkedList* list);

    bool done() const override;
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override;
    void last() override;

private:
    friend class CmIDLinkedList;

    const CmIDLinkedList* list() const { return static_cast<const CmIDLinkedList*>(container); }

    CmIDLink* link;
};
