#pragma once
// Delivers the frames of an imported sample to the conversion, as 16-bit
// integers or floats, in blocks from any frame: from a file at a byte offset,
// from a GigaStudio wave (plain or compressed) or through a disk importer.

#include <cstdint>
#include <cstdio>

class UsfImport;
class UsfImportAdv;
class UsfSamp;

class UsfStream
{
public:
    UsfStream() = default;
    virtual ~UsfStream() = default;
    UsfStream(const UsfStream&) = delete;
    UsfStream& operator=(const UsfStream&) = delete;

    // Frames delivered, or -1 when the stream cannot deliver floats.
    virtual int32_t readFloatFrames(float* buffer, int32_t count) { return -1; }
    virtual int32_t readShortFrames(int16_t* buffer, int32_t count) { return -1; }

    void attach(UsfImport* source, UsfSamp* sample);
    void setPosition(uint32_t frame) { position = frame; }
    uint32_t getPosition() const { return position; }
    uint32_t getLength() const { return length; }
    uint32_t getChannels() const { return channels; }
    // Interleaved frames; past the sample's length the buffer holds zeros.
    int32_t readFrames16(int16_t* buffer, int32_t count);
    int32_t readFramesFloat(float* buffer, int32_t count);

protected:
    // Cuts a request at the sample's end and zeroes the buffer when it was cut.
    int32_t limitRequest(void* buffer, int32_t count, size_t bytesPerValue) const;

    UsfImport* source = nullptr;
    UsfSamp* sample = nullptr;
    uint32_t position = 0;
    uint32_t length = 0;
    uint32_t channels = 0;
    uint32_t bytesPerSample = 0;
};

class UsfStreamFile : public UsfStream
{
public:
    static constexpr int32_t kConversionBytes = 4096;

    ~UsfStreamFile() override;
    bool open(const char* path, uint32_t fileOffset);

    int32_t readFloatFrames(float* buffer, int32_t count) override;
    int32_t readShortFrames(int16_t* buffer, int32_t count) override;

protected:
    bool seekToPosition();
    // Reads values of the sample width into 16-bit or float form.
    int32_t readValues(int16_t* shorts, float* floats, int32_t count);

    uint32_t fileOffset = 0;
    uint32_t filePosition = 0;
    FILE* file = nullptr;
    uint8_t* conversion = nullptr;
};

class UsfStreamGiga : public UsfStreamFile
{
public:
    static constexpr int32_t kBlockBytes = 8192;

    bool open(const char* path, uint32_t fileOffset, uint32_t framesPerBlock);
    int32_t readFloatFrames(float* buffer, int32_t count) override;
    int32_t readShortFrames(int16_t* buffer, int32_t count) override;

private:
    bool readBlockHeader();
    // The next piece of the current block, whole frames only.
    bool readBlockPiece();
    int32_t bytesPerFrame() const;

    uint32_t framesPerBlock = 0;
    uint8_t block[kBlockBytes] = {};
    int32_t bytesLeft = 0;
    // Bytes of the current block not yet in the buffer: a block may be
    // larger than the buffer.
    int64_t blockRemaining = 0;
    int32_t cursor = 0;
    int32_t mode = 0;
    int16_t value[2] = {0, 0};
    int16_t difference[2] = {0, 0};
};

class UsfStreamDisk : public UsfStream
{
public:
    int32_t readShortFrames(int16_t* buffer, int32_t count) override;
};
