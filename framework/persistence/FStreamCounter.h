#pragma once
// A stream that stores nothing: it counts the bytes written to it and the
// largest position reached, to measure what a writer would produce.

#include <cstdint>

#include "framework/core/FStream.h"

class FStreamCounter : public FStream
{
    CM_DECLARE_REGISTERED_CLASS(FStreamCounter, FStream)

public:
    FStreamCounter() = default;
    FStreamCounter(const FStreamCounter& other) = default;
    FStreamCounter& operator=(const FStreamCounter&) = delete;

    int64_t read(void*, int64_t) override { return 0; }
    int64_t write(const void* buffer, int64_t count) override;
    // Mode 2 counts back from the size. Negative results become 0; a position
    // beyond the size extends it. Other modes answer -1.
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override { return position; }
    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    // Clears both the size and the position.
    void rewind() override { size = position = 0; }
    int32_t getSize() const { return int32_t(size); }

private:
    int64_t size = 0;
    int64_t position = 0;
};
