#pragma once
// Root reads and writes whatever a file's mode says. While a FileModesHeld
// lives, the calling thread (and the threads it starts meanwhile) obeys the
// modes as their owner would: the capabilities that override them leave its
// effective set, and come back after. Elsewhere it changes nothing.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

class FileModesHeld
{
public:
    FileModesHeld()
    {
        if (::geteuid() != 0)
            return;
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        if (::syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct dropped[2] = {saved[0], saved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            dropped[capability / 32].effective &= ~(1u << (capability % 32));
        held = ::syscall(SYS_capset, &header, dropped) == 0;
    }
    ~FileModesHeld()
    {
        if (held)
            ::syscall(SYS_capset, &header, saved);
    }
    FileModesHeld(const FileModesHeld&) = delete;
    FileModesHeld& operator=(const FileModesHeld&) = delete;

    // The modes hold for this thread now (always for a user other than root).
    bool ok() const { return held || ::geteuid() != 0; }

private:
    __user_cap_header_struct header{};
    __user_cap_data_struct saved[2]{};
    bool held = false;
};

} // namespace testsupport
