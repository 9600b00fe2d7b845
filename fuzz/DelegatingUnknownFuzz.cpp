// Reads delegating wrappers and interface attribute values from arbitrary
// bytes: a class id string, then a component's state in the binary attribute
// form, handed to a component made again by that id.
#include <cstddef>
#include <cstdint>

#include "framework/core/FArchive.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/CmDelegatingUnknown.h"
#include "tests/framework/foundation/ComponentTestObjects.h"

namespace delegatingunknownfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (componenttest::registerPersistent(), true);
    (void)registered;
    static uint8_t empty = 0;
    if (size > (1u << 20))
        return 0;
    FMemoryStream stream(size ? const_cast<uint8_t*>(data) : &empty, int32_t(size));
    {
        FObjectArchive archive(&stream, false);
        CmDelegatingUnknown wrapper;
        wrapper.load(archive);
        FStringIDAttribute value;
        value.load(archive);
        releaseObjectPointer object(archive.readObject(nullptr));
    }
    return 0;
}

} // namespace delegatingunknownfuzz
