#pragma once
// The abstract base of every container of framework objects, the ownership
// rule that decides what a container does with its elements' references,
// and the iterator protocol every generic algorithm walks with.

#include <cstdint>

#include "framework/core/CmObject.h"

class CmContainer;
class CmLinkedList;
class FStream;

// Walks one container. Not reference counted: made on the heap by
// newIterator and deleted by the caller; it must not outlive its container.
// A new iterator stands on the first element.
class CmIterator
{
public:
    explicit CmIterator(CmContainer* container) : container(container) {}
    virtual ~CmIterator();

    // True when the position is outside the container.
    virtual bool done() const = 0;
    // Answer the element at the position, then move; null (no move) when done.
    virtual CmObject* next() = 0;
    virtual CmObject* previous() = 0;
    virtual CmObject* current() const = 0;
    virtual void first() = 0;
    virtual void last() = 0;

    CmContainer* getContainer() const { return container; }

    CmIterator(const CmIterator&) = delete;
    CmIterator& operator=(const CmIterator&) = delete;

protected:
    CmContainer* container;
};

// Callback of the generic walks: (element, user data) -> go on / matches.
using CmElementCallback = bool (*)(CmObject* element, intptr_t userData);

class CmContainer : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmContainer, CmObject)

public:
    // Ownership modes: which reference operations the container performs on
    // the elements that enter and leave it.
    static constexpr int16_t kNotOwned = 0; // nothing
    static constexpr int16_t kOwned = 1;    // takes over the caller's reference, releases on leave, clones on copy
    static constexpr int16_t kShared = 2;   // a reference on enter, released on leave

    CmContainer() = default;
    // A copy starts empty in mode 0; derived copy constructors fill it.
    CmContainer(const CmContainer&) : CmObject() {}
    CmContainer& operator=(const CmContainer&) = delete;
    // Gives back the references held for loaded elements (see addLoaded).
    ~CmContainer() override;

    int16_t getOwnership() const { return ownership; }
    // Touches no reference already taken.
    void setOwnership(int16_t mode) { ownership = mode; }

    virtual int32_t getSize() const;
    virtual int32_t count() const;
    virtual bool isEmpty() const;
    virtual bool add(CmObject* element) = 0;
    virtual bool removeCurrent(CmIterator* iterator) = 0;
    virtual bool remove(CmObject* element) = 0;
    virtual bool removeAt(int32_t index) = 0;
    virtual void removeAll() = 0;
    virtual CmObject* at(int32_t index) const;
    virtual CmObject* find(CmObject* object) const;
    virtual bool contains(CmObject* object) const;
    virtual bool containsIdentical(CmObject* object) const;
    virtual int32_t countEqual(CmObject* object) const;
    virtual int32_t indexOf(CmObject* object) const;
    virtual CmIterator* newIterator() const = 0;
    // Takes the other's mode, then adds its elements (clones in mode 1)
    // after the ones already here.
    virtual void copyFrom(const CmContainer& other);

    // The mode (int16), the count (int32), then each element as an archive
    // object. Loading adds to the elements already here, in mode 0, and then
    // takes the stored mode: each element keeps the reference the archive
    // handed over, and the mode governs its release. A mode that releases
    // nothing (0, or a value that is no mode) would leave those references
    // with nobody, also when the load fails: the container keeps them and
    // gives them back when it is destroyed (while its mode still releases
    // nothing).
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;
    // "ownership" (when not 0) and the elements in order in the borrowing
    // object list "obj". Restoring adds each element of "obj" in mode 0 with
    // the reference the set hands over, then takes the stored mode; the
    // references are kept like load's.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    void assign(const CmContainer& other);
    bool addAllFrom(const CmContainer& other);
    bool removeAllFrom(const CmContainer& other);
    void forEach(CmElementCallback callback, intptr_t userData) const;
    CmObject* detect(CmElementCallback callback, intptr_t userData) const;
    CmObject* detectLast(CmElementCallback callback, intptr_t userData) const;
    // New lists in mode 0 that the caller owns.
    CmLinkedList* selectEqual(CmObject* object) const;
    CmLinkedList* select(CmElementCallback callback, intptr_t userData) const;
    // The mode alone, as int16 in the stream's byte order.
    bool saveOwnership(FStream& stream);
    bool loadOwnership(FStream& stream);

protected:
    // Adds an element that load or restore has read for a container whose
    // stored mode is `mode`; an element refused here is given back with
    // whatever it brought from the archive. False when refused.
    bool addLoaded(CmObject* element, bool isNew, int16_t mode);
    // Whether the container gives back, in that mode, the reference each
    // element brought in; and, for an association, the references its load
    // took on key and value (an association itself never releases them).
    virtual bool releasesElementsIn(int16_t mode) const { return releases(mode); }
    virtual bool releasesKeysAndValuesIn(int16_t mode) const { return false; }
    static bool releases(int16_t mode) { return mode == kOwned || mode == kShared; }

    // The only places that look at the mode when elements enter or leave.
    void retainElement(CmObject* element) const
    {
        if (ownership == kShared)
            element->addReference();
    }
    void releaseElement(CmObject* element) const
    {
        if (ownership == kOwned || ownership == kShared)
            element->removeReference();
    }

    int32_t size = 0;

private:
    struct LoadedHolds;
    void hold(CmObject* object, int16_t mode);

    int16_t ownership = kNotOwned;
    // References handed over by loads that the mode will never give back.
    LoadedHolds* loadedHolds = nullptr;
};
