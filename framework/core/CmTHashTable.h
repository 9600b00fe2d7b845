#pragma once
// Hash tables of plain values: CmTHashTable and its key/value form
// CmTHashDictionary, the typed siblings of CmHashTable. Values are spread
// over buckets by a hash function the owner installs right after
// construction; within a bucket they keep the order in which they were added.
//
// The bucket chains (CmTHashChains) are shared with the object hash table.
//
// A table is made with a fixed bucket count, and iteration order (bucket by
// bucket) depends on it. Tables whose order nobody looks at (lookup tables
// of archives and the like) may be made with CmHashGrowth::grow: they then
// double their bucket count whenever they hold twice as many entries as
// buckets, so lookups stay short however many entries come.

#include <cstdint>
#include <new>

#include "framework/core/CmTContainer.h"

enum class CmHashGrowth : uint8_t
{
    fixed, // the bucket count stays what the creator chose
    grow,  // doubled when the entries reach twice the bucket count
};

template <class T>
struct CmTHashNode
{
    CmTHashNode* next;
    T value;
};

// One chain: singly linked, new nodes at the end.
template <class T>
struct CmTHashBucket
{
    int32_t count = 0;
    CmTHashNode<T>* first = nullptr;
    CmTHashNode<T>* last = nullptr;
};

// A bucket index from any hash value: values in range stay as they are,
// others are reduced, so a hash that answers out of range cannot reach
// outside the bucket array.
inline int32_t cmHashBucketIndex(int64_t hash, int32_t bucketCount)
{
    if (bucketCount <= 0)
        return 0;
    if (hash >= 0 && hash < bucketCount)
        return int32_t(hash);
    return int32_t(uint64_t(hash) % uint64_t(bucketCount));
}

// The bucket array with its chains and the walks over them. Owns the nodes.
template <class T>
class CmTHashChains
{
public:
    using Node = CmTHashNode<T>;
    using Bucket = CmTHashBucket<T>;

    CmTHashChains() = default;
    ~CmTHashChains()
    {
        freeNodes();
        delete[] buckets;
    }
    CmTHashChains(const CmTHashChains&) = delete;
    CmTHashChains& operator=(const CmTHashChains&) = delete;

    // Replaces an empty chain set by n empty buckets (none for n <= 0).
    // False, nothing changed, when memory runs out.
    bool makeBuckets(int32_t n)
    {
        Bucket* made = nullptr;
        if (n > 0) {
            made = new (std::nothrow) Bucket[std::size_t(n)];
            if (!made)
                return false;
        }
        freeNodes();
        delete[] buckets;
        buckets = made;
        bucketCount = n > 0 ? n : 0;
        return true;
    }

    int32_t getBucketCount() const { return bucketCount; }
    int32_t count() const { return entries; }
    const Bucket* bucket(int32_t index) const { return &buckets[index]; }

    // A new node at the end of the bucket's chain; null when memory runs out.
    Node* append(int32_t index, const T& value)
    {
        Node* node = new (std::nothrow) Node{nullptr, value};
        if (!node)
            return nullptr;
        link(buckets[index], node);
        ++entries;
        return node;
    }

    // Takes the node out of its chain without freeing it.
    void unlink(int32_t index, Node* node, Node* predecessor)
    {
        Bucket& chain = buckets[index];
        if (predecessor)
            predecessor->next = node->next;
        else
            chain.first = node->next;
        if (chain.last == node)
            chain.last = predecessor;
        node->next = nullptr;
        --chain.count;
        --entries;
    }

    // The first node of the lowest non-empty bucket at or above `index`.
    Node* firstFrom(int32_t& index) const
    {
        if (index < 0)
            index = 0;
        for (; index < bucketCount; ++index)
            if (buckets[index].count > 0)
                return buckets[index].first;
        return nullptr;
    }

    // The last node of the highest non-empty bucket at or below `index`.
    Node* lastFrom(int32_t& index) const
    {
        if (index >= bucketCount)
            index = bucketCount - 1;
        for (; index >= 0; --index)
            if (buckets[index].count > 0)
                return buckets[index].last;
        return nullptr;
    }

    // The node after `node` (in bucket `index`) in iteration order.
    Node* successor(int32_t& index, const Node* node) const
    {
        if (node->next)
            return node->next;
        ++index;
        return firstFrom(index);
    }

    // The node before `node` (in bucket `index`) in iteration order.
    Node* predecessor(int32_t& index, const Node* node) const
    {
        Node* before = predecessorInChain(index, node);
        if (before)
            return before;
        --index;
        return lastFrom(index);
    }

    Node* predecessorInChain(int32_t index, const Node* node) const
    {
        Node* before = nullptr;
        for (Node* walk = buckets[index].first; walk && walk != node; walk = walk->next)
            before = walk;
        return before;
    }

    // Takes every node out of the chains, in iteration order, as one list
    // linked through `next`; the buckets are left empty.
    Node* detachAll()
    {
        Node* head = nullptr;
        Node* tail = nullptr;
        for (int32_t i = 0; i < bucketCount; ++i) {
            Bucket& chain = buckets[i];
            if (!chain.first)
                continue;
            if (tail)
                tail->next = chain.first;
            else
                head = chain.first;
            tail = chain.last;
            chain = Bucket{};
        }
        entries = 0;
        return head;
    }

    // Moves every node, in the old iteration order, to the end of the chain
    // its hash names for n buckets. Nodes are relinked, not remade, so no
    // entry can be lost to a failed allocation. False, nothing changed, when
    // the new bucket array cannot be made.
    template <class Hash>
    bool rebucket(int32_t n, Hash&& hashOf)
    {
        if (n < 1)
            n = 1;
        Bucket* made = new (std::nothrow) Bucket[std::size_t(n)];
        if (!made)
            return false;
        int32_t moved = 0;
        Node* node = detachAll();
        delete[] buckets;
        buckets = made;
        bucketCount = n;
        while (node) {
            Node* next = node->next;
            node->next = nullptr;
            link(buckets[cmHashBucketIndex(int64_t(hashOf(node->value, n)), n)], node);
            ++moved;
            node = next;
        }
        entries = moved;
        return true;
    }

    void freeNodes()
    {
        Node* node = detachAll();
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
    }

private:
    static void link(Bucket& chain, Node* node)
    {
        if (chain.last)
            chain.last->next = node;
        else
            chain.first = node;
        chain.last = node;
        ++chain.count;
    }

    Bucket* buckets = nullptr;
    int32_t bucketCount = 0;
    int32_t entries = 0;
};

// ---------------------------------------------------------------------------

template <class T, class Traits>
class CmTHashTableIterator;

template <class T, class Traits = CmTElementTraits<T>>
class CmTHashTable : public CmTContainer<T, Traits>
{
    using Base = CmTContainer<T, Traits>;
    friend class CmTHashTableIterator<T, Traits>;

public:
    using typename Base::Iterator;
    using Node = CmTHashNode<T>;
    // The bucket of a value for a bucket count.
    using HashFunction = int32_t (*)(const T& value, int32_t bucketCount);

    // A count below 1 becomes 1. No hash function until the owner sets one.
    explicit CmTHashTable(int32_t bucketCount = 10, CmHashGrowth growth = CmHashGrowth::fixed)
        : growth(growth)
    {
        makeBuckets(bucketCount);
    }
    // The other's bucket count, growth, hash function and elements.
    CmTHashTable(const CmTHashTable& other) : Base(other), growth(other.growth), hashFunction(other.hashFunction)
    {
        makeBuckets(other.getSize());
        this->addAllOf(other);
    }
    ~CmTHashTable() override = default;

    CmTHashTable* newEmpty() const override { return new (std::nothrow) CmTHashTable(10); }

    void setHashFunction(HashFunction function) { hashFunction = function; }
    HashFunction getHashFunction() const { return hashFunction; }
    CmHashGrowth getGrowth() const { return growth; }

    // The bucket count.
    int32_t getSize() const override { return chains.getBucketCount(); }
    int32_t count() const override { return chains.count(); }
    bool isEmpty() const override { return chains.count() == 0; }

    // Appends without looking for an equal element already present; false
    // without a hash function or when memory runs out.
    bool add(const T& value) override
    {
        if (!hashFunction || chains.getBucketCount() == 0)
            return false;
        if (!chains.append(bucketOf(value), value))
            return false;
        if (growth == CmHashGrowth::grow && chains.count() / 2 >= chains.getBucketCount()
            && chains.getBucketCount() <= kMaxGrownBuckets / 2)
            rehash(chains.getBucketCount() * 2);
        return true;
    }

    // Removes the first element equal to the one the iterator stands on.
    // When that frees the iterator's own node, the iterator moves on first.
    bool removeCurrent(Iterator& iterator) override
    {
        if (iterator.atEnd())
            return false;
        T value = *iterator.current();
        Node* predecessor = nullptr;
        int32_t index = 0;
        Node* node = findNode(value, index, predecessor);
        if (!node)
            return false;
        if (auto* own = dynamic_cast<CmTHashTableIterator<T, Traits>*>(&iterator);
            own && own->table == this && own->node == node)
            own->next();
        chains.unlink(index, node, predecessor);
        delete node;
        return true;
    }

    // The first equal element of the value's bucket.
    bool remove(const T& value) override
    {
        Node* predecessor = nullptr;
        int32_t index = 0;
        Node* node = findNode(value, index, predecessor);
        if (!node)
            return false;
        chains.unlink(index, node, predecessor);
        delete node;
        return true;
    }

    // The element at that position of the iteration order.
    bool removeAt(int32_t position) override
    {
        if (position < 0 || position >= chains.count())
            return false;
        int32_t index = 0;
        Node* node = chains.firstFrom(index);
        for (int32_t i = 0; node && i < position; ++i)
            node = chains.successor(index, node);
        if (!node)
            return false;
        chains.unlink(index, node, chains.predecessorInChain(index, node));
        delete node;
        return true;
    }

    // Frees every node; the buckets stay.
    void removeAll() override { chains.freeNodes(); }

    // The first equal element of the value's bucket; the default cell
    // without a hash function or when there is none.
    T* find(const T& value) const override
    {
        Node* predecessor = nullptr;
        int32_t index = 0;
        Node* node = findNode(value, index, predecessor);
        return node ? &node->value : this->defaultElement();
    }

    bool contains(const T& value) const override
    {
        Node* predecessor = nullptr;
        int32_t index = 0;
        return findNode(value, index, predecessor) != nullptr;
    }

    // Counts over the whole table, so it works without a hash function.
    int32_t countOf(const T& value) const override
    {
        int32_t found = 0;
        int32_t index = 0;
        for (Node* node = chains.firstFrom(index); node; node = chains.successor(index, node))
            if (Traits::equal(node->value, value))
                ++found;
        return found;
    }

    Iterator* newIterator() const override;

    // Redistributes the entries over n buckets (at least 1), keeping their
    // relative order. False, nothing changed, without a hash function or
    // when memory runs out.
    bool rehash(int32_t n)
    {
        if (!hashFunction)
            return false;
        HashFunction function = hashFunction;
        return chains.rebucket(n, [function](const T& value, int32_t buckets) { return function(value, buckets); });
    }

protected:
    // Growth stops here: a bucket array of 2^26 entries is plenty.
    static constexpr int32_t kMaxGrownBuckets = 1 << 26;

    int32_t bucketOf(const T& value) const
    {
        return cmHashBucketIndex(int64_t(hashFunction(value, chains.getBucketCount())), chains.getBucketCount());
    }

    Node* findNode(const T& value, int32_t& index, Node*& predecessor) const
    {
        predecessor = nullptr;
        if (!hashFunction || chains.getBucketCount() == 0)
            return nullptr;
        index = bucketOf(value);
        for (Node* node = chains.bucket(index)->first; node; node = node->next) {
            if (Traits::equal(node->value, value))
                return node;
            predecessor = node;
        }
        return nullptr;
    }

private:
    void makeBuckets(int32_t n)
    {
        // Without buckets the table refuses every addition.
        chains.makeBuckets(n < 1 ? 1 : n);
    }

    CmTHashChains<T> chains;
    CmHashGrowth growth;
    HashFunction hashFunction = nullptr;
};

template <class T, class Traits = CmTElementTraits<T>>
class CmTHashTableIterator : public CmTIterator<T>
{
    using Table = CmTHashTable<T, Traits>;
    using Node = CmTHashNode<T>;
    friend Table;

public:
    // Stands on the first element.
    explicit CmTHashTableIterator(const Table& table) : table(&table) { first(); }

    bool atEnd() const override { return node == nullptr; }

    T* next() override
    {
        if (!node)
            return table->defaultElement();
        T* value = &node->value;
        node = table->chains.successor(index, node);
        return value;
    }

    T* previous() override
    {
        if (!node)
            return table->defaultElement();
        T* value = &node->value;
        node = table->chains.predecessor(index, node);
        return value;
    }

    T* current() const override { return node ? &node->value : table->defaultElement(); }

    void first() override
    {
        index = 0;
        node = table->chains.firstFrom(index);
    }

    void last() override
    {
        index = table->chains.getBucketCount() - 1;
        node = table->chains.lastFrom(index);
    }

private:
    const Table* table;
    int32_t index = 0;
    Node* node = nullptr;
};

template <class T, class Traits>
typename CmTHashTable<T, Traits>::Iterator* CmTHashTable<T, Traits>::newIterator() const
{
    return new (std::nothrow) CmTHashTableIterator<T, Traits>(*this);
}

// ---------------------------------------------------------------------------
// Key/value pairs whose equality and order look at the key alone.

template <class K, class V>
struct CmTHashPair
{
    K key{};
    V value{};
};

template <class K, class V, class KeyTraits = CmTElementTraits<K>>
struct CmTHashPairTraits
{
    static bool equal(const CmTHashPair<K, V>& a, const CmTHashPair<K, V>& b) { return KeyTraits::equal(a.key, b.key); }
    static int32_t compare(const CmTHashPair<K, V>& a, const CmTHashPair<K, V>& b)
    {
        return KeyTraits::compare(a.key, b.key);
    }
};

// Keys are not kept unique by the dictionary: an owner that wants unique
// keys adds a pair only when `contains` answers false. Lookups pass a pair
// whose value is ignored: find({key, {}}).
template <class K, class V, class KeyTraits = CmTElementTraits<K>>
class CmTHashDictionary : public CmTHashTable<CmTHashPair<K, V>, CmTHashPairTraits<K, V, KeyTraits>>
{
    using Table = CmTHashTable<CmTHashPair<K, V>, CmTHashPairTraits<K, V, KeyTraits>>;

public:
    using Pair = CmTHashPair<K, V>;

    explicit CmTHashDictionary(int32_t bucketCount = 10, CmHashGrowth growth = CmHashGrowth::fixed)
        : Table(bucketCount, growth)
    {
    }
    CmTHashDictionary(const CmTHashDictionary& other) = default;

    CmTHashDictionary* newEmpty() const override { return new (std::nothrow) CmTHashDictionary(10); }
};

// The hash of addresses: (address / 16) modulo the bucket count, unsigned;
// 0 for a bucket count of 0.
inline int32_t cmAddressHash(const void* address, int32_t bucketCount)
{
    if (bucketCount <= 0)
        return 0;
    return int32_t((uint64_t(reinterpret_cast<uintptr_t>(address)) / 16) % uint64_t(uint32_t(bucketCount)));
}

// The address hash of a pair's key, for dictionaries keyed by address.
template <class Pair>
int32_t cmAddressKeyHash(const Pair& pair, int32_t bucketCount)
{
    return cmAddressHash(pair.key, bucketCount);
}
