/*
 * Keeps key/value associations with unique keys in a linked list and finds them by walking it. Key
 * operations go through one search that compares each stored association with a temporary one
 * holding the wanted key. Entries that leave by key, or when the dictionary is emptied, pass
 * through one release routine that applies the ownership mode to key and value and drops the
 * association itself. Copying builds new associations, so two dictionaries share keys and values
 * at most, not entries.
 */
#include "framework/foundation/CmDictionary.h"

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(CmDictionary);

CmDictionary::CmDictionary(const CmDictionary& other) : CmDLinkedList()
{
    // Not through the list's copy constructor: it would copy with the list's
    // copyFrom and share the other dictionary's associations.
    copyFrom(other);
}

CmDictionary& CmDictionary::operator=(const CmDictionary& other)
{
    assign(other);
    return *this;
}

CmDictionary::~CmDictionary()
{
    // Has to run here: in the base destructor virtual calls no longer reach this class, and the
    // associations would be treated as plain elements, their keys and values not released.
    removeAll();
}

CmDictionary::Node* CmDictionary::nodeOfKey(CmObject* key) const
{
    if (!key)
        return nullptr;
    // The stored association's isEqual makes the decision, so what counts as the same key is
    // settled there. The probe lives on the stack and carries no value.
    CmAssociation probe(key, nullptr);
    for (Node* node = getFirstNode(); node; node = node->next)
        if (node->element->isEqual(&probe))
            return node;
    return nullptr;
}

void CmDictionary::releaseEntry(CmAssociation* association)
{
    // Key and value are fetched from the association, so they must be released before it, as its
    // own release may destroy it.
    if (getOwnership() != kNotOwned) {
        if (CmObject* key = association->getKey())
            key->removeReference();
        if (CmObject* value = association->getValue())
            value->removeReference();
    }
    association->removeReference();
}

bool CmDictionary::add(CmObject* element)
{
    auto* association = cmCast<CmAssociation>(element);
    if (!association || !association->getKey() || nodeOfKey(association->getKey()))
        return false;
    return CmDLinkedList::add(association);
}

bool CmDictionary::add(CmObject* key, CmObject* value)
{
    // An entry without key could never be found again.
    if (!key || nodeOfKey(key))
        return false;
    auto* association = new (std::nothrow) CmAssociation(key, value);
    if (!association)
        return false;
    // The reference from creating the association becomes the dictionary's own in every mode; none
    // is added, and on failure it is dropped here, with key and value still the caller's.
    if (!appendNode(association)) {
        association->removeReference();
        return false;
    }
    return true;
}

CmObject* CmDictionary::lookup(CmObject* key) const
{
    Node* node = nodeOfKey(key);
    // Null means either no such key or an entry with a null value; contains tells the two apart.
    return node ? static_cast<CmAssociation*>(node->element)->getValue() : nullptr;
}

CmAssociation* CmDictionary::findAssociation(CmObject* key) const
{
    Node* node = nodeOfKey(key);
    return node ? static_cast<CmAssociation*>(node->element) : nullptr;
}

CmObject* CmDictionary::find(CmObject* key) const
{
    Node* node = nodeOfKey(key);
    return node ? static_cast<CmAssociation*>(node->element)->getKey() : nullptr;
}

bool CmDictionary::contains(CmObject* key) const
{
    return nodeOfKey(key) != nullptr;
}

int32_t CmDictionary::countEqual(CmObject* key) const
{
    return nodeOfKey(key) ? 1 : 0;
}

CmObject* CmDictionary::keyOf(CmObject* value) const
{
    for (Node* node = getFirstNode(); node; node = node->next) {
        auto* association = static_cast<CmAssociation*>(node->element);
        CmObject* stored = association->getValue();
        if (stored && stored->isEqual(value))
            return association->getKey();
    }
    return nullptr;
}

bool CmDictionary::replaceValue(CmObject* key, CmObject* value)
{
    Node* node = nodeOfKey(key);
    if (!node)
        return false;
    auto* association = static_cast<CmAssociation*>(node->element);
    CmObject* old = association->getValue();
    // The same value again: releasing it would leave the entry holding a
    // released object.
    if (old == value)
        return true;
    // The new value is stored before the old one is released, so code run by that release already
    // sees the finished entry.
    association->setValue(value);
    if (old && getOwnership() != kNotOwned)
        old->removeReference();
    return true;
}

bool CmDictionary::remove(CmObject* key)
{
    if (!key)
        return false;
    Node* node = nullptr;
    // An association is first looked for as an entry of this list. If it is none, it may still
    // serve as an ordinary key, so the search by key follows.
    if (cmCast<CmAssociation>(key))
        node = nodeHolding(key);
    if (!node)
        node = nodeOfKey(key);
    if (!node)
        return false;
    auto* association = static_cast<CmAssociation*>(node->element);
    unlink(node);
    releaseEntry(association);
    return true;
}

void CmDictionary::removeAll()
{
    // Emptied first, so that code run by a release sees no dangling entry.
    Node* node = detachNodes();
    while (node) {
        Node* next = node->next;
        releaseEntry(static_cast<CmAssociation*>(node->element));
        delete node;
        node = next;
    }
}

void CmDictionary::copyFrom(const CmContainer& other)
{
    if (&other == this)
        return;
    setOwnership(other.getOwnership());
    CmIterator* iterator = other.newIterator();
    if (!iterator)
        return;
    while (!iterator->done()) {
        auto* source = cmCast<CmAssociation>(iterator->next());
        if (!source || !source->getKey())
            continue;
        if (getOwnership() == kOwned) {
            auto* copy = cmCast<CmAssociation>(source->clone());
            // A clone is refused when its key is already present, since copying adds to the
            // existing entries and does not clear them.
            if (copy && !add(copy)) {
                // Nobody else holds the clones.
                if (copy->getKey())
                    copy->getKey()->removeReference();
                if (copy->getValue())
                    copy->getValue()->removeReference();
                copy->removeReference();
            }
        } else if (add(source->getKey(), source->getValue()) && getOwnership() == kShared) {
            // Referenced after a successful add, so a skipped duplicate leaves the counts alone. A
            // key held once by the source then has two references, one for each dictionary to
            // release.
            source->getKey()->addReference();
            if (source->getValue())
                source->getValue()->addReference();
        }
    }
    delete iterator;
}
