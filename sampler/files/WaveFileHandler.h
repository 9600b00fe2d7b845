#pragma once
// RIFF WAVE files: PCM integers of 8 to 32 bits, 32-bit floats (also in the
// extensible form), up to six channels, with the sampler chunk's loops and
// the instrument chunk's key ranges.

#include "sampler/files/AudioFileHandler.h"

class WaveFileHandler : public AudioFileHandler
{
public:
    explicit WaveFileHandler(AudioFile* owner) : AudioFileHandler(owner) {}

    bool readHeader() override;
    bool writeHeader() override;
    bool updateHeader() override;

private:
    bool readFormat(uint32_t size);
    bool readSampler(uint32_t size, bool keepKeyRange);
    void readInstrument();
    // 3 for 32-bit floats, else 1 (PCM).
    uint16_t formatTagToWrite() const;
    // Format tag, channels, rate, byte rate, frame size and bits of the owner.
    bool writeFormatFields(VstFileStream& out);
    // A header names only a rate a reader takes back; others fail the write.
    bool acceptsRateToWrite();
};
