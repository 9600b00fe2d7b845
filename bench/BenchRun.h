#pragma once
// What the benchmark programs share: one pinned core, a settings folder of
// their own, and a host callback that answers only its version.

#include <sched.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/vst/Vst2.h"

namespace benchrun {

// One core: the one the run starts on, unless the caller pinned it already.
inline void pinToOneCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1)
        return;
    const int cpu = sched_getcpu();
    CPU_ZERO(&set);
    CPU_SET(cpu < 0 ? 0 : cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

inline intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// A private settings folder ($QUILLMARK_HOME) below the temporary folder,
// made on the first call, so a run leaves the user's settings alone.
inline const std::string& scratchFolder(const char* stem)
{
    static const std::string folder = [stem] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
        std::vector<char> text(pattern.begin(), pattern.end());
        text.push_back(0);
        const char* made = ::mkdtemp(text.data());
        std::string path = made ? made : "/tmp";
        ::setenv("QUILLMARK_HOME", path.c_str(), 1);
        return path;
    }();
    return folder;
}

} // namespace benchrun
