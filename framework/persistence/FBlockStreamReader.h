#pragma once
// A forward read-ahead reader: reads the inner stream in blocks, serves small
// reads from the last block and hands large reads straight through. It does
// not write.

#include <cstdint>
#include <vector>

#include "framework/core/FStream.h"

class FBlockStreamReader : public FStream
{
    CM_DECLARE_REGISTERED_CLASS(FBlockStreamReader, FStream)

public:
    // Without an inner stream (creation by class name): reads answer 0.
    FBlockStreamReader() = default;
    FBlockStreamReader(FStream* inner, int32_t blockSize);
    FBlockStreamReader(const FBlockStreamReader& other);
    FBlockStreamReader& operator=(const FBlockStreamReader&) = delete;
    ~FBlockStreamReader() override;

    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void*, int64_t) override { return 0; }
    // Modes 0 and 1 only; a target inside the block moves no inner position.
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override { return position; }
    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    void rewind() override { seek(0, kSeekSet); }
    // Flushes the inner stream, drops the block and takes the inner position.
    void flush() override;

private:
    FStream* inner = nullptr;
    std::vector<uint8_t> block;
    int64_t position = 0;
    int32_t bufferOffset = 0;
    int32_t bytesLeft = 0;
};
