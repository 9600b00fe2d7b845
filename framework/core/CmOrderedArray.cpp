#include "framework/core/CmOrderedArray.h"

#include "framework/core/CmArray.h"
#include "framework/core/CmClassRecord.h"
#include "platform/IdlePath.h"

#include <cstring>
#include <limits>

CM_REGISTER_CLASS(CmOrderedArray);

namespace {

CmObject** newOrderedTable(int32_t capacity)
{
    return capacity > 0 ? new (std::nothrow) CmObject*[size_t(capacity)]() : nullptr;
}

int32_t middle(int32_t low, int32_t high)
{
    return int32_t((int64_t(low) + high) / 2);
}

} // namespace

CmOrderedArray::CmOrderedArray(int32_t capacity, int32_t growthStep) : growthStep(growthStep)
{
    table = newOrderedTable(capacity);
    size = table ? capacity : 0;
}

CmOrderedArray::CmOrderedArray(const CmOrderedArray& other) : CmContainer(other), growthStep(other.growthStep)
{
    table = newOrderedTable(other.size);
    size = table ? other.size : 0;
    copyFrom(other);
}

CmOrderedArray::CmOrderedArray(const CmContainer& other) : CmContainer(other), growthStep(0)
{
    int32_t wanted = other.count();
    table = newOrderedTable(wanted);
    size = table ? wanted : 0;
    copyFrom(other);
}

CmOrderedArray::~CmOrderedArray()
{
    CmOrderedArray::removeAll();
    delete[] table;
}

void CmOrderedArray::assign(const CmOrderedArray& other)
{
    if (&other == this)
        return;
    removeAll();
    delete[] table;
    table = newOrderedTable(other.size);
    size = table ? other.size : 0;
    growthStep = other.growthStep;
    copyFrom(other);
}

bool CmOrderedArray::setCapacity(int32_t capacity)
{
    if (capacity < 0)
        return false;
    if (capacity == 0) {
        removeAll();
        delete[] table;
        table = nullptr;
        size = 0;
        return true;
    }
    CmObject** resized = newOrderedTable(capacity);
    if (!resized)
        return false;
    if (capacity < used) {
        // Cut first: a released element's destructor finds the array settled.
        int32_t end = used;
        used = capacity;
        for (int32_t i = capacity; i < end; ++i) {
            CmObject* element = table[i];
            table[i] = nullptr;
            releaseElement(element);
        }
    }
    if (used > 0)
        std::memcpy(resized, table, sizeof(CmObject*) * size_t(used));
    delete[] table;
    table = resized;
    size = capacity;
    return true;
}

int32_t CmOrderedArray::findIndex(const CmObject* key) const
{
    if (used == 0 || !key)
        return -1;
    if (used < 3) {
        for (int32_t i = 0; i < used; ++i)
            if (table[i]->isEqual(key))
                return i;
        return -1;
    }
    int32_t low = 0;
    int32_t high = used - 1;
    int32_t mid = middle(low, high);
    while (high >= low) {
        int32_t c = table[mid]->compare(key);
        if (c == 0) {
            while (mid > 0 && table[mid - 1]->compare(key) == 0)
                --mid;
            return mid;
        }
        if (c > 0)
            high = mid - 1;
        else
            low = mid + 1;
        mid = middle(low, high);
    }
    return -1;
}

int32_t CmOrderedArray::insertionIndex(const CmObject* key) const
{
    if (!key || used == size)
        return -1;
    if (used == 0 || key->compare(table[0]) < 0)
        return 0;
    if (key->compare(table[used - 1]) >= 0)
        return used;
    int32_t low = 0;
    int32_t high = used - 1;
    int32_t mid = middle(low, high);
    while (high >= low) {
        int32_t c = table[mid]->compare(key);
        if (c == 0)
            break;
        if (c > 0)
            high = mid - 1;
        else
            low = mid + 1;
        mid = middle(low, high);
    }
    if (mid < 0)
        mid = 0;
    if (key->compare(table[mid]) < 0)
        return mid;
    int32_t i = mid + 1;
    while (i < used && key->compare(table[i]) >= 0)
        ++i;
    return i;
}

bool CmOrderedArray::add(CmObject* element)
{
    if (!element)
        return false;
    if (used >= size) {
        int32_t wanted;
        if (loading) {
            wanted = cmLoadingCapacity(size, growthStep);
        } else {
            if (growthStep <= 0)
                return false;
            int64_t next = int64_t(size) + growthStep;
            wanted = next > std::numeric_limits<int32_t>::max() ? -1 : int32_t(next);
        }
        if (wanted <= size || !setCapacity(wanted))
            return false;
    }
    int32_t index = insertionIndex(element);
    if (index < 0)
        return false;
    std::memmove(table + index + 1, table + index, sizeof(CmObject*) * size_t(used - index));
    table[index] = element;
    retainElement(element);
    ++used;
    return true;
}

bool CmOrderedArray::removeAt(int32_t index)
{
    if (index < 0 || index >= used)
        return false;
    CmObject* element = table[index];
    std::memmove(table + index, table + index + 1, sizeof(CmObject*) * size_t(used - index - 1));
    table[--used] = nullptr;
    releaseElement(element);
    return true;
}

bool CmOrderedArray::removeCurrent(CmIterator* iterator)
{
    if (used == 0 || !iterator)
        return false;
    CmObject* element = iterator->current();
    if (!element)
        return false;
    for (int32_t i = 0; i < used; ++i)
        if (table[i] == element)
            return removeAt(i);
    return false;
}

bool CmOrderedArray::remove(CmObject* key)
{
    if (used == 0 || !key)
        return false;
    int32_t start = findIndex(key);
    if (start < 0)
        return false;
    for (int32_t i = start; i < used; ++i)
        if (table[i]->isEqual(key))
            return removeAt(i);
    return false;
}

bool CmOrderedArray::removeIdentical(CmObject* element)
{
    int32_t start = findIndex(element);
    if (start < 0)
        return false;
    for (int32_t i = start; i < used; ++i)
        if (table[i] == element)
            return removeAt(i);
    return false;
}

void CmOrderedArray::removeAll()
{
    int32_t end = used;
    used = 0;
    for (int32_t i = 0; i < end; ++i) {
        CmObject* element = table[i];
        table[i] = nullptr;
        releaseElement(element);
    }
}

TESSEL_IDLE_PATH CmObject* CmOrderedArray::at(int32_t index) const
{
    return index >= 0 && index < used ? table[index] : nullptr;
}

CmObject* CmOrderedArray::find(CmObject* key) const
{
    int32_t index = findIndex(key);
    return index >= 0 ? table[index] : nullptr;
}

bool CmOrderedArray::contains(CmObject* key) const
{
    return findIndex(key) >= 0;
}

int32_t CmOrderedArray::countEqual(CmObject* key) const
{
    if (!key || used == 0)
        return 0;
    int32_t equal = 0;
    for (int32_t i = 0; i < used; ++i)
        if (table[i]->isEqual(key))
            ++equal;
    return equal;
}

bool CmOrderedArray::load(FArchive& archive)
{
    loading = true;
    bool loaded = CmContainer::load(archive);
    loading = false;
    return loaded;
}

CmIterator* CmOrderedArray::newIterator() const
{
    return new (std::nothrow) CmOrderedArrayIterator(this);
}

CmOrderedArrayIterator::CmOrderedArrayIterator(const CmOrderedArray* array)
    : CmIterator(const_cast<CmOrderedArray*>(array))
{
}

bool CmOrderedArrayIterator::done() const
{
    return index < 0 || index >= array()->used;
}

CmObject* CmOrderedArrayIterator::next()
{
    if (done())
        return nullptr;
    return array()->table[index++];
}

CmObject* CmOrderedArrayIterator::previous()
{
    if (done())
        return nullptr;
    return array()->table[index--];
}

CmObject* CmOrderedArrayIterator::current() const
{
    return done() ? nullptr : array()->table[index];
}

void CmOrderedArrayIterator::first()
{
    index = 0;
}

void CmOrderedArrayIterator::last()
{
    index = array()->used - 1;
}
