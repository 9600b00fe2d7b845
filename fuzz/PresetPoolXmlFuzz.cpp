// The preset pool's readers over arbitrary bytes: the document restored as
// the pool file (lists merged by name) and as an own-file list. What the pool
// then holds is written again and must read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/core/FPresetPointer.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/persistence/FXmlArchive.h"

namespace presetpoolxmlfuzz {

bool restore(FStream& input, const char* rootName, CmObject& object)
{
    FObjectArchiveContext context(&input, false);
    return readXmlDocument(context, "Presets") && context.restoreRoot(rootName, &object);
}

int run(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    FPresetPool pool;
    {
        FMemoryStream input(bytes.data(), int32_t(bytes.size()));
        restore(input, "Pool", pool);
    }
    {
        FMemoryStream input(bytes.data(), int32_t(bytes.size()));
        auto* list = new FPresetListOwnFile;
        if (restore(input, "PresetList", *list))
            if (FPresetList* target = pool.findOrCreateList(list->getName().text(), false))
                target->mergeFrom(*list);
        list->removeReference();
    }
    FMemoryStream written;
    bool ok;
    {
        FObjectArchiveContext context(&written, true);
        ok = context.addRoot("Pool", &pool) && writeXmlDocument(context, "Presets");
    }
    if (ok) {
        written.rewind();
        FPresetPool again;
        if (!restore(written, "Pool", again))
            __builtin_trap();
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

} // namespace presetpoolxmlfuzz
