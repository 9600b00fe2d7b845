/*
 * Implements a named message whose typed values live in an attribute list, and reads and writes it
 * through archives. Most setters and getters pass straight to that list; pointer values get their
 * entry built here. The IMessage calls reuse the plain setters and turn their answers into result
 * codes, while the numeric interface getters look entries up themselves to tell an absent value
 * from a stored zero. The archive functions depend on each other's order: name, count, then
 * entries.
 */
#include "framework/foundation/FMessage.h"

#include <cstring>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmContainer.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "platform/IdlePath.h"

#include <new>

CM_REGISTER_CLASS(FMessage);

namespace {

// Lets a request for the IMessage id be served by createHostInstance.
void registerMessageHostClass()
{
    registerHostClass(IMessage::kIID, &FMessage::createHostInstance);
}

// The variable exists for its initializer, which hands the registration function over during
// static initialization.
const char* const messageHostClassInit = registerInitFunction("FMessage", &registerMessageHostClass);

} // namespace

FMessage::FMessage(const char* text) : name(text) {}

FMessage::FMessage(const FMessage& other) : CmObject(other), IMessage(), name(other.name)
{
    // Which entries are cloned and which are left out is decided by the list, not here.
    attributes.copyEntriesFrom(other.attributes);
}

// The attribute list goes first (its entries with it), then the name.
FMessage::~FMessage()
{
    attributes.dropContainer();
}

FUnknown* FMessage::createHostInstance()
{
    FMessage* message = new (std::nothrow) FMessage;
    // The cast selects the IMessage part, whose address within the object may differ from the
    // message's own. A failed allocation answers null.
    return message ? static_cast<IMessage*>(message) : nullptr;
}

tresult FMessage::queryInterface(const FUID& iid, void** object)
{
    // A null object pointer or another id is left to the base class. For IMessage the reference is
    // counted here, and the caller has to release it.
    if (object && iid == IMessage::kIID) {
        addReference();
        *object = static_cast<IMessage*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

TESSEL_IDLE_PATH bool FMessage::isNamed(const char* text)
{
    // Receivers ask for name after name: the first letter tells most apart at
    // once, in either case (only ASCII: other first bytes may fold alike).
    const char* own = name.text();
    // Setting bit 0x20 folds ASCII case: 'N' (0x4E) and 'n' (0x6E) both become 0x6E. A few
    // unrelated pairs such as '@' and '`' also fold together, which merely leads on to the full
    // comparison.
    if (text && uint8_t(*own) < 0x80 && uint8_t(*text) < 0x80 && (*own | 0x20) != (*text | 0x20))
        return false;
    // The same bytes are the same name in either comparison. Names are short:
    // compared here, the pass never reaches into the C library's code for it.
    if (text) {
        const char* a = own;
        const char* b = text;
        // Stops at the first difference or at the end of the own name. The bytes there are equal
        // only if both texts ended together.
        while (*a && *a == *b)
            ++a, ++b;
        if (*a == *b)
            return true;
    }
    // Reached by names that differ in bytes but may still be equal in the default mode. A null
    // text is compared as an empty name.
    return name.compare(text ? text : "", kCompareDefault) == 0;
}

TESSEL_IDLE_PATH bool FMessage::setIntAttribute(const char* attribute, int64_t value)
{
    return attributes.setInt(attribute, value);
}

bool FMessage::setFloatAttribute(const char* attribute, double value)
{
    return attributes.setFloat(attribute, value);
}

bool FMessage::setStringAttribute(const char* attribute, const char* text)
{
    return attributes.setString(attribute, text);
}

bool FMessage::setObjectAttribute(const char* attribute, CmObject* object, bool owned)
{
    // Removal answers true even if there was no such attribute.
    if (!object) {
        attributes.remove(attribute);
        return true;
    }
    return attributes.setObject(attribute, object, owned ? kAttributeOwned : kAttributeBorrowed);
}

bool FMessage::setPointerAttribute(const char* attribute, void* pointer)
{
    // Reusing an entry already present keeps one entry per key.
    if (FStringIDAttribute* entry = attributes.findAttributeValue(attribute)) {
        entry->setPointer(pointer);
        return true;
    }
    CmContainer* container = attributes.makeContainer();
    if (!container)
        return false;
    FStringIDAttribute* entry = new (std::nothrow) FStringIDAttribute(attribute);
    if (!entry)
        return false;
    entry->setPointer(pointer);
    // A refused entry is still held by this function, so its reference is dropped here to free it.
    if (!container->add(entry)) {
        entry->removeReference();
        return false;
    }
    return true;
}

int64_t FMessage::getIntAttribute(const char* attribute) const
{
    const FStringIDAttribute* entry = attributes.findAttributeValue(attribute);
    // An absent attribute and a stored 0 look alike here; hasAttribute or the interface's getInt
    // tells them apart.
    return entry ? entry->getInt() : 0;
}

double FMessage::getFloatAttribute(const char* attribute) const
{
    const FStringIDAttribute* entry = attributes.findAttributeValue(attribute);
    return entry ? entry->getFloat() : 0.0;
}

const char* FMessage::getStringAttribute(const char* attribute) const
{
    const FStringIDAttribute* entry = attributes.findAttributeValue(attribute);
    return entry ? entry->getString() : nullptr;
}

CmObject* FMessage::getObjectAttribute(const char* attribute) const
{
    return attributes.findObject(attribute);
}

void* FMessage::getPointerAttribute(const char* attribute) const
{
    const FStringIDAttribute* entry = attributes.findAttributeValue(attribute);
    return entry ? entry->getPointer() : nullptr;
}

bool FMessage::hasAttribute(const char* attribute) const
{
    return attributes.hasAttribute(attribute);
}

bool FMessage::removeAttribute(const char* attribute)
{
    return attributes.remove(attribute);
}

namespace {

// Either flag alone is enough to keep an entry out of an archive: a raw address means nothing once
// read back.
bool isStored(const FStringIDAttribute& entry)
{
    return (entry.getFlags() & (FAttributeValue::kTransient | FAttributeValue::kPointer)) == 0;
}

} // namespace

bool FMessage::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream || !name.writeToArchive(archive))
        return false;
    const int32_t total = attributes.count();
    // The count precedes the entries in the stream, so they are counted in a pass of their own.
    // Both passes use isStored, so the number matches what follows: five attributes, one pointer
    // and one transient, give a count of 3.
    int32_t stored = 0;
    for (int32_t i = 0; i < total; ++i) {
        if (isStored(*attributes.at(i)))
            ++stored;
    }
    if (!stream->writeInt32(stored))
        return false;
    for (int32_t i = 0; i < total; ++i) {
        FStringIDAttribute* entry = attributes.at(i);
        if (isStored(*entry) && !entry->save(archive))
            return false;
    }
    return true;
}

bool FMessage::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream || !name.readFromArchive(archive))
        return false;
    int32_t count = 0;
    if (!stream->readInt32(&count))
        return false;
    if (count <= 0)
        return true;

    CmContainer* container = attributes.makeContainer();
    if (!container)
        return false;
    // Entries held before the load are dropped once there is something to read, so old and new
    // values do not mix.
    attributes.removeAll();

    for (int32_t i = 0; i < count; ++i) {
        // Remembered to tell below whether a failed entry moved the stream forward.
        const int64_t before = stream->tell();
        FStringIDAttribute* entry = new (std::nothrow) FStringIDAttribute;
        if (!entry)
            return false;
        if (entry->load(archive)) {
            // One entry per key: a repeated key keeps the last value read.
            attributes.remove(entry->getKey());
            if (!container->add(entry))
                entry->removeReference();
            continue;
        }
        entry->removeReference();
        const int32_t status = archive.getStatus();
        // Only these two statuses allow going on to the next entry; any other failure ends the
        // load.
        if (status != FArchive::kReadError && status != FArchive::kLoadFailed)
            return false;
        // A value that could not be made is passed over, but a read that
        // consumed nothing would repeat for every remaining count.
        if (stream->tell() <= before) {
            // Set explicitly because the status may only say that a value could not be made, while
            // the stream is in fact stuck.
            archive.setStatus(FArchive::kReadError);
            return false;
        }
        // Cleared so that a skipped value does not leave its failure standing for the entries
        // after it.
        archive.setStatus(FArchive::kOk);
    }
    return true;
}

tresult FMessage::setName(const char* text)
{
    name.assign(text);
    return kResultOk;
}

tresult FMessage::setInt(const char* attribute, int64_t value)
{
    return setIntAttribute(attribute, value) ? kResultOk : kResultFalse;
}

tresult FMessage::getInt(const char* attribute, int64_t* value)
{
    // Looks the entry up directly, since getIntAttribute would answer 0 for an absent one too. A
    // null value pointer is accepted and makes this a plain test for presence.
    const FStringIDAttribute* entry = attributes.findAttributeValue(attribute);
    if (value)
        *value = entry ? entry->getInt() : 0;
    return entry ? kResultOk : kResultFalse;
}

tresult FMessage::setFloat(const char* attribute, double value)
{
    return setFloatAttribute(attribute, value) ? kResultOk : kResultFalse;
}

tresult FMessage::getFloat(const char* attribute, double* value)
{
    // Works like getInt: an absent attribute writes 0.0 and answers kResultFalse.
    const FStringIDAttribute* entry = attributes.findAttributeValue(attribute);
    if (value)
        *value = entry ? entry->getFloat() : 0.0;
    return entry ? kResultOk : kResultFalse;
}

tresult FMessage::setString(const char* attribute, const char* text)
{
    return setStringAttribute(attribute, text) ? kResultOk : kResultFalse;
}

const char* FMessage::getString(const char* attribute)
{
    return getStringAttribute(attribute);
}

int32_t notifyObject(CmObject* object, FMessage& message)
{
    // A null object gives 0, the same answer as a message nobody handled.
    return object ? object->notify(message) : 0;
}
