#pragma once
// ALSA PCM devices behind AudioDevice.h.

#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

class AlsaDevice final : public Device
{
public:
    AlsaDevice(Direction direction, DeviceInfo info, std::string pcmName)
        : Device(direction, std::move(info)), pcmName(std::move(pcmName))
    {
    }
    // The card devices of a direction, with their PCM names in `names`.
    static std::vector<DeviceInfo> list(Direction direction, std::vector<std::string>* names);
    bool supportsFormat(const Format& format) override;
    std::unique_ptr<RingBuffer> createBuffer(const Format& format, std::uint32_t bytes, HResult* result) override;

private:
    std::string pcmName;
};

} // namespace platform::audio
