// The binary forms of window layouts over arbitrary bytes: one layout, the
// window manager's own form, or a layout list with a position (readLayout).
// The first byte chooses the reader (bits 0-1) and the byte order (bit 2).
// A layout that reads must write again and read back alike.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/app/UWindowLayout.h"
#include "framework/app/UWindowManager.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"

namespace windowlayoutfuzz {

void checkRoundTrip(UWindowLayout& layout, int16_t byteOrder)
{
    FMemoryStream written;
    written.setByteOrder(byteOrder);
    {
        // A state's attribute set may hold what its writer cannot store again.
        FBinaryArchive out(&written, true);
        if (!layout.save(out))
            return;
    }
    written.rewind();
    UWindowLayout again;
    FBinaryArchive in(&written, false);
    if (!again.load(in) || again.countStates() != layout.countStates() ||
        again.getZOrder() != layout.getZOrder() || again.getFlags() != layout.getFlags())
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    static uint8_t empty = 0;
    FMemoryStream stream(bytes.empty() ? &empty : bytes.data(), int32_t(bytes.size()));
    const int16_t byteOrder = (mode & 4) ? 1 : 0;
    stream.setByteOrder(byteOrder);
    FBinaryArchive archive(&stream, false);
    switch (mode & 3) {
    case 0: {
        UWindowLayout layout;
        const bool read = layout.load(archive);
        // What was read, however far it got, must be usable.
        URect r;
        FString id;
        for (int32_t i = 0; i < layout.countStates(); ++i)
            layout.getStateRect(i, r, id);
        if (CmObject* copy = layout.clone())
            copy->release();
        if (read)
            checkRoundTrip(layout, byteOrder);
        break;
    }
    case 1: {
        UWindowManager manager;
        manager.load(archive);
        for (int32_t i = 0; i < manager.getGlobalLayouts().count(); ++i)
            checkRoundTrip(*static_cast<UWindowLayout*>(manager.getGlobalLayouts().at(i)), byteOrder);
        break;
    }
    default: {
        UWindowManager manager;
        if (UWindowLayout* layout = manager.readLayout(archive)) {
            checkRoundTrip(*layout, byteOrder);
            layout->release();
        }
        break;
    }
    }
    return 0;
}

} // namespace windowlayoutfuzz
