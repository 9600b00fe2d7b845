/*
 * Turns a byte stream into zlib data and back, moving everything through one 64 KB buffer per
 * object. The compressor is driven as init, any number of writes, then finish, which alone emits
 * the tail of the stream; the decompressor as init, reads until 0 or -1, then end. Both keep an
 * active flag that says whether zlib holds state to free, and a failed flag that refuses further
 * data until the next successful init. The engine creates these objects, and its factory is
 * entered in the component registry once per process.
 */
#include "framework/persistence/PZlibEngine.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "framework/core/FInitializer.h"
#include "framework/foundation/FComponentRegistry.h"

namespace {

constexpr uInt kBufferSize = 65536;

// zlib passes a count and an element size; the product is checked by division first, so a wrapped
// multiplication cannot yield a block that is too small. Z_NULL makes zlib report a memory error.
voidpf allocateForZlib(voidpf, uInt items, uInt size)
{
    if (size != 0 && items > SIZE_MAX / size)
        return Z_NULL;
    return std::malloc(size_t(items) * size);
}

void freeForZlib(voidpf, voidpf block)
{
    std::free(block);
}

// Must run before deflateInit or inflateInit, because both read the allocator fields.
void prepareStream(z_stream& stream, void* owner)
{
    std::memset(&stream, 0, sizeof stream);
    stream.zalloc = &allocateForZlib;
    stream.zfree = &freeForZlib;
    stream.opaque = owner;
}

// Gives null instead of throwing when memory is short; the init methods test for that, since a
// constructor cannot report it.
std::unique_ptr<Bytef[]> newBuffer()
{
    return std::unique_ptr<Bytef[]>(new (std::nothrow) Bytef[kBufferSize]);
}

} // namespace

// ---------------------------------------------------------------------------
// Compressor

class PZLibComp final : public ICompressor
{
public:
    PZLibComp() : buffer(newBuffer()) { prepareStream(stream, this); }
    // The owner finishes first; an unfinished deflate state is still freed.
    ~PZLibComp() override
    {
        if (active)
            deflateEnd(&stream);
    }

    bool init(FStream* target, float level) override
    {
        if (active || !target || !buffer)
            return false;
        // The level scale's 1.0 is deflate's 9; beyond what an int holds
        // nothing is a valid level.
        const float scaled = level * 9.0f;
        // Written as a negated range test so that NaN is refused too. The cast then truncates
        // toward zero: 0.7 gives 6.3 and so level 6, while -0.2 gives -1.8 and so -1, zlib's
        // default level.
        if (!(scaled > -2.0f && scaled < 10.0f))
            return false;
        sink = target;
        stream.next_out = buffer.get();
        stream.avail_out = kBufferSize;
        if (deflateInit(&stream, int(scaled)) != Z_OK)
            return false;
        active = true;
        failed = false;
        return true;
    }

    bool write(const void* data, int32_t size) override
    {
        if (!active || failed || size < 0 || (size > 0 && !data))
            return false;
        stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        stream.avail_in = uInt(size);
        while (stream.avail_in > 0) {
            const uInt inBefore = stream.avail_in, outBefore = stream.avail_out;
            const int result = deflate(&stream, Z_NO_FLUSH);
            // With input left and room in the buffer deflate must move at least one of the two
            // counts; stopping otherwise keeps the loop finite.
            if (result != Z_OK || (stream.avail_in == inBefore && stream.avail_out == outBefore)) {
                failed = true;
                break;
            }
            // Only a full buffer goes to the sink, so after a small write the compressed bytes may
            // still wait here or inside zlib until finish.
            if (stream.avail_out == 0 && !drainOutput()) {
                failed = true;
                break;
            }
        }
        // The input belongs to the caller and may be gone after the return, so no pointer to it is
        // kept.
        stream.next_in = Z_NULL;
        stream.avail_in = 0;
        return !failed;
    }

    // Frees the deflate state on success and failure alike, after which init may be called again.
    // After a failed write the loop is skipped and the result is false.
    bool finish() override
    {
        if (!active)
            return false;
        bool ended = false;
        while (!failed) {
            const int result = deflate(&stream, Z_FINISH);
            if (result == Z_STREAM_END) {
                ended = drainOutput();
                break;
            }
            // Not done: the buffer is full and must make room.
            if ((result == Z_OK || result == Z_BUF_ERROR) && stream.avail_out == 0) {
                if (!drainOutput())
                    failed = true;
                continue;
            }
            failed = true;
        }
        deflateEnd(&stream);
        active = false;
        return ended && !failed;
    }

private:
    // Hands the used part of the buffer to the sink; false when the sink did
    // not take all of it.
    bool drainOutput()
    {
        // With 65000 bytes still free, 536 are used and written.
        const int64_t used = int64_t(kBufferSize - stream.avail_out);
        if (used > 0 && sink->write(buffer.get(), used) != used)
            return false;
        stream.next_out = buffer.get();
        stream.avail_out = kBufferSize;
        return true;
    }

    z_stream stream;
    std::unique_ptr<Bytef[]> buffer;
    FStream* sink = nullptr;
    bool active = false;
    bool failed = false;
};

// ---------------------------------------------------------------------------
// Decompressor

class PZLibDecomp final : public IDecompressor
{
public:
    PZLibDecomp() : buffer(newBuffer()) { prepareStream(stream, this); }
    ~PZLibDecomp() override
    {
        if (active)
            inflateEnd(&stream);
    }

    bool init(FStream* from) override
    {
        if (active || !from || !buffer)
            return false;
        source = from;
        const int64_t got = source->read(buffer.get(), kBufferSize);
        if (got <= 0)
            return false;
        // Clears what an earlier run left in the stream, as init may follow end on the same
        // object.
        prepareStream(stream, this);
        stream.next_in = buffer.get();
        stream.avail_in = uInt(got);
        if (inflateInit(&stream) != Z_OK)
            return false;
        active = true;
        failed = ended = sourceDrained = false;
        return true;
    }

    // Returns fewer bytes than asked only at the end of the stream, and 0 from then on. On -1,
    // bytes already placed in the target by this call are not counted.
    int32_t read(void* target, int32_t size) override
    {
        if (!active || failed || size < 0 || (size > 0 && !target))
            return -1;
        if (ended || size == 0)
            return 0;
        stream.next_out = static_cast<Bytef*>(target);
        stream.avail_out = uInt(size);
        while (stream.avail_out > 0) {
            if (stream.avail_in == 0 && !sourceDrained) {
                const int64_t got = source->read(buffer.get(), kBufferSize);
                if (got < 0)
                    return fail();
                if (got == 0) {
                    // inflate is still called without new input, since it may hold output that did
                    // not fit before.
                    sourceDrained = true;
                } else {
                    stream.next_in = buffer.get();
                    stream.avail_in = uInt(got);
                }
            }
            const uInt inBefore = stream.avail_in, outBefore = stream.avail_out;
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                ended = true;
                break;
            }
            // Anything but progress ends here, so nothing can loop forever:
            // a preset dictionary we cannot supply, damaged data, or data
            // that stops before the stream's end (no input left, no output).
            if (result != Z_OK || (stream.avail_in == inBefore && stream.avail_out == outBefore))
                return fail();
        }
        // A request for 1000 bytes that leaves 400 unfilled returns 600.
        const int32_t produced = size - int32_t(stream.avail_out);
        stream.next_out = Z_NULL;
        stream.avail_out = 0;
        return produced;
    }

    // Needed after a failed read as well, because the inflate state stays allocated. True does not
    // mean that the stream was read to its end.
    bool end() override
    {
        if (!active)
            return false;
        active = false;
        return inflateEnd(&stream) == Z_OK;
    }

private:
    int32_t fail()
    {
        failed = true;
        return -1;
    }

    z_stream stream;
    FStream* source = nullptr;
    std::unique_ptr<Bytef[]> buffer;
    bool active = false;
    bool failed = false;
    bool ended = false;
    bool sourceDrained = false;
};

// ---------------------------------------------------------------------------
// Engine and registration

ICompressor* PZlibEngine::createCompressor(float)
{
    // The level is ignored here; it takes effect when passed to init.
    return new (std::nothrow) PZLibComp;
}

IDecompressor* PZlibEngine::createDecompressor()
{
    return new (std::nothrow) PZLibDecomp;
}

namespace {

CmObject* createZlibEngine(CmObject*, FComponentDescription*)
{
    return new (std::nothrow) PZlibEngine;
}

} // namespace

bool registerZlibEngine()
{
    // Lets the start-up hook and direct callers both come here, even from several threads, without
    // a second registration.
    static std::once_flag once;
    std::call_once(once, [] {
        if (FComponentRegistry* registry = getComponentRegistry())
            registry->registerComponent(kCompressionEngineCategory, PZlibEngine::kComponentName,
                                        kUnlimitedCardinality, &createZlibEngine, &PZlibEngine::kClassId);
    });
    return true;
}

namespace {
FPreInitializer zlibEngineHook(&registerZlibEngine, "PZlibCompressor");
} // namespace
