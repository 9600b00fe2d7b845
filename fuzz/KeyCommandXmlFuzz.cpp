// The key-command file reader over arbitrary bytes: an XML document restored
// into a command manager that holds a few commands and takes macros. What it
// restored is written again and must read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/persistence/FXmlArchive.h"
#include "fuzz/SilentQuestions.h"

namespace keycommandxmlfuzz {

void fill(GCommandManager& manager)
{
    manager.setMacrosEnabled(true);
    manager.addCommand("File", "Open", nullptr);
    manager.addCommand("Edit", "Copy", nullptr);
    manager.addCommand("Edit", "Undo", nullptr);
    manager.addKeyCommand("Edit", "Copy", UKeyCode('c', 0, 4));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    fuzzsupport::SilentQuestions answers;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream input(bytes.data(), int32_t(bytes.size()));
    GCommandManager manager;
    fill(manager);
    if (loadObjectFromStream(input, kKeyCommandsRootName, manager)) {
        FMemoryStream written;
        {
            FObjectArchiveContext context(&written, true);
            FAttributes* set = new FAttributes;
            manager.storeAttributes(*set);
            if (writeXmlArchive(context, kKeyCommandsRootName, *set)) {
                written.rewind();
                GCommandManager again;
                fill(again);
                if (!loadObjectFromStream(written, kKeyCommandsRootName, again))
                    __builtin_trap();
            }
            set->removeReference();
        }
    }
    return 0;
}

} // namespace keycommandxmlfuzz
