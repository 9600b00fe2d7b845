/*
 * Keeps objects in a B-tree ordered by their compare, with equal elements allowed, and builds on
 * it a dictionary of associations with unique keys. An insertion goes into a leaf and splits full
 * nodes upwards; a removal takes a key out of a leaf and borrows or merges upwards, so the leaves
 * stay at one depth. Nodes know their parent, which lets iterators climb without a stack, and each
 * move of a child must therefore update that link. The tree retains and releases its elements
 * through the base container. The dictionary adds the handling of keys and values, which depends
 * on the ownership mode.
 */
#include "framework/core/CmBTree.h"

#include "framework/core/CmAssociation.h"
#include "framework/core/CmClassRecord.h"

#include <vector>

CM_REGISTER_CLASS(CmBTree);
CM_REGISTER_CLASS(CmBTreeDictionary);

namespace {

// The index of the first key greater than `key`: equal keys go to the right.
int32_t insertionPosition(const CmBTreeNode* node, const CmObject* key)
{
    // Among keys 2 4 4 7 a new 4 gets position 3, behind its equals. The same number is the index
    // of the child to descend into, so insertion and search follow one rule.
    int32_t n = node->count;
    if (n == 0 || key->compare(node->keys[0]) < 0)
        return 0;
    if (key->compare(node->keys[n - 1]) >= 0)
        return n;
    for (int32_t i = n - 1; i >= 0; --i)
        if (key->compare(node->keys[i]) >= 0)
            return i + 1;
    return 0;
}

int32_t childIndex(const CmBTreeNode* parent, const CmBTreeNode* child)
{
    // The bound is inclusive, since a node with `count` keys has one child more.
    for (int32_t j = 0; j <= parent->count; ++j)
        if (parent->children[j] == child)
            return j;
    return -1;
}

void setParent(CmBTreeNode* child, CmBTreeNode* parent)
{
    // The children of a leaf are null, and callers pass them without a check.
    if (child)
        child->parent = parent;
}

// Puts `key` at `position`, with `right` as the child on its right.
void insertInto(CmBTreeNode* node, int32_t position, CmObject* key, CmBTreeNode* right)
{
    // The child at `position` stays as the left neighbour of the new key; what lies beyond it
    // moves up. The node may hold `order` keys afterwards, one too many, and the caller must then
    // split it.
    for (int32_t i = node->count; i > position; --i) {
        node->keys[i] = node->keys[i - 1];
        node->children[i + 1] = node->children[i];
    }
    node->keys[position] = key;
    node->children[position + 1] = right;
    setParent(right, node);
    ++node->count;
}

// Looks for the pointer itself, using compare just to narrow the children to visit. `index` is set
// on success only.
CmBTreeNode* searchIdentical(CmBTreeNode* node, const CmObject* element, int32_t* index)
{
    if (!node)
        return nullptr;
    for (int32_t i = 0; i < node->count; ++i) {
        if (node->keys[i] == element) {
            *index = i;
            return node;
        }
    }
    if (node->isLeaf())
        return nullptr;
    // Equal keys may lie on both sides of an equal separator: every child
    // from the first key not below the element to the insertion position.
    int32_t low = 0;
    while (low < node->count && element->compare(node->keys[low]) > 0)
        ++low;
    int32_t high = insertionPosition(node, element);
    // With separators 4 4 and an element equal to 4, low is 0 and high is 2, so all three children
    // are searched.
    for (int32_t c = low; c <= high; ++c)
        if (CmBTreeNode* found = searchIdentical(node->children[c], element, index))
            return found;
    return nullptr;
}

// Minimum keys of a node other than the root.
int32_t minimumKeys(int32_t order)
{
    // Half the order rounded up, less one: 1 for orders 3 and 4, 2 for orders 5 and 6. A split
    // leaves at least this many keys on both sides, and two nodes being merged, one of them a key
    // short, fit into one with their separator.
    return order / 2 - (order % 2 == 0 ? 1 : 0);
}

} // namespace

// Order 3 is the smallest for which splitting an overfull node leaves a key on either side of the
// median.
CmBTree::CmBTree(int32_t order) : order(order < 3 ? 3 : order) {}

CmBTree::CmBTree(const CmBTree& other) : CmContainer(other), order(other.order)
{
    copyFrom(other);
}

CmBTree::CmBTree(const CmContainer& other) : CmContainer(other), order(3)
{
    copyFrom(other);
}

// Releases the elements while this class is still in place. For a dictionary the tree is already
// empty here.
CmBTree::~CmBTree()
{
    CmBTree::removeAll();
}

void CmBTree::assign(const CmBTree& other)
{
    if (&other == this)
        return;
    // The order may change only while there are no nodes, because their arrays are sized by it.
    removeAll();
    order = other.order;
    copyFrom(other);
}

int32_t CmBTree::height() const
{
    int32_t levels = 0;
    // The leaves share one depth, so the leftmost path is enough. An empty tree has height 0.
    for (const CmBTreeNode* node = root; node; node = node->children[0])
        ++levels;
    return levels;
}

CmBTreeNode* CmBTree::newNode() const
{
    auto* node = new (std::nothrow) CmBTreeNode;
    if (!node)
        return nullptr;
    // One slot more than a settled node uses, for keys and children alike, lets an insertion
    // overfill the node before it is split. The arrays start as null, and the code relies on
    // unused child slots staying so.
    node->keys = new (std::nothrow) CmObject*[size_t(order)]();
    node->children = new (std::nothrow) CmBTreeNode*[size_t(order) + 1]();
    if (!node->keys || !node->children) {
        freeNode(node);
        return nullptr;
    }
    return node;
}

void CmBTree::freeNode(CmBTreeNode* node)
{
    // Frees the node alone; its elements and children are left to the caller.
    delete[] node->keys;
    delete[] node->children;
    delete node;
}

bool CmBTree::add(CmObject* element)
{
    if (!element)
        return false;

    CmBTreeNode* leaf = root;
    if (leaf)
        while (!leaf->isLeaf())
            leaf = leaf->children[insertionPosition(leaf, element)];

    // Every node that the insertion's splits need is made before anything
    // changes, so a failed allocation leaves the tree as it was.
    int32_t needed = 0;
    CmBTreeNode* full = leaf;
    // Splits run upwards through an unbroken chain of full nodes. A full leaf below a root with
    // room needs one new node, a full leaf that is the root needs two: its sibling and the new
    // root. An empty tree needs one.
    while (full && full->count == order - 1) {
        ++needed;
        full = full->parent;
    }
    if (!full)
        ++needed; // a new root
    std::vector<CmBTreeNode*> spare;
    spare.reserve(size_t(needed));
    for (int32_t i = 0; i < needed; ++i) {
        CmBTreeNode* node = newNode();
        if (!node) {
            for (CmBTreeNode* made : spare)
                freeNode(made);
            return false;
        }
        spare.push_back(node);
    }

    if (!leaf) {
        root = spare.back();
        root->keys[0] = element;
        root->count = 1;
    } else {
        CmBTreeNode* node = leaf;
        int32_t position = insertionPosition(leaf, element);
        CmObject* key = element;
        CmBTreeNode* right = nullptr;
        for (;;) {
            insertInto(node, position, key, right);
            // A node with room ends the climb; nothing above it changes.
            if (node->count < order)
                break;
            // Split: the median goes up, the keys after it into a new node.
            int32_t middle = node->count / 2;
            // In order 4, the overfull keys 1 2 3 4 have their median at index 2: 1 2 stay, 3 goes
            // up and 4 moves into the sibling.
            CmObject* median = node->keys[middle];
            CmBTreeNode* sibling = spare.back();
            spare.pop_back();
            sibling->parent = node->parent;
            sibling->count = node->count - middle - 1;
            for (int32_t i = 0; i < sibling->count; ++i) {
                sibling->keys[i] = node->keys[middle + 1 + i];
                node->keys[middle + 1 + i] = nullptr;
            }
            // One child more than keys moves along, and each must point to its new parent, or
            // iterators and later splits would climb into the wrong node.
            for (int32_t i = 0; i <= sibling->count; ++i) {
                sibling->children[i] = node->children[middle + 1 + i];
                node->children[middle + 1 + i] = nullptr;
                setParent(sibling->children[i], sibling);
            }
            node->keys[middle] = nullptr;
            node->count = middle;
            if (!node->parent) {
                // The root itself was split, so the tree grows by one level, at the top, and the
                // leaves stay level. The last spare node was counted for this.
                CmBTreeNode* top = spare.back();
                spare.pop_back();
                top->children[0] = node;
                top->keys[0] = median;
                top->children[1] = sibling;
                top->count = 1;
                node->parent = sibling->parent = top;
                root = top;
                break;
            }
            // The median goes right after the split node. Placing it by
            // compare instead would, next to equal separators, put it past
            // children holding greater keys and break the order.
            position = childIndex(node->parent, node);
            node = node->parent;
            key = median;
            right = sibling;
        }
    }
    retainElement(element);
    ++size;
    return true;
}

// Finds an element that compares equal, not necessarily the first of its equals in order. In a
// leaf the child to descend into is null, which ends the search.
CmBTreeNode* CmBTree::findNode(const CmObject* key, int32_t* index) const
{
    CmBTreeNode* node = root;
    while (node) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (key->compare(node->keys[i]) == 0) {
                *index = i;
                return node;
            }
        }
        node = node->children[insertionPosition(node, key)];
    }
    return nullptr;
}

// Needed besides findNode because compare may lead to a different element that is merely equal.
CmBTreeNode* CmBTree::findNodeOf(const CmObject* element, int32_t* index) const
{
    return searchIdentical(root, element, index);
}

void CmBTree::removeKey(CmBTreeNode* node, int32_t index)
{
    CmObject* element = node->keys[index];
    --size;
    if (!node->isLeaf()) {
        // The in-order successor, from a leaf, takes the key's place.
        CmBTreeNode* leaf = node->children[index + 1];
        while (!leaf->isLeaf())
            leaf = leaf->children[0];
        node->keys[index] = leaf->keys[0];
        node = leaf;
        index = 0;
    }
    for (int32_t i = index; i < node->count - 1; ++i)
        node->keys[i] = node->keys[i + 1];
    node->keys[--node->count] = nullptr;
    rebalance(node);
    // Released last: an element's destructor finds the tree consistent.
    releaseElement(element);
}

void CmBTree::rebalance(CmBTreeNode* node)
{
    const int32_t minimum = minimumKeys(order);
    // A borrow fills the node and ends the work. A merge takes a key from the parent, which may
    // then be short itself, so the loop goes on there. The root may fall below the minimum.
    while (node != root && node->count < minimum) {
        CmBTreeNode* parent = node->parent;
        int32_t j = childIndex(parent, node);
        if (j < parent->count) {
            CmBTreeNode* right = parent->children[j + 1];
            if (right->count > minimum) {
                // Borrow through the separator from the right sibling.
                node->keys[node->count] = parent->keys[j];
                // In order 5, node 1 with separator 3 and right sibling 4 5 6 becomes 1 3,
                // separator 4 and sibling 5 6. The sibling's first child comes along, as its keys
                // lie between the old and the new separator.
                node->children[node->count + 1] = right->children[0];
                setParent(right->children[0], node);
                ++node->count;
                parent->keys[j] = right->keys[0];
                for (int32_t i = 0; i < right->count - 1; ++i)
                    right->keys[i] = right->keys[i + 1];
                for (int32_t i = 0; i < right->count; ++i)
                    right->children[i] = right->children[i + 1];
                --right->count;
                right->keys[right->count] = nullptr;
                right->children[right->count + 1] = nullptr;
                return;
            }
            // Merge the right sibling and the separator into this node.
            node->keys[node->count] = parent->keys[j];
            for (int32_t i = 0; i < right->count; ++i)
                node->keys[node->count + 1 + i] = right->keys[i];
            for (int32_t i = 0; i <= right->count; ++i) {
                node->children[node->count + 1 + i] = right->children[i];
                setParent(right->children[i], node);
            }
            node->count += 1 + right->count;
            freeNode(right);
            // Key j and child j + 1 leave the parent together, so it keeps one child more than
            // keys.
            for (int32_t i = j; i < parent->count - 1; ++i) {
                parent->keys[i] = parent->keys[i + 1];
                parent->children[i + 1] = parent->children[i + 2];
            }
            --parent->count;
            parent->keys[parent->count] = nullptr;
            parent->children[parent->count + 1] = nullptr;
        } else {
            // The last child has no right sibling, so the left one lends or takes the merge. A
            // short node's parent has at least one key, hence j is at least 1 here.
            CmBTreeNode* left = parent->children[j - 1];
            if (left->count > minimum) {
                // Borrow through the separator from the left sibling.
                for (int32_t i = node->count; i > 0; --i)
                    node->keys[i] = node->keys[i - 1];
                // Shifted from the back, so no entry is overwritten before it has moved.
                for (int32_t i = node->count + 1; i > 0; --i)
                    node->children[i] = node->children[i - 1];
                node->keys[0] = parent->keys[j - 1];
                node->children[0] = left->children[left->count];
                setParent(node->children[0], node);
                ++node->count;
                parent->keys[j - 1] = left->keys[left->count - 1];
                left->keys[left->count - 1] = nullptr;
                left->children[left->count] = nullptr;
                --left->count;
                return;
            }
            // Merge this node and the separator into the left sibling.
            left->keys[left->count] = parent->keys[j - 1];
            for (int32_t i = 0; i < node->count; ++i)
                left->keys[left->count + 1 + i] = node->keys[i];
            for (int32_t i = 0; i <= node->count; ++i) {
                left->children[left->count + 1 + i] = node->children[i];
                setParent(node->children[i], left);
            }
            left->count += 1 + node->count;
            freeNode(node);
            // The merged node was the last child, so its separator and slot are simply cut off and
            // nothing shifts.
            parent->keys[j - 1] = nullptr;
            parent->children[j] = nullptr;
            --parent->count;
        }
        node = parent;
    }
    // A root without keys is left after its last two children merged, and the merged child takes
    // over, one level lower. When the last element went from a root that is a leaf, children[0] is
    // null and the tree becomes empty.
    if (root && root->count == 0) {
        CmBTreeNode* old = root;
        root = old->children[0];
        if (root)
            root->parent = nullptr;
        freeNode(old);
    }
}

// Takes out exactly this object, while remove takes one that compares equal.
bool CmBTree::removeIdentical(CmObject* element)
{
    int32_t index = 0;
    CmBTreeNode* node = element ? findNodeOf(element, &index) : nullptr;
    if (!node)
        return false;
    removeKey(node, index);
    return true;
}

bool CmBTree::removeCurrent(CmIterator* iterator)
{
    CmObject* element = iterator ? iterator->current() : nullptr;
    if (!element)
        return false;
    // The removal may free the iterator's node: it must not stand on it.
    auto* own = dynamic_cast<CmBTreeIterator*>(iterator);
    // The iterator is done after this. To go on, it has to be placed again with first or last.
    if (own && own->getContainer() == this)
        own->node = nullptr;
    return removeIdentical(element);
}

bool CmBTree::remove(CmObject* element)
{
    if (!element)
        return false;
    int32_t index = 0;
    // The element removed may be another object than the one passed, as long as the two compare
    // equal.
    CmBTreeNode* node = findNode(element, &index);
    if (!node)
        return false;
    removeKey(node, index);
    return true;
}

bool CmBTree::removeAt(int32_t index)
{
    // A null from at is refused by removeIdentical.
    return removeIdentical(at(index));
}

void CmBTree::releaseSubtree(CmBTreeNode* node)
{
    if (!node)
        return;
    for (int32_t i = 0; i < node->count; ++i) {
        releaseElement(node->keys[i]);
        releaseSubtree(node->children[i]);
    }
    // A node has one child more than keys, so the last is handled after the loop. The node is
    // freed last, as its arrays are read until then.
    releaseSubtree(node->children[node->count]);
    freeNode(node);
}

void CmBTree::removeAll()
{
    // The tree is detached first, so an element's destructor that looks at it finds it empty, not
    // half released.
    CmBTreeNode* old = root;
    root = nullptr;
    size = 0;
    releaseSubtree(old);
}

CmObject* CmBTree::find(CmObject* element) const
{
    if (!element)
        return nullptr;
    int32_t index = 0;
    CmBTreeNode* node = findNode(element, &index);
    return node ? node->keys[index] : nullptr;
}

bool CmBTree::contains(CmObject* element) const
{
    return find(element) != nullptr;
}

int32_t CmBTree::countEqual(CmObject* element) const
{
    if (!element)
        return 0;
    int32_t equal = 0;
    // Equal elements can be spread over several nodes and levels, so the entire tree is walked.
    CmBTreeIterator iterator(this);
    while (!iterator.done())
        if (element->compare(iterator.next()) == 0)
            ++equal;
    return equal;
}

CmIterator* CmBTree::newIterator() const
{
    return new (std::nothrow) CmBTreeIterator(this);
}

CmBTreeIterator::CmBTreeIterator(const CmBTree* tree) : CmIterator(const_cast<CmBTree*>(tree))
{
    // The iterator points straight into a node, so adding or removing elements by another way than
    // removeCurrent may leave it on a wrong or freed node.
    first();
}

bool CmBTreeIterator::done() const
{
    return node == nullptr;
}

CmObject* CmBTreeIterator::current() const
{
    return node ? node->keys[index] : nullptr;
}

void CmBTreeIterator::first()
{
    // The smallest element is the first key of the leftmost leaf. With an empty tree the node is
    // null, which means done.
    node = tree()->getRoot();
    index = 0;
    if (node)
        while (!node->isLeaf())
            node = node->children[0];
}

void CmBTreeIterator::last()
{
    node = tree()->getRoot();
    if (!node)
        return;
    while (!node->isLeaf())
        node = node->children[node->count];
    index = node->count - 1;
}

CmObject* CmBTreeIterator::next()
{
    if (!node)
        return nullptr;
    // Answers the element stood on, then moves. Right of an inner key, the next element is at the
    // far left of the following child; in a leaf it is the next key, or else it lies above.
    CmObject* element = node->keys[index];
    if (const CmBTreeNode* child = node->children[index + 1]) {
        while (!child->isLeaf())
            child = child->children[0];
        node = child;
        index = 0;
    } else if (index < node->count - 1) {
        ++index;
    } else {
        const CmBTreeNode* child = node;
        for (;;) {
            const CmBTreeNode* parent = child->parent;
            if (!parent || parent->count == 0) {
                node = nullptr;
                break;
            }
            // Coming up from child j, the next key is separator j, unless j was the last child.
            // With root 4 over leaves 2 and 6, the climb from 2 stops at 4, while the climb from 6
            // passes the root and ends the walk.
            int32_t j = childIndex(parent, child);
            if (j < parent->count) {
                node = parent;
                index = j;
                break;
            }
            child = parent;
        }
    }
    return element;
}

CmObject* CmBTreeIterator::previous()
{
    if (!node)
        return nullptr;
    CmObject* element = node->keys[index];
    // The mirror of next: the last key of the subtree on the left, else the key before, else a
    // climb.
    if (const CmBTreeNode* child = node->children[index]) {
        while (!child->isLeaf())
            child = child->children[child->count];
        node = child;
        index = child->count - 1;
    } else if (index > 0) {
        --index;
    } else {
        const CmBTreeNode* child = node;
        for (;;) {
            const CmBTreeNode* parent = child->parent;
            if (!parent) {
                node = nullptr;
                break;
            }
            int32_t j = childIndex(parent, child);
            // The key before child j is separator j - 1, so child 0 has to climb further.
            if (j > 0) {
                node = parent;
                index = j - 1;
                break;
            }
            child = parent;
        }
    }
    return element;
}

// ---- dictionary ----

CmBTreeDictionary::CmBTreeDictionary(int32_t order) : CmBTree(order) {}

// Passes on just the order, not the other tree, to the base: its copy constructor would run the
// plain tree's copyFrom, which knows nothing of keys and values.
CmBTreeDictionary::CmBTreeDictionary(const CmBTreeDictionary& other) : CmBTree(other.getOrder())
{
    copyFrom(other);
}

CmBTreeDictionary::~CmBTreeDictionary()
{
    // Must happen here, since the base destructor releases elements but not the keys and values
    // they refer to.
    CmBTreeDictionary::removeAll();
}

CmAssociation* CmBTreeDictionary::findAssociation(CmObject* key) const
{
    if (!key)
        return nullptr;
    // Associations compare by key, so a temporary one with the wanted key serves as the search
    // element. It takes no references and so leaves the key untouched when it goes.
    CmAssociation probe(key, nullptr);
    return static_cast<CmAssociation*>(CmBTree::find(&probe));
}

void CmBTreeDictionary::releaseKeyAndValue(CmAssociation* association) const
{
    // The association keeps its pointers after this, so it must be dropped next and not read
    // again.
    if (CmObject* key = association->getKey())
        releaseElement(key);
    if (CmObject* value = association->getValue())
        releaseElement(value);
}

bool CmBTreeDictionary::add(CmObject* association)
{
    auto* entry = cmCast<CmAssociation>(association);
    // Refused are null, objects that are no association, entries without a key, and keys already
    // present. Uniqueness of keys depends on this check, as the tree itself accepts equals.
    if (!entry || !entry->getKey() || findAssociation(entry->getKey()))
        return false;
    if (!CmBTree::add(entry))
        return false;
    // Shared: the references given back on removal are taken here.
    if (getOwnership() == kShared) {
        retainElement(entry->getKey());
        if (entry->getValue())
            retainElement(entry->getValue());
    }
    return true;
}

bool CmBTreeDictionary::add(CmObject* key, CmObject* value)
{
    if (!key)
        return false;
    auto* entry = new (std::nothrow) CmAssociation(key, value);
    if (!entry)
        return false;
    if (findAssociation(key) || !CmBTree::add(entry)) {
        // Frees the association only; key and value stay with the caller.
        entry->removeReference();
        return false;
    }
    if (getOwnership() == kShared) {
        // The tree took a reference of its own; the one made here is not needed.
        entry->removeReference();
        retainElement(key);
        if (value)
            retainElement(value);
    }
    return true;
}

CmObject* CmBTreeDictionary::find(CmObject* key) const
{
    // Answers the stored key, not the association, unlike the find of the base class.
    CmAssociation* entry = findAssociation(key);
    return entry ? entry->getKey() : nullptr;
}

CmObject* CmBTreeDictionary::lookup(CmObject* key) const
{
    // Null means either that the key is absent or that its value is null; contains tells the two
    // apart.
    CmAssociation* entry = findAssociation(key);
    return entry ? entry->getValue() : nullptr;
}

bool CmBTreeDictionary::contains(CmObject* key) const
{
    return findAssociation(key) != nullptr;
}

int32_t CmBTreeDictionary::countEqual(CmObject* key) const
{
    if (!key)
        return 0;
    CmAssociation probe(key, nullptr);
    return CmBTree::countEqual(&probe);
}

bool CmBTreeDictionary::replaceValue(CmObject* key, CmObject* value)
{
    CmAssociation* entry = findAssociation(key);
    if (!entry)
        return false;
    // Key and position stay as they are, so the tree needs no rearranging. A null value is allowed
    // and takes no reference.
    if (CmObject* old = entry->getValue())
        releaseElement(old);
    entry->setValue(value);
    if (value)
        retainElement(value);
    return true;
}

// Called after the tree has let the association go. Key and value come as separate arguments
// because in the owned and shared modes the association may no longer exist; it is touched only in
// the remaining mode, where the tree's release left it alone.
void CmBTreeDictionary::releaseRemoved(CmAssociation* association, CmObject* key, CmObject* value)
{
    int16_t mode = getOwnership();
    if (mode == kOwned || mode == kShared) {
        // The association itself went with the tree's release.
        if (key)
            releaseElement(key);
        if (value)
            releaseElement(value);
    } else {
        // The associations are the dictionary's own in every mode.
        association->removeReference();
    }
}

bool CmBTreeDictionary::remove(CmObject* key)
{
    CmAssociation* entry = findAssociation(key);
    if (!entry)
        return false;
    // Read before the removal, which may destroy the entry.
    CmObject* storedKey = entry->getKey();
    CmObject* value = entry->getValue();
    if (!CmBTree::remove(entry))
        return false;
    releaseRemoved(entry, storedKey, value);
    return true;
}

bool CmBTreeDictionary::removeCurrent(CmIterator* iterator)
{
    auto* entry = cmCast<CmAssociation>(iterator ? iterator->current() : nullptr);
    if (!entry)
        return false;
    // As in remove, both are saved first. The base call also leaves the iterator done.
    CmObject* storedKey = entry->getKey();
    CmObject* value = entry->getValue();
    if (!CmBTree::removeCurrent(iterator))
        return false;
    releaseRemoved(entry, storedKey, value);
    return true;
}

bool CmBTreeDictionary::removeAt(int32_t index)
{
    auto* entry = cmCast<CmAssociation>(at(index));
    if (!entry)
        return false;
    CmObject* storedKey = entry->getKey();
    CmObject* value = entry->getValue();
    if (!CmBTree::removeAt(index))
        return false;
    releaseRemoved(entry, storedKey, value);
    return true;
}


void CmBTreeDictionary::removeAll()
{
    int16_t mode = getOwnership();
    // Keys and values go first, while the associations that name them still exist. The walk
    // follows node links and compares nothing, so released keys do no harm to it.
    if (mode == kOwned || mode == kShared) {
        CmBTreeIterator iterator(this);
        while (!iterator.done())
            releaseKeyAndValue(static_cast<CmAssociation*>(iterator.next()));
    }
    // The associations are the dictionary's own in every mode.
    setOwnership(kOwned);
    // With the mode set to kOwned the base releases the associations as well; the former mode is
    // put back afterwards, so the emptied dictionary treats new entries as before.
    CmBTree::removeAll();
    setOwnership(mode == kShared ? kShared : mode == kOwned ? kOwned : kNotOwned);
}

void CmBTreeDictionary::copyFrom(const CmContainer& other)
{
    // Collected before this dictionary changes. Its present entries are not removed, and incoming
    // ones with a key already here are refused.
    std::vector<CmObject*> entries;
    CmIterator* iterator = other.newIterator();
    if (iterator) {
        while (!iterator->done())
            entries.push_back(iterator->next());
        delete iterator;
    }
    // The other's mode is taken over first, because add decides by it which references to take.
    setOwnership(other.getOwnership());
    for (CmObject* element : entries) {
        int16_t mode = getOwnership();
        if (mode == kOwned) {
            // Cloning an association clones its key and value too, so an owning copy shares
            // nothing with the source through them.
            CmObject* copy = element->clone();
            if (copy && !add(copy)) {
                // A refused copy takes its cloned key and value with it.
                if (auto* entry = cmCast<CmAssociation>(copy))
                    releaseKeyAndValue(entry);
                copy->removeReference();
            }
        } else if (mode == kShared) {
            // The same association is held by both dictionaries, and add takes references on it,
            // its key and its value.
            add(element);
        } else if (auto* entry = cmCast<CmAssociation>(element)) {
            // Sharing the other's associations would free them twice.
            add(entry->getKey(), entry->getValue());
        }
    }
}
