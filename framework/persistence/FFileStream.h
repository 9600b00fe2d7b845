#pragma once
// The stream over an open file of the native file system. The native file
// system opens it and closes it again; everyone else reads, writes and seeks
// it through FStream. The first system error (errno) met by any operation is
// recorded instead of failing loudly; isOk stays true.

#include <cstdint>

#include "framework/core/FStream.h"

class FNPath;
class FString;

class FFileStream : public FStream
{
    CM_DECLARE_REGISTERED_CLASS(FFileStream, FStream)

public:
    static constexpr int kNoHandle = -1;

    explicit FFileStream(int32_t flags = 0);
    // The clone reads and writes the same open file through a descriptor of
    // its own, so each copy closes exactly one.
    FFileStream(const FFileStream& other);
    FFileStream& operator=(const FFileStream&) = delete;
    ~FFileStream() override;

    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void* buffer, int64_t count) override;
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override;
    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    void rewind() override;
    void flush() override;
    void setMonitor(UProgressHook* monitor) override { this->monitor = monitor; }

    int64_t getSize();
    // Keeps the position, even beyond the new end. Always true.
    bool setSize(int64_t size);
    bool isEof();

    // The stream takes its own reference to the path.
    void setPath(FNPath* path);
    // No reference added.
    FNPath* getPath() const { return path; }
    int getHandle() const { return handle; }
    // Takes over the descriptor.
    void setHandle(int descriptor) { handle = descriptor; }
    // Closes the descriptor; false when none was open or closing failed.
    bool closeHandle();
    bool isOpen() const { return handle != kNoHandle; }
    int32_t getSectorSize() const { return sectorSize; }
    void setSectorSize(int32_t size) { sectorSize = size; }
    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value) { flags = value; }
    UProgressHook* getMonitor() const { return monitor; }

    // Raw: the recorded errno; otherwise the framework's file error code.
    int32_t getError(bool raw) const;
    void formatError(FString& out) const;
    bool hasError() const { return error != 0; }
    // Records the code when it is not 0 and nothing is recorded yet.
    int32_t setError(int32_t code);
    void clearError() { error = 0; }

private:
    void recordLastError();

    FNPath* path = nullptr;
    int32_t flags = 0;
    int32_t error = 0;
    int handle = kNoHandle;
    int32_t sectorSize = 0;
    UProgressHook* monitor = nullptr;
};
