#pragma once
// The native stream over a file descriptor. Opening for writing creates a
// missing file but never truncates an existing one.

#include "sampler/files/IVstFileStream.h"

class VstNativeFileStream final : public IVstFileStream
{
public:
    // Opens the file; isValid tells whether that worked.
    VstNativeFileStream(VstFileStream* owner, const char* path, int32_t mode);
    ~VstNativeFileStream() override;
    VstNativeFileStream(const VstNativeFileStream&) = delete;
    VstNativeFileStream& operator=(const VstNativeFileStream&) = delete;

    bool isValid() const { return handle >= 0; }
    // The file descriptor, for hints to the system about how it is read.
    int getHandle() const { return handle; }
    // Gives the descriptor back while the stream object stays (its reads fail from now on).
    void closeHandle();
    // The same, handing the open descriptor to the caller.
    int takeHandle()
    {
        const int taken = handle;
        handle = -1;
        return taken;
    }
    VstFileStream* getOwner() const { return owner; }

    bool isNativeFile() const override { return true; }
    bool setSize(int64_t size) override;
    int64_t getSize() override;
    int64_t tell() override;
    void rewind() override;
    int64_t seek(int64_t offset, int32_t mode) override;
    void flush() override {}
    int64_t write(const void* data, int64_t count) override;
    int64_t read(void* data, int64_t count) override;
    bool copyFrom(VstFileStream&, UProgressHook*) override { return false; }
    bool copyTo(VstFileStream&, UProgressHook*) override { return false; }

private:
    VstFileStream* owner;
    int handle = -1;
    // The position is kept here and every transfer names its offset
    // (pread, pwrite): a file opened to read a header then costs no seek
    // and no status call per question. A stream that only reads keeps the
    // size it found at opening; one that writes asks the system each time.
    int64_t position = 0;
    int64_t openedSize = -1;
    bool writable = false;
};
