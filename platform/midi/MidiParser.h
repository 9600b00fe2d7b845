#pragma once
// Turns a raw MIDI byte stream into whole messages: running status,
// system-exclusive data handed on in pieces, and real-time bytes (which may
// arrive anywhere, even inside a system-exclusive message) passed on at once
// without disturbing the message they interrupt.

#include <cstddef>
#include <cstdint>

namespace platform::midi {

class MessageSink
{
public:
    // A channel, system common or real-time message with its full status byte;
    // unused data bytes are 0.
    virtual void shortMessage(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    // A piece of a system-exclusive message in arrival order: the first piece
    // starts with 0xF0, the last ends with 0xF7 when the message was closed.
    // A message cut off by another status byte ends without 0xF7.
    virtual void sysexData(const uint8_t* data, size_t size) = 0;

protected:
    ~MessageSink() = default;
};

class MidiParser
{
public:
    static constexpr size_t kSysexPiece = 128;

    void feed(const uint8_t* bytes, size_t size, MessageSink& sink);
    void feed(uint8_t byte, MessageSink& sink);
    // Forgets running status and any partial message.
    void reset();
    bool inSysex() const { return sysex; }

private:
    void flushSysex(MessageSink& sink);

    uint8_t status = 0;  // running status, 0 when none
    uint8_t data[2] = {};
    uint8_t have = 0;
    uint8_t need = 0;
    bool sysex = false;
    uint8_t piece[kSysexPiece] = {};
    size_t pieceSize = 0;
};

// Number of data bytes that follow a status byte (0 for real-time and
// unknown system bytes).
int dataBytesFor(uint8_t status);

} // namespace platform::midi
