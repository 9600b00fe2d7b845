#pragma once
// Every byte stream of the framework is an FStream, which shows three faces of
// one object: the CmObject (reference count, class names), the byte face
// FStreamer (read, write, seek, tell, the byte-order flag and the typed
// readers and writers built on them) and IBStream, the interface through
// which components exchange streams.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FFileType.h"

class FByteBuffer;
class UProgressHook;

// The byte face. Multi-byte values are stored little-endian while the
// byte-order flag is 0 and byte-reversed (big-endian) while it is not.
class FStreamer
{
public:
    // Seek modes.
    static constexpr int32_t kSeekSet = 0;
    static constexpr int32_t kSeekCurrent = 1;
    static constexpr int32_t kSeekEnd = 2;

    FStreamer() = default;
    FStreamer(const FStreamer&) = default;
    FStreamer& operator=(const FStreamer&) = default;
    virtual ~FStreamer() = default;

    // Up to count bytes; the number read (0 at the end, -1 for a cancelled transfer).
    virtual int64_t read(void* buffer, int64_t count) = 0;
    // The number written.
    virtual int64_t write(const void* buffer, int64_t count) = 0;
    // The new position; negative on failure.
    virtual int64_t seek(int64_t offset, int32_t mode) = 0;
    virtual int64_t tell() = 0;

    int16_t getByteOrder() const { return byteOrder; }
    void setByteOrder(int16_t order) { byteOrder = order; }
    bool isByteSwapped() const { return byteOrder != 0; }

    // Typed values: true when the whole value was transferred. A short read
    // stores 0 (false for bool) in every target wider than one byte.
    bool writeChar8(char value);
    bool readChar8(char* value);
    bool writeUChar8(uint8_t value);
    bool readUChar8(uint8_t* value);
    bool writeInt16(int16_t value);
    bool readInt16(int16_t* value);
    bool writeUInt16(uint16_t value);
    bool readUInt16(uint16_t* value);
    bool writeInt32(int32_t value);
    bool readInt32(int32_t* value);
    bool writeUInt32(uint32_t value);
    bool readUInt32(uint32_t* value);
    bool writeInt64(int64_t value);
    bool readInt64(int64_t* value);
    bool writeUInt64(uint64_t value);
    bool readUInt64(uint64_t* value);
    bool writeFloat(float value);
    bool readFloat(float* value);
    bool writeDouble(double value);
    bool readDouble(double* value);
    // 16 bits, 0 or 1; read back as true for any non-zero value.
    bool writeBool(bool value);
    bool readBool(bool* value);

    // Element by element, each in its own stored form; the count is not stored.
    // A count of 0 or less transfers nothing and answers true.
    bool writeInt16Array(const int16_t* values, int32_t count);
    bool readInt16Array(int16_t* values, int32_t count);
    bool writeUInt16Array(const uint16_t* values, int32_t count);
    bool readUInt16Array(uint16_t* values, int32_t count);
    bool writeInt32Array(const int32_t* values, int32_t count);
    bool readInt32Array(int32_t* values, int32_t count);
    bool writeUInt32Array(const uint32_t* values, int32_t count);
    bool readUInt32Array(uint32_t* values, int32_t count);
    bool writeInt64Array(const int64_t* values, int32_t count);
    bool readInt64Array(int64_t* values, int32_t count);
    bool writeUInt64Array(const uint64_t* values, int32_t count);
    bool readUInt64Array(uint64_t* values, int32_t count);
    bool writeFloatArray(const float* values, int32_t count);
    bool readFloatArray(float* values, int32_t count);
    bool writeDoubleArray(const double* values, int32_t count);
    bool readDoubleArray(double* values, int32_t count);

private:
    bool writeSwapped(const void* value, int32_t width);
    bool readSwapped(void* value, int32_t width);
    template <class T>
    bool writeArray(const T* values, int32_t count);
    template <class T>
    bool readArray(T* values, int32_t count);

    int16_t byteOrder = 0;
};

// The stream interface of the component world. Its slot order is fixed
// (queryInterface, addRef, release, read, write, seek, tell) and it has no
// virtual destructor, so its table matches across modules.
class IBStream : public FUnknown
{
public:
    static constexpr FUID kIID{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B};

    // 0 done, 1 not done.
    virtual tresult read(void* buffer, int32_t count, int32_t* countRead) = 0;
    virtual tresult write(const void* buffer, int32_t count, int32_t* countWritten) = 0;
    virtual tresult seek(int64_t position, int32_t mode, int64_t* result) = 0;
    // kInvalidArgument for a null pointer.
    virtual tresult tell(int64_t* position) = 0;

protected:
    ~IBStream() = default;
};

class FStream : public CmObject, public FStreamer, public IBStream
{
    CM_DECLARE_REGISTERED_CLASS(FStream, CmObject)

public:
    // Longest text a length-prefixed string may carry (terminator included).
    static constexpr int32_t kMaxLengthString = 50000;

    FStream() = default;
    // Copies the other's file type and byte-order flag, nothing else.
    FStream(const FStream& other);
    ~FStream() override;

    // The IBStream id answers the IBStream face with a reference added.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Both faces have read/write/seek/tell; callers of the byte face on an
    // FStream reach it by the two-argument forms.
    using FStreamer::read;
    using FStreamer::seek;
    using FStreamer::tell;
    using FStreamer::write;

    // IBStream face over the byte face.
    tresult read(void* buffer, int32_t count, int32_t* countRead) override;
    tresult write(const void* buffer, int32_t count, int32_t* countWritten) override;
    tresult seek(int64_t position, int32_t mode, int64_t* result) override;
    tresult tell(int64_t* position) override;

    FStreamer& streamer() { return *this; }
    IBStream* getIBStream() { return this; }

    const FFileType& getFileType() const { return fileType; }
    FFileType& getFileType() { return fileType; }
    void setFileType(const FFileType& type) { fileType.assign(type); }

    // ---- Object face ----
    virtual void rewind() = 0;
    // Writes pending data out; nothing in the base.
    virtual void flush() {}
    virtual bool isOk() const { return true; }
    // Rewinds (when not at 0) and copies the whole content to the target at
    // its own position; false when the target does not take a block.
    virtual bool copyTo(FStream& target);
    // One text line into the buffer (size - 1 bytes at most, then a 0); a CR
    // before the closing LF is dropped, a lone LF is kept. The text's length.
    virtual int64_t readLine(char* buffer, int64_t size);
    // The characters (and the terminator with the flag) in one write; what write answered.
    virtual int64_t writeString(const char* text, bool withTerminator);
    // Ignored in the base; file and buffered streams report to it.
    virtual void setMonitor(UProgressHook* monitor);

    // ---- Helpers of every stream ----
    // int32 length + 1 (0 for null) in the stream's byte order, then the text and its 0.
    bool writeLengthString(const char* text);
    static int32_t lengthStringSize(const char* text);
    // The text in new memory (free() it), or null: a length that cannot be
    // read, is 0 or less, or above kMaxLengthString, or text that falls short.
    char* readLengthString();
    // One text line into the buffer (mode 1 trims spaces and tabs at both
    // ends), a 0 after it not counted in the length; the stream is left at the
    // next line. False when not even one byte could be read.
    bool readTextLine(FByteBuffer& destination, int32_t mode);
    // count bytes to the destination in blocks of 1024; counts are not checked.
    bool copyBytesTo(FStreamer& destination, int64_t count);
    bool copyContentFrom(FStream& source);
    bool isEqualContent(FStream& other);

private:
    FFileType fileType;
};

// Writes a section preceded by its int32 byte size, and skips one on reading.
class FSizedSection
{
public:
    explicit FSizedSection(FStreamer& streamer) : streamer(&streamer) {}

    // Writes the placeholder; what the write answered.
    int64_t beginWrite();
    // Patches the size (bytes after the size field) and returns it; 0 without beginWrite.
    uint32_t endWrite();
    // The stored size (0 on a short read).
    uint32_t beginRead();
    // Moves to the first byte after the section.
    void endRead();

private:
    FStreamer* streamer;
    int64_t mark = -1;
};

// A byte face over a foreign IBStream (not referenced by the adapter).
class FIBStreamAdapter : public FStreamer
{
public:
    explicit FIBStreamAdapter(IBStream* stream) : stream(stream) {}

    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void* buffer, int64_t count) override;
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override;

private:
    IBStream* stream;
};
