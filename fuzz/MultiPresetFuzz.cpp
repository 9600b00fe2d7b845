// A multi-preset read from arbitrary bytes; what was read is copied, compared,
// stored as attributes and written again, and the written form must read back.
// Nothing that was read may outlive it in the pointer registry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FPresetPointer.h"

namespace multipresetfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream input(bytes.data(), int32_t(bytes.size()));
    CmObject* read;
    {
        FObjectArchive archive(&input, false);
        read = archive.readObject("FMultiPreset");
    }
    auto* multi = static_cast<FMultiPreset*>(read);
    if (!multi)
        return 0;
    if (CmObject* copy = multi->clone()) {
        copy->isEqual(multi);
        copy->removeReference();
    }
    {
        auto* attributes = new FAttributes;
        multi->storeAttributes(*attributes);
        FMultiPreset restored;
        restored.restoreAttributes(*attributes);
        attributes->removeReference();
    }
    FMemoryStream written;
    bool saved;
    {
        FObjectArchive archive(&written, true);
        saved = archive.writeObject(multi);
    }
    if (saved) {
        written.rewind();
        FObjectArchive archive(&written, false);
        CmObject* back = archive.readObject("FMultiPreset");
        if (!back)
            __builtin_trap();
        back->removeReference();
    }
    multi->removeReference();
    // Every pointer left with what it pointed into: none stays registered.
    if (FPresetPointerList::getGlobal().count() != 0)
        __builtin_trap();
    return 0;
}

} // namespace multipresetfuzz
