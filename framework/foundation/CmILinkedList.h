#pragma once
// An intrusive singly linked list: each element is a CmILink that carries its
// own next pointer, so adding an element allocates nothing. A link can be in
// one list at a time; a list in mode 0 or 2 copied from another shares the
// other's links (and so their chain), only a copy in mode 1 is independent.

#include "framework/core/CmContainer.h"

class CmILink : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmILink, CmObject)

public:
    CmILink() = default;
    // A copy keeps the source's next pointer; whoever links the copy sets it.
    CmILink(const CmILink& other) = default;
    // Releases nothing, not even the next link.
    ~CmILink() override = default;

    CmILink* getNext() const { return next; }
    void setNext(CmILink* link) { next = link; }

private:
    CmILink* next = nullptr;
};

class CmILinkedList : public CmContainer
{
    CM_DECLARE_REGISTERED_CLASS(CmILinkedList, CmContainer)

public:
    CmILinkedList() = default;
    // Takes the other's mode and its links (clones in mode 1).
    CmILinkedList(const CmILinkedList& other);
    CmILinkedList& operator=(const CmILinkedList& other);
    ~CmILinkedList() override;

    // Elements must be CmILinks whose next is null (new, or taken out of a
    // list): add does not touch the link's own next.
    bool add(CmObject* element) override;
    bool removeCurrent(CmIterator* iterator) override;
    // Always false: the intrusive list does not search with the container
    // operations (find, contains, countEqual answer nothing either); links
    // leave through removeEqual, removeLink, removeCurrent or removeAt.
    bool remove(CmObject* element) override;
    bool removeAt(int32_t index) override;
    // The links' next fields are left as they were.
    void removeAll() override;
    CmObject* at(int32_t index) const override;
    CmObject* find(CmObject* object) const override;
    bool contains(CmObject* object) const override;
    int32_t countEqual(CmObject* object) const override;
    CmIterator* newIterator() const override;

    // Links read from an archive must be free: a link met twice, or one
    // already chained elsewhere, would close the chain into a loop.
    bool load(FArchive& archive) override;

    bool append(CmILink* link);
    bool prepend(CmILink* link);
    // Beside the first link l with l.isEqual(reference).
    bool insertAfter(CmObject* reference, CmILink* link);
    bool insertBefore(CmObject* reference, CmILink* link);
    // Beside the iterator's current link itself.
    bool insertAfter(CmIterator* iterator, CmILink* link);
    bool insertBefore(CmIterator* iterator, CmILink* link);
    // In front of the index-th link; 0 <= index < count.
    bool insertAt(int32_t index, CmILink* link);
    // 1 <= index < count: the first link cannot be replaced.
    bool replaceAt(int32_t index, CmILink* link);
    // Unlinks that very link, clears its next and releases it.
    bool removeLink(CmILink* link);
    bool removeEqual(CmObject* object);
    // Unlink and hand over the list's reference; the link's next is cleared.
    CmILink* removeFirst();
    CmILink* removeLast();

    // The working searches, by l.isEqual(object).
    int32_t indexOf(CmObject* object) const override;
    int32_t indexOf(CmIterator* iterator) const;
    CmILink* findEqual(CmObject* object) const;
    bool containsEqual(CmObject* object) const;
    int32_t countEqualLinks(CmObject* object) const;

    CmILink* getFirst() const { return first; }
    CmILink* getLast() const { return last; }

private:
    friend class CmILinkedListIterator;

    // The link before `link` in the chain; null when it is first or absent
    // (`found` tells which).
    CmILink* predecessorOf(const CmILink* link, bool* found) const;
    CmILink* linkAt(int32_t index) const;
    void linkBehind(CmILink* before, CmILink* link);
    // Unlinks a link that is in the chain behind `before` (null: first).
    void unlink(CmILink* before, CmILink* link);
    // Moves an own iterator standing on `link` past it before the link leaves.
    void stepPast(CmIterator* iterator, const CmILink* link) const;

    CmILink* first = nullptr;
    CmILink* last = nullptr;
    bool loading = false;
};

class CmILinkedListIterator : public CmIterator
{
public:
    explicit CmILinkedListIterator(const CmILinkedList* list);

    bool done() const override;
    CmObject* next() override;
    // Searches the predecessor from the list's first link.
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override;
    void last() override;

private:
    friend class CmILinkedList;

    const CmILinkedList* list() const { return static_cast<const CmILinkedList*>(container); }

    CmILink* link;
};
