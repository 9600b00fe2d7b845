/*
 * Splits MIDI bytes into messages, one byte at a time. Each byte is routed by its value and by
 * whether a system-exclusive message is open; the state is kept between calls, so a message may be
 * spread over several feeds.
 */
#include "platform/midi/MidiParser.h"

namespace platform::midi {

int dataBytesFor(uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0)
    {
        const uint8_t type = status & 0xF0;
        // Program change and channel pressure carry one data byte: 0xC5 gives 1, 0x95 gives 2.
        return type == 0xC0 || type == 0xD0 ? 1 : 2;
    }
    switch (status)
    {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

void MidiParser::reset()
{
    status = 0;
    have = need = 0;
    sysex = false;
    pieceSize = 0;
}

void MidiParser::flushSysex(MessageSink& sink)
{
    if (pieceSize)
        sink.sysexData(piece, pieceSize);
    pieceSize = 0;
}

void MidiParser::feed(const uint8_t* bytes, size_t size, MessageSink& sink)
{
    for (size_t i = 0; i < size; ++i)
        feed(bytes[i], sink);
}

void MidiParser::feed(uint8_t byte, MessageSink& sink)
{
    if (byte >= 0xF8)
    {
        sink.shortMessage(byte, 0, 0);
        return;
    }
    if (sysex)
    {
        if (byte < 0x80 || byte == 0xF7)
        {
            // There is room for this byte because a full piece is flushed as soon as it is filled.
            piece[pieceSize++] = byte;
            if (byte == 0xF7)
            {
                flushSysex(sink);
                sysex = false;
            }
            else if (pieceSize == kSysexPiece)
                flushSysex(sink);
            return;
        }
        // Any other status byte ends the message unfinished.
        flushSysex(sink);
        // No return here: the byte that cut the message off is then handled as a status of its
        // own.
        sysex = false;
    }
    if (byte == 0xF0)
    {
        sysex = true;
        status = 0;
        have = need = 0;
        piece[pieceSize++] = byte;
        return;
    }
    if (byte == 0xF7)
        return; // an end without a start
    if (byte >= 0x80)
    {
        have = 0;
        need = uint8_t(dataBytesFor(byte));
        // System common messages cancel running status; only channel
        // messages set it.
        if (byte >= 0xF0)
        {
            status = 0;
            if (need == 0)
            {
                // 0xF4 and 0xF5 are undefined and dropped.
                if (byte == 0xF6)
                    sink.shortMessage(byte, 0, 0);
                return;
            }
        }
        status = byte;
        return;
    }
    if (!status)
        return; // data without a status
    data[have++] = byte;
    if (have < need)
        return;
    sink.shortMessage(status, data[0], need > 1 ? data[1] : 0);
    // The status is kept, so 90 3C 40 3E 40 gives two note-ons.
    have = 0;
    if (status >= 0xF0)
        status = 0; // a system common message does not run on
}

} // namespace platform::midi
