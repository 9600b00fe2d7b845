// The binary key-command file over arbitrary bytes, loaded into a command
// manager that holds a few commands; what it loaded is saved and must load
// again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/core/FArchive.h"
#include "framework/core/FMemoryStream.h"
#include "fuzz/SilentQuestions.h"

namespace keycommandbinaryfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    fuzzsupport::SilentQuestions answers;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream input(bytes.data(), int32_t(bytes.size()));
    GCommandManager manager;
    manager.addCommand("File", "Open", nullptr);
    manager.addCommand("Edit", "Copy", nullptr);
    manager.addKeyCommand("Edit", "Copy", UKeyCode('c', 0, 4));
    bool loaded;
    {
        FObjectArchive archive(&input, false);
        loaded = manager.load(archive);
    }
    if (loaded) {
        FMemoryStream written;
        {
            FObjectArchive archive(&written, true);
            if (!manager.save(archive))
                __builtin_trap();
        }
        written.rewind();
        GCommandManager again;
        again.addCommand("File", "Open", nullptr);
        again.addCommand("Edit", "Copy", nullptr);
        FObjectArchive archive(&written, false);
        if (!again.load(archive))
            __builtin_trap();
    }
    return 0;
}

} // namespace keycommandbinaryfuzz
