#pragma once
// Hash tables of objects: the element's own hash picks its bucket and its
// isEqual decides equality, so value classes (strings compare by text) are
// stored and found by value. CmHashDictionary keeps CmAssociations with
// unique keys and looks them up by key.
//
// Iteration runs bucket by bucket, so it depends on the bucket count the
// creator chose. A table made with CmHashGrowth::grow doubles its buckets
// whenever it holds twice as many entries as buckets; use it only where
// nobody depends on the order.

#include "framework/core/CmContainer.h"
#include "framework/core/CmTHashTable.h"

class CmAssociation;

using CmHashNode = CmTHashNode<CmObject*>;
using CmHashBucket = CmTHashBucket<CmObject*>;

class CmHashTable : public CmContainer
{
    CM_DECLARE_REGISTERED_CLASS(CmHashTable, CmContainer)

public:
    // A negative count is taken as 0: such a table makes its first bucket
    // when the first element comes.
    explicit CmHashTable(int32_t bucketCount = 10, CmHashGrowth growth = CmHashGrowth::fixed);
    // The other's bucket count and growth, then copyFrom.
    CmHashTable(const CmHashTable& other);
    // As many buckets as the other has elements, then copyFrom.
    explicit CmHashTable(const CmContainer& other);
    ~CmHashTable() override;
    // removeAll, the other's bucket count, then copyFrom.
    CmHashTable& operator=(const CmHashTable& other);

    CmHashGrowth getGrowth() const { return growth; }

    // The bucket count.
    int32_t getSize() const override;
    int32_t count() const override;
    bool isEmpty() const override;
    // Appends to the element's bucket; an element already present is stored again.
    bool add(CmObject* element) override;
    // Removes the first node holding the iterator's very element; the
    // iterator, when it stood on that node, moves to the next one.
    bool removeCurrent(CmIterator* iterator) override;
    // The first element of the argument's bucket that isEqual the argument.
    bool remove(CmObject* element) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    // The element at a position of the iteration order, any position below count.
    CmObject* at(int32_t index) const override;
    // The searches ask the stored element: stored.isEqual(argument).
    CmObject* find(CmObject* element) const override;
    bool contains(CmObject* element) const override;
    bool containsIdentical(CmObject* element) const override;
    int32_t countEqual(CmObject* element) const override;
    CmIterator* newIterator() const override;

    // Redistributes the entries over a new number of buckets (at least 1),
    // keeping their order within each bucket. References are untouched.
    // False, nothing changed, when memory runs out.
    bool rehash(int32_t bucketCount);

protected:
    // Appends to the element's bucket without touching its references.
    bool insert(CmObject* element);
    // The first node of the argument's bucket whose element isEqual the argument.
    CmHashNode* findNode(const CmObject* element, int32_t& index, CmHashNode*& predecessor) const;
    // The first node, buckets in order, holding that very pointer.
    CmHashNode* findIdentical(const CmObject* element, int32_t& index, CmHashNode*& predecessor) const;
    // Frees every node, then hands each element to `visit` in iteration
    // order; the buckets stay.
    template <class Visit>
    void takeAll(Visit visit)
    {
        CmHashNode* node = chains.detachAll();
        while (node) {
            CmHashNode* next = node->next;
            CmObject* element = node->value;
            delete node;
            visit(element);
            node = next;
        }
    }
    // Takes out the first node, buckets in order, holding that very
    // pointer; an iterator of this table standing on it moves on first.
    // Answers the element (its reference untouched), or null.
    CmObject* takeIdentical(CmObject* element, CmIterator* iterator);
    // Takes out the first element of the argument's bucket that isEqual it.
    CmObject* takeEqual(CmObject* element);

private:
    friend class CmHashTableIterator;

    int32_t bucketOf(const CmObject* element) const;
    void growIfCrowded();

    CmTHashChains<CmObject*> chains;
    CmHashGrowth growth;
};

// Walks a hash table bucket by bucket, each chain from first to last node.
class CmHashTableIterator : public CmIterator
{
public:
    // Stands on the first entry.
    explicit CmHashTableIterator(const CmHashTable* table);

    bool done() const override;
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override;
    void last() override;

private:
    friend class CmHashTable;

    const CmHashTable* table() const { return static_cast<const CmHashTable*>(container); }

    int32_t index = 0;
    CmHashNode* node = nullptr;
};

using CmHashDictionaryIterator = CmHashTableIterator;

// Entries are CmAssociations, at most one per key (keys matched by the
// stored key's isEqual, placed by the key's hash).
//
// References: the dictionary holds one reference on each of its
// associations in every mode (it takes over the caller's, or in mode 2
// takes its own) and gives it back whenever an association leaves. Keys
// and values follow the mode: untouched in mode 0; in mode 1 the caller's
// references are taken over, in mode 2 the dictionary takes its own; in
// both they are given back whenever an entry leaves.
class CmHashDictionary : public CmHashTable
{
    CM_DECLARE_REGISTERED_CLASS(CmHashDictionary, CmHashTable)

public:
    // The associations are the dictionary's own in every mode.
    bool releasesElementsIn(int16_t) const override { return true; }
    bool releasesKeysAndValuesIn(int16_t mode) const override { return releases(mode); }

    explicit CmHashDictionary(int32_t bucketCount = 10, CmHashGrowth growth = CmHashGrowth::fixed);
    CmHashDictionary(const CmHashDictionary& other);
    ~CmHashDictionary() override;
    CmHashDictionary& operator=(const CmHashDictionary& other);

    // An association with a key not yet present; a refused one is left untouched.
    bool add(CmObject* association) override;
    // A new association of key and value; false when the key is present.
    bool add(CmObject* key, CmObject* value);
    // The value stored for the key.
    CmObject* lookup(CmObject* key) const;
    // The stored key object equal to the key.
    CmObject* find(CmObject* key) const override;
    CmAssociation* findAssociation(CmObject* key) const;
    bool contains(CmObject* key) const override;
    int32_t countEqual(CmObject* key) const override;
    // Gives back the old value as the mode says and stores the new one.
    bool setValue(CmObject* key, CmObject* value);
    bool remove(CmObject* key) override;
    bool removeCurrent(CmIterator* iterator) override;
    bool removeAt(int32_t index) override;
    // The mode stays what it was.
    void removeAll() override;
    // Takes the other's mode; mode 1 adds clones of its associations, the
    // other modes new associations over the same keys and values.
    void copyFrom(const CmContainer& other) override;

private:
    void retainKeyAndValue(CmAssociation* association) const;
    void releaseKeyAndValue(CmAssociation* association) const;
    // Gives back the dictionary's reference on an association that left.
    static void dropAssociation(CmObject* association) { association->removeReference(); }
    // Gives back what the dictionary held of an entry that left: the
    // association, and its key and value as the mode says.
    void dropEntry(CmAssociation* association);
};
