// Asks for the idle path's code at the start of a pass.
#include "platform/IdlePath.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/Resources.h"

namespace platform {

namespace {
IdlePathWarmer warmers[4] = {};
std::atomic<int> warmerCount{0};
} // namespace

void addIdlePathWarmer(IdlePathWarmer warmer)
{
    const int at = warmerCount.load();
    if (warmer && at < int(std::size(warmers))) {
        warmers[at] = warmer;
        warmerCount.store(at + 1);
    }
}

void warmMemory(const void* at, unsigned long bytes)
{
    // A prefetch never faults: memory gone (a module's file changed since its
    // load) costs nothing worse.
    for (const char* line = static_cast<const char*>(at); at && line < static_cast<const char*>(at) + bytes; line += 64)
        __builtin_prefetch(line, 0, 2);
}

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
    // QUILLMARK_IDLE_WARM=none, code or objects: what the editor bench compares.
    static const int parts = [] {
        const char* e = std::getenv("QUILLMARK_IDLE_WARM");
        if (!e)
            return 3;
        return std::strcmp(e, "none") == 0 ? 0 : std::strcmp(e, "code") == 0 ? 1 : std::strcmp(e, "objects") == 0 ? 2 : 3;
    }();
    if (parts & 1) {
        const IdlePathCode code = idlePathCode();
        warmMemory(code.begin, code.end - code.begin);
    }
    if (parts & 2)
        for (int i = 0, count = warmerCount.load(); i < count; ++i)
            warmers[i]();
}

} // namespace platform
