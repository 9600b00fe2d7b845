// Loads an editor buffer from arbitrary bytes, directly and as an archived
// object, and reads its text as the value does.
#include <cstddef>
#include <cstdint>

#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/controls/UTextEditorBuffer.h"

namespace texteditorbufferfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t empty = 0;
    if (size > (1u << 20))
        return 0;
    auto* memory = size ? const_cast<uint8_t*>(data) : &empty;
    auto* buffer = new UTextEditorBuffer;
    {
        FMemoryStream stream(memory, int32_t(size));
        FBinaryArchive archive(&stream, false);
        buffer->load(archive);
        UTextEditorValue value(buffer);
        FString text;
        value.toString(text);
    }
    buffer->release();
    {
        FMemoryStream stream(memory, int32_t(size));
        FBinaryArchive archive(&stream, false);
        if (CmObject* object = archive.readObject("UTextEditorBuffer"))
            object->release();
    }
    return 0;
}

} // namespace texteditorbufferfuzz
