#pragma once
// Data and streams for the compression tests.

#include <cstdint>
#include <string>

#include "framework/core/FMemoryStream.h"

namespace testsupport {

// Bytes that deflate cannot shrink, the same in every run.
inline std::string noiseBytes(size_t count, uint32_t seed = 1)
{
    std::string bytes(count, '\0');
    uint32_t x = seed;
    for (char& c : bytes) {
        x = x * 214013u + 2531011u;
        c = char((x >> 16) & 0xff);
    }
    return bytes;
}

// Text that compresses well.
inline std::string textBytes(size_t count)
{
    static const char* words[] = {"sample ", "zone ", "velocity ", "loop ", "release ", "key ", "group "};
    std::string text;
    for (size_t i = 0; text.size() < count; ++i)
        text += words[(i * 7 + i / 5) % 7];
    text.resize(count);
    return text;
}

// An owning memory stream holding the bytes, positioned at 0.
inline FMemoryStream* streamOf(const std::string& bytes)
{
    auto* stream = new FMemoryStream;
    if (!bytes.empty())
        stream->write(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    return stream;
}

inline std::string contentOf(const FMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// Takes bytes until its limit, then refuses the rest.
class LimitedSink : public FMemoryStream
{
public:
    explicit LimitedSink(int64_t limit) : limit(limit) {}
    int64_t write(const void* buffer, int64_t count) override
    {
        const int64_t room = limit - getSize();
        return FMemoryStream::write(buffer, count < room ? count : (room > 0 ? room : 0));
    }
    using FMemoryStream::write;

private:
    int64_t limit;
};

} // namespace testsupport
