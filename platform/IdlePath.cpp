// Asks for the idle path's code at the start of a pass.
#include "platform/IdlePath.h"

#include <algorithm>
#include <cstdint>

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
    const IdlePathCode code = idlePathCode();
    // A prefetch never faults: a file changed since the load costs nothing worse.
    for (const char* line = code.begin; line < code.end; line += 64)
        __builtin_prefetch(line, 0, 2);
}

} // namespace platform
