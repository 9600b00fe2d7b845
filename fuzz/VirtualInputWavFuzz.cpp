// The WAV file Pellow's virtual input plays (QUILLMARK_AUDIO_IN): the input
// is the file. The reader must take only what the file holds, and the input
// device must play whatever the reader accepted, in a loop, at its own rate.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "platform/audio/AudioClock.h"
#include "platform/audio/AudioDevice.h"

namespace virtualinputwavfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::audio;
    // The device's clock moves only when told to.
    static const bool stepped = [] { return setenv("QUILLMARK_AUDIO_CLOCK", "stepped", 1) == 0; }();
    (void)stepped;
    const std::string path = fuzzsupport::writeInputFile("virtual-input", data, size);
    if (path.empty())
        return 0;
    Format format;
    std::vector<std::int16_t> samples;
    if (readWav16(path, format, samples)) {
        // Each sample is two bytes of the file.
        if (format.channels == 0 || samples.empty() || samples.size() % format.channels != 0 ||
            samples.size() * 2 > size)
            std::abort();
    }
    setenv("QUILLMARK_AUDIO_IN", path.c_str(), 1);
    if (auto device = Device::open(Direction::Capture, kVirtualInputId)) {
        if (auto ring = device->createBuffer({2, 44100, 16}, 441 * 4, nullptr)) {
            ring->start();
            std::uint32_t capture = 0, read = 0;
            for (int step = 0; step < 3; ++step) {
                Clock::instance().advanceNs(7000000);
                ring->cursors(capture, read);
                if (capture >= ring->size())
                    std::abort();
            }
            ring->stop();
        }
    }
    unsetenv("QUILLMARK_AUDIO_IN");
    std::remove(path.c_str());
    return 0;
}

} // namespace virtualinputwavfuzz
