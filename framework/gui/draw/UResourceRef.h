#pragma once
// A resource of a module (a cursor or a block of raw data) named by kind and
// numeric id or name, loaded from the tables embedded in the binary.

#include "framework/core/FMemoryStream.h"
#include "platform/Resources.h"

class UResourceRef
{
public:
    static constexpr int16_t kCursor = 1;
    static constexpr int16_t kData = 2;

    UResourceRef(int16_t kind, int32_t id, platform::ModuleHandle module = nullptr)
        : kind(kind), id(id), module(module)
    {
    }
    UResourceRef(int16_t kind, const char* name, platform::ModuleHandle module = nullptr)
        : kind(kind), id(-1), name(name), module(module)
    {
    }
    virtual ~UResourceRef() = default;

    int16_t getKind() const { return kind; }
    const char* getName() const { return name; }
    // The embedded cursor file, which the cursor layer turns into a cursor;
    // null when the kind is not 1 or there is no such cursor.
    const platform::EmbeddedResource* loadCursor() const;
    void unload() {}
    // The data resource's size in bytes; 0 when missing or not of kind 2.
    int32_t getSize();
    // A read-only stream over the data resource (looked up as data whatever
    // the kind); null when there is none. The caller releases it.
    FMemoryStream* openResourceStream();

    // The module that a null module means; the binary's own unless changed.
    static void setResourceModule(platform::ModuleHandle module);
    static platform::ModuleHandle getResourceModule();

    int16_t kind;
    int32_t id;
    const char* name = nullptr;
    platform::ModuleHandle module;
    int32_t size = 0;

private:
    const platform::EmbeddedResource* find(int32_t platformKind) const;
};

// A memory stream over resource data: reads only.
class UResourceStream : public FMemoryStream
{
public:
    UResourceStream(const void* data, int32_t size) : FMemoryStream(const_cast<void*>(data), size) {}
    int64_t write(const void*, int64_t) override { return -1; }
};
