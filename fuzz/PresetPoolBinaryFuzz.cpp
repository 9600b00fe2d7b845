// The older pool file "Presets2.bin" over arbitrary bytes: a container of
// preset lists merged into the pool by name. Each list read is written again
// and must read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/FArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FPresetPointer.h"
#include "framework/persistence/FPresetPool.h"

namespace presetpoolbinaryfuzz {

int run(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream input(bytes.data(), int32_t(bytes.size()));
    FPresetPool pool;
    {
        FObjectArchive archive(&input, false);
        pool.load(archive);
    }
    for (int32_t i = 0; i < pool.getListCount(); ++i) {
        FMemoryStream written;
        bool saved;
        {
            FObjectArchive archive(&written, true);
            saved = archive.writeObject(pool.getListAt(i));
        }
        if (!saved)
            continue;
        written.rewind();
        FObjectArchive archive(&written, false);
        CmObject* back = archive.readObject("FPresetList");
        if (!back)
            __builtin_trap();
        back->removeReference();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run(data, size);
    // Nothing read outlives the pool in the pointer registry.
    if (FPresetPointerList::getGlobal().count() != 0)
        __builtin_trap();
    return 0;
}

} // namespace presetpoolbinaryfuzz
