#pragma once
// An in-memory stream that counts the transfers it is asked for, so tests can
// see how a wrapping stream uses its inner stream.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/FMemoryStream.h"

namespace testsupport {

class CountingStream : public FMemoryStream
{
public:
    explicit CountingStream(const std::string& content = {})
    {
        if (!content.empty())
            FMemoryStream::write(content.data(), int64_t(content.size()));
        FMemoryStream::seek(0, kSeekSet);
    }

    struct Transfer
    {
        int64_t offset;
        int64_t count;
    };

    int64_t read(void* buffer, int64_t count) override
    {
        ++reads;
        return FMemoryStream::read(buffer, count);
    }
    int64_t write(const void* buffer, int64_t count) override
    {
        writes.push_back({tell(), count});
        return FMemoryStream::write(buffer, count);
    }
    int64_t seek(int64_t offset, int32_t mode) override
    {
        ++seeks;
        return FMemoryStream::seek(offset, mode);
    }
    using FMemoryStream::read;
    using FMemoryStream::seek;
    using FMemoryStream::write;

    std::string content() const { return std::string(reinterpret_cast<const char*>(getData()), size_t(getSize())); }

    int reads = 0;
    int seeks = 0;
    std::vector<Transfer> writes;
};

} // namespace testsupport
