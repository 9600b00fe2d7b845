#pragma once
// A dictionary of key/value associations kept in a doubly linked list, with
// linear lookup by key. No two associations have equal keys.
//
// Keys and values are handed over, never referenced on entry: in modes 1 and
// 2 the dictionary releases them when their entry leaves, when a value is
// replaced, and on removeAll and destruction; in mode 0 it leaves them alone.
// The dictionary holds one reference on each association and gives it back
// when the entry leaves through the key operations, removeAll or destruction.
// The inherited element removals (removeCurrent, removeAt, CmDLinkedList::remove)
// treat the association as a plain element: released as the mode says, its
// key and value untouched.

#include "framework/core/CmAssociation.h"
#include "framework/foundation/CmDLinkedList.h"

class CmDictionary : public CmDLinkedList
{
    CM_DECLARE_REGISTERED_CLASS(CmDictionary, CmDLinkedList)

public:
    // The associations are the dictionary's own in every mode.
    bool releasesElementsIn(int16_t) const override { return true; }
    bool releasesKeysAndValuesIn(int16_t mode) const override { return mode != kNotOwned; }

    CmDictionary() = default;
    CmDictionary(const CmDictionary& other);
    CmDictionary& operator=(const CmDictionary& other);
    ~CmDictionary() override;

    // An association with a key not yet present; in mode 2 the dictionary
    // takes a reference on it, otherwise it takes over the caller's.
    bool add(CmObject* element) override;
    // Makes the association itself; false (nothing taken) when the key is
    // null or already present.
    bool add(CmObject* key, CmObject* value);

    CmObject* lookup(CmObject* key) const;
    CmAssociation* findAssociation(CmObject* key) const;
    // The stored key object equal to the given key.
    CmObject* find(CmObject* key) const override;
    bool contains(CmObject* key) const override;
    int32_t countEqual(CmObject* key) const override;
    // The key of the first entry whose value v is non-null and v.isEqual(value).
    CmObject* keyOf(CmObject* value) const;
    // The old value is released as the mode says; the new one is not referenced.
    bool replaceValue(CmObject* key, CmObject* value);

    // By key; an association of this dictionary may be named directly.
    bool remove(CmObject* key) override;
    void removeAll() override;

    // Entries get associations of their own: clones in mode 1, new
    // associations of the same key and value otherwise (in mode 2 with a
    // reference on each for this dictionary, which will release them).
    void copyFrom(const CmContainer& other) override;

private:
    Node* nodeOfKey(CmObject* key) const;
    void releaseEntry(CmAssociation* association);
};
