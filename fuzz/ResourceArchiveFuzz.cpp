// The resource archive reader over arbitrary file bytes, read from memory.
// Whatever the trailer and directory claim, opening either fails or gives a
// tree whose entries read within their stored sizes; folders are walked and
// every file entry is read through its window (or its decompressing stream).
#include <cstdint>
#include <string>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FPath.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/persistence/PZlibEngine.h"

namespace resourcearchivefuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Bounds the work of one input: bytes read in all and entries visited.
constexpr int64_t kReadLimit = 8 << 20;
constexpr int32_t kEntryLimit = 4096;

struct Walk
{
    FResourceArchive& archive;
    int64_t readTotal = 0;
    int32_t entries = 0;

    void visit(FFileArchiveNode* folder, int32_t depth)
    {
        check(depth <= 300);
        for (FFileArchiveNode* node : folder->getChildren()) {
            if (++entries > kEntryLimit || readTotal > kReadLimit)
                return;
            check(node->getParent() == folder);
            if (node->isFolder()) {
                visit(node, depth + 1);
                continue;
            }
            FPath* path = node->makeArchivePath();
            check(path != nullptr);
            // Names from a damaged file may repeat: the path reaches the first
            // of them, or (through a file of a folder's name) none.
            FFileArchiveNode* found = archive.findNode(path);
            FStream* stream = found ? archive.openStream(path, kOpenReadShared, nullptr) : nullptr;
            if (stream) {
                auto* entry = cmCast<FResourceEntry>(found);
                check(entry != nullptr);
                const bool compressed = (entry->getEntryFlags() & kResourceCompressed) != 0;
                char buffer[4096];
                int64_t got = 0;
                int64_t sum = 0;
                while (readTotal < kReadLimit && (got = stream->read(buffer, sizeof buffer)) > 0) {
                    sum += got;
                    readTotal += got;
                }
                if (!compressed)
                    check(sum <= entry->getSize());
                archive.closeStream(stream);
            }
            path->removeReference();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        registerZlibEngine();
        FResourceArchive::setShowErrors(false);
        return true;
    }();
    (void)once;
    if (size > (64u << 20))
        return 0;

    auto* memory = new FMemoryStream(const_cast<uint8_t*>(data), int32_t(size));
    auto* archive = new FResourceArchive(memory);
    memory->removeReference(); // the archive holds it
    if (archive->open()) {
        check(archive->getRoot() != nullptr);
        Walk walk{*archive};
        walk.visit(archive->getRoot(), 0);
        archive->close();
    }
    archive->removeReference();
    return 0;
}

} // namespace resourcearchivefuzz
