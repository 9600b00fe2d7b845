#pragma once
// The sampler's typed stream: integers, floats, texts and lines in a byte
// order chosen per stream (little-endian unless byte-swapped), over a native
// stream that the sampler's file system opens for the stream's path. An
// optional read buffer (64 KB unless asked otherwise) makes the many small
// reads of file parsers cheap.

#include <cstdint>
#include <cstring>

#include "sampler/files/IVstFileStream.h"
#include "sampler/files/VstPath.h"

class VstFileStream : public VstPlugObject
{
    CM_DECLARE_CLASS(VstFileStream, VstPlugObject)

public:
    static constexpr int64_t kReadBufferSize = 65536;
    static constexpr int64_t kFileBlockSize = 16384;

    explicit VstFileStream(const VstPath* path = nullptr);
    VstFileStream(const VstFileStream&) = delete;
    VstFileStream& operator=(const VstFileStream&) = delete;
    ~VstFileStream() override;

    virtual void setPath(const VstPath* path);
    const VstPath& getPath() const { return path; }

    // Asks the file system for a native stream (modes in IVstFileStream.h);
    // an open stream stays as it is. Whether the stream is open.
    virtual bool open(int32_t mode);
    virtual void close();
    virtual bool isOpen() const { return native != nullptr; }

    virtual int64_t tell();
    virtual void rewind();
    virtual int64_t seek(int64_t offset, int32_t mode);
    virtual void flush();
    virtual bool setSize(int64_t size);
    virtual int64_t getSize();

    void setByteSwapped(bool flag) { byteSwapped = flag ? 1 : 0; }
    bool isByteSwapped() const { return byteSwapped != 0; }

    // Raw bytes: the count moved; -1 when the stream is closed.
    virtual int64_t read(void* data, int64_t count);
    virtual int64_t write(const void* data, int64_t count);

    // The text (and its 0 when asked); the bytes written.
    int64_t writeString(const char* text, bool withTerminator);
    bool writeAll(const void* data, int64_t count) { return count >= 0 && write(data, count) == count; }
    bool readAll(void* data, int64_t count) { return count >= 0 && read(data, count) == count; }
    // One transfer of size x count bytes; the byte count.
    int64_t writeItems(const void* data, int64_t size, int64_t count);
    int64_t readItems(void* data, int64_t size, int64_t count);

    // Typed values: true only when every byte moved.
    bool writeDouble(double value) { return writeValue(&value, 8); }
    bool writeFloat(float value) { return writeValue(&value, 4); }
    bool writeInt32(int32_t value) { return writeValue(&value, 4); }
    bool writeUInt32(uint32_t value) { return writeValue(&value, 4); }
    bool writeInt16(int16_t value) { return writeValue(&value, 2); }
    bool writeUInt16(uint16_t value) { return writeValue(&value, 2); }
    bool writeInt8(int8_t value) { return writeValue(&value, 1); }
    bool writeUInt8(uint8_t value) { return writeValue(&value, 1); }
    bool writeChar(char value) { return writeValue(&value, 1); }
    bool writeByte(uint8_t value) { return writeValue(&value, 1); }
    bool readInt64(int64_t* value) { return readValue(value, 8); }
    bool readInt64(double* value) { return readValue(value, 8); }
    bool readFloat(float* value) { return readValue(value, 4); }
    bool readInt32(int32_t* value) { return readValue(value, 4); }
    bool readUInt32(uint32_t* value) { return readValue(value, 4); }
    bool readInt16(int16_t* value) { return readValue(value, 2); }
    bool readUInt16(uint16_t* value) { return readValue(value, 2); }
    bool readInt8(int8_t* value) { return readValue(value, 1); }
    bool readUInt8(uint8_t* value) { return readValue(value, 1); }
    bool readChar(char* value) { return readValue(value, 1); }
    bool readByte(uint8_t* value) { return readValue(value, 1); }

    // The text, then "\n"; true when the line feed was written.
    bool writeLine(const char* text);
    // Bytes up to a 0, LF or CR (consumed, not stored), at most size - 1 of
    // them, then a 0; the length stored.
    int32_t readLine(char* buffer, int32_t size);
    bool readLineChecked(char* buffer, int32_t size) { return readLine(buffer, size) > 0; }

    // Makes (on) or frees (off) the read buffer; a parser that reads only a
    // file's head asks for a small one.
    void setBuffered(bool on, int64_t size = kReadBufferSize);
    bool isBuffered() const { return readBuffer != nullptr; }
    // Growth step of memory streams; files ignore it.
    virtual void setBlockSize(int64_t size) {}
    virtual int64_t getBlockSize() const { return kFileBlockSize; }

    // Opens this stream for writing (reading) when closed, lets its native
    // stream fill itself from the source (copy itself to the target), closes.
    bool copyFromStream(VstFileStream& source, UProgressHook* progress);
    bool copyToStream(VstFileStream& target, UProgressHook* progress);

    IVstFileStream* getNativeStream() const { return native; }

protected:
    bool writeValue(const void* value, int32_t width);
    bool writeValueThroughStream(const void* value, int32_t width);
    bool readValue(void* value, int32_t width);
    bool readValueThroughStream(void* value, int32_t width);
    static void reverseBytes(uint8_t* bytes, int32_t width)
    {
        for (int32_t i = 0; i < width / 2; ++i) {
            const uint8_t low = bytes[i];
            bytes[i] = bytes[width - 1 - i];
            bytes[width - 1 - i] = low;
        }
    }

    // Set by memory streams: typed values are taken from and put into their
    // block in place, without a call through read() or write() for each (a
    // stream that must see every value through those calls clears it).
    bool valuesInPlace = false;

private:
    // Gives the unread buffered bytes back to the native stream, so its
    // position is the stream's position again.
    void dropBuffered();

    IVstFileStream* native = nullptr;
    uint8_t* readBuffer = nullptr;
    int64_t bufferSize = 0;
    int64_t buffered = 0;
    int64_t bufferEnd = 0; // the native position while bytes are buffered
    int16_t byteSwapped = 0;
    VstPath path;
};

// Memory as a typed stream: a block that grows in blockSize steps (taken
// from the sample allocator), or caller memory that never grows.
class VstMemoryStream : public VstFileStream
{
    CM_DECLARE_CLASS(VstMemoryStream, VstFileStream)

public:
    static constexpr int64_t kDefaultBlockSize = 16384;

    VstMemoryStream() { valuesInPlace = true; }
    // Reads and writes the caller's bytes in place; writes stop at their end.
    VstMemoryStream(void* data, int64_t size);
    ~VstMemoryStream() override;

    uint8_t* getData() const { return block; }
    int64_t getCapacity() const { return capacity; }
    // Each growth at least doubles the block, so content of unknown and
    // possibly large size costs few copies.
    void setDoubling(bool on) { doubling = on; }
    // Room for `bytes` of content of a guessed size, whose pages commit only
    // as they are written, also when the block grows past it; false (and the
    // stream as it was) when the memory cannot be had or content is there.
    bool reserveUntouched(int64_t bytes);
    // A typed value ran past the end (the stream then stands at its end).
    bool valueRanPastEnd() const { return valueCut; }

    // A typed value of 1 to 8 bytes into the block where it has room; false
    // sends the value through write(), which grows the block.
    bool putValue(const uint8_t* value, int32_t width)
    {
        if (failed || !block || position < 0 || capacity - position < width)
            return false;
        std::memcpy(block + position, value, size_t(width));
        position += width;
        if (size < position)
            size = position;
        return true;
    }
    // A typed value of 1 to 8 bytes from the block, as read() would move it.
    bool takeValue(void* value, int32_t width)
    {
        if (failed || !block || position < 0)
            return false;
        if (size - position < width) {
            position = size;
            valueCut = true;
            return false;
        }
        std::memcpy(value, block + position, size_t(width));
        position += width;
        return true;
    }

    bool open(int32_t mode) override { return isOpen(); }
    void close() override {}
    bool isOpen() const override { return !failed; }
    int64_t tell() override { return position; }
    void rewind() override { position = 0; }
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t getSize() override { return size; }
    int64_t read(void* data, int64_t count) override;
    int64_t write(const void* data, int64_t count) override;
    void setBlockSize(int64_t value) override;
    int64_t getBlockSize() const override { return blockSize; }

private:
    bool grow(int64_t needed);

    uint8_t* block = nullptr;
    int64_t capacity = 0;
    int64_t size = 0;
    int64_t position = 0;
    int64_t blockSize = kDefaultBlockSize;
    bool ownsBlock = true;
    bool failed = false;
    bool valueCut = false;
    bool doubling = false;
    bool untouched = false;
};

inline bool VstFileStream::readValue(void* value, int32_t width)
{
    if (!valuesInPlace)
        return readValueThroughStream(value, width);
    uint8_t bytes[8];
    if (!static_cast<VstMemoryStream*>(this)->takeValue(bytes, width))
        return false;
    if (byteSwapped)
        reverseBytes(bytes, width);
    std::memcpy(value, bytes, size_t(width));
    return true;
}

inline bool VstFileStream::writeValue(const void* value, int32_t width)
{
    uint8_t bytes[8];
    std::memcpy(bytes, value, size_t(width));
    if (byteSwapped)
        reverseBytes(bytes, width);
    if (valuesInPlace && static_cast<VstMemoryStream*>(this)->putValue(bytes, width))
        return true;
    return writeValueThroughStream(bytes, width);
}

// A file stream read through a small buffer while this lives (unless it
// has a buffer already): a parser's many small reads of a file's head come
// from one read. Memory streams need none.
class VstStreamHeadBuffer
{
public:
    static constexpr int64_t kDefaultSize = 1024;

    explicit VstStreamHeadBuffer(VstFileStream& stream, int64_t size = kDefaultSize)
        : stream(stream), buffering(stream.getNativeStream() && !stream.isBuffered())
    {
        if (buffering)
            stream.setBuffered(true, size);
    }
    ~VstStreamHeadBuffer()
    {
        if (buffering)
            stream.setBuffered(false);
    }
    VstStreamHeadBuffer(const VstStreamHeadBuffer&) = delete;
    VstStreamHeadBuffer& operator=(const VstStreamHeadBuffer&) = delete;

private:
    VstFileStream& stream;
    bool buffering;
};

// The 32-bit length in front of a section, in the stream's byte order.
class VstStreamSizeField
{
public:
    explicit VstStreamSizeField(VstFileStream& stream) : stream(&stream) {}

    // Remembers the position and writes a 0 length.
    bool beginWrite();
    // Patches the length of what was written since; 0 without beginWrite.
    int32_t endWrite();
    // Reads the length (0 when it cannot be read); the length.
    uint32_t beginRead();
    // Moves just behind the section, however much of it was read.
    bool skipToEnd();

private:
    VstFileStream* stream;
    int64_t position = -1;
    int64_t sectionEnd = -1;
};
