/*
 * Provides three allocator objects that exist from static initialisation to exit, and one
 * interface object over the plain heap. The wrapper around each allocator sets its class's
 * instance pointer on construction and clears it on destruction. The interface object is
 * constant-initialised, so its instance pointer is valid before any constructor runs. The two
 * families must not be mixed: FAllocator::free reads a raw address stored below the block, which
 * blocks of the interface do not have.
 */
#include "framework/foundation/FAllocator.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FHostClassEntry.h"

#include <cstdlib>
#include <cstring>

CM_REGISTER_CLASS(FAllocator);
CM_REGISTER_CLASS(FSharedAllocator);
CM_REGISTER_CLASS(FLockedAllocator);

FAllocator* FAllocator::instance = nullptr;
FSharedAllocator* FSharedAllocator::instance = nullptr;
FLockedAllocator* FLockedAllocator::instance = nullptr;

namespace {

constexpr uintptr_t kPrefix = 32;
constexpr uintptr_t kAlignment = 16;

// A global allocator object that publishes itself while it lives.
template <class T>
struct GlobalAllocator
{
    GlobalAllocator() { T::instance = &object; }
    ~GlobalAllocator() { T::instance = nullptr; }
    T object;
};

GlobalAllocator<FAllocator> plainAllocator;
GlobalAllocator<FSharedAllocator> sharedAllocator;
GlobalAllocator<FLockedAllocator> lockedAllocator;

constinit FDefaultMemoryAllocator defaultMemoryAllocator;

FUnknown* getDefaultMemoryAllocator()
{
    return FDefaultMemoryAllocator::instance;
}

void registerDefaultMemoryAllocator()
{
    registerHostClass(kIMemoryAllocatorIID, getDefaultMemoryAllocator);
}

// The variable exists for its initialiser, which hands over the registration function while
// statics are being built.
const char* defaultMemoryAllocatorInit = registerInitFunction("FDefaultMemoryAllocator", registerDefaultMemoryAllocator);

} // namespace

void* FAllocator::allocate(int32_t size)
{
    // Tested before the cast: -1 as size_t plus the prefix would wrap to a request of 31 bytes.
    if (size < 0)
        return nullptr;
    void* raw = std::malloc(size_t(size) + kPrefix);
    if (!raw)
        return nullptr;
    // Adding the whole prefix before rounding down leaves 17 to 32 bytes below the result, enough
    // for the pointer: raw 0x1008 gives 0x1028, then 0x1020, which is 24 bytes above raw.
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + kPrefix) & ~(kAlignment - 1);
    std::memcpy(reinterpret_cast<void*>(aligned - sizeof(void*)), &raw, sizeof(void*));
    return reinterpret_cast<void*>(aligned);
}

bool FAllocator::free(void* block)
{
    if (!block)
        return true;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
    std::free(raw);
    return true;
}

void* FLockedAllocator::allocate(int32_t)
{
    return nullptr;
}

bool FLockedAllocator::free(void*)
{
    return false;
}

FDefaultMemoryAllocator* const FDefaultMemoryAllocator::instance = &defaultMemoryAllocator;

tresult FDefaultMemoryAllocator::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == kFUnknownIID || iid == kIMemoryAllocatorIID) {
        addRef();
        *object = static_cast<IMemoryAllocator*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

void* FDefaultMemoryAllocator::allocate(uint32_t size)
{
    return std::malloc(size);
}

void* FDefaultMemoryAllocator::reallocate(void* block, uint32_t size)
{
    // When this fails for a nonzero size, the old block stays allocated, so the caller must keep
    // its pointer until the result is known.
    return std::realloc(block, size);
}

void FDefaultMemoryAllocator::free(void* block)
{
    if (block)
        std::free(block);
}
