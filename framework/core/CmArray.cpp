/*
 * Keeps object pointers in one contiguous table, where `size` is the number of slots and `used`
 * the number of elements, packed from slot 0. Insertions pass through makeRoom, which alone
 * decides whether the table may grow, and elements are retained on entry and released on exit
 * through the base container. Removals settle the table before they release, since a release may
 * run foreign code. Sorting, sorted insertion and merging rely on the elements' compare and expect
 * a consistent order. Iterators hold just an index and read the live table.
 */
#include "framework/core/CmArray.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

CM_REGISTER_CLASS(CmArray);

namespace {

// Slots start as null. Null comes back both for a capacity of 0 or below and for a failed
// allocation, so callers derive `size` from the pointer.
CmObject** newTable(int32_t capacity)
{
    return capacity > 0 ? new (std::nothrow) CmObject*[size_t(capacity)]() : nullptr;
}

// Copies the pointers out first, so that a caller may change its own table even when the container
// is the array itself. No references are taken.
std::vector<CmObject*> snapshot(const CmContainer& container)
{
    std::vector<CmObject*> elements;
    CmIterator* iterator = container.newIterator();
    if (!iterator)
        return elements;
    while (!iterator->done())
        elements.push_back(iterator->next());
    delete iterator;
    return elements;
}

// Quicksort by a.compare(b) that stays inside the range whatever compare
// answers: every scan is bounded by the range, not by a sentinel.
void quickSort(CmObject** items, int32_t low, int32_t high)
{
    // Ranges of 13 elements or fewer are left to the insertion sort below, which also finishes
    // what remains of a larger range.
    while (high - low > 12) {
        int32_t middle = low + (high - low) / 2;
        // Median of three as the pivot, moved to the end.
        if (items[middle]->compare(items[low]) < 0)
            std::swap(items[middle], items[low]);
        if (items[high]->compare(items[low]) < 0)
            std::swap(items[high], items[low]);
        if (items[high]->compare(items[middle]) < 0)
            std::swap(items[high], items[middle]);
        std::swap(items[middle], items[high]);
        CmObject* pivot = items[high];
        int32_t store = low;
        for (int32_t i = low; i < high; ++i) {
            if (items[i]->compare(pivot) < 0)
                std::swap(items[i], items[store++]);
        }
        std::swap(items[store], items[high]);
        // Recurse into the smaller part, loop over the larger one.
        if (store - low < high - store) {
            quickSort(items, low, store - 1);
            low = store + 1;
        } else {
            quickSort(items, store + 1, high);
            high = store - 1;
        }
    }
    for (int32_t i = low + 1; i <= high; ++i) {
        CmObject* item = items[i];
        int32_t j = i - 1;
        while (j >= low && item->compare(items[j]) < 0) {
            items[j + 1] = items[j];
            --j;
        }
        items[j + 1] = item;
    }
}

} // namespace

// With capacity 0 and step 10 the answer is 10; with 100 and 10 it is 150, as half the table
// outweighs the step; with 0 and a step of 1000000 it is 16. A sum beyond 32 bits gives -1, which
// makeRoom refuses because it is not above the current size.
int32_t cmLoadingCapacity(int32_t capacity, int32_t growthStep)
{
    int64_t step = growthStep > 0 ? growthStep : 1;
    // A small table grows by its step as usual; a large one by at least half
    // of itself, and never by more than it already holds (or 16).
    step = std::min<int64_t>(step, std::max<int64_t>(capacity, 16));
    step = std::max<int64_t>(step, capacity / 2);
    int64_t next = int64_t(capacity) + step;
    return next > std::numeric_limits<int32_t>::max() ? -1 : int32_t(next);
}

CmArray::CmArray(int32_t capacity, int32_t growthStep) : growthStep(growthStep)
{
    table = newTable(capacity);
    size = table ? capacity : 0;
}

CmArray::CmArray(const CmArray& other) : CmContainer(other), growthStep(other.growthStep)
{
    table = newTable(other.size);
    size = table ? other.size : 0;
    copyFrom(other);
}

// The table fits the other's count exactly, and with growth step 0 later insertions into a full
// table are refused until resize makes room.
CmArray::CmArray(const CmContainer& other) : CmContainer(other), growthStep(0)
{
    int32_t wanted = other.count();
    table = newTable(wanted);
    size = table ? wanted : 0;
    copyFrom(other);
}

CmArray::~CmArray()
{
    CmArray::removeAll();
    delete[] table;
}

void CmArray::assign(const CmArray& other)
{
    // Assigning an array to itself would empty the source before it is copied.
    if (&other == this)
        return;
    removeAll();
    delete[] table;
    growthStep = other.growthStep;
    table = newTable(other.size);
    size = table ? other.size : 0;
    used = 0;
    copyFrom(other);
}

bool CmArray::resize(int32_t newCapacity)
{
    if (newCapacity < 0)
        return false;
    if (newCapacity == 0) {
        removeAll();
        delete[] table;
        table = nullptr;
        size = 0;
        return true;
    }
    // The new table is made before any element is released, so a failed allocation leaves the
    // array as it was.
    CmObject** resized = newTable(newCapacity);
    if (!resized)
        return false;
    if (newCapacity < used)
        releaseFrom(newCapacity);
    // An empty array may have no table at all, and memcpy must not be given a null pointer.
    if (used > 0)
        std::memcpy(resized, table, sizeof(CmObject*) * size_t(used));
    delete[] table;
    table = resized;
    size = newCapacity;
    return true;
}

void CmArray::releaseFrom(int32_t index)
{
    // Cut first: a released element's destructor finds the array settled.
    int32_t end = used;
    used = index;
    for (int32_t i = index; i < end; ++i) {
        CmObject* element = table[i];
        table[i] = nullptr;
        releaseElement(element);
    }
}

bool CmArray::makeRoom()
{
    if (used < size)
        return true;
    int32_t wanted;
    if (loading) {
        wanted = cmLoadingCapacity(size, growthStep);
    } else {
        if (growthStep <= 0)
            return false;
        // Summed in 64 bits, so that a size near the 32-bit limit turns into a refusal and not
        // into a negative capacity.
        int64_t next = int64_t(size) + growthStep;
        wanted = next > std::numeric_limits<int32_t>::max() ? -1 : int32_t(next);
    }
    return wanted > size && resize(wanted);
}

bool CmArray::add(CmObject* element)
{
    if (!element || !makeRoom())
        return false;
    table[used++] = element;
    retainElement(element);
    return true;
}

bool CmArray::insertAt(int32_t index, CmObject* element)
{
    if (!element || index < 0 || index > used || !makeRoom())
        return false;
    // An index equal to `used` moves nothing and appends. Inserting at 1 into three elements moves
    // two of them up one slot.
    std::memmove(table + index + 1, table + index, sizeof(CmObject*) * size_t(used - index));
    table[index] = element;
    ++used;
    retainElement(element);
    return true;
}

bool CmArray::replaceAt(int32_t index, CmObject* element)
{
    if (!element || index < 0 || index >= used)
        return false;
    // The slot holds the new, retained element before the old one is let go, so code run by the
    // release finds the array complete.
    CmObject* old = table[index];
    table[index] = element;
    retainElement(element);
    releaseElement(old);
    return true;
}

bool CmArray::removeAt(int32_t index)
{
    if (index < 0 || index >= used)
        return false;
    // The gap is closed and the freed slot nulled before the release, for the same reason as in
    // releaseFrom.
    CmObject* element = table[index];
    std::memmove(table + index, table + index + 1, sizeof(CmObject*) * size_t(used - index - 1));
    table[--used] = nullptr;
    releaseElement(element);
    return true;
}

bool CmArray::removeCurrent(CmIterator* iterator)
{
    if (used == 0 || !iterator)
        return false;
    CmObject* element = iterator->current();
    // The iterator's index is not touched, so an iterator of this array then stands on the element
    // that followed. A pointer stored twice loses its first occurrence. An element not found gives
    // -1, which removeAt refuses.
    return element && removeAt(indexOfIdentical(element));
}

bool CmArray::remove(CmObject* element)
{
    return element && used > 0 && removeAt(indexOfIdentical(element));
}

void CmArray::removeAll()
{
    releaseFrom(0);
}

CmObject* CmArray::at(int32_t index) const
{
    return index >= 0 && index < used ? table[index] : nullptr;
}

CmObject* CmArray::find(CmObject* object) const
{
    if (!object)
        return nullptr;
    for (int32_t i = 0; i < used; ++i)
        if (table[i]->isEqual(object))
            return table[i];
    return nullptr;
}

bool CmArray::contains(CmObject* object) const
{
    return find(object) != nullptr;
}

bool CmArray::containsIdentical(CmObject* object) const
{
    return indexOfIdentical(object) >= 0;
}

int32_t CmArray::countEqual(CmObject* object) const
{
    if (!object)
        return 0;
    int32_t equal = 0;
    for (int32_t i = 0; i < used; ++i)
        if (table[i]->isEqual(object))
            ++equal;
    return equal;
}

int32_t CmArray::indexOf(CmObject* object) const
{
    if (!object)
        return -1;
    // The object is asked here, while find and countEqual ask the element; the answers may differ
    // when isEqual is not symmetric.
    for (int32_t i = 0; i < used; ++i)
        if (object->isEqual(table[i]))
            return i;
    return -1;
}

int32_t CmArray::indexOfIdentical(CmObject* object) const
{
    if (!object)
        return -1;
    for (int32_t i = 0; i < used; ++i)
        if (table[i] == object)
            return i;
    return -1;
}

int32_t CmArray::indexOf(CmIterator* iterator) const
{
    if (used == 0 || !iterator)
        return -1;
    return indexOfIdentical(iterator->current());
}

bool CmArray::swap(int32_t i, int32_t j)
{
    if (i < 0 || i >= used || j < 0 || j >= used)
        return false;
    std::swap(table[i], table[j]);
    return true;
}

void CmArray::sort()
{
    if (used > 1)
        quickSort(table, 0, used - 1);
}

int32_t CmArray::sortedPosition(const CmObject* element, int32_t low, int32_t high) const
{
    // Binary search that may stop on an equal element, then forward past
    // every element that is not greater.
    int32_t mid = int32_t((int64_t(low) + high) / 2);
    while (high >= low) {
        int32_t c = element->compare(table[mid]);
        if (c == 0)
            break;
        if (c > 0)
            low = mid + 1;
        else
            high = mid - 1;
        mid = int32_t((int64_t(low) + high) / 2);
    }
    // A search without a match can stop one place early, which the forward walk makes good. For 4
    // in 1 3 3 5 it ends with mid 2; the walk passes the 3 there and stops at the 5, giving
    // position 3.
    int32_t position = std::clamp(mid, 0, used);
    while (position < used && element->compare(table[position]) >= 0)
        ++position;
    return position;
}

bool CmArray::addSorted(CmObject* element)
{
    if (!element)
        return false;
    if (used == 0)
        return add(element);
    // The ends are tried first, so elements that arrive in order need no search. The last element
    // is asked before the first, so in a table of equal elements a further equal one is appended.
    int32_t position;
    if (element->compare(table[used - 1]) >= 0)
        position = used;
    else if (element->compare(table[0]) <= 0)
        position = 0;
    else
        position = sortedPosition(element, 0, used - 1);
    return insertAt(position, element);
}

bool CmArray::mergeSorted(const CmContainer& other)
{
    std::vector<CmObject*> incoming = snapshot(other);
    const int32_t n = int32_t(incoming.size());
    if (n == 0)
        return true;
    const int32_t old = used;
    if (int64_t(old) + n > std::numeric_limits<int32_t>::max())
        return false;
    // Room for everything is made at once, whatever the growth step, so a refusal comes before any
    // change.
    if (size < old + n && !resize(old + n))
        return false;

    // Both sides are ascending, so comparing the ends is enough to append or prepend the whole
    // block.
    if (old == 0 || incoming.front()->compare(table[old - 1]) >= 0) {
        std::copy(incoming.begin(), incoming.end(), table + old);
    } else if (incoming.back()->compare(table[0]) <= 0) {
        std::memmove(table + n, table, sizeof(CmObject*) * size_t(old));
        std::copy(incoming.begin(), incoming.end(), table);
    } else {
        // The place of each new element among the old ones, by the rule of
        // addSorted; places never go back, so new elements keep their order.
        std::vector<int32_t> places(static_cast<size_t>(n));
        int32_t from = 0;
        for (int32_t k = 0; k < n; ++k) {
            CmObject* element = incoming[size_t(k)];
            int32_t place;
            if (element->compare(table[old - 1]) >= 0)
                place = old;
            else if (element->compare(table[0]) <= 0)
                place = 0;
            else
                place = sortedPosition(element, 0, old - 1);
            from = std::max(from, place);
            places[size_t(k)] = from;
        }
        // From the back: each run of old elements moves up by the number of
        // new elements in front of it.
        int32_t write = old + n - 1;
        int32_t read = old - 1;
        // Merging 3 4 into 1 3 5 gives both the place 2: the 5 moves to slot 4, then 4 and 3 fill
        // slots 3 and 2, leaving 1 3 3 4 5. Going backwards, no old element is overwritten before
        // it has moved.
        for (int32_t k = n - 1; k >= 0; --k) {
            while (read >= places[size_t(k)])
                table[write--] = table[read--];
            table[write--] = incoming[size_t(k)];
        }
    }
    // Raised only now, because sortedPosition takes `used` as the end of the old elements.
    used = old + n;
    for (CmObject* element : incoming)
        retainElement(element);
    return true;
}

bool CmArray::save(FArchive& archive)
{
    if (!archive.stream)
        return false;
    archive.stream->writeInt32(growthStep);
    return CmContainer::save(archive);
}

bool CmArray::load(FArchive& archive)
{
    if (!archive.stream)
        return false;
    int32_t step = 0;
    archive.stream->readInt32(&step);
    growthStep = step;
    // Makes makeRoom grow by cmLoadingCapacity while elements are read. Once cleared, the stored
    // step rules again, so an array with step 0 refuses insertions when full.
    loading = true;
    bool loaded = CmContainer::load(archive);
    loading = false;
    return loaded;
}

CmIterator* CmArray::newIterator() const
{
    // The caller deletes the iterator, and must expect null when there is no memory.
    return new (std::nothrow) CmArrayIterator(this);
}

CmArrayIterator::CmArrayIterator(const CmArray* array, int32_t index)
    : CmIterator(const_cast<CmArray*>(array)), index(index)
{
}

bool CmArrayIterator::done() const
{
    return index < 0 || index >= array()->used;
}

CmObject* CmArrayIterator::next()
{
    if (done())
        return nullptr;
    return array()->table[index++];
}

CmObject* CmArrayIterator::previous()
{
    if (done())
        return nullptr;
    // Stepping back from index 0 leaves -1, which counts as done. An iterator that is done cannot
    // step back in; it needs first or last.
    return array()->table[index--];
}

CmObject* CmArrayIterator::current() const
{
    return done() ? nullptr : array()->table[index];
}

void CmArrayIterator::first()
{
    index = 0;
}

void CmArrayIterator::last()
{
    // An empty array gives -1, so the iterator is done at once.
    index = array()->used - 1;
}
