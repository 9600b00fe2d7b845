// The "Edit Modifiers" file reader over arbitrary bytes: an XML document
// restored into a pool with registered gestures. Only registered gestures
// may take bits, and what was restored is written again and must read back
// to the same combinations.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/app/GEditModifiers.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/persistence/FXmlArchive.h"

namespace editmodifiersfuzz {

constexpr const char* kRoot = "EditModifiers";

void fill(GEditModifierPool& pool)
{
    auto* controls = new GEditModifiers("Controls");
    controls->addModifier("Reset to Default Value", 4);
    pool.add(controls);
    auto* drag = new GEditModifiers("Drag & Drop");
    drag->addModifier("Copy", 2);
    drag->addModifier("Shared Copy", 3);
    pool.add(drag);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream input(bytes.data(), int32_t(bytes.size()));
    GEditModifierPool pool;
    fill(pool);
    if (!loadObjectFromStream(input, kRoot, pool))
        return 0;
    if (pool.count() != 2 || pool.find("Controls")->countGestures() != 1 || pool.find("Drag & Drop")->countGestures() != 2)
        __builtin_trap();
    FMemoryStream written;
    {
        FObjectArchiveContext context(&written, true);
        FAttributes* set = new FAttributes;
        pool.storeAttributes(*set);
        if (writeXmlArchive(context, kRoot, *set)) {
            written.rewind();
            GEditModifierPool again;
            fill(again);
            if (!loadObjectFromStream(written, kRoot, again))
                __builtin_trap();
            for (const char* gesture : {"Copy", "Shared Copy"})
                if (again.getModifiers("Drag & Drop", gesture) != pool.getModifiers("Drag & Drop", gesture))
                    __builtin_trap();
            if (again.getModifiers("Controls", "Reset to Default Value") !=
                pool.getModifiers("Controls", "Reset to Default Value"))
                __builtin_trap();
        }
        set->removeReference();
    }
    return 0;
}

} // namespace editmodifiersfuzz
