#include "framework/core/CmContainer.h"

#include "framework/core/CmAssociation.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"

#include <new>
#include <vector>

CM_REGISTER_ABSTRACT_CLASS(CmContainer);

struct CmContainer::LoadedHolds
{
    std::vector<CmObject*> objects;
    int16_t mode = kNotOwned; // the stored mode they were taken under
};

CmContainer::~CmContainer()
{
    if (!loadedHolds)
        return;
    // A mode changed since to one that releases gave them back with the elements.
    if (releases(ownership) == releases(loadedHolds->mode))
        for (CmObject* object : loadedHolds->objects)
            object->removeReference();
    delete loadedHolds;
}

void CmContainer::hold(CmObject* object, int16_t mode)
{
    if (!loadedHolds)
        loadedHolds = new (std::nothrow) LoadedHolds;
    if (!loadedHolds)
        return;
    loadedHolds->mode = mode;
    try {
        loadedHolds->objects.push_back(object);
    } catch (const std::bad_alloc&) {
    }
}

CmIterator::~CmIterator() = default;

namespace {

// Owns a heap iterator for the length of a walk.
struct IteratorScope
{
    explicit IteratorScope(CmIterator* iterator) : iterator(iterator) {}
    ~IteratorScope() { delete iterator; }
    IteratorScope(const IteratorScope&) = delete;
    IteratorScope& operator=(const IteratorScope&) = delete;
    CmIterator* iterator;
};

// The elements in iteration order. Walks that change the container they
// read (a container copied into or removed from itself) take this snapshot
// first, so the iterator never sees its own container change under it.
std::vector<CmObject*> elementsOf(const CmContainer& container)
{
    std::vector<CmObject*> elements;
    elements.reserve(size_t(container.count() > 0 ? container.count() : 0));
    IteratorScope walk(container.newIterator());
    if (walk.iterator)
        while (!walk.iterator->done())
            elements.push_back(walk.iterator->next());
    return elements;
}

template <class Visit>
void walkForward(const CmContainer& container, Visit visit)
{
    IteratorScope walk(container.newIterator());
    if (!walk.iterator)
        return;
    while (!walk.iterator->done())
        if (!visit(walk.iterator->next()))
            return;
}

} // namespace

int32_t CmContainer::getSize() const
{
    return size;
}

int32_t CmContainer::count() const
{
    return size;
}

bool CmContainer::isEmpty() const
{
    return size == 0;
}

CmObject* CmContainer::at(int32_t index) const
{
    if (index < 0 || index >= getSize())
        return nullptr;
    CmObject* found = nullptr;
    int32_t position = 0;
    walkForward(*this, [&](CmObject* element) {
        if (position++ == index) {
            found = element;
            return false;
        }
        return true;
    });
    return found;
}

CmObject* CmContainer::find(CmObject* object) const
{
    if (!object)
        return nullptr;
    CmObject* found = nullptr;
    walkForward(*this, [&](CmObject* element) {
        if (object->isEqual(element)) {
            found = element;
            return false;
        }
        return true;
    });
    return found;
}

bool CmContainer::contains(CmObject* object) const
{
    return find(object) != nullptr;
}

bool CmContainer::containsIdentical(CmObject* object) const
{
    if (!object)
        return false;
    bool found = false;
    walkForward(*this, [&](CmObject* element) {
        found = element == object;
        return !found;
    });
    return found;
}

int32_t CmContainer::countEqual(CmObject* object) const
{
    if (!object)
        return 0;
    int32_t equal = 0;
    walkForward(*this, [&](CmObject* element) {
        if (object->isEqual(element))
            ++equal;
        return true;
    });
    return equal;
}

int32_t CmContainer::indexOf(CmObject* object) const
{
    if (!object)
        return -1;
    int32_t position = 0;
    int32_t found = -1;
    walkForward(*this, [&](CmObject* element) {
        if (object->isEqual(element)) {
            found = position;
            return false;
        }
        ++position;
        return true;
    });
    return found;
}

void CmContainer::copyFrom(const CmContainer& other)
{
    std::vector<CmObject*> elements = elementsOf(other);
    setOwnership(other.getOwnership());
    for (CmObject* element : elements) {
        if (ownership == kOwned) {
            CmObject* copy = element->clone();
            // A copy nobody took would be lost.
            if (copy && !add(copy))
                copy->removeReference();
        } else {
            add(element);
        }
    }
}

void CmContainer::assign(const CmContainer& other)
{
    if (&other == this)
        return;
    removeAll();
    copyFrom(other);
}

bool CmContainer::addAllFrom(const CmContainer& other)
{
    for (CmObject* element : elementsOf(other)) {
        if (ownership == kOwned) {
            CmObject* copy = element->clone();
            if (copy && !add(copy))
                copy->removeReference();
        } else {
            add(element);
        }
    }
    return true;
}

bool CmContainer::removeAllFrom(const CmContainer& other)
{
    for (CmObject* element : elementsOf(other))
        remove(element);
    return true;
}

void CmContainer::forEach(CmElementCallback callback, intptr_t userData) const
{
    walkForward(*this, [&](CmObject* element) { return callback(element, userData); });
}

CmObject* CmContainer::detect(CmElementCallback callback, intptr_t userData) const
{
    CmObject* found = nullptr;
    walkForward(*this, [&](CmObject* element) {
        if (callback(element, userData)) {
            found = element;
            return false;
        }
        return true;
    });
    return found;
}

CmObject* CmContainer::detectLast(CmElementCallback callback, intptr_t userData) const
{
    IteratorScope walk(newIterator());
    if (!walk.iterator)
        return nullptr;
    walk.iterator->last();
    while (!walk.iterator->done()) {
        CmObject* element = walk.iterator->previous();
        if (callback(element, userData))
            return element;
    }
    return nullptr;
}

CmLinkedList* CmContainer::selectEqual(CmObject* object) const
{
    auto* selection = new (std::nothrow) CmLinkedList;
    if (!selection)
        return nullptr;
    walkForward(*this, [&](CmObject* element) {
        if (element->isEqual(object))
            selection->add(element);
        return true;
    });
    return selection;
}

CmLinkedList* CmContainer::select(CmElementCallback callback, intptr_t userData) const
{
    auto* selection = new (std::nothrow) CmLinkedList;
    if (!selection)
        return nullptr;
    walkForward(*this, [&](CmObject* element) {
        if (callback(element, userData))
            selection->add(element);
        return true;
    });
    return selection;
}

bool CmContainer::save(FArchive& archive)
{
    if (!archive.stream)
        return false;
    archive.stream->writeInt16(ownership);
    archive.stream->writeInt32(count());
    bool written = true;
    walkForward(*this, [&](CmObject* element) {
        written = archive.writeObject(element);
        return written;
    });
    return written;
}

bool CmContainer::load(FArchive& archive)
{
    ownership = kNotOwned;
    if (!archive.stream)
        return false;
    int16_t mode = 0;
    int32_t stored = 0;
    archive.stream->readInt16(&mode);
    archive.stream->readInt32(&stored);
    // The count is only a bound: every element must actually be read, so a
    // false count cannot make the loop outrun the stream.
    for (int32_t i = 0; i < stored; ++i) {
        CmObject* element = archive.readObject("CmObject");
        if (!element) {
            ownership = mode;
            return false;
        }
        // The container itself would keep itself alive.
        if (element == this) {
            element->removeReference();
            ownership = mode;
            return false;
        }
        if (!addLoaded(element, archive.wasLastObjectNew(), mode)) {
            ownership = mode;
            return false;
        }
    }
    ownership = mode;
    return true;
}

bool CmContainer::storeAttributes(FAttributes& attributes)
{
    if (ownership != kNotOwned)
        attributes.setInt("ownership", ownership);
    CmIterator* iterator = newIterator();
    if (!iterator)
        return false;
    bool stored = true;
    while (stored && !iterator->done())
        stored = attributes.addToObjectList("obj", iterator->next(), false);
    delete iterator;
    return stored;
}

bool CmContainer::restoreAttributes(FAttributes& attributes)
{
    ownership = kNotOwned;
    int16_t mode = kNotOwned;
    attributes.getInt16("ownership", mode);
    while (CmObject* element = attributes.nextFromObjectList("obj")) {
        // The container itself would keep itself alive.
        if (element == this) {
            element->removeReference();
            continue;
        }
        addLoaded(element, false, mode);
    }
    ownership = mode;
    return true;
}

bool CmContainer::addLoaded(CmObject* element, bool isNew, int16_t mode)
{
    if (add(element)) {
        if (!releasesElementsIn(mode))
            hold(element, mode);
        if (auto* association = cmCast<CmAssociation>(element); association && isNew) {
            association->handOverKeyAndValue();
            if (!releasesKeysAndValuesIn(mode)) {
                if (CmObject* key = association->getKey())
                    hold(key, mode);
                if (CmObject* value = association->getValue())
                    hold(value, mode);
            }
        }
        return true;
    }
    // Refused (a dictionary's repeated key, a full array). An association made
    // by this read also gives back what its own load took on key and value;
    // one read before belongs to whoever holds it.
    if (auto* association = cmCast<CmAssociation>(element); association && isNew)
        association->releaseKeyAndValue();
    element->removeReference();
    return false;
}

bool CmContainer::saveOwnership(FStream& stream)
{
    stream.writeInt16(ownership);
    return true;
}

bool CmContainer::loadOwnership(FStream& stream)
{
    int16_t mode = 0;
    stream.readInt16(&mode);
    ownership = mode;
    return true;
}
