/*
 * Moves bytes and typed values between callers and either a native file stream or a block of
 * memory. With a read buffer, the native position runs ahead of the caller's by the unread bytes,
 * so tell() and seek() correct for them and write(), flush() and setSize() first give them back.
 * The memory stream overrides the raw calls and moves typed values straight in its block, falling
 * back to write() when the block has to grow.
 */
#include "sampler/files/VstFileStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sampler/files/IVstFileSystem.h"
#include "sampler/files/SampleMemory.h"

// ---------------------------------------------------------------------------
// VstFileStream

VstFileStream::VstFileStream(const VstPath* given)
{
    if (given)
        path.assign(*given);
}

VstFileStream::~VstFileStream()
{
    close();
    std::free(readBuffer);
}

void VstFileStream::setPath(const VstPath* given)
{
    if (given)
        path.setText(given->getTextPointer());
}

bool VstFileStream::open(int32_t mode)
{
    if (!native)
        native = getVstFileSystem()->openStream(*this, mode);
    return native != nullptr;
}

void VstFileStream::close()
{
    delete native;
    native = nullptr;
    // The read buffer itself survives, so a reopened stream goes on buffering; only its unread
    // content is void.
    buffered = 0;
}

void VstFileStream::dropBuffered()
{
    // Native stands at the block's end, so stepping back by the unread count brings it to the
    // caller's position: end 1000 with 200 unread goes to 800.
    if (buffered > 0 && native)
        native->seek(-buffered, 1);
    buffered = 0;
}

int64_t VstFileStream::tell()
{
    if (!native)
        return -1;
    if (buffered > 0)
        return bufferEnd - buffered;
    return native->tell();
}

void VstFileStream::rewind()
{
    buffered = 0;
    if (native)
        native->rewind();
}

int64_t VstFileStream::seek(int64_t offset, int32_t mode)
{
    if (!native)
        return -1;
    if (buffered > 0) {
        // The native stream stands at the block's end while bytes are buffered.
        const int64_t nativePosition = bufferEnd;
        const int64_t current = nativePosition - buffered;
        int64_t target = -1;
        if (mode == 0)
            target = offset;
        else if (mode == 1)
            target = current + offset;
        else if (mode == 2)
            target = native->getSize() + offset;
        // Inside what the buffer holds: skip buffered bytes only.
        if (nativePosition >= 0 && target >= current && target <= nativePosition) {
            // From 800 with the block ending at 1000, a seek to 900 leaves 100 bytes unread and
            // moves nothing natively.
            buffered = nativePosition - target;
            return target;
        }
        buffered = 0;
        // A relative offset counts from the caller's position, but native is still at the block's
        // end, so it is moved back before the offset is applied.
        if (mode == 1)
            native->seek(current, 0);
    }
    return native->seek(offset, mode);
}

void VstFileStream::flush()
{
    dropBuffered();
    if (native)
        native->flush();
}

bool VstFileStream::setSize(int64_t newSize)
{
    if (!native)
        return false;
    dropBuffered();
    return native->setSize(newSize);
}

int64_t VstFileStream::getSize()
{
    return native ? native->getSize() : 0;
}

int64_t VstFileStream::read(void* data, int64_t count)
{
    if (!readBuffer)
        return native ? native->read(data, count) : -1;
    if (count <= 0 || !native || !data)
        return 0;
    auto* target = static_cast<uint8_t*>(data);
    int64_t total = 0;
    bool lastRefill = false;
    // Each pass copies what is buffered, then refills. With a 1024-byte buffer, 24 bytes unread
    // and 100 wanted, the first pass copies 24, the refill brings 1024, and the second pass copies
    // 76 and leaves 948.
    for (;;) {
        // The unread bytes are the last `buffered` bytes of the block.
        const int64_t take = std::min(count, buffered);
        if (take > 0) {
            std::memcpy(target, readBuffer + bufferSize - buffered, size_t(take));
            buffered -= take;
            count -= take;
            target += take;
            total += take;
        }
        if (count == 0 || lastRefill)
            return total;
        // Reached only with the buffer empty, so native stands where the caller does and can read
        // straight into the caller's memory.
        if (count > bufferSize) {
            const int64_t got = native->read(target, count);
            return got > 0 ? total + got : total;
        }
        // A whole block is asked for: a native read comes back short only at the end.
        const int64_t position = native->tell();
        if (position < 0)
            return total;
        const int64_t wanted = bufferSize;
        const int64_t got = native->read(readBuffer, wanted);
        if (got <= 0)
            return total;
        if (got < wanted) {
            // A short refill still ends at the block's end, so the next copy
            // takes exactly the bytes that arrived.
            std::memmove(readBuffer + bufferSize - got, readBuffer, size_t(got));
            lastRefill = true;
        }
        buffered = got;
        bufferEnd = position + got;
    }
}

int64_t VstFileStream::write(const void* data, int64_t count)
{
    if (!native)
        return -1;
    // A write lands where the reader stands, not behind the buffered bytes.
    dropBuffered();
    return native->write(data, count);
}

int64_t VstFileStream::writeString(const char* text, bool withTerminator)
{
    if (!text)
        return 0;
    const int64_t length = int64_t(std::strlen(text)) + (withTerminator ? 1 : 0);
    const int64_t written = write(text, length);
    return written < 0 ? 0 : written;
}

int64_t VstFileStream::writeItems(const void* data, int64_t itemSize, int64_t count)
{
    // Dividing the limit instead of multiplying keeps the test itself from overflowing.
    if (itemSize <= 0 || count <= 0 || count > INT64_MAX / itemSize)
        return 0;
    return write(data, itemSize * count);
}

int64_t VstFileStream::readItems(void* data, int64_t itemSize, int64_t count)
{
    if (itemSize <= 0 || count <= 0 || count > INT64_MAX / itemSize)
        return 0;
    return read(data, itemSize * count);
}

bool VstFileStream::writeValueThroughStream(const void* bytes, int32_t width)
{
    // The bytes arrive already in stream order, since writeValue() swaps before it calls this.
    return isOpen() && write(bytes, width) == width;
}

bool VstFileStream::readValueThroughStream(void* value, int32_t width)
{
    uint8_t bytes[8];
    // The value is set only after a full read, so a short one leaves the caller's variable as it
    // was, though the bytes it got are consumed.
    if (!isOpen() || read(bytes, width) != width)
        return false;
    if (byteSwapped)
        reverseBytes(bytes, width);
    std::memcpy(value, bytes, size_t(width));
    return true;
}

bool VstFileStream::writeLine(const char* text)
{
    if (!isOpen())
        return false;
    writeString(text, false);
    return write("\n", 1) == 1;
}

int32_t VstFileStream::readLine(char* buffer, int32_t bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    int32_t length = 0;
    for (;;) {
        char c = 0;
        // Each terminator ends a line by itself: "ab" followed by CR and LF gives a length of 2,
        // then an empty line.
        if (read(&c, 1) != 1 || c == 0 || c == '\n' || c == '\r')
            break;
        buffer[length++] = c;
        if (length == bufferSize) {
            buffer[bufferSize - 1] = 0;
            return bufferSize - 1;
        }
    }
    buffer[length] = 0;
    return length;
}

void VstFileStream::setBuffered(bool on, int64_t size)
{
    // Unread bytes would be lost with the old block, so native goes back to the caller's position
    // before the block is freed.
    dropBuffered();
    size = std::max<int64_t>(size, 16);
    if (on && readBuffer && bufferSize == size)
        return;
    std::free(readBuffer);
    readBuffer = nullptr;
    bufferSize = 0;
    if (on) {
        readBuffer = static_cast<uint8_t*>(std::malloc(size_t(size)));
        // A failed allocation leaves size 0 and no block, which read() treats as unbuffered, so
        // the stream keeps working.
        bufferSize = readBuffer ? size : 0;
    }
}

bool VstFileStream::copyFromStream(VstFileStream& source, UProgressHook* progress)
{
    // Memory streams are open without a native stream: they cannot copy this way.
    if ((!native && !open(kVstStreamWrite)) || !native)
        return false;
    const bool copied = native->copyFrom(source, progress);
    close();
    return copied;
}

bool VstFileStream::copyToStream(VstFileStream& target, UProgressHook* progress)
{
    if ((!native && !open(kVstStreamRead)) || !native)
        return false;
    const bool copied = native->copyTo(target, progress);
    close();
    return copied;
}

// ---------------------------------------------------------------------------
// VstMemoryStream

VstMemoryStream::VstMemoryStream(void* data, int64_t dataSize)
    : block(static_cast<uint8_t*>(data)), capacity(data && dataSize > 0 ? dataSize : 0), size(capacity),
      ownsBlock(false)
{
    // The inline typed calls cast to VstMemoryStream when this is set, so no other class may set
    // it.
    valuesInPlace = true;
}

VstMemoryStream::~VstMemoryStream()
{
    if (ownsBlock && block)
        SampleMemory::instance().freeByteBuffer(block);
}

int64_t VstMemoryStream::seek(int64_t offset, int32_t mode)
{
    // Modes 0 and 1 accept positions below 0 or past the content. Mode 2 stops at the end: with
    // 100 bytes of content, -10 gives 90 and +5 gives 100.
    if (mode == 0)
        position = offset;
    else if (mode == 1)
        position += offset;
    else if (mode == 2)
        position = size + std::min<int64_t>(offset, 0);
    return position;
}

int64_t VstMemoryStream::read(void* data, int64_t count)
{
    if (!block || count <= 0 || !data || position < 0)
        return 0;
    const int64_t available = std::min(count, size - position);
    if (available <= 0) {
        position = size;
        return 0;
    }
    std::memcpy(data, block + position, size_t(available));
    position += available;
    return available;
}

// Adds whole steps to the capacity until the needed size fits. With 16384-byte steps, a capacity
// of 16384 and 40000 needed, two steps give 49152. On failure the old block stays as it was.
bool VstMemoryStream::grow(int64_t needed)
{
    const int64_t step = doubling ? std::max(blockSize, capacity) : blockSize;
    int64_t newCapacity = std::max(capacity, blockSize);
    if (newCapacity < needed) {
        // The step is never larger than newCapacity, so this sum stays below needed and cannot
        // overflow.
        const int64_t steps = (needed - newCapacity + step - 1) / step;
        if (steps > (INT64_MAX - newCapacity) / step)
            return false;
        newCapacity += steps * step;
    }
    SampleMemory& memory = SampleMemory::instance();
    auto* newBlock = static_cast<uint8_t*>(untouched ? memory.allocUntouchedByteBuffer(uint64_t(newCapacity))
                                                     : memory.allocByteBuffer(uint64_t(newCapacity)));
    if (!newBlock)
        return false;
    if (block) {
        // Bytes past the content are never read: an untouched block's
        // unwritten pages stay uncommitted.
        std::memcpy(newBlock, block, size_t(untouched ? size : capacity));
        SampleMemory::instance().freeByteBuffer(block);
    }
    block = newBlock;
    capacity = newCapacity;
    return true;
}

bool VstMemoryStream::reserveUntouched(int64_t bytes)
{
    // Refused once a block exists, since replacing it would drop its content; reserve before the
    // first write.
    if (!ownsBlock || block || failed || bytes <= 0)
        return false;
    auto* reserved = static_cast<uint8_t*>(SampleMemory::instance().allocUntouchedByteBuffer(uint64_t(bytes)));
    if (!reserved)
        return false;
    block = reserved;
    capacity = bytes;
    untouched = true;
    return true;
}

int64_t VstMemoryStream::write(const void* data, int64_t count)
{
    if (failed || count <= 0 || !data || position < 0 || count > INT64_MAX - position)
        return 0;
    const int64_t end = position + count;
    if (ownsBlock) {
        // A failed growth is final: the content is dropped, isOpen() turns false and later writes
        // move nothing.
        if (capacity < end && !grow(end)) {
            if (block)
                SampleMemory::instance().freeByteBuffer(block);
            block = nullptr;
            failed = true;
            capacity = size = position = 0;
            return 0;
        }
    } else {
        // Caller memory never grows: the write stops at its end.
        if (!block || position >= capacity)
            return 0;
        count = std::min(count, capacity - position);
    }
    std::memcpy(block + position, data, size_t(count));
    position += count;
    size = std::max(size, position);
    return count;
}

void VstMemoryStream::setBlockSize(int64_t value)
{
    // grow() divides by the step, so zero or less must not get in.
    if (value > 0)
        blockSize = value;
}

// ---------------------------------------------------------------------------
// VstStreamSizeField

bool VstStreamSizeField::beginWrite()
{
    position = stream->tell();
    return stream->writeInt32(0);
}

int32_t VstStreamSizeField::endWrite()
{
    if (position < 0)
        return 0;
    const int64_t end = stream->tell();
    // The field's own 4 bytes do not count: begun at 100 and ended at 124, the length is 20.
    const int32_t length = int32_t(end - position - 4);
    stream->seek(position, 0);
    stream->writeInt32(length);
    stream->seek(end, 0);
    return length;
}

uint32_t VstStreamSizeField::beginRead()
{
    position = stream->tell();
    uint32_t length = 0;
    if (!stream->readUInt32(&length))
        length = 0;
    // Widening the unsigned length to 64 bits keeps lengths of 2^31 and more positive. An
    // unreadable length puts the end right behind the field.
    sectionEnd = position + 4 + int64_t(length);
    return length;
}

bool VstStreamSizeField::skipToEnd()
{
    if (sectionEnd < 0)
        return false;
    return stream->seek(sectionEnd, 0) == sectionEnd;
}
