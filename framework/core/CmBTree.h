#pragma once
// The ordered container of objects: a B-tree of fixed order whose elements
// are ordered by their own compare, and the key/value dictionary on it.

#include "framework/core/CmContainer.h"

class CmAssociation;

// A plain heap record. A node is a leaf when children[0] is null.
struct CmBTreeNode
{
    int32_t count = 0;
    CmBTreeNode* parent = nullptr;
    CmObject** keys = nullptr;          // order slots: one more than a settled node needs
    CmBTreeNode** children = nullptr;   // order + 1 slots

    bool isLeaf() const { return children[0] == nullptr; }
};

class CmBTree : public CmContainer
{
    CM_DECLARE_REGISTERED_CLASS(CmBTree, CmContainer)

public:
    // An order below 3 becomes 3.
    explicit CmBTree(int32_t order = 3);
    // The other's order, mode and elements (clones in mode 1).
    CmBTree(const CmBTree& other);
    // Order 3, then the other's mode and elements.
    explicit CmBTree(const CmContainer& other);
    ~CmBTree() override;

    using CmContainer::assign;
    void assign(const CmBTree& other);

    int32_t getOrder() const { return order; }
    // Nodes on the path down the leftmost children; 0 when empty.
    int32_t height() const;
    const CmBTreeNode* getRoot() const { return root; }

    // Equal elements are allowed; a new one goes after its equals. Null is refused.
    bool add(CmObject* element) override;
    // Removes the very element under the iterator; the iterator is then done.
    bool removeCurrent(CmIterator* iterator) override;
    // Removes one element that compares equal.
    bool remove(CmObject* element) override;
    // Removes the very element at that position.
    bool removeAt(int32_t index) override;
    void removeAll() override;
    // Equality here is compare() == 0, not isEqual.
    CmObject* find(CmObject* element) const override;
    bool contains(CmObject* element) const override;
    int32_t countEqual(CmObject* element) const override;
    // Ascending order. Adding or removing elements invalidates iterators.
    CmIterator* newIterator() const override;

protected:
    // The first key equal to `key` in the topmost node holding one.
    CmBTreeNode* findNode(const CmObject* key, int32_t* index) const;
    // The node holding that very pointer, searching every subtree that
    // may hold it when equal keys straddle a separator.
    CmBTreeNode* findNodeOf(const CmObject* element, int32_t* index) const;
    void removeKey(CmBTreeNode* node, int32_t index);
    bool removeIdentical(CmObject* element);

private:
    CmBTreeNode* newNode() const;
    static void freeNode(CmBTreeNode* node);
    void releaseSubtree(CmBTreeNode* node);
    void rebalance(CmBTreeNode* node);

    int32_t order;
    CmBTreeNode* root = nullptr;
};

class CmBTreeIterator : public CmIterator
{
public:
    explicit CmBTreeIterator(const CmBTree* tree);

    bool done() const override;
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override;
    void last() override;

private:
    friend class CmBTree;

    const CmBTree* tree() const { return static_cast<const CmBTree*>(container); }

    const CmBTreeNode* node = nullptr;
    int32_t index = 0;
};

// Elements are CmAssociations ordered by their keys, at most one per key.
// Associations the dictionary makes are its own in every mode; in modes 1
// and 2 it also gives back a reference on the key and the value of each
// association it drops.
class CmBTreeDictionary : public CmBTree
{
    CM_DECLARE_REGISTERED_CLASS(CmBTreeDictionary, CmBTree)

public:
    // The associations are the dictionary's own in every mode.
    bool releasesElementsIn(int16_t) const override { return true; }
    bool releasesKeysAndValuesIn(int16_t mode) const override { return releases(mode); }

    explicit CmBTreeDictionary(int32_t order = 3);
    CmBTreeDictionary(const CmBTreeDictionary& other);
    ~CmBTreeDictionary() override;

    // An association whose key is not yet present; a refused one is left untouched.
    bool add(CmObject* association) override;
    // A new association of key and value; false when the key is present.
    bool add(CmObject* key, CmObject* value);
    // The stored key object equal to the key.
    CmObject* find(CmObject* key) const override;
    // The value stored for the key.
    CmObject* lookup(CmObject* key) const;
    bool contains(CmObject* key) const override;
    int32_t countEqual(CmObject* key) const override;
    // Gives back the old value as the mode says and stores the new one.
    bool replaceValue(CmObject* key, CmObject* value);
    bool remove(CmObject* key) override;
    void removeAll() override;
    // In mode 0 the copy makes associations of its own over the same keys and values.
    void copyFrom(const CmContainer& other) override;
    // As remove: the association goes, and in modes 1 and 2 its key and value
    // give back the references the dictionary holds on them.
    bool removeCurrent(CmIterator* iterator) override;
    bool removeAt(int32_t index) override;

private:
    CmAssociation* findAssociation(CmObject* key) const;
    void releaseKeyAndValue(CmAssociation* association) const;
    // What the dictionary held besides the association the tree has just dropped.
    void releaseRemoved(CmAssociation* association, CmObject* key, CmObject* value);
};
