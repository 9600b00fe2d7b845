// The studio setup list as an older program's binary archive left it: the
// input is the archive's bytes. Whatever is read comes back through the
// attribute form whole.

#include <cstddef>
#include <cstdint>

#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "host/framework/PStudioSetup.h"

namespace studiosetupfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t empty = 0;
    if (size > (1u << 20))
        return 0;
    FMemoryStream stream(size ? const_cast<uint8_t*>(data) : &empty, int32_t(size));
    PStudioSetup setup;
    {
        FObjectArchive archive(&stream, false);
        setup.load(archive);
    }
    FAttributes stored;
    setup.storeAttributes(stored);
    PStudioSetup restored;
    restored.restoreAttributes(stored);
    if (restored.countItems() != setup.countItems())
        __builtin_trap();
    return 0;
}

} // namespace studiosetupfuzz
