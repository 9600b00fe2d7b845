#include "framework/core/CmHashTable.h"

#include "framework/core/CmAssociation.h"
#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(CmHashTable);
CM_REGISTER_CLASS(CmHashDictionary);

namespace {

uint32_t objectHash(CmObject* const& element, int32_t bucketCount)
{
    return element->hash(uint32_t(bucketCount));
}

} // namespace

// ---------------------------------------------------------------------------

CmHashTable::CmHashTable(int32_t bucketCount, CmHashGrowth growth) : growth(growth)
{
    chains.makeBuckets(bucketCount);
}

CmHashTable::CmHashTable(const CmHashTable& other) : CmContainer(other), growth(other.growth)
{
    chains.makeBuckets(other.getSize());
    copyFrom(other);
}

CmHashTable::CmHashTable(const CmContainer& other) : growth(CmHashGrowth::fixed)
{
    chains.makeBuckets(other.count());
    copyFrom(other);
}

CmHashTable::~CmHashTable()
{
    CmHashTable::removeAll();
}

CmHashTable& CmHashTable::operator=(const CmHashTable& other)
{
    if (&other == this)
        return *this;
    removeAll();
    chains.makeBuckets(other.getSize());
    copyFrom(other);
    return *this;
}

int32_t CmHashTable::getSize() const
{
    return chains.getBucketCount();
}

int32_t CmHashTable::count() const
{
    return chains.count();
}

bool CmHashTable::isEmpty() const
{
    return chains.count() == 0;
}

int32_t CmHashTable::bucketOf(const CmObject* element) const
{
    int32_t buckets = chains.getBucketCount();
    return cmHashBucketIndex(int64_t(element->hash(uint32_t(buckets))), buckets);
}

bool CmHashTable::insert(CmObject* element)
{
    if (!element)
        return false;
    // A table made without buckets gets its first one now.
    if (chains.getBucketCount() == 0 && !rehash(1))
        return false;
    if (!chains.append(bucketOf(element), element))
        return false;
    growIfCrowded();
    return true;
}

void CmHashTable::growIfCrowded()
{
    constexpr int32_t kMaxGrownBuckets = 1 << 26;
    int32_t buckets = chains.getBucketCount();
    if (growth == CmHashGrowth::grow && chains.count() / 2 >= buckets && buckets <= kMaxGrownBuckets / 2)
        rehash(buckets * 2);
}

bool CmHashTable::add(CmObject* element)
{
    if (!insert(element))
        return false;
    retainElement(element);
    return true;
}

CmHashNode* CmHashTable::findNode(const CmObject* element, int32_t& index, CmHashNode*& predecessor) const
{
    predecessor = nullptr;
    if (!element || chains.getBucketCount() == 0)
        return nullptr;
    index = bucketOf(element);
    for (CmHashNode* node = chains.bucket(index)->first; node; node = node->next) {
        if (node->value->isEqual(element))
            return node;
        predecessor = node;
    }
    return nullptr;
}

CmHashNode* CmHashTable::findIdentical(const CmObject* element, int32_t& index, CmHashNode*& predecessor) const
{
    predecessor = nullptr;
    if (!element)
        return nullptr;
    for (index = 0; index < chains.getBucketCount(); ++index) {
        predecessor = nullptr;
        for (CmHashNode* node = chains.bucket(index)->first; node; node = node->next) {
            if (node->value == element)
                return node;
            predecessor = node;
        }
    }
    return nullptr;
}

CmObject* CmHashTable::takeIdentical(CmObject* element, CmIterator* iterator)
{
    int32_t index = 0;
    CmHashNode* predecessor = nullptr;
    CmHashNode* node = findIdentical(element, index, predecessor);
    if (!node)
        return nullptr;
    auto* own = dynamic_cast<CmHashTableIterator*>(iterator);
    if (own && own->getContainer() == this && own->node == node)
        own->next();
    chains.unlink(index, node, predecessor);
    delete node;
    return element;
}

CmObject* CmHashTable::takeEqual(CmObject* element)
{
    int32_t index = 0;
    CmHashNode* predecessor = nullptr;
    CmHashNode* node = findNode(element, index, predecessor);
    if (!node)
        return nullptr;
    CmObject* stored = node->value;
    chains.unlink(index, node, predecessor);
    delete node;
    return stored;
}

bool CmHashTable::removeCurrent(CmIterator* iterator)
{
    CmObject* element = iterator ? iterator->current() : nullptr;
    if (!takeIdentical(element, iterator))
        return false;
    releaseElement(element);
    return true;
}

bool CmHashTable::remove(CmObject* element)
{
    CmObject* stored = takeEqual(element);
    if (!stored)
        return false;
    releaseElement(stored);
    return true;
}

bool CmHashTable::removeAt(int32_t index)
{
    CmObject* element = at(index);
    if (!takeIdentical(element, nullptr))
        return false;
    releaseElement(element);
    return true;
}

void CmHashTable::removeAll()
{
    takeAll([this](CmObject* element) { releaseElement(element); });
}

CmObject* CmHashTable::at(int32_t index) const
{
    if (index < 0 || index >= chains.count())
        return nullptr;
    int32_t bucket = 0;
    CmHashNode* node = chains.firstFrom(bucket);
    for (int32_t i = 0; node && i < index; ++i)
        node = chains.successor(bucket, node);
    return node ? node->value : nullptr;
}

CmObject* CmHashTable::find(CmObject* element) const
{
    int32_t index = 0;
    CmHashNode* predecessor = nullptr;
    CmHashNode* node = findNode(element, index, predecessor);
    return node ? node->value : nullptr;
}

bool CmHashTable::contains(CmObject* element) const
{
    return find(element) != nullptr;
}

bool CmHashTable::containsIdentical(CmObject* element) const
{
    if (!element || chains.getBucketCount() == 0)
        return false;
    for (CmHashNode* node = chains.bucket(bucketOf(element))->first; node; node = node->next)
        if (node->value == element)
            return true;
    return false;
}

int32_t CmHashTable::countEqual(CmObject* element) const
{
    if (!element)
        return 0;
    int32_t equal = 0;
    int32_t bucket = 0;
    for (CmHashNode* node = chains.firstFrom(bucket); node; node = chains.successor(bucket, node))
        if (node->value->isEqual(element))
            ++equal;
    return equal;
}

CmIterator* CmHashTable::newIterator() const
{
    return new (std::nothrow) CmHashTableIterator(this);
}

bool CmHashTable::rehash(int32_t bucketCount)
{
    return chains.rebucket(bucketCount, objectHash);
}

// ---------------------------------------------------------------------------

CmHashTableIterator::CmHashTableIterator(const CmHashTable* table)
    : CmIterator(const_cast<CmHashTable*>(table))
{
    first();
}

bool CmHashTableIterator::done() const
{
    return node == nullptr;
}

CmObject* CmHashTableIterator::next()
{
    if (!node)
        return nullptr;
    CmObject* element = node->value;
    node = table()->chains.successor(index, node);
    return element;
}

CmObject* CmHashTableIterator::previous()
{
    if (!node)
        return nullptr;
    CmObject* element = node->value;
    node = table()->chains.predecessor(index, node);
    return element;
}

CmObject* CmHashTableIterator::current() const
{
    return node ? node->value : nullptr;
}

void CmHashTableIterator::first()
{
    index = 0;
    node = table()->chains.firstFrom(index);
}

void CmHashTableIterator::last()
{
    index = table()->chains.getBucketCount() - 1;
    node = table()->chains.lastFrom(index);
}

// ---------------------------------------------------------------------------

CmHashDictionary::CmHashDictionary(int32_t bucketCount, CmHashGrowth growth) : CmHashTable(bucketCount, growth) {}

CmHashDictionary::CmHashDictionary(const CmHashDictionary& other) : CmHashTable(other.getSize(), other.getGrowth())
{
    copyFrom(other);
}

CmHashDictionary::~CmHashDictionary()
{
    CmHashDictionary::removeAll();
}

CmHashDictionary& CmHashDictionary::operator=(const CmHashDictionary& other)
{
    CmHashTable::operator=(other);
    return *this;
}

void CmHashDictionary::retainKeyAndValue(CmAssociation* association) const
{
    if (CmObject* key = association->getKey())
        retainElement(key);
    if (CmObject* value = association->getValue())
        retainElement(value);
}

void CmHashDictionary::releaseKeyAndValue(CmAssociation* association) const
{
    if (CmObject* key = association->getKey())
        releaseElement(key);
    if (CmObject* value = association->getValue())
        releaseElement(value);
}

CmAssociation* CmHashDictionary::findAssociation(CmObject* key) const
{
    if (!key)
        return nullptr;
    CmAssociation probe(key, nullptr);
    return static_cast<CmAssociation*>(CmHashTable::find(&probe));
}

bool CmHashDictionary::add(CmObject* association)
{
    auto* entry = cmCast<CmAssociation>(association);
    if (!entry || !entry->getKey() || findAssociation(entry->getKey()))
        return false;
    if (!insert(entry))
        return false;
    if (getOwnership() == kShared)
        entry->addReference();
    retainKeyAndValue(entry);
    return true;
}

bool CmHashDictionary::add(CmObject* key, CmObject* value)
{
    if (!key || findAssociation(key))
        return false;
    auto* entry = new (std::nothrow) CmAssociation(key, value);
    if (!entry)
        return false;
    if (!insert(entry)) {
        entry->removeReference();
        return false;
    }
    retainKeyAndValue(entry);
    return true;
}

CmObject* CmHashDictionary::lookup(CmObject* key) const
{
    CmAssociation* entry = findAssociation(key);
    return entry ? entry->getValue() : nullptr;
}

CmObject* CmHashDictionary::find(CmObject* key) const
{
    CmAssociation* entry = findAssociation(key);
    return entry ? entry->getKey() : nullptr;
}

bool CmHashDictionary::contains(CmObject* key) const
{
    return findAssociation(key) != nullptr;
}

int32_t CmHashDictionary::countEqual(CmObject* key) const
{
    if (!key)
        return 0;
    CmAssociation probe(key, nullptr);
    return CmHashTable::countEqual(&probe);
}

bool CmHashDictionary::setValue(CmObject* key, CmObject* value)
{
    CmAssociation* entry = findAssociation(key);
    if (!entry)
        return false;
    CmObject* old = entry->getValue();
    if (value)
        retainElement(value);
    entry->setValue(value);
    if (old)
        releaseElement(old);
    return true;
}

bool CmHashDictionary::remove(CmObject* key)
{
    if (!key)
        return false;
    CmAssociation probe(key, nullptr);
    auto* entry = static_cast<CmAssociation*>(takeEqual(&probe));
    if (!entry)
        return false;
    dropEntry(entry);
    return true;
}

bool CmHashDictionary::removeCurrent(CmIterator* iterator)
{
    CmObject* element = iterator ? iterator->current() : nullptr;
    if (!takeIdentical(element, iterator))
        return false;
    dropEntry(static_cast<CmAssociation*>(element));
    return true;
}

bool CmHashDictionary::removeAt(int32_t index)
{
    CmObject* element = at(index);
    if (!takeIdentical(element, nullptr))
        return false;
    dropEntry(static_cast<CmAssociation*>(element));
    return true;
}

void CmHashDictionary::dropEntry(CmAssociation* association)
{
    CmObject* key = association->getKey();
    CmObject* value = association->getValue();
    dropAssociation(association);
    if (key)
        releaseElement(key);
    if (value)
        releaseElement(value);
}

void CmHashDictionary::removeAll()
{
    takeAll([this](CmObject* element) {
        if (auto* association = static_cast<CmAssociation*>(element))
            dropEntry(association);
    });
}

void CmHashDictionary::copyFrom(const CmContainer& other)
{
    if (&other == this)
        return;
    setOwnership(other.getOwnership());
    CmIterator* iterator = other.newIterator();
    if (!iterator)
        return;
    while (!iterator->done()) {
        auto* entry = cmCast<CmAssociation>(iterator->next());
        if (!entry)
            continue;
        if (getOwnership() == kOwned) {
            auto* copy = static_cast<CmAssociation*>(entry->clone());
            if (copy && !add(copy)) {
                // A refused copy takes its cloned key and value with it.
                releaseKeyAndValue(copy);
                copy->removeReference();
            }
        } else {
            // Sharing the other's associations would tie the two
            // dictionaries' values together.
            add(entry->getKey(), entry->getValue());
        }
    }
    delete iterator;
}
