#include "sampler/files/VstChunkWriter.h"

#include <algorithm>
#include <memory>
#include <new>

#include "framework/foundation/FComponentRegistry.h"
#include "framework/persistence/FCompressionStream.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstStreamWrapper.h"

namespace {

constexpr int64_t kPiece = 65536;
constexpr int64_t kSmallChunk = 16384;
constexpr int64_t kInflationGuess = 128;
// The engine's level range is 0..1; the zlib engine makes deflate level 4 of it.
constexpr float kChunkLevel = 0.5f;

// Copies what is left of the source to the target; true when all of it arrived.
bool copyRest(VstFileStream& from, VstFileStream& to)
{
    std::unique_ptr<char[]> piece(new (std::nothrow) char[kPiece]);
    if (!piece)
        return false;
    for (;;) {
        const int64_t got = from.read(piece.get(), kPiece);
        if (got <= 0)
            return got == 0;
        if (to.write(piece.get(), got) != got)
            return false;
    }
}

// The inflated content of an "OpaZ" body: refuses to grow past the bound and
// doubles its memory, so a big body costs few copies.
class InflatedContent : public VstStreamWrapper
{
public:
    explicit InflatedContent(VstMemoryStream* target) : VstStreamWrapper(target), target(target) {}

    int64_t write(const void* buffer, int64_t count) override
    {
        if (count > kMaxChunkContent - target->getSize())
            return -1;
        // Doubling, but never past the bound: a bomb costs no more memory
        // than the largest real content.
        const int64_t capacity = target->getCapacity();
        if (target->getSize() + count > capacity)
            target->setBlockSize(std::min(std::max(target->getBlockSize(), capacity), kMaxChunkContent - capacity));
        return VstStreamWrapper::write(buffer, count);
    }

private:
    VstMemoryStream* target;
};

} // namespace

FCompressionEngine* createChunkEngine()
{
    if (FComponentRegistry* registry = getComponentRegistry()) {
        CmObject* object = registry->createComponentByKeys(nullptr, kCompressionEngineCategory, kChunkEngineName);
        if (auto* engine = cmCast<FCompressionEngine>(object))
            return engine;
        if (object)
            object->removeReference();
    }
    return findDefaultCompressionEngine();
}

// ---------------------------------------------------------------------------
// Writer

VstChunkWriter::VstChunkWriter(VstFileStream& destination, int32_t mode)
    : destination(&destination), mode(mode), ownsSource(true)
{
    auto* content = new VstMemoryStream;
    source = content;
    if (source) {
        source->setByteSwapped(destination.isByteSwapped());
        if (destination.getBlockSize() > 0)
            source->setBlockSize(destination.getBlockSize());
        content->setDoubling(true);
    }
    markerWritten =
        destination.writeUInt32(mode == kModeCompressed ? kChunkMarkerCompressed : kChunkMarkerPlain);
}

VstChunkWriter::VstChunkWriter(VstFileStream& destination, VstFileStream& given, int32_t mode)
    : destination(&destination), source(&given), mode(mode), ownsSource(false)
{
    markerWritten =
        destination.writeUInt32(mode == kModeCompressed ? kChunkMarkerCompressed : kChunkMarkerPlain);
}

VstChunkWriter::~VstChunkWriter()
{
    if (ownsSource && source)
        source->removeReference();
}

bool VstChunkWriter::write(FCompressionEngine* given)
{
    if (written || !source)
        return false;
    written = true;
    // What the reader would refuse is not written either.
    if (source->getSize() > kMaxChunkContent) {
        if (ownsSource) {
            source->removeReference();
            source = nullptr;
        }
        return false;
    }
    source->rewind();
    bool passed = markerWritten;
    if (mode == kModeCompressed) {
        releaseObjectPointer made(given ? nullptr : createChunkEngine());
        FCompressionEngine* engine = given ? given : static_cast<FCompressionEngine*>(made.get());
        releaseObjectPointer from(new (std::nothrow) VstStreamWrapper(source));
        releaseObjectPointer to(new (std::nothrow) VstStreamWrapper(destination));
        passed = passed && engine && from.get() && to.get() &&
                 compressStream(*static_cast<FStream*>(from.get()), *static_cast<FStream*>(to.get()), engine,
                                kChunkLevel, nullptr);
    } else {
        passed = copyRest(*source, *destination) && passed;
    }
    if (ownsSource) {
        source->removeReference();
        source = nullptr;
    }
    return passed;
}

// ---------------------------------------------------------------------------
// Reader

VstChunkReader::VstChunkReader(VstFileStream& given) : stream(&given)
{
    const int64_t start = stream->tell();
    uint32_t first = 0;
    if (!stream->readUInt32(&first) || (first != kChunkMarkerPlain && first != kChunkMarkerCompressed)) {
        stream->seek(start, 0);
        return;
    }
    marker = first;
    decoded = new VstMemoryStream;
    if (!decoded) {
        complete = false;
        return;
    }
    decoded->setByteSwapped(stream->isByteSwapped());
    const int64_t size = stream->getSize();
    if (marker == kChunkMarkerCompressed) {
        // Inflated content is usually a few times the body; twice it keeps the growth steps few.
        if (size > kSmallChunk)
            decoded->setBlockSize(std::min(size * 2, kMaxChunkContent));
        // A program's zones inflate to a hundred times their body and more:
        // room for that, committed only where written, spares the copies
        // and the page faults of growing (a failed reservation grows as before).
        if (size > kSmallChunk)
            decoded->reserveUntouched(std::min(size * kInflationGuess, kMaxChunkContent));
        releaseObjectPointer engine(createChunkEngine());
        releaseObjectPointer from(new (std::nothrow) VstStreamWrapper(stream));
        releaseObjectPointer to(new (std::nothrow) InflatedContent(decoded));
        complete = engine.get() && from.get() && to.get() &&
                   decompressStream(*static_cast<FStream*>(from.get()), *static_cast<FStream*>(to.get()),
                                    static_cast<FCompressionEngine*>(engine.get()), nullptr, int32_t(kPiece));
    } else {
        if (size > kSmallChunk)
            decoded->setBlockSize(size);
        complete = copyRest(*stream, *decoded);
    }
    complete = complete && decoded->isOpen();
    decoded->rewind();
}

VstChunkReader::~VstChunkReader()
{
    if (decoded)
        decoded->removeReference();
}

VstFileStream* VstChunkReader::getStream() const
{
    return decoded ? static_cast<VstFileStream*>(decoded) : stream;
}
