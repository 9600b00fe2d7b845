/*
 * Builds typed values, strings, text lines and sized sections on raw byte reads and writes.
 * Multi-byte values pass through two helpers that apply the byte order, so scalars, bools, arrays
 * and string lengths follow one rule. FStream also answers the IBStream interface with these byte
 * calls, while FIBStreamAdapter goes the other way and presents an IBStream as a byte streamer.
 * FSizedSection keeps a position between its begin and end calls, so these belong in pairs on a
 * stream that can seek.
 */
#include "framework/core/FStream.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FByteBuffer.h"

CM_REGISTER_ABSTRACT_CLASS(FStream);

namespace {

constexpr int32_t kCopyBlock = 1024;

void reverseBytes(uint8_t* bytes, int32_t width)
{
    std::reverse(bytes, bytes + width);
}

bool isSwappedWidth(int32_t width)
{
    return width == 2 || width == 4 || width == 8;
}

} // namespace

// ---------------------------------------------------------------------------
// FStreamer: typed values

bool FStreamer::writeSwapped(const void* value, int32_t width)
{
    // The bytes are swapped in a copy, so the caller's value stays as it is. The width must not
    // exceed 8. With a byte order other than 0, the bytes 01 02 go out as 02 01.
    uint8_t bytes[8];
    std::memcpy(bytes, value, size_t(width));
    if (byteOrder != 0 && isSwappedWidth(width))
        reverseBytes(bytes, width);
    return write(bytes, width) == width;
}

bool FStreamer::readSwapped(void* value, int32_t width)
{
    if (read(value, width) != width) {
        // A short read may have filled part of the value; the caller gets zero instead of a
        // mixture.
        std::memset(value, 0, size_t(width));
        return false;
    }
    if (byteOrder != 0 && isSwappedWidth(width))
        reverseBytes(static_cast<uint8_t*>(value), width);
    return true;
}

bool FStreamer::writeChar8(char value)
{
    return write(&value, 1) == 1;
}

bool FStreamer::readChar8(char* value)
{
    char local = 0;
    if (read(value ? value : &local, 1) != 1)
        return false;
    return true;
}

bool FStreamer::writeUChar8(uint8_t value)
{
    return write(&value, 1) == 1;
}

bool FStreamer::readUChar8(uint8_t* value)
{
    uint8_t local = 0;
    return read(value ? value : &local, 1) == 1;
}

// Reads into a local so that a null target is harmless, then stores.
#define FSTREAMER_SCALAR(Name, Type)                                                                   \
    bool FStreamer::write##Name(Type value) { return writeSwapped(&value, int32_t(sizeof(Type))); }    \
    bool FStreamer::read##Name(Type* value)                                                            \
    {                                                                                                  \
        Type local{};                                                                                  \
        bool ok = readSwapped(&local, int32_t(sizeof(Type)));                                          \
        if (value)                                                                                     \
            *value = local;                                                                            \
        return ok;                                                                                     \
    }

// The local is stored whatever the result, so a failed read sets the target to 0 and does not keep
// its earlier value.
FSTREAMER_SCALAR(Int16, int16_t)
FSTREAMER_SCALAR(UInt16, uint16_t)
FSTREAMER_SCALAR(Int32, int32_t)
FSTREAMER_SCALAR(UInt32, uint32_t)
FSTREAMER_SCALAR(Int64, int64_t)
FSTREAMER_SCALAR(UInt64, uint64_t)
FSTREAMER_SCALAR(Float, float)
FSTREAMER_SCALAR(Double, double)
#undef FSTREAMER_SCALAR

bool FStreamer::writeBool(bool value)
{
    int16_t stored = value ? 1 : 0;
    return writeSwapped(&stored, 2);
}

bool FStreamer::readBool(bool* value)
{
    int16_t stored = 0;
    bool ok = readSwapped(&stored, 2);
    // Any stored value but 0 counts as true, and a failed read gives false.
    if (value)
        *value = ok && stored != 0;
    return ok;
}

// Elements go out singly because each is swapped on its own. A count of 0 or less succeeds even
// with null values. The count itself is not written, so the reader must know it.
template <class T>
bool FStreamer::writeArray(const T* values, int32_t count)
{
    if (count <= 0)
        return true;
    if (!values)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!writeSwapped(&values[i], int32_t(sizeof(T))))
            return false;
    return true;
}

template <class T>
bool FStreamer::readArray(T* values, int32_t count)
{
    if (count <= 0)
        return true;
    if (!values)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!readSwapped(&values[i], int32_t(sizeof(T))))
            return false;
    return true;
}

#define FSTREAMER_ARRAY(Name, Type)                                                                    \
    bool FStreamer::write##Name##Array(const Type* values, int32_t count)                              \
    {                                                                                                  \
        return writeArray(values, count);                                                              \
    }                                                                                                  \
    bool FStreamer::read##Name##Array(Type* values, int32_t count) { return readArray(values, count); }

FSTREAMER_ARRAY(Int16, int16_t)
FSTREAMER_ARRAY(UInt16, uint16_t)
FSTREAMER_ARRAY(Int32, int32_t)
FSTREAMER_ARRAY(UInt32, uint32_t)
FSTREAMER_ARRAY(Int64, int64_t)
FSTREAMER_ARRAY(UInt64, uint64_t)
FSTREAMER_ARRAY(Float, float)
FSTREAMER_ARRAY(Double, double)
#undef FSTREAMER_ARRAY

// ---------------------------------------------------------------------------
// FStream

FStream::FStream(const FStream& other) : CmObject(other), FStreamer(other), IBStream(), fileType(other.fileType)
{
}

FStream::~FStream() = default;

tresult FStream::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IBStream::kIID) {
        // The caller owns this reference. The cast below matters because the IBStream base may lie
        // at another address than the object.
        addReference();
        *object = static_cast<IBStream*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

// A short read is a success with its size in countRead. If nothing is read, countRead stays
// untouched, so a caller that relies on it must set it to 0 first.
tresult FStream::read(void* buffer, int32_t count, int32_t* countRead)
{
    int64_t n = streamer().read(buffer, count);
    if (n <= 0)
        return kResultFalse;
    if (countRead)
        *countRead = int32_t(n);
    return kResultOk;
}

// Stricter than read(): a partial write fails and leaves countWritten untouched.
tresult FStream::write(const void* buffer, int32_t count, int32_t* countWritten)
{
    int64_t n = streamer().write(buffer, count);
    if (n < 0 || n < count)
        return kResultFalse;
    if (countWritten)
        *countWritten = int32_t(n);
    return n == count ? kResultOk : kResultFalse;
}

tresult FStream::seek(int64_t position, int32_t mode, int64_t* result)
{
    // An unknown mode is taken as an absolute position.
    int32_t byteMode = (mode == kSeekCurrent || mode == kSeekEnd) ? mode : kSeekSet;
    int64_t n = streamer().seek(position, byteMode);
    if (result)
        *result = n;
    return n < 0 ? kResultFalse : kResultOk;
}

tresult FStream::tell(int64_t* position)
{
    if (!position)
        return kInvalidArgument;
    *position = streamer().tell();
    return kResultOk;
}

void FStream::setMonitor(UProgressHook*)
{
}

// Copies from the start of this stream to wherever the target stands. A read below the block size
// marks the end: 2500 bytes go as 1024, 1024 and 452, while 2048 need a third read that gives
// nothing.
bool FStream::copyTo(FStream& target)
{
    if (tell() != 0)
        rewind();
    uint8_t block[kCopyBlock];
    for (;;) {
        int64_t n = read(block, kCopyBlock);
        if (n > 0 && target.write(block, n) != n)
            return false;
        if (n < kCopyBlock)
            return true;
    }
}

// Stores at most size - 1 bytes, leaving room for the closing 0; the rest of a longer line comes
// with the next call. "abc\r\n" is cut before the CR and returns 3, while "abc\n" keeps its line
// feed and returns 4.
int64_t FStream::readLine(char* buffer, int64_t size)
{
    if (!buffer || size <= 0)
        return 0;
    int64_t stored = 0;
    while (stored < size - 1) {
        char c = 0;
        if (read(&c, 1) != 1)
            break;
        buffer[stored++] = c;
        if (c == '\n' || c == 0)
            break;
    }
    if (stored >= 2 && buffer[stored - 1] == '\n' && buffer[stored - 2] == '\r')
        buffer[stored - 2] = 0;
    buffer[stored] = 0;
    return int64_t(std::strlen(buffer));
}

int64_t FStream::writeString(const char* text, bool withTerminator)
{
    if (!text)
        return 0;
    return write(text, int64_t(std::strlen(text)) + (withTerminator ? 1 : 0));
}

bool FStream::writeLengthString(const char* text)
{
    size_t textLength = text ? std::strlen(text) : 0;
    if (textLength >= size_t(INT32_MAX))
        return false;
    // The length includes the closing 0, which keeps null and empty apart: null is stored as 0
    // with no bytes, "" as 1 and "abc" as 4.
    int32_t length = text ? int32_t(textLength) + 1 : 0;
    if (!writeInt32(length))
        return false;
    if (length > 0)
        return write(text, length) == length;
    return true;
}

// Has to match writeLengthString(): four bytes of length, the text and its 0, so "abc" takes 3 + 5
// = 8.
int32_t FStream::lengthStringSize(const char* text)
{
    // A null text is only its length field.
    return text ? int32_t(std::strlen(text)) + 5 : 4;
}

// The text comes from malloc, so the caller releases it with std::free. A null result can mean a
// stored null text as well as a failed read.
char* FStream::readLengthString()
{
    int32_t length = 0;
    // A length from outside is trusted only up to the cap: a larger one would
    // have us allocate whatever a damaged or hostile stream asks for.
    if (!readInt32(&length) || length <= 0 || length > kMaxLengthString)
        return nullptr;
    auto* text = static_cast<char*>(std::malloc(size_t(length)));
    if (!text)
        return nullptr;
    if (read(text, length) != length) {
        std::free(text);
        return nullptr;
    }
    // Overwrites the last byte whatever was stored, so the result is terminated in any case.
    text[length - 1] = 0;
    return text;
}

// Leaves the stream at the next line that has text, which needs seeking because a line end is only
// recognised by reading one byte too far. Mode 1 trims spaces and tabs at both ends. The result is
// false only if not even one byte could be read.
bool FStream::readTextLine(FByteBuffer& destination, int32_t mode)
{
    destination.clear();
    int64_t start = tell();
    uint8_t c = 0;
    if (read(&c, 1) != 1)
        return false;

    int64_t consumed = 1;
    uint32_t keptLength = 0; // the destination's length up to the last kept byte
    bool anyKept = false;
    bool ok = true;
    bool atEnd = false;
    for (;;) {
        if (c == '\r' || c == '\n')
            break;
        bool keep = mode != 1 || (c != ' ' && c != '\t');
        // Blanks before the first kept byte are dropped. Later ones are appended for now, as only
        // another kept byte shows that they lie inside the text: for "a b " in mode 1, keptLength
        // goes to 1, then 3, and the last blank is cut off below.
        if (keep || anyKept) {
            if (!destination.append(&c, 1)) {
                ok = false;
                break;
            }
            if (keep) {
                anyKept = true;
                keptLength = destination.getLength();
            }
        }
        if (read(&c, 1) != 1) {
            atEnd = true;
            break;
        }
        ++consumed;
    }
    int64_t nextLine = start + consumed;
    if (ok && !atEnd) {
        // The line-end run: CRs and LFs up to the first other byte or the end.
        for (;;) {
            if (read(&c, 1) != 1) {
                nextLine = start + consumed;
                break;
            }
            ++consumed;
            if (c != '\r' && c != '\n') {
                // The byte just read belongs to the next line. For "a\r\nb" from position 0,
                // consumed is 4 after the b, so the next line starts at 3.
                nextLine = start + consumed - 1;
                break;
            }
        }
    }
    destination.setLength(keptLength);
    // The 0 after the text is not counted in the length.
    uint8_t terminator = 0;
    destination.append(&terminator, 1);
    destination.setLength(keptLength);
    seek(nextLine, kSeekSet);
    return true;
}

bool FStream::copyBytesTo(FStreamer& destination, int64_t count)
{
    uint8_t block[kCopyBlock];
    while (count > 0) {
        int64_t n = std::min<int64_t>(count, kCopyBlock);
        read(block, n);
        destination.write(block, n);
        count -= n;
    }
    return true;
}

bool FStream::copyContentFrom(FStream& source)
{
    return source.copyTo(*this);
}

// Moves both streams and does not restore their positions. Block lengths are compared first: 1500
// against 1400 bytes part in the second block, at 476 against 376.
bool FStream::isEqualContent(FStream& other)
{
    if (tell() != 0)
        rewind();
    if (other.tell() != 0)
        other.rewind();
    uint8_t mine[kCopyBlock];
    uint8_t theirs[kCopyBlock];
    for (;;) {
        int64_t a = read(mine, kCopyBlock);
        int64_t b = other.read(theirs, kCopyBlock);
        if (a != b)
            return false;
        if (a > 0 && std::memcmp(mine, theirs, size_t(a)) != 0)
            return false;
        if (a < kCopyBlock)
            return true;
    }
}

// ---------------------------------------------------------------------------
// FSizedSection

int64_t FSizedSection::beginWrite()
{
    // The size is not known yet, so four zero bytes hold its place until endWrite(). They need no
    // swapping, since zero is the same in either byte order.
    mark = streamer->tell();
    int32_t zero = 0;
    int64_t result = streamer->write(&zero, 4);
    return result;
}

uint32_t FSizedSection::endWrite()
{
    if (mark < 0)
        return 0;
    int64_t end = streamer->tell();
    streamer->seek(mark, FStreamer::kSeekSet);
    // Counts the content without the size field: a mark of 100 and an end of 124 give 20.
    auto size = uint32_t(end - mark - 4);
    streamer->writeUInt32(size);
    streamer->seek(end, FStreamer::kSeekSet);
    return size;
}

uint32_t FSizedSection::beginRead()
{
    int64_t start = streamer->tell();
    uint32_t size = 0;
    streamer->readUInt32(&size);
    // In reading, the mark is the end of the section: a start of 100 and a size of 20 give 124. An
    // unreadable size counts as 0.
    mark = start + int64_t(size) + 4;
    return size;
}

// Skips what the reader left unread, so whatever follows the section is found even if the reader
// knows only part of its content.
void FSizedSection::endRead()
{
    if (mark >= 0)
        streamer->seek(mark, FStreamer::kSeekSet);
}

// ---------------------------------------------------------------------------
// FIBStreamAdapter

int64_t FIBStreamAdapter::read(void* buffer, int64_t count)
{
    if (!stream || count <= 0)
        return 0;
    // Starts at 0 because the stream may leave it untouched, as FStream::read() does at the end.
    // The result code is ignored; the count alone tells the outcome. Requests above INT32_MAX are
    // cut short.
    int32_t done = 0;
    stream->read(buffer, int32_t(std::min<int64_t>(count, INT32_MAX)), &done);
    return done;
}

int64_t FIBStreamAdapter::write(const void* buffer, int64_t count)
{
    if (!stream || count <= 0)
        return 0;
    int32_t done = 0;
    stream->write(buffer, int32_t(std::min<int64_t>(count, INT32_MAX)), &done);
    return done;
}

int64_t FIBStreamAdapter::seek(int64_t offset, int32_t mode)
{
    // Stays -1 without a stream, which FStream::seek() reports as a failure.
    int64_t position = -1;
    if (stream)
        stream->seek(offset, mode, &position);
    return position;
}

int64_t FIBStreamAdapter::tell()
{
    int64_t position = 0;
    if (stream)
        stream->tell(&position);
    return position;
}
