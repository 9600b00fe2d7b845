// Reads objects from arbitrary bytes through the length-framed object archive,
// with small test classes and the framework's containers and strings.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/FArchive.h"
#include "framework/core/FMemoryStream.h"
#include "tests/framework/core/ArchiveTestObjects.h"

// The replay program, which holds several targets, registers them once.
#ifndef TESSEL_FUZZ_REPLAY
ARCHIVE_TEST_OBJECTS_REGISTER();
#endif

namespace objectarchivefuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t empty = 0;
    if (size > (1u << 20))
        return 0;
    FMemoryStream stream(size ? const_cast<uint8_t*>(data) : &empty, int32_t(size));
    std::vector<CmObject*> objects;
    {
        // Objects stay alive until the archive is gone, as a reader keeps what it read.
        FObjectArchive archive(&stream, false);
        for (int i = 0; i < 256 && stream.tell() < int64_t(size); ++i) {
            int64_t before = stream.tell();
            if (CmObject* object = archive.readObject(nullptr))
                objects.push_back(object);
            if (stream.tell() <= before)
                break;
        }
        archive.getStatus();
    }
    for (CmObject* object : objects)
        object->removeReference();
    return 0;
}

} // namespace objectarchivefuzz
