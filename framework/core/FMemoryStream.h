#pragma once
// Streams over memory: FMemoryStream (an owned block that grows in 4096-byte
// steps, or a window onto caller memory that is never grown or freed),
// FBufferStream (a stream over a CmBuffer the caller keeps alive) and
// CmBuffer (a counted byte block).

#include <cstdint>

#include "framework/core/FByteBuffer.h"
#include "framework/core/FStream.h"

class FMemoryStream : public FStream
{
    CM_DECLARE_REGISTERED_CLASS(FMemoryStream, FStream)

public:
    // Host class id; creation by it gives a new empty owning stream.
    static constexpr FUID kClassId{0x0E7533ED, 0x80DA4E2B, 0x9DC36529, 0xC304A5DF};
    static constexpr int64_t kGrowthStep = 4096;

    FMemoryStream();
    // A window onto caller memory: not owned, never grown or freed.
    FMemoryStream(void* memory, int32_t size);
    // An owning copy of the other's content; the position ends at the end.
    FMemoryStream(const FMemoryStream& other);
    FMemoryStream& operator=(const FMemoryStream&) = delete;
    ~FMemoryStream() override;

    tresult queryInterface(const FUID& iid, void** object) override;

    uint8_t* getData() const { return data; }
    int64_t getSize() const { return size; }
    int64_t getCapacity() const { return capacity; }
    bool ownsMemory() const { return owning; }

    // 0 or less empties the stream (owned memory freed, caller memory dropped);
    // a larger size grows an owned block to a multiple of 4096 bytes. Caller
    // memory that would have to grow marks the stream failed instead.
    void setSize(int64_t newSize);
    // Owning only: the capacity shrinks to the size.
    bool compact();
    // The position becomes the size; owning streams then compact.
    bool truncate();
    void assign(const FMemoryStream& other);
    void take(FMemoryStream& other);
    // count bytes from the source's position into this stream at its position,
    // in blocks of 1024; a short read is not checked.
    bool readData(FStream& source, uint32_t count);

    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void* buffer, int64_t count) override;
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override { return position; }

    void rewind() override { position = 0; }
    bool isOk() const override { return !writeFailed; }
    // The whole content in one write; the position stays at 0.
    bool copyTo(FStream& target) override;

    // int32 size, then the bytes.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // The content as the binary "Data", pointing at this stream's memory: the
    // set must not outlive the stream's content.
    bool storeAttributes(FAttributes& attributes) override;
    // The content from the binary "Data"; the position ends at 0.
    bool restoreAttributes(FAttributes& attributes) override;
    // The same with another attribute name.
    bool restoreFrom(FAttributes& attributes, const char* name);

private:
    // The face the host class registry hands out.
    class HostFace : public FUnknown
    {
    public:
        explicit HostFace(FMemoryStream* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override
        {
            return owner->queryInterface(iid, object);
        }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }

    private:
        FMemoryStream* owner;
    };

    static FUnknown* createHostInstance();
    void freeOwned();
    void makeEmpty();

    HostFace hostFace{this};
    uint8_t* data = nullptr;
    int64_t capacity = 0;
    int64_t size = 0;
    bool owning = true;
    bool writeFailed = false;
    int64_t position = 0;

    friend struct FMemoryStreamRegistration;
};

class CmBuffer : public CmObject, public FByteBuffer
{
    CM_DECLARE_REGISTERED_CLASS(CmBuffer, CmObject)

public:
    CmBuffer() = default;
    explicit CmBuffer(uint32_t size) : FByteBuffer(size) {}
    CmBuffer(uint32_t size, uint8_t fill) : FByteBuffer(size, fill) {}
    CmBuffer(const void* bytes, uint32_t size) : FByteBuffer(bytes, size) {}
    // Size, length, growth step and a copy of the bytes.
    CmBuffer(const CmBuffer& other) : CmObject(other), FByteBuffer(other) {}

    // Same object, or a CmBuffer of the same size and bytes (length mark ignored).
    bool isEqual(const CmObject* other) const override;

    // uint32 size, uint32 length mark, then the size bytes.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool writeTo(FStream& stream);
    bool readFrom(FStream& stream);
};

// A stream over a CmBuffer: the position is the buffer's length mark and the
// content ends at its size. Writes append through the buffer.
class FBufferStream : public FStream
{
    CM_DECLARE_REGISTERED_CLASS(FBufferStream, FStream)

public:
    FBufferStream() = default;
    explicit FBufferStream(CmBuffer* buffer) : buffer(buffer) {}
    // Shares the other's buffer.
    FBufferStream(const FBufferStream& other) = default;

    CmBuffer* getBuffer() const { return buffer; }
    void setBuffer(CmBuffer* newBuffer) { buffer = newBuffer; }

    int64_t read(void* bytes, int64_t count) override;
    int64_t write(const void* bytes, int64_t count) override;
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override;
    void rewind() override;

private:
    CmBuffer* buffer = nullptr;
};
