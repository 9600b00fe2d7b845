#pragma once
// The clock of the audio devices. Normally the monotonic clock; in stepped
// mode a virtual clock that only moves when a device thread sleeps on it or
// someone advances it, so a minute of audio passes in a moment and every
// position is exact.
//
// QUILLMARK_AUDIO_CLOCK selects the mode: unset or "realtime"; "stepped" (a
// clock of this module copy); "stepped:<file>" (a clock kept in that file, so
// every module and process that names it shares one time).

#include <atomic>
#include <cstdint>

namespace platform::audio {

class Clock
{
public:
    static Clock& instance();

    bool stepped() const { return steppedTime != nullptr; }
    std::uint64_t nowNs() const;
    // Milliseconds of the clock, wrapping like the system's millisecond tick.
    std::uint32_t nowMs() const { return std::uint32_t(nowNs() / 1000000u); }
    // Sleeps until the clock shows `deadlineNs`. Stepped: moves the clock
    // there at once when it is behind.
    void sleepUntilNs(std::uint64_t deadlineNs);
    // Moves a stepped clock on (a stall, for tests); nothing in real time.
    void advanceNs(std::uint64_t ns);

    // A clock of the given mode (see above), for tests of the mode itself.
    explicit Clock(const char* mode);
    ~Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

private:
    std::atomic<std::uint64_t>* steppedTime = nullptr;
    std::atomic<std::uint64_t> ownTime{0};
    void* mapping = nullptr;
};

} // namespace platform::audio
