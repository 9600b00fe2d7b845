#pragma once
// B-tree of plain values ordered by Traits::compare, the typed sibling of
// CmBTree. Nodes hold up to order - 1 keys and order children; every node but
// the root holds at least the minimum below; all leaves are on one level.
// Keys equal to a stored one go to its right, so equal keys keep the order in
// which they were added.

#include "framework/core/CmTContainer.h"

template <class T, class Traits>
class CmTBTreeIterator;

template <class T, class Traits = CmTElementTraits<T>>
class CmTBTree : public CmTContainer<T, Traits>
{
    using Base = CmTContainer<T, Traits>;
    friend class CmTBTreeIterator<T, Traits>;
    friend struct CmTBTreeTestAccess;

public:
    using typename Base::Iterator;

    // An order below 3 becomes 3.
    explicit CmTBTree(int32_t order = 3) : order(order < 3 ? 3 : order) {}
    CmTBTree(const CmTBTree& other) : Base(other), order(other.order) { this->addAllOf(other); }
    ~CmTBTree() override { removeAll(); }

    CmTBTree* newEmpty() const override { return new (std::nothrow) CmTBTree(3); }

    int32_t getOrder() const { return order; }

    // Nodes on the path from the root down the leftmost children.
    int32_t height() const
    {
        int32_t levels = 0;
        for (Node* node = root; node; node = node->children[0])
            ++levels;
        return levels;
    }

    bool add(const T& value) override
    {
        if (!root) {
            Node* first = newNode(nullptr);
            if (!first)
                return false;
            first->keys[0] = value;
            first->count = 1;
            root = first;
            ++this->size;
            return true;
        }
        Node* leaf = root;
        while (!isLeaf(leaf))
            leaf = leaf->children[insertionPosition(leaf, value)];

        // Every full node from the leaf up splits, and a full root makes a new
        // root: take all those nodes first, so that running out of memory
        // leaves the tree untouched.
        int32_t needed = 0;
        for (Node* node = leaf; node && node->count == order - 1; node = node->parent)
            needed += node == root ? 2 : 1;
        Node* spare[64] = {};
        if (needed > int32_t(sizeof spare / sizeof spare[0]))
            return false;
        for (int32_t i = 0; i < needed; ++i) {
            spare[i] = newNode(nullptr);
            if (!spare[i]) {
                while (i-- > 0)
                    freeNode(spare[i]);
                return false;
            }
        }

        int32_t next = 0;
        Node* node = leaf;
        T key = value;
        Node* right = nullptr;
        int32_t position = insertionPosition(leaf, value);
        for (;;) {
            insertInto(node, position, key, right);
            if (node->count < order)
                break;
            // Split: the median goes up, the keys after it move to a new node.
            int32_t middle = node->count / 2;
            Node* sibling = spare[next++];
            sibling->parent = node->parent;
            int32_t moved = 0;
            for (int32_t i = middle + 1; i < node->count; ++i, ++moved) {
                sibling->keys[moved] = std::move(node->keys[i]);
                node->keys[i] = T{};
            }
            for (int32_t i = middle + 1; i <= node->count; ++i) {
                Node* child = node->children[i];
                sibling->children[i - middle - 1] = child;
                node->children[i] = nullptr;
                if (child)
                    child->parent = sibling;
            }
            sibling->count = moved;
            key = std::move(node->keys[middle]);
            node->keys[middle] = T{};
            node->count = middle;
            right = sibling;
            if (!node->parent) {
                Node* top = spare[next++];
                top->keys[0] = std::move(key);
                top->children[0] = node;
                top->children[1] = sibling;
                top->count = 1;
                node->parent = top;
                sibling->parent = top;
                root = top;
                break;
            }
            // The median goes right after the node that split; its position
            // by key could fall left of an equal separator.
            Node* parent = node->parent;
            position = childIndex(parent, node);
            node = parent;
        }
        ++this->size;
        return true;
    }

    // Removes the first equal key of the topmost node that holds one.
    bool remove(const T& value) override
    {
        int32_t index = 0;
        Node* node = findNode(value, index);
        if (!node)
            return false;
        removeKey(node, index);
        return true;
    }

    // Removes the key at an in-order position.
    bool removeAt(int32_t index) override
    {
        if (index < 0 || index >= this->size)
            return false;
        Node* node = leftmost(root);
        int32_t slot = 0;
        while (node && index-- > 0)
            successor(node, slot);
        if (!node)
            return false;
        removeKey(node, slot);
        return true;
    }

    void removeAll() override
    {
        freeSubtree(root);
        root = nullptr;
        this->size = 0;
    }

    // Searches down from the root; the default cell when no key is equal.
    T* find(const T& value) const override
    {
        int32_t index = 0;
        Node* node = findNode(value, index);
        return node ? &node->keys[index] : this->defaultElement();
    }

    bool contains(const T& value) const override
    {
        int32_t index = 0;
        return findNode(value, index) != nullptr;
    }

    Iterator* newIterator() const override { return new (std::nothrow) CmTBTreeIterator<T, Traits>(*this); }

private:
    struct Node
    {
        int32_t count = 0;
        Node* parent = nullptr;
        T* keys = nullptr;       // order slots: one more than a settled node needs
        Node** children = nullptr; // order + 1 slots, all null in a leaf
    };

    static bool isLeaf(const Node* node) { return node->children[0] == nullptr; }

    int32_t minimumKeys() const { return order / 2 - (order % 2 == 0 ? 1 : 0); }

    Node* newNode(Node* parent) const
    {
        Node* node = new (std::nothrow) Node;
        if (!node)
            return nullptr;
        node->parent = parent;
        node->keys = new (std::nothrow) T[std::size_t(order)]();
        node->children = new (std::nothrow) Node*[std::size_t(order) + 1]();
        if (!node->keys || !node->children) {
            freeNode(node);
            return nullptr;
        }
        return node;
    }

    static void freeNode(Node* node)
    {
        delete[] node->keys;
        delete[] node->children;
        delete node;
    }

    static void freeSubtree(Node* node)
    {
        if (!node)
            return;
        for (int32_t i = 0; i <= node->count; ++i)
            freeSubtree(node->children[i]);
        freeNode(node);
    }

    // The index of the first key greater than the value.
    static int32_t insertionPosition(const Node* node, const T& value)
    {
        int32_t n = node->count;
        if (n == 0 || Traits::compare(value, node->keys[0]) < 0)
            return 0;
        if (Traits::compare(value, node->keys[n - 1]) >= 0)
            return n;
        for (int32_t i = n - 1; i >= 0; --i)
            if (Traits::compare(value, node->keys[i]) >= 0)
                return i + 1;
        return 0;
    }

    static int32_t childIndex(const Node* parent, const Node* child)
    {
        int32_t j = 0;
        while (j <= parent->count && parent->children[j] != child)
            ++j;
        return j;
    }

    // Puts a key at a position, with its right child (may be null).
    static void insertInto(Node* node, int32_t position, const T& key, Node* right)
    {
        for (int32_t i = node->count; i > position; --i) {
            node->keys[i] = std::move(node->keys[i - 1]);
            node->children[i + 1] = node->children[i];
        }
        node->keys[position] = key;
        node->children[position + 1] = right;
        if (right)
            right->parent = node;
        ++node->count;
    }

    Node* findNode(const T& value, int32_t& index) const
    {
        Node* node = root;
        while (node) {
            for (int32_t i = 0; i < node->count; ++i) {
                if (Traits::equal(node->keys[i], value)) {
                    index = i;
                    return node;
                }
            }
            node = node->children[insertionPosition(node, value)];
        }
        return nullptr;
    }

    static Node* leftmost(Node* node)
    {
        while (node && !isLeaf(node))
            node = node->children[0];
        return node;
    }

    static Node* rightmost(Node* node)
    {
        while (node && !isLeaf(node))
            node = node->children[node->count];
        return node;
    }

    // Moves (node, index) to the in-order successor; node null past the end.
    static void successor(Node*& node, int32_t& index)
    {
        if (Node* right = node->children[index + 1]) {
            node = leftmost(right);
            index = 0;
            return;
        }
        if (index < node->count - 1) {
            ++index;
            return;
        }
        for (;;) {
            Node* parent = node->parent;
            if (!parent || parent->count == 0) {
                node = nullptr;
                return;
            }
            int32_t j = childIndex(parent, node);
            node = parent;
            if (j < parent->count) {
                index = j;
                return;
            }
        }
    }

    // Moves (node, index) to the in-order predecessor; node null before the start.
    static void predecessor(Node*& node, int32_t& index)
    {
        if (Node* left = node->children[index]) {
            node = rightmost(left);
            index = node->count - 1;
            return;
        }
        if (index > 0) {
            --index;
            return;
        }
        for (;;) {
            Node* parent = node->parent;
            if (!parent) {
                node = nullptr;
                return;
            }
            int32_t j = childIndex(parent, node);
            node = parent;
            if (j > 0) {
                index = j - 1;
                return;
            }
        }
    }

    static void removeKeyFromNode(Node* node, int32_t index)
    {
        for (int32_t i = index + 1; i < node->count; ++i)
            node->keys[i - 1] = std::move(node->keys[i]);
        node->keys[--node->count] = T{};
    }

    // Removes keys[index] and its right child pointer from an inner node.
    static void removeSeparator(Node* node, int32_t index)
    {
        for (int32_t i = index + 1; i < node->count; ++i) {
            node->keys[i - 1] = std::move(node->keys[i]);
            node->children[i] = node->children[i + 1];
        }
        --node->count;
        node->keys[node->count] = T{};
        node->children[node->count + 1] = nullptr;
    }

    // Appends the separator and every key and child of `from` to `into`.
    static void mergeInto(Node* into, T separator, Node* from)
    {
        into->keys[into->count] = std::move(separator);
        int32_t base = into->count + 1;
        for (int32_t i = 0; i < from->count; ++i)
            into->keys[base + i] = std::move(from->keys[i]);
        for (int32_t i = 0; i <= from->count; ++i) {
            Node* child = from->children[i];
            into->children[base + i] = child;
            if (child)
                child->parent = into;
        }
        into->count = base + from->count;
        freeNode(from);
    }

    void removeKey(Node* node, int32_t index)
    {
        --this->size;
        if (!isLeaf(node)) {
            // The successor, the leftmost key of the right subtree, takes the place.
            Node* leaf = leftmost(node->children[index + 1]);
            node->keys[index] = leaf->keys[0];
            node = leaf;
            index = 0;
        }
        removeKeyFromNode(node, index);

        int32_t minimum = minimumKeys();
        Node* x = node;
        while (x != root && x->count < minimum) {
            Node* parent = x->parent;
            int32_t j = childIndex(parent, x);
            if (j < parent->count) {
                Node* right = parent->children[j + 1];
                if (right->count > minimum) {
                    // Borrow from the right sibling through the separator.
                    x->keys[x->count] = std::move(parent->keys[j]);
                    Node* moved = right->children[0];
                    x->children[x->count + 1] = moved;
                    if (moved)
                        moved->parent = x;
                    ++x->count;
                    parent->keys[j] = std::move(right->keys[0]);
                    for (int32_t i = 1; i < right->count; ++i)
                        right->keys[i - 1] = std::move(right->keys[i]);
                    for (int32_t i = 1; i <= right->count; ++i)
                        right->children[i - 1] = right->children[i];
                    --right->count;
                    right->keys[right->count] = T{};
                    right->children[right->count + 1] = nullptr;
                    break;
                }
                mergeInto(x, std::move(parent->keys[j]), right);
                removeSeparator(parent, j);
            } else {
                Node* left = parent->children[j - 1];
                if (left->count > minimum) {
                    // Borrow from the left sibling through the separator.
                    for (int32_t i = x->count; i > 0; --i)
                        x->keys[i] = std::move(x->keys[i - 1]);
                    for (int32_t i = x->count + 1; i > 0; --i)
                        x->children[i] = x->children[i - 1];
                    x->keys[0] = std::move(parent->keys[j - 1]);
                    Node* moved = left->children[left->count];
                    x->children[0] = moved;
                    if (moved)
                        moved->parent = x;
                    ++x->count;
                    parent->keys[j - 1] = std::move(left->keys[left->count - 1]);
                    left->keys[left->count - 1] = T{};
                    left->children[left->count] = nullptr;
                    --left->count;
                    break;
                }
                mergeInto(left, std::move(parent->keys[j - 1]), x);
                removeSeparator(parent, j - 1);
            }
            x = parent;
        }

        if (root->count == 0) {
            Node* old = root;
            root = old->children[0];
            if (root)
                root->parent = nullptr;
            freeNode(old);
        }
    }

    int32_t order;
    Node* root = nullptr;
};

template <class T, class Traits = CmTElementTraits<T>>
class CmTBTreeIterator : public CmTIterator<T>
{
    using Tree = CmTBTree<T, Traits>;
    using Node = typename Tree::Node;

public:
    explicit CmTBTreeIterator(const Tree& tree) : tree(&tree) { first(); }

    bool atEnd() const override { return node == nullptr; }

    T* next() override
    {
        if (!node)
            return tree->defaultElement();
        T* key = &node->keys[index];
        Tree::successor(node, index);
        return key;
    }

    T* previous() override
    {
        if (!node)
            return tree->defaultElement();
        T* key = &node->keys[index];
        Tree::predecessor(node, index);
        return key;
    }

    T* current() const override { return node ? &node->keys[index] : tree->defaultElement(); }

    void first() override
    {
        node = Tree::leftmost(tree->root);
        index = 0;
    }

    void last() override
    {
        node = Tree::rightmost(tree->root);
        index = node ? node->count - 1 : 0;
    }

private:
    const Tree* tree;
    Node* node = nullptr;
    int32_t index = 0;
};
