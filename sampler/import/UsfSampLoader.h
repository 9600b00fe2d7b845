#pragma once
// A sample that fills itself from the header of an external sample file: a
// WAV or AIFF file, or an Akai sample file with its 150-byte header.

#include <cstdint>
#include <cstdio>

#include "sampler/import/UsfSamp.h"

class UsfSampLoader : public UsfSamp
{
public:
    static constexpr int32_t kMaxLevels = 40;

    UsfSampLoader() = default;
    ~UsfSampLoader() override;

    // True when the header was read.
    bool load(const char* path);

private:
    bool nextChunk(int32_t level);
    bool readBytes(void* buffer, size_t n);
    bool read16(uint16_t& v);
    bool read32(uint32_t& v);
    bool skip(int64_t n);
    bool loadWave();
    bool loadAiff();
    bool loadAkai();
    void close();

    FILE* file = nullptr;
    bool bigEndian = false;
    int64_t levelEnds[kMaxLevels] = {};
    int32_t level = -1;
    char id[5] = {};
    uint32_t size = 0;
    char form[5] = {};
};
