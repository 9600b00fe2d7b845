#pragma once
// A stream that keeps one block of an inner stream in memory, so that many
// small transfers cost one inner transfer per block. With write back, small
// writes are collected in the block and written on flush or when the position
// moves to another block. Nothing is written on destruction: owners flush.

#include <cstdint>

#include "framework/core/FStream.h"

class CmBuffer;

class FBufferedStream : public FStream
{
    CM_DECLARE_REGISTERED_CLASS(FBufferedStream, FStream)

public:
    // Without an inner stream (creation by class name); see setInner.
    FBufferedStream() = default;
    FBufferedStream(FStream* inner, int32_t blockSize, bool writeBack);
    // Same inner stream (own reference), block size, contents and state.
    FBufferedStream(const FBufferedStream& other);
    FBufferedStream& operator=(const FBufferedStream&) = delete;
    ~FBufferedStream() override;

    // Drops the previous inner stream without writing pending changes.
    void setInner(FStream* stream);
    FStream* getInner() const { return inner; }
    bool isBuffered() const { return blockSize != 0; }
    int32_t getBlockSize() const { return blockSize; }

    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void* buffer, int64_t count) override;
    // Seeking from the end is not supported: it answers the position unchanged.
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override { return position; }
    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    void rewind() override { seek(0, kSeekSet); }
    // Writes the changed bytes of the block; the inner stream is not flushed.
    void flush() override;
    void setMonitor(UProgressHook* value) override { monitor = value; }

private:
    bool isCanceled() const;
    bool usesBlockReads(int64_t count) const;
    int64_t blockStart() const { return int64_t(blockIndex) * blockSize; }
    // Makes bytes [length, end) of the block valid before a write lands past
    // them; answers where the zeros put in past the inner end start (end when none).
    int32_t fillUpTo(int32_t end);
    void attach(FStream* stream);

    FStream* inner = nullptr;
    CmBuffer* blockBuffer = nullptr;
    uint8_t* block = nullptr;
    int32_t blockSize = 0;
    int32_t blockLength = 0;
    int32_t dirtyStart = 0;
    int32_t blockIndex = 0;
    int64_t position = 0;
    bool writeBack = false;
    bool dirty = false;
    UProgressHook* monitor = nullptr;
};
