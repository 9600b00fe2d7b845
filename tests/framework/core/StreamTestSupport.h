#pragma once
// Helpers shared by the stream tests.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/FArchive.h"
#include "framework/core/FMemoryStream.h"

namespace streamtest {

// A memory stream holding the bytes, positioned at 0.
inline FMemoryStream* streamOf(const std::string& bytes)
{
    auto* stream = new FMemoryStream();
    if (!bytes.empty())
        stream->write(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    return stream;
}

inline std::string contentOf(const FMemoryStream& stream)
{
    if (!stream.getData())
        return {};
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// Owns a stream for a test's scope.
struct StreamHolder
{
    explicit StreamHolder(FMemoryStream* stream) : stream(stream) {}
    ~StreamHolder() { stream->release(); }
    FMemoryStream* operator->() const { return stream; }
    FMemoryStream& operator*() const { return *stream; }
    FMemoryStream* stream;
};

// An archive that only carries its stream: enough for objects that write
// their own fields.
class PlainArchive : public FArchive
{
public:
    PlainArchive(FStream* stream, bool writeMode) : FArchive(stream, writeMode) {}
    bool writeObjectEx(CmObject*, bool) override { return false; }
    CmObject* readObjectEx(const char*, bool) override { return nullptr; }
    bool writeClass(const CmClassRecord*) override { return false; }
    const CmClassRecord* readClass() override { return nullptr; }
};

} // namespace streamtest
