/*
 * Runs data through a compression engine on its way to or from an inner stream, and builds
 * whole-stream compress, decompress, estimate and expand operations on that. Opening a stream
 * picks one direction and creates the compressor or decompressor; read and write then hand it
 * pieces and advance position, which counts uncompressed bytes. Unless the decompressor can seek
 * by itself, seeking is made of rewind and reads that are thrown away. A writer has to call
 * finishWriting to learn whether the compressed data ended properly, since the destructor finishes
 * as well but drops the result.
 */
#include "framework/persistence/FCompressionStream.h"

#include <algorithm>
#include <memory>
#include <new>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FComponentRegistry.h"
#include "framework/persistence/FStreamCounter.h"
#include "framework/persistence/UProgressHook.h"

namespace {

// Engine calls take 32-bit sizes; larger transfers go in pieces.
constexpr int64_t kMaxPiece = int64_t(1) << 30;
constexpr int32_t kTransferBlock = 65536;
constexpr int32_t kEstimateBlock = 8192;

std::unique_ptr<uint8_t[]> newBlock(size_t size)
{
    // Gives null instead of throwing when memory runs out, so callers test the block before using
    // it.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

// The hook's progress for a running byte count; true when the user cancelled.
bool reportProgress(UProgressHook* progress, int64_t total)
{
    if (!progress)
        return false;
    // A divisor of 0 or less counts as 1, which keeps the division below valid.
    const int32_t scale = std::max<int32_t>(progress->getDivisor(), 1);
    // Clamped because the hook takes 32 bits: with a divisor of 1, a total of 3 GiB is reported as
    // INT32_MAX.
    progress->setProgress(int32_t(std::min<int64_t>(total / scale, INT32_MAX)));
    return progress->isCanceled();
}

} // namespace

// ---------------------------------------------------------------------------
// Engines

bool FCompressionEngine::hasClassId(const FUID& classId) const
{
    FUID own;
    getClassId(own);
    return own == classId;
}

FCompressionEngine* findDefaultCompressionEngine()
{
    FComponentRegistry* registry = getComponentRegistry();
    if (!registry)
        return nullptr;
    const int32_t count = registry->countComponentsInCategory(kCompressionEngineCategory);
    for (int32_t index = 0; index < count; ++index) {
        CmObject* object = registry->createComponentInCategory(nullptr, kCompressionEngineCategory, index);
        if (!object)
            continue;
        auto* engine = cmCast<FCompressionEngine>(object);
        // The flags must equal 1 exactly, so an engine that also sets kAlwaysApply (1 + 2 = 3) is
        // passed over. The reference from the registry goes to the caller with the engine;
        // rejected objects are released below.
        if (engine && engine->getFlags() == FCompressionEngine::kGeneralPurpose)
            return engine;
        object->removeReference();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// FCompressionStream

FCompressionStream::FCompressionStream(FStream* inner, const FUID& engineClassId) : inner(inner)
{
    if (inner)
        inner->addReference();
    if (FComponentRegistry* registry = getComponentRegistry()) {
        CmObject* object = registry->createComponentById(this, engineClassId);
        // The reference that came with the new object becomes this stream's own and is dropped in
        // the destructor. An object that is not an engine is released here, as nothing else would
        // hold it.
        engine = cmCast<FCompressionEngine>(object);
        if (!engine && object)
            object->removeReference();
    }
}

FCompressionStream::FCompressionStream(FStream* inner, FCompressionEngine* given) : inner(inner)
{
    if (inner)
        inner->addReference();
    if (given) {
        given->addReference();
        engine = given;
    } else {
        // The default engine already arrives with one reference, so none is added as for a given
        // engine.
        engine = findDefaultCompressionEngine();
    }
}

FCompressionStream::~FCompressionStream()
{
    // The engine's objects go before the engine: an engine from a module may
    // take its code with it.
    if (compressor) {
        compressor->finish();
        delete compressor;
    }
    if (decompressor) {
        decompressor->end();
        delete decompressor;
    }
    if (engine)
        engine->removeReference();
    // The inner stream goes last because finishing the compressor above may still write to it.
    if (inner)
        inner->removeReference();
}

bool FCompressionStream::openForWriting(float level)
{
    if (!engine || !inner || compressor || decompressor)
        return false;
    compressor = engine->createCompressor(level);
    if (!compressor)
        return false;
    // A failed start leaves no compressor behind, so the stream counts as unopened and may be
    // opened again.
    if (!compressor->init(inner, level)) {
        delete compressor;
        compressor = nullptr;
        return false;
    }
    return true;
}

bool FCompressionStream::openForReading(int32_t size)
{
    expectedSize = size;
    if (!engine || !inner || compressor || decompressor)
        return false;
    decompressor = engine->createDecompressor();
    if (!decompressor)
        return false;
    // Taken before init, which may already read from the inner stream; rewind returns to this
    // point. A negative answer from tell counts as 0.
    innerStart = std::max<int64_t>(inner->tell(), 0);
    if (!decompressor->init(inner)) {
        delete decompressor;
        decompressor = nullptr;
        return false;
    }
    return true;
}

bool FCompressionStream::finishWriting()
{
    if (!compressor)
        return false;
    // The compressor is deleted whether or not this succeeds, so the destructor will not finish it
    // a second time.
    const bool finished = compressor->finish();
    delete compressor;
    compressor = nullptr;
    return finished;
}

int64_t FCompressionStream::read(void* buffer, int64_t count)
{
    if (!decompressor || count < 0)
        return -1;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t total = 0;
    while (total < count) {
        int64_t wanted = count - total;
        if (expectedSize >= 0) {
            // The recorded size is where the data ends: anything beyond it is
            // damage, not content, so a small entry cannot expand without bound.
            if (position >= expectedSize) {
                if (total > 0)
                    break; // what was read is answered; the next read looks further
                uint8_t extra = 0;
                // One byte is probed past the recorded size: 0 means the data ends there properly,
                // while another byte or an error closes the stream for reading. With a size of
                // 100, a read of 150 answers 100, and only the following read makes this probe and
                // answers 0 or -1.
                if (decompressor->read(&extra, 1) != 0) {
                    decompressor->end();
                    delete decompressor;
                    decompressor = nullptr; // every later read fails too
                    return -1;
                }
                break;
            }
            wanted = std::min<int64_t>(wanted, expectedSize - position);
        }
        const int32_t piece = int32_t(std::min(wanted, kMaxPiece));
        const int32_t got = decompressor->read(bytes + total, piece);
        // An error answers -1 even when earlier pieces of this call succeeded; position still
        // includes those pieces.
        if (got < 0)
            return -1;
        total += got;
        position += got;
        if (got < piece)
            break;
    }
    return total;
}

int64_t FCompressionStream::write(const void* buffer, int64_t count)
{
    if (!compressor || count < 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t total = 0;
    while (total < count) {
        const int32_t piece = int32_t(std::min(count - total, kMaxPiece));
        // A refusal answers 0 for the whole call and leaves position unchanged, even if earlier
        // pieces were already taken.
        if (!compressor->write(bytes + total, piece))
            return 0;
        total += piece;
    }
    position += total;
    return total;
}

void FCompressionStream::skipForward(int64_t count)
{
    // Reading through read() keeps position and the size limit in force. The skip stops silently
    // at the end of the data or on an error, so seek's callers must compare the returned position
    // with their target.
    uint8_t scrap[4096];
    while (count > 0) {
        const int64_t got = read(scrap, std::min<int64_t>(count, sizeof scrap));
        if (got <= 0)
            return;
        count -= got;
    }
}

int64_t FCompressionStream::seek(int64_t offset, int32_t mode)
{
    if (decompressor && decompressor->canSeek(offset, mode)) {
        position = decompressor->seek(offset, mode);
        return position;
    }
    switch (mode) {
    case kSeekCurrent:
        skipForward(offset);
        return position;
    case kSeekSet:
        if (offset < 0)
            return position;
        // Compressed data only runs forward: an earlier target starts over
        // from the beginning and reads up to it.
        if (offset < position)
            rewind();
        // From position 500, a target of 800 skips 300 bytes; a target of 200 rewinds to 0 first
        // and then skips 200.
        skipForward(offset - position);
        return position;
    default:
        return position;
    }
}

void FCompressionStream::rewind()
{
    if (position == 0)
        return;
    if (decompressor) {
        if (decompressor->canSeek(0, kSeekSet))
            position = decompressor->seek(0, kSeekSet);
        // Still nonzero when the engine could not seek to the start itself. The decompressor is
        // then ended, the inner stream put back and init called, in that order, because init
        // begins at the inner stream's current position.
        if (position != 0) {
            decompressor->end();
            if (innerStart > 0)
                inner->seek(innerStart, kSeekSet);
            else
                inner->rewind();
            // A decompressor that cannot start again fails every later read.
            if (!decompressor->init(inner)) {
                delete decompressor;
                decompressor = nullptr;
            }
        }
    }
    position = 0;
}

// ---------------------------------------------------------------------------
// Whole-stream operations

bool compressStream(FStream& source, FStream& destination, FCompressionEngine* engine, float level,
                    UProgressHook* progress)
{
    releaseObjectPointer hold(new (std::nothrow) FCompressionStream(&destination, engine));
    auto* stream = static_cast<FCompressionStream*>(hold.get());
    if (!stream || !stream->getEngine() || !stream->openForWriting(level))
        return false;
    std::unique_ptr<uint8_t[]> block = newBlock(kTransferBlock);
    if (!block)
        return false;

    bool passed = true;
    int64_t total = 0;
    for (;;) {
        const int64_t got = source.read(block.get(), kTransferBlock);
        if (got < 0) {
            passed = false;
            break;
        }
        // The end of the source (got 0) passes through the same checks with put 0, so progress is
        // reported once more and a cancel at that point still makes the result false.
        const int64_t put = got > 0 ? stream->write(block.get(), got) : 0;
        total += got;
        if (reportProgress(progress, total)) {
            passed = false;
            break;
        }
        if (put != got) {
            passed = false;
            break;
        }
        if (got == 0)
            break;
    }
    // Even a cancelled compression leaves complete compressed data of what
    // was taken; its finish must succeed as well for the whole to succeed.
    const bool finished = stream->finishWriting();
    return passed && finished;
}

bool decompressStream(FStream& source, FStream& destination, FCompressionEngine* engine, UProgressHook* progress,
                      int32_t bufferSize)
{
    releaseObjectPointer hold(new (std::nothrow) FCompressionStream(&source, engine));
    auto* stream = static_cast<FCompressionStream*>(hold.get());
    // A size of -1 switches off the limit in read, so the loop below runs until the decompressor
    // reports the end of the data.
    if (!stream || !stream->getEngine() || !stream->openForReading(-1))
        return false;
    const int32_t size = bufferSize < 1 ? kTransferBlock : bufferSize;
    std::unique_ptr<uint8_t[]> block = newBlock(size_t(size));
    if (!block)
        return false;

    int64_t total = 0;
    for (;;) {
        const int64_t got = stream->read(block.get(), size);
        if (got < 0)
            return false;
        const int64_t put = got > 0 ? destination.write(block.get(), got) : 0;
        // Progress counts the bytes the destination took; a negative answer adds nothing and fails
        // the comparison below.
        total += std::max<int64_t>(put, 0);
        if (reportProgress(progress, total))
            return false;
        if (put != got)
            return false;
        if (got == 0)
            return true;
    }
}

float estimateCompressionRatio(FStream& source, FCompressionEngine* engine, float level)
{
    releaseObjectPointer holdCounter(new (std::nothrow) FStreamCounter);
    auto* counter = static_cast<FStreamCounter*>(holdCounter.get());
    if (!counter)
        return 1.0f;
    releaseObjectPointer hold(new (std::nothrow) FCompressionStream(counter, engine));
    auto* stream = static_cast<FCompressionStream*>(hold.get());
    if (!stream || !stream->openForWriting(level))
        return 1.0f;

    uint8_t block[kEstimateBlock];
    int64_t readTotal = 0;
    bool complete = true;
    // Short reads are gathered until 8192 bytes are reached, but each read may ask for a full
    // block: after a first read of 8191 bytes the total can reach 16383.
    while (readTotal < kEstimateBlock) {
        const int64_t got = source.read(block, kEstimateBlock);
        if (got <= 0)
            break;
        readTotal += got;
        if (stream->write(block, got) != got) {
            complete = false;
            break;
        }
    }
    // Finishing comes before the size is taken because the compressor may hold back output until
    // then. It stands first in the expression so that it runs even after a failed write.
    complete = stream->finishWriting() && complete;
    if (!complete || readTotal <= 0)
        return 1.0f;
    // For example, 8192 bytes that compress to 2048 give 0.25; data that grows gives more than 1.
    return float(counter->getSize()) / float(readTotal);
}

// ---------------------------------------------------------------------------
// ExpandedStreamView

ExpandedStreamView::ExpandedStreamView(FStream* stream) : stream(stream)
{
    auto* compressed = cmCast<FCompressionStream>(static_cast<CmObject*>(stream));
    // With a size that is unknown (-1) or 0 nothing is expanded, and get() hands out the stream
    // itself. The view takes no reference to it, so the stream must outlive the view.
    if (!compressed || compressed->getExpectedSize() <= 0)
        return;
    // The size comes with the stored data: the buffer grows as the bytes
    // arrive, so a false size costs no more than the data that is there.
    const int32_t expected = compressed->getExpectedSize();
    buffer = new (std::nothrow) CmBuffer(0);
    if (!buffer) {
        complete = false;
        return;
    }
    int64_t filled = 0;
    while (filled < expected) {
        // The target doubles from 65536 up to the expected size: 300000 bytes are read in stages
        // ending at 65536, 131072, 262144 and 300000.
        const int64_t stage = std::min<int64_t>(expected, std::max<int64_t>(kTransferBlock, filled * 2));
        buffer->setCapacity(uint32_t(stage));
        // A capacity other than the one asked for means the buffer could not grow, so reading
        // stops with what has arrived.
        if (buffer->getCapacity() != uint32_t(stage))
            break;
        const int64_t wanted = stage - filled;
        const int64_t got = compressed->read(buffer->getData() + filled, wanted);
        if (got > 0)
            filled += got;
        if (got != wanted)
            break;
    }
    complete = filled == expected;
    // Made even when the data fell short, covering just the bytes that came, so users of get()
    // should ask isComplete() as well.
    memory = new (std::nothrow) FMemoryStream(buffer->getData(), int32_t(filled));
}

ExpandedStreamView::~ExpandedStreamView()
{
    // The memory stream was built on the buffer's bytes, so it is released before the buffer.
    if (memory)
        memory->removeReference();
    if (buffer)
        buffer->removeReference();
}

FStream* ExpandedStreamView::get() const
{
    return memory ? static_cast<FStream*>(memory) : stream;
}
