#pragma once
// AIFF and AIFC files: big-endian integers of 1 to 32 bits or 32-bit floats
// ("fl32", or 32-bit samples marked by a "CVst" application chunk), any
// number of channels, loops from the marker and instrument chunks, and a
// slice list in a "REX " application chunk.

#include <cstdint>

#include "sampler/files/AudioFileHandler.h"

struct AIFFSlice
{
    int32_t sampleOffset = 0; // frames from the start of the data
    int32_t sampleLength = 0; // frames
    int32_t position = 0;     // the slice's musical position as its creator gives it
    AIFFSlice* next = nullptr;
};

class AIFFSliceList
{
public:
    AIFFSliceList() = default;
    AIFFSliceList(const AIFFSliceList&) = delete;
    AIFFSliceList& operator=(const AIFFSliceList&) = delete;
    ~AIFFSliceList() { clear(); }

    void clear();
    bool append(int32_t offset, int32_t length, int32_t position);
    int32_t getCount() const;
    AIFFSlice* getAt(int32_t index) const;

    double tempo = 120.0; // stored as tempo x 1000
    AIFFSlice* first = nullptr;
    uint8_t hasSlices = 0; // set when slices were read; makes the writer store them
};

class AIFFFileHandler : public AudioFileHandler
{
public:
    explicit AIFFFileHandler(AudioFile* owner) : AudioFileHandler(owner) {}

    bool readHeader() override;
    bool writeHeader() override;
    bool updateHeader() override;
    virtual AIFFSliceList& getSliceList() { return slices; }

    // The 80-bit IEEE extended rate of the common chunk, big-endian.
    static void encodeExtended(double value, uint8_t bytes[10]);
    static double decodeExtended(const uint8_t bytes[10]);

private:
    bool readCommon(uint32_t size, bool aifc, bool floatMarked);
    void readApplication(uint32_t size, bool& floatMarked, bool commonRead);
    void readMarkers(int64_t position, uint32_t size, const uint8_t instrument[20]);
    bool isFloat() const;
    int64_t dataOffsetToWrite(bool aifc, bool markers) const;

    AIFFSliceList slices;
};
