#pragma once
// A window onto another stream: the bytes from a start offset up to a size,
// or everything from the start on when the size is 0 or less. Positions seen
// through the proxy count from the window's start, and transfers never cross
// its end. The inner stream is not referenced: whoever makes the proxy keeps
// it alive. Every transfer first seeks the inner stream to the proxy's own
// position, so several proxies may share one inner stream one after another.

#include <cstdint>

#include "framework/core/FStream.h"

class FStreamProxy : public FStream
{
    CM_DECLARE_REGISTERED_CLASS(FStreamProxy, FStream)

public:
    // Without an inner stream every byte operation answers -1.
    FStreamProxy() = default;
    // Takes the inner stream's file type and byte-order flag.
    FStreamProxy(FStream* inner, int64_t start, int64_t size, int32_t mode = 0);
    FStreamProxy(const FStreamProxy& other) = default;

    FStream* getInnerStream() const { return inner; }
    int64_t getStart() const { return start; }
    int64_t getWindowSize() const { return size; }
    int32_t getMode() const { return mode; }

    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void* buffer, int64_t count) override;
    int64_t seek(int64_t offset, int32_t origin) override;
    int64_t tell() override;
    void rewind() override { position = start; }
    void flush() override;

private:
    // The count cut to the window from the inner position; -1 without an inner stream.
    int64_t prepareTransfer(int64_t count);

    FStream* inner = nullptr;
    int64_t start = 0;
    int64_t position = 0;
    int64_t size = 0;
    int32_t mode = 0; // kept for the creator, not interpreted
};
