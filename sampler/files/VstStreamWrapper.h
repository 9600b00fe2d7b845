#pragma once
// Lets the framework's byte-stream machinery (the compressing stream and its
// engines) pump one of the sampler's typed streams. The wrapper does not own
// the typed stream.

#include "framework/core/FStream.h"

class VstFileStream;

class VstStreamWrapper : public FStream
{
    CM_DECLARE_CLASS(VstStreamWrapper, FStream)

public:
    explicit VstStreamWrapper(VstFileStream* stream = nullptr) : stream(stream) {}
    VstStreamWrapper(const VstStreamWrapper& other) : FStream(other), stream(other.stream) {}

    VstFileStream* getStream() const { return stream; }

    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void* buffer, int64_t count) override;
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override;
    void rewind() override;
    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

private:
    VstFileStream* stream;
};
