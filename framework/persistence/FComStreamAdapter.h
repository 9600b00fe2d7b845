#pragma once
// A framework stream presented as a COM stream, for components that read and
// write through the system stream interface (image codecs, for one). The
// interfaces below keep the COM slot order and have no virtual destructor, so
// their tables match across modules.

#include <atomic>
#include <cstdint>

#include "framework/core/CmObject.h"

class FStream;

// Results of the stream interfaces beyond the common ones.
inline constexpr tresult kStgInvalidFunction = static_cast<tresult>(0x80030001);
inline constexpr tresult kStgInsufficientMemory = static_cast<tresult>(0x80030008);
inline constexpr tresult kStgInvalidPointer = static_cast<tresult>(0x80030009);
inline constexpr tresult kStgSeekError = static_cast<tresult>(0x80030019);
inline constexpr tresult kStgReadFault = static_cast<tresult>(0x8003001E);
inline constexpr tresult kStgMediumFull = static_cast<tresult>(0x80030070);
inline constexpr tresult kInvalidPointer = static_cast<tresult>(0x80004003);

// A file time: 100-nanosecond ticks, low word first.
struct ComFileTime
{
    uint32_t low = 0;
    uint32_t high = 0;
};

// The statistics record of a stream (80 bytes).
struct StreamStatistics
{
    char16_t* name;
    uint32_t type; // 1 storage, 2 stream, 3 lock bytes, 4 property
    uint64_t size;
    ComFileTime modified;
    ComFileTime created;
    ComFileTime accessed;
    uint32_t mode;
    uint32_t locksSupported;
    FUID classId;
    uint32_t stateBits;
    uint32_t reserved;
};
static_assert(sizeof(StreamStatistics) == 80);

class ISequentialStream : public FUnknown
{
public:
    static constexpr FUID kIID{0x0C733A30, 0x2A1C11CE, 0xADE500AA, 0x0044773D};

    virtual tresult Read(void* buffer, uint32_t count, uint32_t* countRead) = 0;
    virtual tresult Write(const void* buffer, uint32_t count, uint32_t* countWritten) = 0;

protected:
    ~ISequentialStream() = default;
};

class IStream : public ISequentialStream
{
public:
    static constexpr FUID kIID{0x0000000C, 0x00000000, 0xC0000000, 0x00000046};

    // Origins: 0 from the start, 1 from the current position, 2 from the end.
    virtual tresult Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
    virtual tresult SetSize(uint64_t size) = 0;
    virtual tresult CopyTo(IStream* target, uint64_t count, uint64_t* countRead, uint64_t* countWritten) = 0;
    virtual tresult Commit(uint32_t flags) = 0;
    virtual tresult Revert() = 0;
    virtual tresult LockRegion(uint64_t offset, uint64_t count, uint32_t lockType) = 0;
    virtual tresult UnlockRegion(uint64_t offset, uint64_t count, uint32_t lockType) = 0;
    virtual tresult Stat(StreamStatistics* statistics, uint32_t flags) = 0;
    virtual tresult Clone(IStream** copy) = 0;

protected:
    ~IStream() = default;
};

class FComStreamAdapter final : public IStream
{
public:
    // Starts with one reference, which the creator hands on or releases; the
    // adapter keeps a reference to the stream until it is destroyed.
    explicit FComStreamAdapter(FStream* stream);
    FComStreamAdapter(const FComStreamAdapter&) = delete;
    FComStreamAdapter& operator=(const FComStreamAdapter&) = delete;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // Short reads are normal at the end; a stream that fails to read gives
    // a count of 0 and kStgReadFault.
    tresult Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    // The count written is stored in any case; fewer bytes than asked is
    // kStgMediumFull, so a writer never takes a lost tail for success.
    tresult Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    // The whole 64-bit distance; a stream that cannot go there answers
    // kStgSeekError and stores nothing.
    tresult Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override;
    // Memory streams only; others ignore it. kStgMediumFull when the memory
    // stream could not take the size.
    tresult SetSize(uint64_t size) override;
    tresult CopyTo(IStream* target, uint64_t count, uint64_t* countRead, uint64_t* countWritten) override;
    tresult Commit(uint32_t flags) override;
    tresult Revert() override;
    tresult LockRegion(uint64_t offset, uint64_t count, uint32_t lockType) override;
    tresult UnlockRegion(uint64_t offset, uint64_t count, uint32_t lockType) override;
    // Type 2 and the size; the stream's position is kept.
    tresult Stat(StreamStatistics* statistics, uint32_t flags) override;
    tresult Clone(IStream** copy) override;

    FStream* getStream() const { return stream; }

private:
    ~FComStreamAdapter();

    std::atomic<int32_t> refCount{1};
    FStream* stream;
};
