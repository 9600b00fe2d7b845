#pragma once
// The few DirectMusic interfaces the host's DirectMusic driver speaks. The
// system does not exist on this platform: creating its object through COM
// answers "class not registered", and only tests implement these faces.
// Times are reference times: 100-nanosecond units.

#include <cstdint>

#include "platform/Com.h"

namespace platform::dmusic {

using ReferenceTime = std::int64_t;

// {636B9F10-0C7D-11D1-95B2-0020AFDC7421}
inline constexpr Guid kCLSIDDirectMusic{0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
// {6536115A-7B2D-11D2-BA18-0000F875AC12}
inline constexpr Guid kIIDIDirectMusic{0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};

// A buffer of time-stamped MIDI events, read or packed in order.
class IDirectMusicBuffer : public IUnknown
{
public:
    virtual HResult flush() = 0;
    virtual HResult getUsedBytes(std::uint32_t* used) = 0;
    // S_FALSE when no event is left. The data stays the buffer's.
    virtual HResult getNextEvent(ReferenceTime* time, std::uint32_t* channelGroup, std::uint32_t* length,
                                 std::uint8_t** data) = 0;
    virtual HResult resetReadPtr() = 0;
    // A channel message of up to three bytes (status | data1 << 8 | data2 << 16).
    virtual HResult packStructured(ReferenceTime time, std::uint32_t channelGroup, std::uint32_t message) = 0;
    virtual HResult packUnstructured(ReferenceTime time, std::uint32_t channelGroup, std::uint32_t length,
                                     const std::uint8_t* data) = 0;

protected:
    ~IDirectMusicBuffer() = default;
};

class IDirectMusicPort : public IUnknown
{
public:
    // Fills the buffer with what the port received; S_FALSE when nothing.
    virtual HResult read(IDirectMusicBuffer* buffer) = 0;
    virtual HResult playBuffer(IDirectMusicBuffer* buffer) = 0;
    virtual HResult activate(bool active) = 0;

protected:
    ~IDirectMusicPort() = default;
};

class IDirectMusic : public IUnknown
{
public:
    virtual HResult activate(bool active) = 0;

protected:
    ~IDirectMusic() = default;
};

// Creates the DirectMusic object; its result code (not registered here).
HResult createDirectMusic(IDirectMusic** object);

} // namespace platform::dmusic
