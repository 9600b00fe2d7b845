// The typed reader and length-prefixed strings over a memory stream, in both
// byte orders. The first byte picks the byte order; after it the input is a
// script: an operation byte, then whatever that operation reads. Every value
// read is written to a second stream and read back, which must give the same
// value and the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/core/FArchive.h"
#include "framework/core/FByteBuffer.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FString.h"

namespace binaryreaderfuzz {

namespace {

// Runs the input as a small program against one reader. The entry point builds two streams: `in`
// holds the script and supplies operands, and `out` serves as scratch space. A loop takes an
// operation byte and either round-trips a value through `out` with `echo`, `scalar` or `array`, or
// exercises lines, sections, seeks, archives and the IBStream face directly on `in`. The
// operations share the position of `in`, so what one consumes decides where the next begins. Both
// streams must keep the same byte order, and a broken expectation ends in `check`.
class StreamOnlyArchive : public FArchive
{
public:
    explicit StreamOnlyArchive(FStream* stream) : FArchive(stream, false) {}
    // Objects and classes are refused, so the loads in operations 20 and 21 can draw only on plain
    // data from the stream.
    bool writeObjectEx(CmObject*, bool) override { return false; }
    CmObject* readObjectEx(const char*, bool) override { return nullptr; }
    bool writeClass(const CmClassRecord*) override { return false; }
    const CmClassRecord* readClass() override { return nullptr; }
};

void check(bool condition)
{
    // Trapping kills the process, which is how the fuzzer learns of a failure; unlike assert, it
    // does not depend on NDEBUG.
    if (!condition)
        __builtin_trap();
}

// Writes the value to the echo stream, reads it back and compares the bits.
template <class T>
void echo(FMemoryStream& out, const T& value, bool (FStreamer::*writer)(T), bool (FStreamer::*reader)(T*))
{
    int64_t at = out.tell();
    check((out.*writer)(value));
    // Going back to `at` and reading the value again leaves the position behind it, so the next
    // echo appends.
    out.seek(at, FStreamer::kSeekSet);
    T back{};
    check((out.*reader)(&back));
    check(std::memcmp(&back, &value, sizeof(T)) == 0);
}

template <class T>
void scalar(FMemoryStream& in, FMemoryStream& out, bool (FStreamer::*reader)(T*), bool (FStreamer::*writer)(T))
{
    T value{};
    if ((in.*reader)(&value))
        echo(out, value, writer, reader);
    else
        check(value == T{} || sizeof(T) == 1);
}

template <class T>
void array(FMemoryStream& in, FMemoryStream& out, bool (FStreamer::*reader)(T*, int32_t),
           bool (FStreamer::*writer)(const T*, int32_t))
{
    uint8_t count = 0;
    if (!in.readUChar8(&count))
        return;
    T values[32] = {};
    // Count byte 0 gives -1, 1 gives 0 and 32 gives 31, so negative and empty lengths are tried
    // and the 32 elements are never exceeded.
    int32_t n = count % 33 - 1; // -1 .. 31
    if (!(in.*reader)(values, n))
        return;
    int64_t at = out.tell();
    check((out.*writer)(values, n));
    out.seek(at, FStreamer::kSeekSet);
    T back[32] = {};
    check((out.*reader)(back, n));
    // A length of -1 cast to size_t would be enormous, so the bytes are compared only for positive
    // lengths.
    if (n > 0)
        check(std::memcmp(back, values, sizeof(T) * size_t(n)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    // A mutable copy, so nothing done through `in` can alter the fuzzer's const input; it has to
    // outlive `in`.
    std::vector<uint8_t> bytes(data, data + size);
    auto* in = new FMemoryStream(bytes.data(), int32_t(bytes.size()));
    auto* out = new FMemoryStream();
    uint8_t order = 0;
    in->readUChar8(&order);
    in->setByteOrder(int16_t(order & 1));
    out->setByteOrder(in->getByteOrder());

    // Seeks can make the script loop: operation 19 with offset -5 consumes five bytes and lands on
    // itself again. The step limit ends such runs.
    for (int step = 0; step < 4096; ++step) {
        uint8_t op = 0;
        if (!in->readUChar8(&op))
            break;
        switch (op % 24) {
        case 0: scalar<int16_t>(*in, *out, &FStreamer::readInt16, &FStreamer::writeInt16); break;
        case 1: scalar<uint16_t>(*in, *out, &FStreamer::readUInt16, &FStreamer::writeUInt16); break;
        case 2: scalar<int32_t>(*in, *out, &FStreamer::readInt32, &FStreamer::writeInt32); break;
        case 3: scalar<uint32_t>(*in, *out, &FStreamer::readUInt32, &FStreamer::writeUInt32); break;
        case 4: scalar<int64_t>(*in, *out, &FStreamer::readInt64, &FStreamer::writeInt64); break;
        case 5: scalar<uint64_t>(*in, *out, &FStreamer::readUInt64, &FStreamer::writeUInt64); break;
        case 6: {
            // Floats compare by their bits (NaN payloads included).
            float value = 0;
            if (in->readFloat(&value))
                echo(*out, value, &FStreamer::writeFloat, &FStreamer::readFloat);
            break;
        }
        case 7: {
            double value = 0;
            if (in->readDouble(&value))
                echo(*out, value, &FStreamer::writeDouble, &FStreamer::readDouble);
            break;
        }
        case 8: scalar<bool>(*in, *out, &FStreamer::readBool, &FStreamer::writeBool); break;
        case 9: scalar<char>(*in, *out, &FStreamer::readChar8, &FStreamer::writeChar8); break;
        case 10: array<int16_t>(*in, *out, &FStreamer::readInt16Array, &FStreamer::writeInt16Array); break;
        case 11: array<uint32_t>(*in, *out, &FStreamer::readUInt32Array, &FStreamer::writeUInt32Array); break;
        case 12: array<int64_t>(*in, *out, &FStreamer::readInt64Array, &FStreamer::writeInt64Array); break;
        case 13: array<double>(*in, *out, &FStreamer::readDoubleArray, &FStreamer::writeDoubleArray); break;
        case 14: {
            char* text = in->readLengthString();
            // The strings come from the C heap and belong to the caller, hence std::free for both.
            if (text) {
                int64_t at = out->tell();
                check(out->writeLengthString(text));
                out->seek(at, FStreamer::kSeekSet);
                char* back = out->readLengthString();
                check(back && std::strcmp(back, text) == 0);
                std::free(back);
                std::free(text);
            }
            break;
        }
        case 15: {
            FString text;
            if (text.readFromStream(*in)) {
                int64_t at = out->tell();
                check(text.writeToStream(*out));
                out->seek(at, FStreamer::kSeekSet);
                FString back;
                check(back.readFromStream(*out) && back.compareString(text, kCompareExact) == 0);
            }
            break;
        }
        case 16: {
            char line[64];
            uint8_t n = 0;
            in->readUChar8(&n);
            // The size passed runs from 0 to 64, the whole array; the length must stay below 64,
            // leaving room for a terminator.
            int64_t length = in->readLine(line, n % 65);
            check(length >= 0 && length < 64);
            break;
        }
        case 17: {
            FByteBuffer line;
            uint8_t mode = 0;
            in->readUChar8(&mode);
            int64_t before = in->tell();
            if (in->readTextLine(line, mode & 1)) {
                // A successful read has to advance, or a caller looping over lines would never
                // finish.
                check(in->tell() > before);
                check(line.getData() == nullptr || line.getData()[line.getLength()] == 0);
            }
            break;
        }
        case 18: {
            FSizedSection section(*in);
            uint32_t length = section.beginRead();
            (void)length;
            section.endRead();
            // The section length comes from the input and may point past the end; the position is
            // then pulled back to the end.
            if (in->tell() > in->getSize())
                in->seek(0, FStreamer::kSeekEnd);
            break;
        }
        case 19: {
            int32_t offset = 0;
            in->readInt32(&offset);
            // The remainder keeps its sign, so moves stay within -63 to 63: -70 becomes -6.
            in->seek(offset % 64, FStreamer::kSeekCurrent);
            if (in->tell() < 0)
                in->rewind();
            break;
        }
        case 20: {
            StreamOnlyArchive archive(in);
            FMemoryStream loaded;
            loaded.load(archive);
            // Checked whether or not the load succeeded: a length claimed in the data must not
            // yield more than the input holds.
            check(loaded.getSize() <= in->getSize());
            break;
        }
        case 21: {
            StreamOnlyArchive archive(in);
            CmBuffer loaded;
            loaded.load(archive);
            check(loaded.getLength() <= loaded.getCapacity());
            break;
        }
        case 22: {
            IBStream* face = in->getIBStream();
            char buffer[16];
            int32_t got = 0;
            uint8_t n = 0;
            in->readUChar8(&n);
            // Success must mean at least one byte, so a request for 0 bytes may not answer
            // kResultOk.
            if (face->read(buffer, n % 17, &got) == kResultOk)
                check(got > 0 && got <= n % 17);
            break;
        }
        default: {
            // Reached only by remainder 23. Both streams flip together, since later echoes rely on
            // equal orders.
            in->setByteOrder(int16_t(in->getByteOrder() ^ 1));
            out->setByteOrder(in->getByteOrder());
            break;
        }
        }
        // The echo stream's content is only ever compared just after writing.
        if (out->getSize() > (1 << 16)) {
            // Emptying the stream bounds its memory over a long script, and rewinding makes the
            // next echo start at 0.
            out->setSize(0);
            out->rewind();
        }
    }
    in->release();
    out->release();
    return 0;
}

} // namespace binaryreaderfuzz
