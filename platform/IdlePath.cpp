// Asks for the idle path's code at the start of a pass.
#include "platform/IdlePath.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Resources.h"

namespace platform {

IdlePathCode idlePathCode()
{
    static const IdlePathCode code = [] {
        const uint8_t* at = nullptr;
        size_t size = 0;
        if (!findOwnSection(".text.hot", at, size))
            return IdlePathCode{};
        const char* begin = reinterpret_cast<const char*>(at);
        return IdlePathCode{begin, begin + std::min<size_t>(size, kIdlePathWarmLimit)};
    }();
    return code;
}

void warmIdlePath()
{
    static const bool wanted = [] {
        const char* e = std::getenv("QUILLMARK_IDLE_WARM");
        return !e || std::strcmp(e, "none") != 0;
    }();
    if (!wanted)
        return;
    // A prefetch never faults: memory gone (a module's file changed since its
    // load) costs nothing worse.
    const IdlePathCode code = idlePathCode();
    for (const char* line = code.begin; line && line < code.end; line += 64)
        __builtin_prefetch(line, 0, 2);
}

} // namespace platform
