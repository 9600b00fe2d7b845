/*
 * Keeps a set of named, typed values and offers it both as C++ methods and, through the nested
 * Face, as the IAttributes interface. Entries live in a reference-counted table that pairs an
 * insertion-ordered array with a hash index; writers reach an entry through obtain, which creates
 * it, and readers through lookup, which does not. Queues are list objects stored as entry values,
 * each with its own read cursor, so reading them changes state. storeAttributes makes two sets
 * share one table instead of copying it. makeSelfContained replaces borrowed texts, borrowed
 * buffers and live objects by forms an archive can hold, while the path lookups search nested sets
 * and sub-lists depth first.
 */
#include "framework/core/FAttributes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "framework/core/AttributeVariant.h"
#include "framework/core/CmArray.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmHashTable.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttrBuffer.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FBinaryArchiveContext.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FXmlInstance.h"
#include "framework/core/FXmlObject.h"

#include "platform/Text.h"

CM_REGISTER_CLASS(FAttributes);

// An index from key to entry: open addressing with linear probing, one slot
// per entry (no allocation per key), at most half full.
class FAttributeIndex
{
public:
    // Probes from the key's home slot until the entry or an empty slot turns up. The loop has no
    // other end, so it relies on the table being at most half full.
    FStringIDAttribute* find(std::string_view key) const
    {
        // Before the first insert and after clear there are no slots, and mask() would wrap around
        // to the largest size_t.
        if (slots.empty())
            return nullptr;
        const uint64_t hash = hashOf(key);
        for (size_t i = hash & mask();; i = (i + 1) & mask()) {
            const Slot& slot = slots[i];
            if (!slot.entry)
                return nullptr;
            // The stored hash is compared first, so the text comparison runs almost only for the
            // real match.
            if (slot.hash == hash && key == slot.entry->getKey())
                return slot.entry;
        }
    }

    // The entry's key must not be in the index yet.
    bool insert(FStringIDAttribute* entry)
    {
        // Keeps at least half of the slots empty after the insert. The first insert finds 0 slots
        // and grows to 16; with 16 slots the ninth entry gives 9 * 2 = 18 > 16 and doubles them to
        // 32.
        if ((used + 1) * 2 > slots.size() && !grow())
            return false;
        place(Slot{hashOf(entry->getKey()), entry});
        ++used;
        return true;
    }

    // Finds the slot by the entry's address, but reads its key to know where to start, so the
    // entry must still be alive. An entry that is not in the index changes nothing.
    void erase(FStringIDAttribute* entry)
    {
        if (slots.empty())
            return;
        size_t i = hashOf(entry->getKey()) & mask();
        while (slots[i].entry && slots[i].entry != entry)
            i = (i + 1) & mask();
        if (!slots[i].entry)
            return;
        // Later slots of the run move up, so no probe run is left broken.
        for (size_t j = (i + 1) & mask(); slots[j].entry; j = (j + 1) & mask()) {
            // The entry at j may stay if its home lies cyclically after the hole i and up to j,
            // because its probe then never crosses the hole. With the hole at 3, an entry at 4
            // whose home is 4 stays, while one whose home is 3 moves into the hole. With 16 slots
            // and the hole at 15, an entry at 0 with home 15 moves across the wrap.
            const size_t home = slots[j].hash & mask();
            const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!between) {
                // The moved entry leaves a new hole behind, which the rest of the run is then
                // checked against.
                slots[i] = slots[j];
                i = j;
            }
        }
        // Emptied only now, when i has come to the last hole of the run.
        slots[i] = Slot{};
        --used;
    }

    // Drops the references to the entries without touching them, so it may run before or after
    // they are released.
    void clear()
    {
        slots.clear();
        used = 0;
    }

private:
    struct Slot
    {
        // The full hash, kept so that growing and erasing can work out home slots without reading
        // the keys again.
        uint64_t hash = 0;
        FStringIDAttribute* entry = nullptr;
    };

    static uint64_t hashOf(std::string_view key)
    {
        uint64_t hash = 14695981039346656037ull; // FNV-1a
        for (const char c : key)
            hash = (hash ^ uint8_t(c)) * 1099511628211ull;
        // mask() uses just the low bits, so higher bits are folded down into them.
        return hash ^ (hash >> 29);
    }
    // Turns a hash into a slot number by its low bits, which needs a slot count that is a power of
    // two and not zero.
    size_t mask() const { return slots.size() - 1; }

    // Checks neither for a duplicate nor for room; insert and grow see to a free slot beforehand,
    // without which the loop would not end.
    void place(const Slot& slot)
    {
        size_t i = slot.hash & mask();
        while (slots[i].entry)
            i = (i + 1) & mask();
        slots[i] = slot;
    }

    // Doubles the slots, starting at 16, and places the entries anew, since their home slots
    // depend on the mask. On a memory failure the old slots are swapped back and the index is as
    // it was.
    bool grow()
    {
        std::vector<Slot> old;
        try {
            old.swap(slots);
            slots.assign(std::max<size_t>(16, old.size() * 2), Slot{});
        } catch (const std::bad_alloc&) {
            slots.swap(old);
            return false;
        }
        for (const Slot& slot : old)
            if (slot.entry)
                place(slot);
        return true;
    }

    std::vector<Slot> slots; // a power of two in size
    // Number of occupied slots, from which insert decides when to grow.
    size_t used = 0;
};

// The entries of a set in insertion order (which iteration and output keep),
// with an index from key to entry so that a lookup does not walk them all.
// The table grows in proportion to its size, so filling it stays linear.
class FAttributeTable : public CmArray
{
public:
    // Owning: an entry that add accepts belongs to the table, and the table releases it.
    FAttributeTable() : CmArray(0, 16) { setOwnership(CmContainer::kOwned); }

    FStringIDAttribute* find(std::string_view key) const { return index.find(key); }

    // Takes over the caller's reference when it returns true. On false (a null element, a key
    // already present or no memory) the reference stays with the caller, who must release it.
    bool add(CmObject* element) override
    {
        auto* entry = static_cast<FStringIDAttribute*>(element);
        if (!entry || find(entry->getKey()))
            return false; // one entry per key
        // Doubles the array once it is full, with 16 as the least size. The bound keeps getSize()
        // * 2 within int32_t.
        if (count() == getSize() && getSize() <= INT32_MAX / 2)
            resize(std::max(16, getSize() * 2));
        // The index goes first because it is easily undone: if the array then refuses the entry,
        // it is taken out again and both stay in step.
        if (!index.insert(entry))
            return false;
        if (!CmArray::add(entry)) {
            index.erase(entry);
            return false;
        }
        return true;
    }
    // Matches by identity, not by key, so another entry object with an equal key is not removed.
    bool remove(CmObject* element) override
    {
        const int32_t at = indexOfIdentical(element);
        return at >= 0 && removeAt(at);
    }
    // The index must let go first: its erase reads the entry's key, and the base call may free the
    // entry.
    bool removeAt(int32_t at) override
    {
        if (auto* entry = static_cast<FStringIDAttribute*>(CmArray::at(at)))
            index.erase(entry);
        return CmArray::removeAt(at);
    }
    // Goes through removeAt so that the index is updated as well. A null iterator or one without a
    // position gives false.
    bool removeCurrent(CmIterator* iterator) override
    {
        const int32_t at = iterator ? indexOf(iterator) : -1;
        return at >= 0 && removeAt(at);
    }
    void removeAll() override
    {
        // Cleared before the entries are released, so no slot is left pointing at a freed entry.
        index.clear();
        CmArray::removeAll();
    }

private:
    FAttributeIndex index;
};

// Archives name attribute sets "Attributes".
static CmClassRecord attributesAlias(FAttributes::classRecord, "Attributes");

namespace {

// Starting size of the table that remembers converted objects during a self-contained pass; the
// table may grow beyond it.
constexpr int32_t kObjectTableBuckets = 50;

// Creates the empty set behind a host request for the IAttributes class and hands out its
// interface, or null when memory runs out.
FUnknown* createAttributesHostInstance()
{
    auto* attributes = new (std::nothrow) FAttributes;
    return attributes ? attributes->getIAttributes() : nullptr;
}

void registerAttributesHostClass()
{
    registerHostClass(IAttributes::kIID, &createAttributesHostInstance);
}

// The variable exists for its initializer, which registers the init function while static objects
// are set up.
[[maybe_unused]] const char* attributesInit = registerInitFunction("FAttributes", &registerAttributesHostClass);

// Maps a null name to the empty key, so null and "" address the same entry.
const char* keyOf(const char* name)
{
    return name ? name : "";
}

// An integer from a double, truncated toward zero and kept within range.
int64_t truncateToInt64(double value)
{
    // NaN has to be caught first: it fails both range comparisons and would reach the cast, which
    // is undefined for it.
    if (std::isnan(value))
        return 0;
    // The literal rounds to 2^63 as a double, the first value that no longer fits, hence the >=.
    // So 1e19 gives INT64_MAX, while -2.7 passes both bounds and becomes -2.
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return int64_t(value);
}

// An object value's object; an interface that answers the null id gives
// the framework object behind it.
CmObject* objectOf(const FAttributeValue* value)
{
    return value ? value->getObject() : nullptr;
}

// The object an archive wrapper stands for.
CmObject* unwrap(CmObject* object)
{
    // Objects that are no archive wrapper come back as they are. No reference is added in either
    // case.
    if (FXmlObject* wrapper = cmCast<FXmlObject>(object))
        return wrapper->getObject();
    return object;
}

// The four bytes of an integer key as a text, lowest byte first.
void keyText(uint32_t key, char (&text)[5])
{
    // Shifting keeps the byte order the same on every platform: 0x44434241 becomes "ABCD".
    for (int i = 0; i < 4; ++i)
        text[i] = char((key >> (8 * i)) & 0xFF);
    text[4] = 0;
}

// The reverse of keyText: "ABCD" gives 0x44434241. A shorter text leaves the upper bytes zero, so
// "AB" gives 0x4241; characters past the fourth are ignored and a null text gives 0.
uint32_t keyFromText(const char* text)
{
    uint32_t key = 0;
    for (int i = 0; i < 4 && text && text[i]; ++i)
        key |= uint32_t(uint8_t(text[i])) << (8 * i);
    return key;
}

// Transient values are meant to stay out of storage, and an untyped pointer has no stored form. An
// empty value passes here, but storeAdditionalValue then writes nothing for it.
bool storesAdditional(const FAttributeValue* value)
{
    return value && !value->isTransient() && value->getKind() != FAttributeValue::kPointer;
}

// Copies one list entry into the nested set of "Additional Attributes".
void storeAdditionalValue(FAttributes& nested, const char* key, const FAttributeValue* value)
{
    switch (value->getKind()) {
    case FAttributeValue::kInteger:
        nested.setInt(key, value->getInt());
        break;
    case FAttributeValue::kFloat:
        nested.setFloat(key, value->getFloat());
        break;
    case FAttributeValue::kString:
        // Borrows the text instead of copying it, so the list's text must outlive the nested set
        // or a makeSelfContained pass over it.
        nested.setString(key, value->getString(), false);
        break;
    case FAttributeValue::kObject:
    case FAttributeValue::kInterface:
        // The object is borrowed as well; the list goes on owning whatever it owned.
        if (CmObject* object = value->getObject())
            nested.setObject(key, object, false);
        break;
    default:
        break;
    }
}

// Sets one value of the nested set in a list through `set` callbacks.
template <class List, class Key>
void restoreAdditionalValue(List& list, Key key, const FAttributeValue* value)
{
    switch (value->getKind()) {
    case FAttributeValue::kInteger:
        list.setInt(key, value->getInt());
        break;
    case FAttributeValue::kFloat:
        list.setFloat(key, value->getFloat());
        break;
    case FAttributeValue::kString:
        list.setString(key, value->getString());
        break;
    case FAttributeValue::kObject:
    case FAttributeValue::kInterface:
        // The list should get the real object, not the wrapper that an archive put in its place.
        if (CmObject* object = unwrap(value->getObject())) {
            // kAttributeOwned hands a reference over to the list. This one is for it, since the
            // nested set keeps its own.
            object->addReference();
            list.setObject(key, object, kAttributeOwned);
        }
        break;
    default:
        break;
    }
}

// Splits a lookup path at its first '|'; without one the path is both parts.
void splitPath(const char* path, FString& head, FString& rest)
{
    // "a|b|c" gives head "a" and rest "b|c"; "a" gives "a" for both. Callers rely on the second
    // case: replacing the path by the rest then leaves the last step in place.
    const char* bar = std::strchr(path, '|');
    if (!bar) {
        head.assign(path);
        rest.assign(path);
        return;
    }
    head.assign(path, int32_t(bar - path));
    rest.assign(bar + 1);
}

bool keyEquals(const FStringIDAttribute* entry, const char* text)
{
    return entry->getName().compare(text, kCompareDefault) == 0;
}

// The set an object entry leads to for the path lookups. A reference is a
// second mention of an object whose set is searched where the object appears
// in full; following it again would walk cycles of references without end.
FAttributes* lookupSetOf(CmObject* object)
{
    if (FAttributes* set = cmCast<FAttributes>(object))
        return set;
    if (FXmlInstance* instance = cmCast<FXmlInstance>(object))
        return instance->getAttributes();
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

FAttributes::FAttributes(const FAttributes& other) : CmObject(other)
{
    // A copy gets a table and entries of its own, unlike storeAttributes, which shares the table.
    // A source without a table needs none here either.
    if (!other.values)
        return;
    values = new (std::nothrow) FAttributeTable;
    if (!values)
        return;
    for (int32_t i = 0; i < other.values->count(); ++i) {
        auto* entry = static_cast<FStringIDAttribute*>(other.values->at(i));
        if (!entry || entry->isNotCopied())
            continue;
        // clone follows the value's copy rules, so an owned object is duplicated while a shared
        // one just gains a reference.
        if (CmObject* copy = entry->clone()) {
            // The table takes over the clone's reference only when it accepts it.
            if (!values->add(copy))
                copy->removeReference();
        }
    }
}

// Gives up one reference instead of deleting, because other sets may share the table through
// storeAttributes.
FAttributes::~FAttributes()
{
    if (values)
        values->removeReference();
}

tresult FAttributes::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IAttributes::kIID) {
        // The reference is for the caller, who gets the embedded face and releases it through that
        // interface.
        addReference();
        *object = static_cast<IAttributes*>(&face);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

// ---------------------------------------------------------------------------
// Entries

FAttributeTable* FAttributes::obtainList()
{
    // The table is made on first use, so a set that stays empty costs no allocation. The result is
    // null when memory runs out.
    if (!values)
        values = new (std::nothrow) FAttributeTable;
    return values;
}

// Returns a borrowed entry, valid until it is removed, and makes neither table nor entry.
FStringIDAttribute* FAttributes::lookup(const char* name) const
{
    return values ? values->find(keyOf(name)) : nullptr;
}

// Finds or creates the entry for a name. A new one is an empty value at the end of the order,
// which the caller is expected to fill; null means memory ran out.
FStringIDAttribute* FAttributes::obtain(const char* name)
{
    if (FStringIDAttribute* entry = lookup(name))
        return entry;
    FAttributeTable* list = obtainList();
    if (!list)
        return nullptr;
    auto* entry = new (std::nothrow) FStringIDAttribute(keyOf(name));
    if (!entry)
        return nullptr;
    if (!list->add(entry)) {
        // A refused entry still belongs to this method.
        entry->removeReference();
        return nullptr;
    }
    return entry;
}

int32_t FAttributes::countValues() const
{
    return values ? values->count() : 0;
}

FStringIDAttribute* FAttributes::valueAt(int32_t index) const
{
    return values ? static_cast<FStringIDAttribute*>(values->at(index)) : nullptr;
}

// Tests the stored object itself and does not look through an archive wrapper as getObject does.
// The result is borrowed.
CmObject* FAttributes::findTyped(const char* name, const char* className) const
{
    CmObject* object = objectOf(lookup(name));
    return object && object->isTypeOf(className) ? object : nullptr;
}

// ---------------------------------------------------------------------------
// Integers

bool FAttributes::setInt(const char* name, int64_t value)
{
    // An existing entry is reused whatever its kind was, so it keeps its place in the order and
    // its caller bits while the old value is released.
    FStringIDAttribute* entry = obtain(name);
    if (!entry)
        return false;
    entry->setInt(value);
    return true;
}

// Converts from floats and texts, but not from objects, interfaces, pointers or empty values. On
// false the output is untouched, so callers can preset a default.
bool FAttributes::getInt64(const char* name, int64_t& value) const
{
    const FStringIDAttribute* entry = lookup(name);
    if (!entry)
        return false;
    switch (entry->getKind()) {
    case FAttributeValue::kInteger:
        value = entry->getInt();
        return true;
    case FAttributeValue::kFloat:
        // Truncates toward zero and clamps, so 2.9 reads as 2 and a value beyond the range as the
        // nearest limit.
        value = truncateToInt64(entry->getFloat());
        return true;
    case FAttributeValue::kString:
        // A text entry may hold a null pointer when it was set without copying; it then counts as
        // having no value.
        if (!entry->getString())
            return false;
        value = entry->getInt();
        return true;
    default:
        return false;
    }
}

// Reads at 64 bits and keeps the low bits that fit T, without a range check: a stored 300 read as
// uint8_t gives 44, and -1 read as uint16_t gives 65535.
template <class T>
static bool getNarrow(const FAttributes& set, const char* name, T& value)
{
    int64_t wide = 0;
    if (!set.getInt64(name, wide))
        return false;
    value = T(wide);
    return true;
}

bool FAttributes::getInt8(const char* name, int8_t& value) const
{
    return getNarrow(*this, name, value);
}

bool FAttributes::getUInt8(const char* name, uint8_t& value) const
{
    return getNarrow(*this, name, value);
}

bool FAttributes::getInt16(const char* name, int16_t& value) const
{
    return getNarrow(*this, name, value);
}

bool FAttributes::getUInt16(const char* name, uint16_t& value) const
{
    return getNarrow(*this, name, value);
}

bool FAttributes::getInt32(const char* name, int32_t& value) const
{
    return getNarrow(*this, name, value);
}

bool FAttributes::getUInt32(const char* name, uint32_t& value) const
{
    return getNarrow(*this, name, value);
}

// Positive numbers are true. So -1 reads as false, and so does 0.5, which is truncated to 0 first.
bool FAttributes::getBool(const char* name, bool& value) const
{
    int64_t wide = 0;
    if (!getInt64(name, wide))
        return false;
    value = wide > 0;
    return true;
}

// A missing entry and a stored 0 look the same here; getInt64 tells them apart.
int64_t FAttributes::getInt64Value(const char* name) const
{
    int64_t value = 0;
    return getInt64(name, value) ? value : 0;
}

// ---------------------------------------------------------------------------
// Floats

bool FAttributes::setFloat(const char* name, double value)
{
    FStringIDAttribute* entry = obtain(name);
    if (!entry)
        return false;
    entry->setFloat(value);
    return true;
}

// The counterpart of getInt64 with the same rule for the output: it is written just before true is
// returned.
bool FAttributes::getDouble(const char* name, double& value) const
{
    const FStringIDAttribute* entry = lookup(name);
    if (!entry)
        return false;
    switch (entry->getKind()) {
    case FAttributeValue::kFloat:
        value = entry->getFloat();
        return true;
    case FAttributeValue::kInteger:
        // Integers beyond 2^53 in size may be rounded: 9007199254740993 comes back as
        // 9007199254740992.
        value = double(entry->getInt());
        return true;
    case FAttributeValue::kString: {
        const char* text = entry->getString();
        if (!text)
            return false;
        double scanned = 0.0;
        // Fails when no number stands at the start of the text. What follows a number is not
        // looked at.
        if (platform::parseDouble(std::string_view(text), scanned).consumed == 0)
            return false;
        value = scanned;
        return true;
    }
    default:
        return false;
    }
}

bool FAttributes::getFloat(const char* name, float& value) const
{
    double wide = 0.0;
    if (!getDouble(name, wide))
        return false;
    value = float(wide);
    return true;
}

// Gives 0.0 for a missing or unreadable entry, the same as for a stored zero.
double FAttributes::getDoubleValue(const char* name) const
{
    double value = 0.0;
    return getDouble(name, value) ? value : 0.0;
}

// ---------------------------------------------------------------------------
// Texts

bool FAttributes::setString(const char* name, const char* text, bool copy)
{
    FStringIDAttribute* entry = obtain(name);
    if (!entry)
        return false;
    entry->setString(text, copy);
    return true;
}

// Without copying, the entry points into the FString's own buffer, so the FString must neither
// change nor go away while the entry is in use.
bool FAttributes::setFString(const char* name, const FString& text, bool copy)
{
    return setString(name, text.text(), copy);
}

// The pointer belongs to the entry and lasts until the value is replaced or removed. An entry that
// holds a CmString object yields a text too.
const char* FAttributes::getCString(const char* name) const
{
    const FStringIDAttribute* entry = lookup(name);
    return entry ? entry->getString() : nullptr;
}

bool FAttributes::getFString(const char* name, FString& text) const
{
    const char* value = getCString(name);
    if (!value)
        return false;
    text.assign(value);
    return true;
}

// ---------------------------------------------------------------------------
// Objects

bool FAttributes::setObject(const char* name, CmObject* object, bool owned)
{
    // A null object counts as success and leaves an existing entry under the name as it is;
    // putObject is the call that removes it.
    if (!object)
        return true;
    FStringIDAttribute* entry = obtain(name);
    if (!entry)
        return false;
    // With `owned` the set takes over the caller's reference, but only if true is returned. A
    // borrowed object must outlive the entry.
    entry->setObject(object, owned ? FAttributeValue::kOwned : FAttributeValue::kBorrowed);
    return true;
}

// Unlike setObject, a null object clears the name, and the result is true even if there was
// nothing to remove.
bool FAttributes::putObject(const char* name, CmObject* object, bool owned)
{
    if (!object) {
        remove(name);
        return true;
    }
    return setObject(name, object, owned);
}

CmObject* FAttributes::getObject(const char* name, const char* className) const
{
    // Unwrapped before the class test, so className refers to the real object and not to its
    // archive wrapper.
    CmObject* object = unwrap(objectOf(lookup(name)));
    if (!object || (className && !object->isTypeOf(className)))
        return nullptr;
    // The caller gets a reference of its own and must release it, in contrast to getAttributes and
    // findTyped.
    object->addReference();
    return object;
}

// The cast relies on the class test in findTyped. The set is borrowed from the entry.
FAttributes* FAttributes::getAttributes(const char* name) const
{
    return static_cast<FAttributes*>(findTyped(name, FAttributes::kClassName));
}

bool FAttributes::storeMember(const char* name, CmObject* object)
{
    if (!object)
        return false;
    // The object writes into a separate set that joins this one only when it succeeded, so a
    // failed store leaves an existing entry under the name alone.
    auto* member = new (std::nothrow) FAttributes;
    if (!member)
        return false;
    if (!object->storeAttributes(*member) || !setObject(name, member, true)) {
        member->removeReference();
        return false;
    }
    return true;
}

bool FAttributes::restoreMember(const char* name, CmObject* object)
{
    FAttributes* member = getAttributes(name);
    if (!member || !object)
        return false;
    // The member must outlive a restore that replaces entries of this set.
    releaseObjectPointer hold(member);
    // Supplies the reference that `hold` gives back on leaving.
    member->addReference();
    return object->restoreAttributes(*member);
}

// ---------------------------------------------------------------------------
// Binary values

bool FAttributes::setBinary(const char* name, const void* data, uint32_t size, bool copy)
{
    // The stored forms carry 32-bit signed sizes.
    if (size > uint32_t(INT32_MAX) || (!data && size > 0))
        return false;
    // A copy owns its bytes. Without one the value refers to the caller's memory, which must stay
    // valid until the entry goes or makeSelfContained copies it.
    CmObject* value = nullptr;
    if (copy)
        value = data ? new (std::nothrow) CmBuffer(data, size) : new (std::nothrow) CmBuffer();
    else
        value = new (std::nothrow) FAttrBuffer(data, int32_t(size));
    if (!value)
        return false;
    // A buffer that reports a size other than the one asked for did not take the data, so it is
    // not stored.
    if (auto* buffer = cmCast<CmBuffer>(value); buffer && buffer->getSize() != size) {
        value->removeReference();
        return false;
    }
    if (!setObject(name, value, true)) {
        value->removeReference();
        return false;
    }
    return true;
}

// Gives one view of the three classes that can hold binary data. The data stays with the object, a
// null pointer is reported with size 0, and sizes beyond int32_t are refused.
static bool binaryOf(const CmObject* object, const void*& data, int32_t& size)
{
    if (const auto* stream = cmCast<FMemoryStream>(object)) {
        if (stream->getSize() > INT32_MAX)
            return false;
        data = stream->getData();
        size = stream->getData() ? int32_t(stream->getSize()) : 0;
        return true;
    }
    if (const auto* buffer = cmCast<CmBuffer>(object)) {
        if (buffer->getSize() > uint32_t(INT32_MAX))
            return false;
        data = buffer->getData();
        size = buffer->getData() ? int32_t(buffer->getSize()) : 0;
        return true;
    }
    if (const auto* buffer = cmCast<FAttrBuffer>(object)) {
        data = buffer->getData();
        size = buffer->getData() ? buffer->getSize() : 0;
        return true;
    }
    return false;
}

// The result is null both for an entry without binary data and for an empty one.
const void* FAttributes::getBinaryData(const char* name) const
{
    const void* data = nullptr;
    int32_t size = 0;
    return binaryOf(objectOf(lookup(name)), data, size) ? data : nullptr;
}

int32_t FAttributes::getBinarySize(const char* name) const
{
    const void* data = nullptr;
    int32_t size = 0;
    return binaryOf(objectOf(lookup(name)), data, size) && size > 0 ? size : 0;
}

bool FAttributes::getBinary(const char* name, void* destination, uint32_t length) const
{
    const void* data = nullptr;
    int32_t size = 0;
    // A length below the stored size reads the beginning: 4 of 10 bytes copies the first four.
    // Asking for 12 of 10 fails and copies nothing.
    if (!binaryOf(objectOf(lookup(name)), data, size) || size < 0 || uint32_t(size) < length)
        return false;
    // Comes before the pointer test, so a zero length succeeds with a null destination, provided
    // the entry holds binary data.
    if (length == 0)
        return true;
    if (!destination || !data)
        return false;
    // The destination may be the very memory the value points at.
    std::memmove(destination, data, length);
    return true;
}

// ---------------------------------------------------------------------------
// Lists

template <class List, class... Args>
static List* obtainTypedList(FAttributes& set, FStringIDAttribute* entry, bool& made, Args... args)
{
    made = false;
    // A list of the wanted class is reused. Anything else under the name, a number or another kind
    // of list for instance, is replaced by a new list below.
    if (List* list = cmCast<List>(objectOf(entry)))
        return list;
    if (!entry)
        return nullptr;
    auto* list = new (std::nothrow) List(args...);
    if (!list)
        return nullptr;
    // Releases the previous value and gives the new list's only reference to the entry.
    entry->setObject(list, FAttributeValue::kOwned);
    made = true;
    return list;
}

// The first append under a name creates the list, later ones extend it; the cursor that nextInt
// moves belongs to that list.
bool FAttributes::appendInt(const char* name, int64_t value)
{
    bool made = false;
    FIntList* list = obtainTypedList<FIntList>(*this, obtain(name), made);
    return list && list->add(value);
}

bool FAttributes::appendFloat(const char* name, double value)
{
    bool made = false;
    FFloatList* list = obtainTypedList<FFloatList>(*this, obtain(name), made);
    return list && list->add(value);
}

bool FAttributes::appendString(const char* name, const char* text, bool copy)
{
    // Tested before obtain, which would otherwise leave a new entry behind for a refused text.
    if (!text)
        return false;
    bool made = false;
    FStringList* list = obtainTypedList<FStringList>(*this, obtain(name), made, copy);
    // The first append decides whether the list copies its texts. One list cannot mix both ways,
    // so a later call with the other choice is refused.
    if (!list || list->ownsItsTexts() != copy)
        return false;
    return list->add(text);
}

bool FAttributes::addToObjectList(const char* name, CmObject* object, bool owned)
{
    bool made = false;
    FObjectList* list = obtainTypedList<FObjectList>(*this, obtain(name), made, owned);
    // The same rule for ownership: a list made with owned objects refuses borrowed ones and the
    // reverse. After false, the caller still holds its reference.
    if (!list || list->isOwning() != owned)
        return false;
    return list->add(object);
}

// On success the list takes over the caller's reference to the set; on false the caller keeps it,
// as storeToSubList shows.
bool FAttributes::addToSubList(const char* name, FAttributes* attributes)
{
    if (!attributes)
        return false;
    bool made = false;
    FSubList* list = obtainTypedList<FSubList>(*this, obtain(name), made);
    return list && list->add(attributes);
}

bool FAttributes::storeToSubList(const char* name, CmObject* object, bool selfContained)
{
    if (!object)
        return false;
    auto* member = new (std::nothrow) FAttributes;
    if (!member)
        return false;
    if (!object->storeAttributes(*member)) {
        member->removeReference();
        return false;
    }
    // Done before the set joins the list, while the memory that the object lent to it is still
    // valid.
    if (selfContained)
        member->makeSelfContained();
    if (!addToSubList(name, member)) {
        member->removeReference();
        return false;
    }
    return true;
}

// Returns the item at the list's cursor and moves on; false means no such list or its end. Call
// resetListCursor to read from the start again.
bool FAttributes::nextInt(const char* name, int64_t& value)
{
    FIntList* list = cmCast<FIntList>(findTyped(name, FIntList::kClassName));
    return list && list->next(value);
}

bool FAttributes::nextInt(const char* name, int32_t& value)
{
    FIntList* list = cmCast<FIntList>(findTyped(name, FIntList::kClassName));
    return list && list->next(value);
}

bool FAttributes::nextInt(const char* name, int16_t& value)
{
    FIntList* list = cmCast<FIntList>(findTyped(name, FIntList::kClassName));
    return list && list->next(value);
}

bool FAttributes::nextFloat(const char* name, double& value)
{
    FFloatList* list = cmCast<FFloatList>(findTyped(name, FFloatList::kClassName));
    return list && list->next(value);
}

bool FAttributes::nextString(const char* name, FString& text)
{
    FStringList* list = cmCast<FStringList>(findTyped(name, FStringList::kClassName));
    return list && list->next(text);
}

CmObject* FAttributes::nextFromObjectList(const char* name, const char* className)
{
    FObjectList* list = cmCast<FObjectList>(findTyped(name, FObjectList::kClassName));
    if (!list)
        return nullptr;
    // The cursor has moved on even when the class test below fails, so null can mean an unsuitable
    // item as well as the end of the list.
    CmObject* object = unwrap(list->next());
    if (!object || (className && !object->isTypeOf(className)))
        return nullptr;
    // A reference for the caller, independent of the list's own.
    object->addReference();
    return object;
}

FAttributes* FAttributes::nextFromSubList(const char* name)
{
    FSubList* list = cmCast<FSubList>(findTyped(name, FSubList::kClassName));
    FAttributes* next = list ? list->next() : nullptr;
    // The caller must release the returned set, as restoreNextFromSubList does.
    if (next)
        next->addReference();
    return next;
}

bool FAttributes::restoreNextFromSubList(const char* name, CmObject* object)
{
    FAttributes* next = nextFromSubList(name);
    if (!next)
        return false;
    // The set counts as read even when the object is null or its restore fails; the next call goes
    // on with the following one.
    bool restored = object && object->restoreAttributes(*next);
    next->removeReference();
    return restored;
}

// Works for every kind of list through the common base. A missing entry or one that is not a list
// counts as 0.
int32_t FAttributes::countListItems(const char* name) const
{
    FAttrList* list = cmCast<FAttrList>(findTyped(name, FAttrList::kClassName));
    return list ? list->count() : 0;
}

bool FAttributes::resetListCursor(const char* name)
{
    FAttrList* list = cmCast<FAttrList>(findTyped(name, FAttrList::kClassName));
    if (!list)
        return false;
    list->resetCursor();
    return true;
}

// ---------------------------------------------------------------------------
// Whole set

bool FAttributes::contains(const char* name) const
{
    // True as well for an entry that holds an empty value.
    return lookup(name) != nullptr;
}

bool FAttributes::remove(const char* name)
{
    FStringIDAttribute* entry = lookup(name);
    // A found entry implies that the table exists. Removing it releases the value, so pointers
    // obtained from it end here.
    return entry && values->remove(entry);
}

bool FAttributes::removeAll()
{
    // Empties the table but keeps it, so every set that shares it is emptied too.
    if (values)
        values->removeAll();
    return true;
}

// Rewinds the lists of this set and of the sets reachable through nested sets and sub-lists. The
// comparison with `this` keeps a set that holds itself from recursing at once.
void FAttributes::resetAllCursors()
{
    for (int32_t i = 0; i < countValues(); ++i) {
        FStringIDAttribute* entry = valueAt(i);
        if (!entry || entry->getKind() != FAttributeValue::kObject)
            continue;
        CmObject* object = entry->getObject();
        if (FAttrList* list = cmCast<FAttrList>(object)) {
            list->resetCursor();
            // The sets in a sub-list can hold lists with cursors of their own, which resetting the
            // outer cursor does not reach.
            if (FSubList* sets = cmCast<FSubList>(list)) {
                for (int32_t j = 0; j < sets->count(); ++j)
                    if (FAttributes* set = sets->at(j); set && set != this)
                        set->resetAllCursors();
            }
        } else if (FAttributes* set = cmCast<FAttributes>(object); set && set != this) {
            set->resetAllCursors();
        }
    }
}

// Hands the entries over by sharing: afterwards both sets use one table, and a change made through
// either shows in both. The table that `other` had before is released, not merged.
bool FAttributes::storeAttributes(FAttributes& other)
{
    if (&other == this || other.values == values)
        return obtainList() != nullptr;
    FAttributeTable* list = obtainList();
    if (!list)
        return false;
    // Taken before the old table is released, so the shared one stays alive whatever that release
    // frees.
    list->addReference();
    if (other.values)
        other.values->removeReference();
    other.values = list;
    return true;
}

// The same sharing in the other direction: this set gives up its own entries and takes the table
// of `other`.
bool FAttributes::restoreAttributes(FAttributes& other)
{
    return other.storeAttributes(*this);
}

bool FAttributes::save(FArchive& archive)
{
    FBinaryArchiveContext context(archive.getStream(), true);
    if (!archive.getStream()) {
        archive.setStatus(FArchive::kStreamError);
        return false;
    }
    if (!writeBinaryAttributesTop(context, *this)) {
        // A status that the writer has already set is kept, since it names the cause more closely.
        if (archive.getStatus() == FArchive::kOk)
            archive.setStatus(FArchive::kReadError);
        return false;
    }
    return true;
}

bool FAttributes::load(FArchive& archive)
{
    // Unlike in save, the archive itself is passed along with its stream.
    FBinaryArchiveContext context(archive.getStream(), false, &archive);
    if (!archive.getStream()) {
        archive.setStatus(FArchive::kStreamError);
        return false;
    }
    if (!readBinaryAttributesTop(context, *this)) {
        if (archive.getStatus() == FArchive::kOk)
            archive.setStatus(FArchive::kReadError);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Self-contained pass

bool FAttributes::makeSelfContained()
{
    // One table serves the whole pass, nested sets included, so an object met twice is written out
    // once and referred to afterwards.
    CmHashTable table(kObjectTableBuckets, CmHashGrowth::grow);
    return makeSelfContained(table);
}

// Converts the entries in place, one after the other. On false the entries before the failing one
// are already converted, so the set may be left partly changed.
bool FAttributes::makeSelfContained(CmHashTable& table)
{
    for (int32_t i = 0; i < countValues(); ++i) {
        FStringIDAttribute* entry = valueAt(i);
        if (!entry)
            continue;
        if (entry->getKind() == FAttributeValue::kString && (entry->getFlags() & FAttributeValue::kShared)) {
            // Passing the entry its own pointer works because releasing a borrowed text frees
            // nothing.
            entry->setString(entry->getString(), true);
            continue;
        }
        // Numbers and copied texts need no conversion, while interfaces and pointers are passed
        // over.
        if (entry->getKind() != FAttributeValue::kObject)
            continue;
        CmObject* object = entry->getObject();
        if (!object)
            continue;

        if (FAttrList* list = cmCast<FAttrList>(object)) {
            // An empty list stays as it is.
            if (list->count() < 1)
                continue;
            list->resetCursor();
            if (list->isA(FObjectList::kClassName)) {
                auto* source = static_cast<FObjectList*>(list);
                // The elements are not converted in place; a new owning list collects the
                // wrappers, and the old list stays in the entry until all of them are made.
                auto* wrapped = new (std::nothrow) FObjectList(true);
                if (!wrapped)
                    return false;
                for (int32_t j = 0; j < source->count(); ++j) {
                    CmObject* element = source->at(j);
                    CmObject* item = nullptr;
                    if (cmCast<FXmlObject>(element)) {
                        // The new list owns its items, so an element that is already in archive
                        // form needs a reference for it.
                        element->addReference();
                        item = element;
                    } else {
                        item = makeArchiveWrapper(element, table);
                    }
                    // A refused item still belongs to this method and is released along with the
                    // partial list.
                    if (!item || !wrapped->add(item)) {
                        if (item)
                            item->removeReference();
                        wrapped->removeReference();
                        return false;
                    }
                }
                source->resetCursor();
                // Releases the old list if the entry owned it, so `source`, `list` and `object`
                // must not be used after this line.
                entry->setObject(wrapped, FAttributeValue::kOwned);
            } else if (FSubList* sets = cmCast<FSubList>(list)) {
                for (int32_t j = 0; j < sets->count(); ++j) {
                    FAttributes* set = sets->at(j);
                    if (!set || set == this)
                        continue;
                    releaseObjectPointer hold(set);
                    // Together with `hold`, this keeps the set alive during its conversion, which
                    // replaces values and may release objects.
                    set->addReference();
                    set->makeSelfContained(table);
                }
                sets->resetCursor();
            } else if (FStringList* texts = cmCast<FStringList>(list)) {
                texts->makeOwnCopies();
            }
            continue;
        }

        if (object->isA(FAttrBuffer::kClassName)) {
            auto* buffer = static_cast<FAttrBuffer*>(object);
            auto* copy = new (std::nothrow) FMemoryStream;
            if (!copy)
                return false;
            // An empty buffer becomes an empty stream. For the others a short write counts as a
            // failure, so that no truncated data is stored.
            if (buffer->getSize() > 0 && buffer->getData() &&
                copy->write(buffer->getData(), buffer->getSize()) != buffer->getSize()) {
                copy->removeReference();
                return false;
            }
            // From here on the entry no longer depends on the caller's memory.
            entry->setObject(copy, FAttributeValue::kOwned);
            continue;
        }
        // These already own their bytes.
        if (object->isA(CmBuffer::kClassName) || object->isA(FMemoryStream::kClassName))
            continue;
        // A nested set is converted in place and not wrapped, using the same table, so references
        // also work across nested sets.
        if (FAttributes* set = cmCast<FAttributes>(object)) {
            if (set == this)
                continue;
            releaseObjectPointer hold(set);
            set->addReference();
            if (!set->makeSelfContained(table))
                return false;
            continue;
        }
        // Already in archive form, which also lets the pass run again over a converted set without
        // wrapping anything twice.
        if (cmCast<FXmlObject>(object))
            continue;
        // Any other object is replaced by its stored attributes. An object that cannot store
        // itself ends the pass with false.
        CmObject* wrapper = makeArchiveWrapper(object, table);
        if (!wrapper)
            return false;
        entry->setObject(wrapper, FAttributeValue::kOwned);
    }
    return true;
}

CmObject* FAttributes::makeArchiveWrapper(CmObject* object, CmHashTable& table)
{
    if (!object)
        return nullptr;
    // The object's address serves as its id, which ties references to the instance within the
    // archive.
    const int64_t id = int64_t(reinterpret_cast<intptr_t>(object));
    FXmlReference probe(id);
    // The lookup relies on a reference matching an instance of equal id. If one object stands
    // under two keys, the first becomes an FXmlInstance with its attributes and the second an
    // FXmlReference with the same id.
    if (cmCast<FXmlInstance>(table.find(&probe)))
        return new (std::nothrow) FXmlReference(id);

    auto* stored = new (std::nothrow) FAttributes;
    if (!stored)
        return nullptr;
    if (!object->storeAttributes(*stored)) {
        stored->removeReference();
        return nullptr;
    }
    // Once made, the instance owns `stored`; the failure paths below therefore release the
    // instance alone.
    auto* instance = new (std::nothrow) FXmlInstance(id, archiveClassNameOf(object), stored);
    if (!instance) {
        stored->removeReference();
        return nullptr;
    }
    // Entered before its own set is converted, so an object that the set
    // reaches again (itself, or a cycle through others) becomes a reference
    // instead of a conversion without end.
    if (!table.add(instance)) {
        instance->removeReference();
        return nullptr;
    }
    if (!stored->makeSelfContained(table)) {
        // Taken out before the release, because the table would otherwise still hold a pointer to
        // a freed instance.
        table.remove(instance);
        instance->removeReference();
        return nullptr;
    }
    return instance;
}

// ---------------------------------------------------------------------------
// Additional Attributes

template <class List, class KeyOf>
static bool storeAdditional(FAttributes& set, const List& list, const char* name, KeyOf keyOfEntry)
{
    bool any = false;
    for (int32_t i = 0; i < list.count(); ++i)
        any = any || storesAdditional(list.at(i));
    // Nothing to store is a success and adds no entry, which is why the list is checked before the
    // nested set is made.
    if (!any)
        return true;
    auto* nested = new (std::nothrow) FAttributes;
    if (!nested)
        return false;
    for (int32_t i = 0; i < list.count(); ++i) {
        auto* entry = list.at(i);
        if (!storesAdditional(entry))
            continue;
        // The key is passed to a callback instead of being returned, so a key built in a local
        // buffer is still valid while it is used.
        keyOfEntry(entry, [&](const char* key) { storeAdditionalValue(*nested, key, entry); });
    }
    // A null name selects the default key. On success the set takes over the nested set.
    if (!set.setObject(name ? name : FAttributes::kAdditionalAttributes, nested, true)) {
        nested->removeReference();
        return false;
    }
    return true;
}

bool FAttributes::storeAdditionalAttributes(const FIntIDAttributes& list, const char* name)
{
    return storeAdditional(*this, list, name, [](const FIntIDAttribute* entry, auto store) {
        // Four key bytes and the terminating zero.
        char text[5];
        keyText(entry->getKey(), text);
        store(text);
    });
}

bool FAttributes::storeAdditionalAttributes(const FAttributeList& list, const char* name)
{
    return storeAdditional(*this, list, name,
                           [](const FStringIDAttribute* entry, auto store) { store(entry->getKey()); });
}

// False means that there is no nested set under the name. Entries that are skipped or cannot be
// restored do not change the result.
bool FAttributes::restoreAdditionalAttributes(FIntIDAttributes& list, const char* name, bool keepExisting) const
{
    FAttributes* nested = getAttributes(name ? name : kAdditionalAttributes);
    if (!nested)
        return false;
    for (int32_t i = 0; i < nested->countValues(); ++i) {
        const FStringIDAttribute* entry = nested->valueAt(i);
        if (!entry)
            continue;
        const uint32_t key = keyFromText(entry->getKey());
        // With keepExisting the list's own values win; otherwise the stored ones replace them.
        if (keepExisting && list.contains(key))
            continue;
        restoreAdditionalValue(list, key, entry);
    }
    return true;
}

bool FAttributes::restoreAdditionalAttributes(FAttributeList& list, const char* name, bool keepExisting) const
{
    FAttributes* nested = getAttributes(name ? name : kAdditionalAttributes);
    if (!nested)
        return false;
    for (int32_t i = 0; i < nested->countValues(); ++i) {
        const FStringIDAttribute* entry = nested->valueAt(i);
        if (!entry)
            continue;
        // Here the text keys match directly, so no conversion is needed as it is for integer keys.
        if (keepExisting && list.contains(entry->getKey()))
            continue;
        restoreAdditionalValue(list, entry->getKey(), entry);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Path lookups

static FAttributes* findAttributesIn(const FAttributes& set, const char* path, int32_t depth)
{
    // Bounds the recursion, since nested sets may lead back to one another.
    if (depth > FBinaryArchiveContext::kMaxDepth)
        return nullptr;
    // The part of the path still to be matched. For "a|b", entry "a" shortens it to "b", and the
    // set behind "a" is then searched for "b".
    FString current(path);
    FString head, rest;
    for (int32_t i = 0; i < set.countValues(); ++i) {
        FStringIDAttribute* entry = set.valueAt(i);
        if (!entry || entry->getKind() != FAttributeValue::kObject || !entry->getObject())
            continue;
        CmObject* object = entry->getObject();
        FAttributes* nested = lookupSetOf(object);
        // A hit needs the whole remaining path to equal the key of an entry that leads to a set.
        // Entries are tried in insertion order and the first hit wins.
        if (nested && keyEquals(entry, current.text()))
            return nested;
        splitPath(current.text(), head, rest);
        if (keyEquals(entry, head.text()))
            current = rest;
        // Searched whether or not the key matched, so a plain "b" also finds a set named "b"
        // several levels down.
        if (nested && nested != &set) {
            if (FAttributes* found = findAttributesIn(*nested, current.text(), depth + 1))
                return found;
        } else if (FSubList* sets = cmCast<FSubList>(object)) {
            // A lookup rewinds the sub-lists it passes, so a nextFromSubList walk in progress
            // starts over afterwards.
            sets->resetCursor();
            for (int32_t j = 0; j < sets->count(); ++j) {
                FAttributes* item = sets->at(j);
                if (!item || item == &set)
                    continue;
                if (FAttributes* found = findAttributesIn(*item, current.text(), depth + 1))
                    return found;
            }
        }
    }
    return nullptr;
}

// Finds a plain value by path. Objects are searched through but not returned themselves;
// findAttributes is the lookup for sets.
static bool findValueIn(const FAttributes& set, const char* path, AttributeVariant& value, int32_t depth)
{
    if (depth > FBinaryArchiveContext::kMaxDepth)
        return false;
    FString current(path);
    FString head, rest;
    for (int32_t i = 0; i < set.countValues(); ++i) {
        FStringIDAttribute* entry = set.valueAt(i);
        if (!entry)
            continue;
        const uint16_t kind = entry->getKind();
        if (kind != FAttributeValue::kObject) {
            if (!keyEquals(entry, current.text()))
                continue;
            // Done only at a match, so a search that finds no entry leaves the caller's record as
            // it was.
            value.clear();
            switch (kind) {
            case FAttributeValue::kInteger:
                value.type = AttributeVariant::kInteger;
                value.intValue = entry->getInt();
                return true;
            case FAttributeValue::kFloat:
                value.type = AttributeVariant::kFloat;
                value.floatValue = entry->getFloat();
                return true;
            case FAttributeValue::kString:
                value.type = AttributeVariant::kString;
                // Borrowed from the entry: the record gets no owner flag and must not be used
                // after the value changes.
                value.string = entry->getString();
                return true;
            default:
                // Interfaces and pointers have no record form: the search ends.
                return false;
            }
        }
        CmObject* object = entry->getObject();
        if (!object)
            continue;
        // Comes before the nested lookup, so a sub-list's key uses up a step too: for "list|x" its
        // sets are searched for "x".
        splitPath(current.text(), head, rest);
        if (keyEquals(entry, head.text()))
            current = rest;
        FAttributes* nested = lookupSetOf(object);
        if (nested && nested != &set) {
            if (findValueIn(*nested, current.text(), value, depth + 1))
                return true;
        } else if (FSubList* sets = cmCast<FSubList>(object)) {
            sets->resetCursor();
            for (int32_t j = 0; j < sets->count(); ++j) {
                FAttributes* item = sets->at(j);
                if (item && item != &set && findValueIn(*item, current.text(), value, depth + 1))
                    return true;
            }
        }
    }
    return false;
}

FAttributes* FAttributes::findAttributes(const char* path) const
{
    // The set found is borrowed; no reference is added.
    return path ? findAttributesIn(*this, path, 0) : nullptr;
}

bool FAttributes::findValue(const char* path, AttributeVariant& value) const
{
    return path && findValueIn(*this, path, value, 0);
}

// ---------------------------------------------------------------------------
// IAttributes

namespace {
// Leaves out kOwner, which may be set next to a kind bit and would otherwise keep the switch from
// matching.
constexpr int16_t kVariantKindMask = AttributeVariant::kInteger | AttributeVariant::kFloat |
                                     AttributeVariant::kString | AttributeVariant::kObject;
} // namespace

tresult FAttributes::Face::set(const char* name, AttributeVariant& value)
{
    switch (value.type & kVariantKindMask) {
    case AttributeVariant::kInteger:
        return owner->setInt(name, value.intValue) ? kResultOk : kResultFalse;
    case AttributeVariant::kFloat:
        return owner->setFloat(name, value.floatValue) ? kResultOk : kResultFalse;
    case AttributeVariant::kString:
        // Copies the text, so the caller's record and its buffer may go away after the call.
        return owner->setString(name, value.string, true) ? kResultOk : kResultFalse;
    case AttributeVariant::kObject: {
        if (!value.object)
            return kResultFalse;
        const bool owned = (value.type & AttributeVariant::kOwner) != 0;
        if (CmObject* object = cmObjectOf(value.object)) {
            // On failure the record keeps its owner flag and with it the reference. Without that
            // flag the set merely borrows the object.
            if (!owner->setObject(name, object, owned))
                return kResultFalse;
        } else {
            // A foreign interface is kept in a delegating wrapper that the set
            // owns, with a reference of the wrapper's own.
            value.object->addRef();
            // The wrapper takes over the reference added above; if none is made, it is given back.
            // For an owning record the final release brings the count back to where it was, with
            // the wrapper in the record's place.
            CmObject* wrapper = wrapForeignInterface(value.object);
            if (!wrapper) {
                value.object->release();
                return kResultFalse;
            }
            if (!owner->setObject(name, wrapper, true)) {
                // The set refused the wrapper, so it is released here together with the interface
                // reference it took over.
                wrapper->removeReference();
                return kResultFalse;
            }
            // A record that held a reference gives it up with its ownership.
            if (owned)
                value.object->release();
        }
        // The record's reference now belongs to the set.
        value.type = int16_t(value.type & ~AttributeVariant::kOwner);
        return kResultOk;
    }
    default:
        return kResultFalse;
    }
}

tresult FAttributes::Face::queue(const char* name, AttributeVariant& value)
{
    switch (value.type & kVariantKindMask) {
    case AttributeVariant::kInteger:
        return owner->appendInt(name, value.intValue) ? kResultOk : kResultFalse;
    case AttributeVariant::kFloat:
        return owner->appendFloat(name, value.floatValue) ? kResultOk : kResultFalse;
    case AttributeVariant::kString:
        return owner->appendString(name, value.string, true) ? kResultOk : kResultFalse;
    case AttributeVariant::kObject: {
        // Queues take framework objects only; a foreign interface is refused here, whereas set
        // wraps it.
        CmObject* object = value.object ? cmObjectOf(value.object) : nullptr;
        if (!object)
            return kResultFalse;
        const bool owned = (value.type & AttributeVariant::kOwner) != 0;
        bool added = false;
        // Attribute sets go to a sub-list and other objects to an object list, so one name cannot
        // queue both kinds: the list class would differ and replace the earlier list.
        if (FAttributes* set = cmCast<FAttributes>(object)) {
            // The sub-list keeps a reference of its own: the record's when it
            // hands one over, else a new one.
            if (!owned)
                set->addReference();
            added = owner->addToSubList(name, set);
            // Undoes only the reference added here; one that came with the record remains the
            // record's.
            if (!added && !owned)
                set->removeReference();
        } else {
            // Fails when the queue was begun with the other ownership.
            added = owner->addToObjectList(name, object, owned);
        }
        if (!added)
            return kResultFalse;
        // The queue now holds the record's reference, so clearing the record must not release it.
        value.type = int16_t(value.type & ~AttributeVariant::kOwner);
        return kResultOk;
    }
    default:
        return kResultFalse;
    }
}

tresult FAttributes::Face::setBinary(const char* name, const void* data, uint32_t size, bool copy)
{
    owner->setBinary(name, data, size, copy);
    return kResultOk;
}

tresult FAttributes::Face::get(const char* name, AttributeVariant& value)
{
    const FStringIDAttribute* entry = owner->lookup(name);
    if (!entry)
        return kResultFalse;
    // Emptied once the entry exists. A missing name leaves the record alone, while an entry of a
    // kind not handled below leaves it empty with kResultFalse.
    value.clear();
    switch (entry->getKind()) {
    case FAttributeValue::kInteger:
        value.type = AttributeVariant::kInteger;
        value.intValue = entry->getInt();
        return kResultOk;
    case FAttributeValue::kFloat:
        value.type = AttributeVariant::kFloat;
        value.floatValue = entry->getFloat();
        return kResultOk;
    case FAttributeValue::kString:
        value.type = AttributeVariant::kString;
        value.string = entry->getString();
        return kResultOk;
    case FAttributeValue::kObject: {
        CmObject* object = unwrap(entry->getObject());
        if (!object)
            return kResultFalse;
        value.type = AttributeVariant::kObject;
        // Lent without a reference and without kOwner, unlike the objects from unqueue, so the
        // caller must add one to keep it beyond the entry.
        value.object = object;
        return kResultOk;
    }
    default:
        return kResultFalse;
    }
}

// Reads the next item of whichever list stands under the name and advances its cursor. At the end
// the result is kResultFalse and the record keeps its old content.
tresult FAttributes::Face::unqueue(const char* name, AttributeVariant& value)
{
    CmObject* list = owner->findTyped(name, FAttrList::kClassName);
    if (!list)
        return kResultFalse;
    if (auto* ints = cmCast<FIntList>(list)) {
        int64_t number = 0;
        if (!ints->next(number))
            return kResultFalse;
        value.clear();
        value.type = AttributeVariant::kInteger;
        value.intValue = number;
        return kResultOk;
    }
    if (auto* floats = cmCast<FFloatList>(list)) {
        double number = 0.0;
        if (!floats->next(number))
            return kResultFalse;
        value.clear();
        value.type = AttributeVariant::kFloat;
        value.floatValue = number;
        return kResultOk;
    }
    if (auto* sets = cmCast<FSubList>(list)) {
        FAttributes* set = sets->next();
        if (!set)
            return kResultFalse;
        // The record's own reference, which kOwner below marks for release.
        set->addReference();
        value.clear();
        value.type = AttributeVariant::kObject | AttributeVariant::kOwner;
        value.object = set;
        return kResultOk;
    }
    if (auto* texts = cmCast<FStringList>(list)) {
        const char* text = texts->next();
        if (!text)
            return kResultFalse;
        value.clear();
        value.type = AttributeVariant::kString;
        // Still belongs to the list, hence no kOwner; contrast the strings taken from an object
        // list further down.
        value.string = text;
        return kResultOk;
    }
    if (!cmCast<FObjectList>(list))
        return kResultFalse;
    // Read through the owner's method, which unwraps archive wrappers and adds the reference that
    // is passed on below.
    CmObject* object = owner->nextFromObjectList(name);
    if (!object)
        return kResultFalse;
    value.clear();
    if (auto* string = cmCast<CmString>(object)) {
        // The text buffer changes hands; the string stays in the list, empty.
        value.type = AttributeVariant::kString | AttributeVariant::kOwner;
        value.string = string->takeBuffer();
        // Returns the reference from nextFromObjectList, after the buffer has been taken out,
        // since this could be the string's last one.
        object->removeReference();
        return kResultOk;
    }
    // The record gives the reference back when it is cleared.
    value.type = AttributeVariant::kObject | AttributeVariant::kOwner;
    value.object = object;
    return kResultOk;
}

int32_t FAttributes::Face::getQueueItemCount(const char* name)
{
    return owner->countListItems(name);
}

tresult FAttributes::Face::resetQueue(const char* name)
{
    return owner->resetListCursor(name) ? kResultOk : kResultFalse;
}

tresult FAttributes::Face::resetAllQueues()
{
    // Reaches the queues of nested sets as well, not just those named in this one.
    owner->resetAllCursors();
    return kResultOk;
}

tresult FAttributes::Face::copyBinary(const char* name, void* destination, uint32_t size)
{
    return owner->getBinary(name, destination, size) ? kResultOk : kResultFalse;
}

int32_t FAttributes::Face::getBinarySize(const char* name)
{
    return owner->getBinarySize(name);
}
