#include "framework/core/FAttributeValue.h"
#include "platform/IdlePath.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FStream.h"

#include "platform/Text.h"

#include <cstring>
#include <new>
#include <string_view>

CM_REGISTER_CLASS(FAttributeValue);
CM_REGISTER_CLASS(FStringIDAttribute);
CM_REGISTER_CLASS(FIntIDAttribute);

namespace {

uint16_t callerBits(int32_t extraFlags)
{
    return uint16_t((extraFlags & 3) << 6);
}

const char* stringOf(const CmString* string)
{
    return string ? string->text() : nullptr;
}

// Longest key text a stored entry may carry; longer ones are skipped.
constexpr int32_t kMaxStoredKey = 50000;

// Constant-initialised: the installing layer may register before or after
// any static initialiser of this one.
FInterfaceWrapFunction interfaceWrap = nullptr;
FWrappedInterfaceFunction wrappedInterface = nullptr;

} // namespace

void setInterfaceWrapperHooks(FInterfaceWrapFunction wrap, FWrappedInterfaceFunction inner)
{
    interfaceWrap = wrap;
    wrappedInterface = inner;
}

CmObject* wrapForeignInterface(FUnknown* inner)
{
    return interfaceWrap ? interfaceWrap(inner) : nullptr;
}

FUnknown* wrappedInterfaceOf(CmObject* wrapper)
{
    return wrapper && wrappedInterface ? wrappedInterface(wrapper) : nullptr;
}

// ---------------------------------------------------------------------------

FAttributeValue::FAttributeValue(int32_t extraFlags) : flags(callerBits(extraFlags))
{
    value.intValue = 0;
}

FAttributeValue::FAttributeValue(const FAttributeValue& other) : CmObject(other), flags(0)
{
    value.intValue = 0;
    const uint16_t kind = other.getKind();
    if (kind == kObject) {
        if (other.flags & kOwned) {
            value.object = other.value.object ? other.value.object->clone() : nullptr;
            flags = kObject | kOwned;
        } else {
            value.object = other.value.object;
            flags = uint16_t(other.flags & ~kCallerMask);
            if ((other.flags & kShared) && value.object)
                value.object->addReference();
        }
    } else if (kind == kInterface) {
        value.unknown = other.value.unknown;
        flags = uint16_t((other.flags & ~kCallerMask) | kTransient);
        if ((other.flags & kShared) && value.unknown)
            value.unknown->addRef();
    } else if (kind == kString) {
        if (other.flags & kShared) {
            value.text = other.value.text;
            flags = kBorrowedString;
        } else {
            // Never shared: each value owns its CmString alone.
            value.string = other.value.string ? new (std::nothrow) CmString(*other.value.string) : nullptr;
            flags = kString;
        }
    } else {
        value = other.value;
        flags = uint16_t(other.flags & ~kCallerMask);
    }
    flags = uint16_t(flags | (other.flags & kCallerMask));
}

FAttributeValue::~FAttributeValue()
{
    clear();
}

TESSEL_IDLE_PATH void FAttributeValue::releaseHeld()
{
    const uint16_t kind = getKind();
    if (kind == kObject) {
        if ((flags & (kShared | kOwned)) && value.object)
            value.object->removeReference();
    } else if (kind == kInterface) {
        if ((flags & kShared) && value.unknown)
            value.unknown->release();
    } else if (kind == kString) {
        if (!(flags & kShared) && value.string)
            value.string->removeReference();
    }
}

void FAttributeValue::clear()
{
    releaseHeld();
    value.intValue = 0;
    value.pointer = nullptr;
}

TESSEL_IDLE_PATH void FAttributeValue::setInt(int64_t number)
{
    releaseHeld();
    value.intValue = number;
    flags = uint16_t((flags & kCallerMask) | kInteger);
}

void FAttributeValue::setFloat(double number)
{
    releaseHeld();
    value.floatValue = number;
    flags = uint16_t((flags & kCallerMask) | kFloat);
}

void FAttributeValue::setString(const char* newText, bool copy)
{
    const bool ownString = getKind() == kString && !(flags & kShared);
    if (copy) {
        if (ownString && value.string) {
            // The CmString we hold takes the new text in place. A text that
            // lies inside it is copied first by the string itself.
            value.string->assign(newText);
        } else {
            if (ownString)
                value.string = nullptr; // a null CmString: nothing to release
            else
                releaseHeld();
            value.string = new (std::nothrow) CmString(newText ? newText : "");
        }
        flags = uint16_t((flags & kCallerMask) | kString);
    } else {
        if (ownString) {
            if (value.string)
                value.string->removeReference();
        } else if (getKind() != kString) {
            releaseHeld();
        }
        value.text = newText;
        flags = uint16_t((flags & kCallerMask) | kBorrowedString);
    }
}

void FAttributeValue::setObject(CmObject* newObject, uint16_t ownership)
{
    if (getKind() == kObject && value.object == newObject)
        return;
    releaseHeld();
    value.object = newObject;
    ownership &= (kShared | kOwned);
    flags = uint16_t((flags & kCallerMask) | kObject | ownership);
    if ((ownership & kShared) && newObject)
        newObject->addReference();
}

void FAttributeValue::setInterface(FUnknown* newUnknown, uint16_t ownership)
{
    if (getKind() == kInterface && value.unknown == newUnknown)
        return;
    releaseHeld();
    value.unknown = newUnknown;
    ownership &= kShared;
    flags = uint16_t((flags & kNotCopied) | kTransient | kInterface | ownership);
    if ((ownership & kShared) && newUnknown)
        newUnknown->addRef();
}

void FAttributeValue::setPointer(void* newPointer)
{
    releaseHeld();
    value.pointer = newPointer;
    flags = uint16_t((flags & kCallerMask) | kPointer);
}

CmObject* FAttributeValue::detachObject()
{
    if (getKind() != kObject)
        return nullptr;
    CmObject* detached = value.object;
    value.object = nullptr;
    return detached;
}

int64_t FAttributeValue::getInt() const
{
    const char* text = nullptr;
    switch (getKind()) {
    case kInteger:
        return value.intValue;
    case kString:
        text = getString();
        break;
    case kObject:
        if (const CmString* string = cmCast<CmString>(value.object))
            text = string->text();
        break;
    default:
        break;
    }
    if (!text)
        return 0;
    int64_t number = 0;
    platform::parseInt64(std::string_view(text), number, 10);
    return number;
}

double FAttributeValue::getFloat() const
{
    const char* text = nullptr;
    switch (getKind()) {
    case kFloat:
        return value.floatValue;
    case kString:
        text = getString();
        break;
    case kObject:
        if (const CmString* string = cmCast<CmString>(value.object))
            text = string->text();
        break;
    default:
        break;
    }
    if (!text)
        return 0.0;
    double number = 0.0;
    if (platform::parseDouble(std::string_view(text), number).consumed == 0)
        return 0.0;
    return number;
}

const char* FAttributeValue::getString() const
{
    switch (getKind()) {
    case kString:
        return (flags & kShared) ? value.text : stringOf(value.string);
    case kObject:
        if (const CmString* string = cmCast<CmString>(value.object))
            return string->text();
        return nullptr;
    default:
        return nullptr;
    }
}

CmObject* FAttributeValue::getObject() const
{
    switch (getKind()) {
    case kObject:
        return value.object;
    case kInterface:
        return value.unknown ? cmObjectOf(value.unknown) : nullptr;
    default:
        return nullptr;
    }
}

FUnknown* FAttributeValue::getInterface() const
{
    return getKind() == kInterface ? value.unknown : nullptr;
}

void* FAttributeValue::getPointer() const
{
    return getKind() == kPointer ? value.pointer : nullptr;
}

bool FAttributeValue::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream || !stream->writeUInt16(flags))
        return false;
    switch (getKind()) {
    case kObject:
        if (!archive.writeObjectEx(value.object, true))
            return false;
        break;
    case kString:
        // A borrowed text has no stored form.
        if (flags & kShared)
            return false;
        if (!archive.writeObjectEx(value.string, true))
            return false;
        break;
    case kInteger:
        if (!stream->writeInt64(value.intValue))
            return false;
        break;
    case kFloat:
        if (!stream->writeDouble(value.floatValue))
            return false;
        break;
    case kInterface: {
        // A wrapper around the interface stores the component's class id and
        // state; it gets a reference of its own for the time it exists.
        if (!value.unknown)
            return false;
        value.unknown->addRef();
        CmObject* wrapper = wrapForeignInterface(value.unknown);
        if (!wrapper) {
            value.unknown->release();
            return false;
        }
        const bool saved = wrapper->save(archive);
        wrapper->removeReference();
        if (!saved)
            return false;
        break;
    }
    default:
        // Pointers and empty values have no stored form.
        return false;
    }
    return archive.getStatus() == FArchive::kOk;
}

bool FAttributeValue::load(FArchive& archive)
{
    clear();
    FStream* stream = archive.getStream();
    uint16_t stored = 0;
    if (!stream || !stream->readUInt16(&stored) || archive.getStatus() != FArchive::kOk)
        return false;

    // The stored flags decide what is read and how the value is read back
    // later: only the kinds the stored form can carry come back, each with the
    // ownership its read gives it, so that no flag from a file can make a
    // held object pass for a C string or leave a read reference unowned.
    const uint16_t caller = uint16_t(stored & kCallerMask);
    flags = caller;
    switch (stored & kKindMask) {
    case kObject: {
        CmObject* read = archive.readObjectEx(CmObject::kClassName, true);
        if (archive.getStatus() != FArchive::kOk) {
            if (read)
                read->removeReference();
            return false;
        }
        // The read hands us a reference: the value keeps it, owned when the
        // file says so, else as a shared value.
        value.object = read;
        flags = uint16_t(caller | kObject | ((stored & kOwned) ? kOwned : kShared));
        return true;
    }
    case kString: {
        CmObject* read = archive.readObjectEx(CmString::kClassName, true);
        CmString* string = cmCast<CmString>(read);
        if (archive.getStatus() != FArchive::kOk || read != string) {
            if (read)
                read->removeReference();
            return false;
        }
        value.string = string;
        flags = uint16_t(caller | kString);
        return true;
    }
    case kInteger: {
        int64_t number = 0;
        if (!stream->readInt64(&number))
            return false;
        value.intValue = number;
        flags = uint16_t(caller | kInteger);
        return archive.getStatus() == FArchive::kOk;
    }
    case kFloat: {
        double number = 0.0;
        if (!stream->readDouble(&number))
            return false;
        value.floatValue = number;
        flags = uint16_t(caller | kFloat);
        return archive.getStatus() == FArchive::kOk;
    }
    case kInterface: {
        // The wrapper makes the component again by its class id and hands it
        // its state; the value keeps the component's interface.
        CmObject* wrapper = wrapForeignInterface(nullptr);
        if (!wrapper)
            return false;
        FUnknown* unknown = wrapper->load(archive) ? wrappedInterfaceOf(wrapper) : nullptr;
        if (unknown)
            unknown->addRef();
        wrapper->removeReference();
        if (!unknown)
            return false;
        value.unknown = unknown;
        flags = uint16_t(caller | kInterface | kTransient | kShared);
        return archive.getStatus() == FArchive::kOk;
    }
    default:
        // Pointers, empty values and mixed kinds have no stored form.
        return false;
    }
}

// ---------------------------------------------------------------------------

FStringIDAttribute::FStringIDAttribute(const char* name, int32_t extraFlags)
    : FAttributeValue(extraFlags), name(name)
{
}

bool FStringIDAttribute::isEqual(const CmObject* other) const
{
    if (const FStringIDAttribute* entry = cmCast<FStringIDAttribute>(other))
        return name.compareString(entry->name, kCompareExact) == 0;
    return false;
}

int32_t FStringIDAttribute::compare(const CmObject* other) const
{
    if (const FStringIDAttribute* entry = cmCast<FStringIDAttribute>(other))
        return name.compareString(entry->name, kCompareExact);
    return CmObject::compare(other);
}

bool FStringIDAttribute::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream || !name.writeToStream(*stream))
        return false;
    return FAttributeValue::save(archive);
}

bool FStringIDAttribute::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    int32_t stored = 0;
    if (!stream || !stream->readInt32(&stored) || stored < 0)
        return false;
    if (stored > kMaxStoredKey) {
        // An overlong key is passed over; the value still follows it.
        name.assign(nullptr);
        if (stream->seek(stored, FStreamer::kSeekCurrent) < 0)
            return false;
    } else {
        if (stream->seek(-4, FStreamer::kSeekCurrent) < 0 || !name.readFromStream(*stream))
            return false;
    }
    return FAttributeValue::load(archive);
}

// ---------------------------------------------------------------------------

FIntIDAttribute::FIntIDAttribute(uint32_t key, int32_t extraFlags) : FAttributeValue(extraFlags), key(key)
{
}

bool FIntIDAttribute::isEqual(const CmObject* other) const
{
    if (const FIntIDAttribute* entry = cmCast<FIntIDAttribute>(other))
        return key == entry->key;
    return false;
}

int32_t FIntIDAttribute::compare(const CmObject* other) const
{
    if (const FIntIDAttribute* entry = cmCast<FIntIDAttribute>(other))
        return key == entry->key ? 0 : (key > entry->key ? 1 : -1);
    return CmObject::compare(other);
}

bool FIntIDAttribute::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream || !stream->writeUInt32(key))
        return false;
    return FAttributeValue::save(archive);
}

bool FIntIDAttribute::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream || !stream->readUInt32(&key))
        return false;
    return FAttributeValue::load(archive);
}
