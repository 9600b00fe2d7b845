#pragma once
// The native stream under a VstFileStream: a file on disk, or an entry of a
// mounted content archive. Positions and sizes are 64-bit.

#include <cstdint>

class UProgressHook;
class VstFileStream;

// Open modes of native streams.
inline constexpr int32_t kVstStreamRead = 0x01;
inline constexpr int32_t kVstStreamWrite = 0x02;
// Write: every write goes through to the disk. Read: keep the data out of the system's cache.
inline constexpr int32_t kVstStreamUnbuffered = 0x20;
inline constexpr int32_t kVstStreamSequential = 0x40;

class IVstFileStream
{
public:
    virtual ~IVstFileStream() = default;
    // True for files on disk; archive entries answer false.
    virtual bool isNativeFile() const = 0;
    virtual bool setSize(int64_t size) = 0;
    virtual int64_t getSize() = 0;
    virtual int64_t tell() = 0;
    virtual void rewind() = 0;
    // Modes 0 from the start, 1 from the current position, 2 from the end;
    // the new position, or -1 when the move was refused.
    virtual int64_t seek(int64_t offset, int32_t mode) = 0;
    virtual void flush() = 0;
    // Bytes moved; -1 on a failure before anything moved.
    virtual int64_t write(const void* data, int64_t count) = 0;
    virtual int64_t read(void* data, int64_t count) = 0;
    // Fill this stream from the source / copy it to the target; false when the kind cannot.
    virtual bool copyFrom(VstFileStream& source, UProgressHook* progress) = 0;
    virtual bool copyTo(VstFileStream& target, UProgressHook* progress) = 0;
};
