// The older text form of key commands over arbitrary bytes, read into a
// command manager that holds a few commands. Whatever the file says, every
// binding left names an existing command and no key is bound twice.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/app/KeyCommandImport.h"
#include "framework/core/FMemoryStream.h"
#include "fuzz/SilentQuestions.h"

namespace keycommandtextfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    fuzzsupport::SilentQuestions answers;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream input(bytes.data(), int32_t(bytes.size()));
    GCommandManager manager;
    manager.setPersistent(false);
    manager.addCommand("Edit", "Copy", nullptr);
    manager.addCommand("Edit", "Paste", nullptr);
    manager.addCommand("Zoom", "In", nullptr);
    manager.addKeyCommand("Edit", "Copy", UKeyCode('c', 0, 4));
    readKeyCommandsText(manager, input);
    std::set<int32_t> keys;
    for (int32_t i = 0; i < manager.getKeyCommandCount(); ++i) {
        GKeyCommand* bound = manager.getKeyCommandAt(i);
        if (!manager.findCommand(bound->getCategory().text(), bound->getName().text()))
            __builtin_trap();
        if (!keys.insert(bound->getKeyCode()).second)
            __builtin_trap();
    }
    return 0;
}

} // namespace keycommandtextfuzz
