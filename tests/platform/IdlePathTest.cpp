#include <gtest/gtest.h>

#include <algorithm>

#include "platform/GuiLock.h"
#include "platform/IdlePath.h"
#include "platform/Resources.h"

namespace {

// What is warmed is the start of the code marked for the idle path, as it
// runs: a wrong section or load bias would warm other memory and never show.
TEST(IdlePath, TheWarmedSpanIsTheMarkedCodeAsLoaded)
{
    const uint8_t* at = nullptr;
    size_t size = 0;
    ASSERT_TRUE(platform::findOwnSection(".text.hot", at, size)) << "no .text.hot in this program";
    for (const void* marked : {reinterpret_cast<const void*>(&platform::lockGui),
                               reinterpret_cast<const void*>(&platform::unlockGui)}) {
        const auto* code = static_cast<const uint8_t*>(marked);
        EXPECT_TRUE(code >= at && code < at + size) << "a marked function at " << marked << " lies outside "
                                                    << static_cast<const void*>(at) << " + " << size;
    }
    const platform::IdlePathCode warmed = platform::idlePathCode();
    EXPECT_EQ(static_cast<const void*>(warmed.begin), static_cast<const void*>(at));
    EXPECT_EQ(size_t(warmed.end - warmed.begin), std::min<size_t>(size, platform::kIdlePathWarmLimit));
    platform::warmIdlePath();
}

} // namespace
