/*
 * Reads, writes and rebuilds one-file archives: a fixed header, the entries' data back to back,
 * then a directory of records and a trailer that ends the file. Reading starts at the end: open
 * finds the trailer, then the directory, and builds a tree of FResourceEntry nodes, in which
 * openStream later looks up the data. Writing runs create, then writeEntryData for each file, then
 * save, which appends the directory of the tree. rebuild copies the entries still in the tree into
 * a fresh archive and can put it in place of the old one. The tag table, default version and error
 * switch are shared by all archives.
 */
#include "framework/persistence/FResourceArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FComponentRegistry.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FVFileSystem.h"
#include "platform/Text.h"

CM_REGISTER_CLASS(FResourceArchive);
CM_REGISTER_CLASS(FResourceEntry);

namespace {

// A tag and the record version it stands for. The active mark matters only for writing:
// tagForVersion skips inactive tags, while versionOfTag still finds them, so files that carry one
// can be opened.
struct RegisteredTag
{
    int32_t tag;
    int16_t version;
    bool active;
};

// Held for every search and every addition, since adding to the vector can move its elements under
// a reader.
std::mutex tagLock;
std::vector<RegisteredTag>& tagTable()
{
    // Built on first use, so registerTag also works when a static initializer of another source
    // file calls it early.
    static std::vector<RegisteredTag> table;
    return table;
}

// 0 leaves the choice to save, which takes version 1 or 2 by whether an engine is set. Only values
// above 2 override that choice.
std::atomic<int16_t> defaultVersion{0};
std::atomic<bool> showErrors{true};

constexpr int32_t kCopyBlock = 65536;
// Given both to the estimate and to the compression itself, so the estimate judges the setting
// that is then used.
constexpr float kQuality = 0.5f;
// Folders nest no deeper than this in a directory we read.
constexpr int32_t kMaxFolderDepth = 256;

FNFileSystem* resourceFileSystem()
{
    return nativeFileSystem();
}

bool fitsInt32(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Reads directory records from the bytes read off the file; what lies
// beyond them reads as zero bytes, so a directory cut short ends in empty
// records instead of reading on.
class RecordReader
{
public:
    // Holds a reference, not a copy: the vector must outlive the reader.
    RecordReader(const std::vector<uint8_t>& bytes) : bytes(bytes) {}

    int32_t readInt32()
    {
        // Gathered unsigned, lowest byte first, so that shifting into the top bit is well defined.
        // The bytes 10 01 00 00 (hex) give 0x110, which is 272.
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(nextByte()) << (8 * i);
        return int32_t(value);
    }

    int64_t readInt64()
    {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value |= uint64_t(nextByte()) << (8 * i);
        return int64_t(value);
    }

    // Up to a 0 byte or a newline; the text is cut to 255 bytes at a
    // character boundary, and bytes that are not UTF-8 read as Windows-1252.
    // Paths are looked up by non-empty pieces without separators and outer
    // blanks, so a name read from a file is made one a path can reach.
    FString readName()
    {
        std::string raw;
        // Runs on to the terminator even when the name is already full. Stopping at 255 bytes
        // would leave the rest to be read as the next record's flags.
        while (position < bytes.size()) {
            uint8_t byte = bytes[position++];
            if (byte == 0 || byte == '\n')
                break;
            if (raw.size() < size_t(kResourceMaxNameSize))
                raw.push_back(byte == '/' || byte == '\\' ? '_' : char(byte));
        }
        // Trims spaces and tabs at both ends, so " a b " becomes "a b". A name that is empty or
        // all blanks becomes "_".
        const size_t first = raw.find_first_not_of(" \t");
        raw = first == std::string::npos ? std::string("_") : raw.substr(first, raw.find_last_not_of(" \t") - first + 1);
        std::string text = platform::repairUtf8(raw);
        // The limit is applied a second time because the repair can lengthen the text: one
        // Windows-1252 byte may become two or three bytes of UTF-8.
        if (text.size() > size_t(kResourceMaxNameSize)) {
            size_t cut = size_t(kResourceMaxNameSize);
            // Bytes of the form 10xxxxxx continue a character. If a two-byte character fills bytes
            // 254 and 255, the cut moves from 255 back to 254 and the whole character goes.
            while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
                --cut;
            text.resize(cut);
        }
        return FString(text.c_str());
    }

private:
    uint8_t nextByte() { return position < bytes.size() ? bytes[position++] : 0; }

    const std::vector<uint8_t>& bytes;
    size_t position = 0;
};

FResourceEntry* asEntry(FFileArchiveNode* node)
{
    return cmCast<FResourceEntry>(node);
}

// Where a name is written it ends at its 0 byte; a newline would end it
// early on reading and shift every later record.
FString storedName(const FString& name)
{
    // Works on a copy: the name in the tree keeps its newline and full length, and only the
    // written record differs.
    FString text(name);
    text.replaceChar('\n', '_');
    if (text.length() > kResourceMaxNameSize)
        text.resize(kResourceMaxNameSize);
    return text;
}

bool writeAll(FStream& stream, const void* data, int64_t size)
{
    // A short write counts as a failure. Size 0 succeeds without touching the stream.
    return size == 0 || stream.write(data, size) == size;
}

// Forces the file's bytes onto the disk before it replaces another.
bool syncFile(const FString& text)
{
    // A read-only descriptor is enough, because fsync covers the file's data whichever descriptor
    // wrote it. The writer must have flushed its own buffers before this.
    int fd = ::open(text.text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Looks through all depths, so a folder that holds nothing but empty folders counts as empty too.
bool subtreeHasFile(const FFileArchiveNode* node)
{
    for (const FFileArchiveNode* child : node->getChildren()) {
        if (!child->isFolder() || subtreeHasFile(child))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// FResourceEntry

FResourceEntry::FResourceEntry(bool folder, const char* text)
    : entryFlags(folder ? kResourceFolder : kResourceFile), name(text)
{
}

// ---------------------------------------------------------------------------
// Global settings and tags

void FResourceArchive::registerTag(int32_t tag, int16_t version, bool active)
{
    std::lock_guard<std::mutex> lock(tagLock);
    // Duplicates are not refused. Both searches run from the front, so the earliest matching entry
    // wins.
    tagTable().push_back({tag, version, active});
}

void FResourceArchive::setDefaultVersion(int16_t version)
{
    defaultVersion.store(version);
}

int16_t FResourceArchive::getDefaultVersion()
{
    return defaultVersion.load();
}

void FResourceArchive::setShowErrors(bool show)
{
    showErrors.store(show);
}

bool FResourceArchive::getShowErrors()
{
    return showErrors.load();
}

int32_t FResourceArchive::trailerSizeForVersion(int32_t version)
{
    // Version 1 ends in four 32-bit numbers: directory size, record count, trailer size and tag,
    // 16 bytes. From version 2 on, 32 characters of engine id stand before them, which makes 48.
    return version < 2 ? 16 : 48;
}

int32_t FResourceArchive::tagForVersion(int32_t version)
{
    {
        // An active registered tag goes before the built-in one of the same version. The inner
        // block releases the lock before the fallback below.
        std::lock_guard<std::mutex> lock(tagLock);
        for (const RegisteredTag& entry : tagTable())
            if (entry.active && entry.version == version)
                return entry.tag;
    }
    // Higher versions without a tag of their own share the version 3 tag. They read back correctly
    // because writeDirectory uses the same wide records for all versions from 3 up.
    if (version >= 3)
        return kResourceTagV3;
    return version == 2 ? kResourceTagV2 : kResourceTagV1;
}

int32_t FResourceArchive::versionOfTag(int32_t tag)
{
    // The built-in tags are tested before the table, so registering one of them again cannot
    // change how existing files are read.
    if (tag == kResourceTagV2)
        return 2;
    if (tag == kResourceTagV3)
        return 3;
    if (tag == kResourceTagV1)
        return 1;
    std::lock_guard<std::mutex> lock(tagLock);
    for (const RegisteredTag& entry : tagTable())
        if (entry.tag == tag)
            return entry.version;
    // 0 stands for an unknown tag, so a tag registered with version 0 is treated as unknown by
    // isKnownTag and open.
    return 0;
}

bool FResourceArchive::isKnownTag(int32_t tag)
{
    return versionOfTag(tag) != 0;
}

bool FResourceArchive::engineIdFromText(const char* text, int32_t length, FUID& out)
{
    if (!text || length != 32)
        return false;
    char buffer[33];
    std::memcpy(buffer, text, 32);
    buffer[32] = 0;
    // A 0 byte inside the 32 characters makes strlen stop short. This is how the blank field that
    // save writes without an engine is told from an id.
    if (std::strlen(buffer) != 32)
        return false;
    FUID id;
    if (!id.fromString(buffer) || id == FUID())
        return false;
    // Set only on success; on each failure the caller's id stays as it was.
    out = id;
    return true;
}

void FResourceArchive::engineIdToText(const FUID& id, char out[32])
{
    // The text is made in a buffer with room for the closing 0, then 32 characters are copied. The
    // result has no 0 byte at its end and must not be used as a C string.
    char buffer[33];
    id.toString(buffer);
    std::memcpy(out, buffer, 32);
}

namespace {

FFileType& resourceFileType()
{
    // One object for the whole run: the detector returns its address and the open handler is
    // registered under it.
    static FFileType type("Quillmark Resource File", "QRFF", "qrf");
    return type;
}

const FFileType* detectResourceFile(const uint8_t* data, int32_t count)
{
    // Only the header is compared here. A file cut short later on is still detected as this type,
    // and then refused by open.
    if (!data || count < kResourceHeaderSize)
        return nullptr;
    return std::memcmp(data, kResourceHeader, size_t(kResourceHeaderSize)) == 0 ? &resourceFileType() : nullptr;
}

FFileSystem* openResourceArchive(FPath* path)
{
    auto* archive = new (std::nothrow) FResourceArchive(path);
    if (!archive)
        return nullptr;
    // On failure open has already closed the file, so only the reference from new is left to drop.
    // On success that reference passes to the caller.
    if (!archive->open()) {
        archive->removeReference();
        return nullptr;
    }
    return archive;
}

bool registerResourceArchiveType()
{
    FResourceArchive::registerFileType();
    return true;
}

FPreInitializer resourceArchiveHook(&registerResourceArchiveType, "FResourceArchive");

} // namespace

void FResourceArchive::registerFileType()
{
    static std::once_flag once;
    // Later calls do nothing, so the start-up hook and a direct call can both happen. Inside, the
    // leading :: is needed because this method's own name hides the global function.
    std::call_once(once, [] {
        ::registerFileType(&resourceFileType());
        registerFileTypeDetector(&detectResourceFile);
        registerVfsHandler(&resourceFileType(), &openResourceArchive);
    });
}

const FFileType& FResourceArchive::getFileType()
{
    return resourceFileType();
}

// ---------------------------------------------------------------------------
// FResourceArchive

FResourceArchive::~FResourceArchive()
{
    if (engine)
        engine->removeReference();
    engine = nullptr;
}

FFileArchiveNode* FResourceArchive::newNode(bool folder)
{
    // Nodes made here are FResourceEntry objects, which asEntry needs for its cast to succeed.
    return new (std::nothrow) FResourceEntry(folder);
}

bool FResourceArchive::setCompressionEngine(const FUID* engineId)
{
    // The old engine goes first, so after a failure the archive has none rather than the previous
    // one.
    if (engine)
        engine->removeReference();
    engine = nullptr;
    FComponentRegistry* registry = getComponentRegistry();
    if (!registry)
        return false;
    CmObject* object = nullptr;
    // An id asks for exactly that component, with no fallback to another. Without an id the first
    // one in the compression category is taken.
    if (engineId)
        object = registry->createComponentById(nullptr, *engineId);
    else if (registry->countComponentsInCategory(kCompressionEngineCategory) > 0)
        object = registry->createComponentInCategory(nullptr, kCompressionEngineCategory, 0);
    // The reference from the creation passes to the engine member. An object of another class
    // fails the cast and is released below.
    engine = cmCast<FCompressionEngine>(object);
    if (!engine && object)
        object->removeReference();
    return engine != nullptr;
}

bool FResourceArchive::close()
{
    // The engine goes along with the stream, so an engine set before close is lost. create
    // therefore closes first and sets the engine afterwards.
    if (engine)
        engine->removeReference();
    engine = nullptr;
    return FFileArchive::close();
}

bool FResourceArchive::open()
{
    if (!FFileArchive::open())
        return false;
    // An archive made on a stream may be opened again: nothing of the last
    // reading stays.
    setRoot(nullptr);
    if (engine)
        engine->removeReference();
    engine = nullptr;
    FStream& in = *stream;
    in.setByteOrder(0);

    // Used for refusals from here on: it gives up the stream and the engine, so a failed open does
    // not keep the file open.
    auto fail = [this]() {
        close();
        return false;
    };

    char header[kResourceHeaderSize];
    if (in.seek(0, FStreamer::kSeekSet) != 0 || in.read(header, kResourceHeaderSize) != kResourceHeaderSize
        || std::memcmp(header, kResourceHeader, size_t(kResourceHeaderSize)) != 0)
        return fail();

    // Every number of the trailer is checked against the file's real size
    // before anything is read where it points.
    const int64_t fileSize = in.seek(0, FStreamer::kSeekEnd);
    // 16 is the smallest trailer, that of version 1. With at least that much behind the header,
    // the tag read below cannot overlap the header.
    if (fileSize < kResourceHeaderSize + 16)
        return fail();
    int32_t tag = 0;
    // The tag is the last four bytes of the file. It must be read first, because the version it
    // gives decides how long the trailer is.
    if (in.seek(fileSize - 4, FStreamer::kSeekSet) < 0 || !in.readInt32(&tag))
        return fail();
    const int32_t version = versionOfTag(tag);
    if (version == 0)
        return fail();
    // The length the version calls for, used to find the trailer. The read below replaces it with
    // the length stored in the file, which may be larger but not smaller.
    int32_t trailerSize = trailerSizeForVersion(version);
    if (fileSize < kResourceHeaderSize + trailerSize)
        return fail();
    if (in.seek(fileSize - trailerSize, FStreamer::kSeekSet) < 0)
        return fail();
    char engineText[32] = {};
    if (version >= 2 && in.read(engineText, 32) != 32)
        return fail();
    int32_t directorySize = 0;
    int32_t recordCount = 0;
    if (!in.readInt32(&directorySize) || !in.readInt32(&recordCount) || !in.readInt32(&trailerSize))
        return fail();
    // The least bytes a record can take: flags, offset, size and the 0 of an empty name, so
    // 4+8+8+1 or 4+4+4+1. A version 1 directory of 130 bytes can claim at most 10 records, which
    // bounds the loop below.
    const int32_t minRecord = version >= 3 ? 21 : 13;
    if (directorySize < 0 || recordCount < 0 || trailerSize < trailerSizeForVersion(version)
        || int64_t(directorySize) + trailerSize > fileSize - kResourceHeaderSize
        || int64_t(recordCount) * minRecord > directorySize)
        return fail();
    // Counted back from the end: with 1000 bytes in the file, a directory of 100 and a trailer of
    // 48, the records start at 852. The check above keeps this at or behind the header.
    const int64_t directoryStart = fileSize - directorySize - trailerSize;

    FUID engineId;
    // Without a readable id the archive opens with no engine. With an id whose engine cannot be
    // made the whole archive is refused, even if some of its entries are stored plain.
    if (version >= 2 && engineIdFromText(engineText, 32, engineId)) {
        if (!setCompressionEngine(&engineId)) {
            close();
            if (showErrors.load())
                showQuestionAlert(translateText("Resource File Error: Compression not supported!"),
                                  translateText("OK"), nullptr);
            return false;
        }
    }

    // The size was checked against the file, so this is bounded by what is there.
    std::vector<uint8_t> directory(static_cast<size_t>(directorySize));
    if (in.seek(directoryStart, FStreamer::kSeekSet) != directoryStart
        || in.read(directory.data(), directorySize) != directorySize)
        return fail();

    auto* top = new (std::nothrow) FResourceEntry(true, "");
    if (!top)
        return fail();
    // The tree owns the nodes from here on, so leaving through fail in the middle of the directory
    // does not leak those already added.
    setRoot(top);
    RecordReader reader(directory);
    int32_t remaining = recordCount;
    // The path of open folders, innermost last; new records go into the last one. The pointers are
    // borrowed from the tree.
    std::vector<FResourceEntry*> folders{top};
    // Ends when the count is used up, or when a ".." too many closes the top folder; records after
    // that are ignored.
    while (remaining > 0 && !folders.empty()) {
        --remaining;
        const int32_t recordFlags = reader.readInt32();
        int64_t offset = 0;
        int64_t stored = 0;
        if (version >= 3) {
            offset = reader.readInt64();
            stored = reader.readInt64();
        } else {
            offset = reader.readInt32();
            stored = reader.readInt32();
        }
        // Only compressed records carry a third number. Reading it for others, or missing it here,
        // would shift every record that follows.
        int64_t uncompressed = stored;
        if ((recordFlags & kResourceCompressed) != 0)
            uncompressed = version >= 3 ? reader.readInt64() : int64_t(reader.readInt32());
        FString name = reader.readName();

        FResourceEntry* current = folders.back();
        if ((recordFlags & kResourceFolder) != 0) {
            // Closes the current folder and adds no node. The records "a" (a folder), "x", "..",
            // "y" put x inside a, and y beside a.
            if (name.equals("..")) {
                folders.pop_back();
                continue;
            }
            // The stack includes the top folder, so 256 nested folders pass and the next is
            // refused. The walks over the tree call themselves once per level, so this also bounds
            // their call depth.
            if (int32_t(folders.size()) > kMaxFolderDepth)
                return fail();
            auto* folder = new (std::nothrow) FResourceEntry(true, name.text());
            if (!folder)
                return fail();
            folder->setEntryFlags(recordFlags);
            current->addChild(folder);
            folders.push_back(folder);
            continue;
        }
        // A record that is neither folder nor file is passed over. Its fields have been read by
        // now, so the next record still starts in the right place.
        if ((recordFlags & kResourceFile) == 0)
            continue;
        // Data that would lie outside the data area is not trusted.
        if (offset >= 0 && stored > 0
            && (offset < kResourceHeaderSize || stored > directoryStart || offset > directoryStart - stored))
            return fail();
        if (uncompressed < 0)
            return fail();
        auto* file = new (std::nothrow) FResourceEntry(false, name.text());
        if (!file)
            return fail();
        file->setEntryFlags(recordFlags);
        file->setOffset(offset);
        file->setStoredSize(stored);
        file->setUncompressedSize(uncompressed);
        current->addChild(file);
    }
    return true;
}

FStream* FResourceArchive::openStream(FPath* archivePath, int32_t mode, int32_t* error)
{
    // Only reading a compressed entry that is not cached is handled here. Folders, writing and
    // plain or cached entries go to the base class.
    if (archivePath && !archivePath->isFolder() && stream && (mode & kOpenWrite) == 0) {
        FResourceEntry* entry = asEntry(findNode(archivePath));
        if (entry && !entry->isRemoved() && !entry->isFolder() && (entry->getEntryFlags() & kResourceCompressed) != 0
            && !entry->isCached()) {
            // open lets through records with a negative offset or no stored bytes, so they are
            // turned away here, before a window is laid over them.
            if (entry->getOffset() < 0 || entry->getSize() <= 0 || !engine)
                return nullptr;
            FStream* window = openEntryStream(entry);
            if (!window)
                return nullptr;
            auto* expanded = new (std::nothrow) FCompressionStream(window, engine);
            window->removeReference(); // the compressing stream holds it now
            if (!expanded)
                return nullptr;
            const int64_t total = entry->getUncompressedSize();
            // The size is passed as a 32-bit number. A larger one, such as 3 GB, is passed as -1
            // for unknown, and getStreamSize then reports 0.
            if (!expanded->openForReading(total <= INT32_MAX ? int32_t(total) : -1)) {
                expanded->removeReference();
                return nullptr;
            }
            return expanded;
        }
    }
    return FFileArchive::openStream(archivePath, mode, error);
}

int64_t FResourceArchive::getStreamSize(FStream* sized)
{
    if (auto* expanded = cmCast<FCompressionStream>(sized)) {
        FStream* inner = expanded->getInnerStream();
        // The expanded size is known only for streams that read through an FStreamProxy. Other
        // compressing streams report 0.
        if (inner && inner->isTypeOf("FStreamProxy"))
            return expanded->getExpectedSize() < 0 ? 0 : expanded->getExpectedSize();
        return 0;
    }
    return FFileArchive::getStreamSize(sized);
}

bool FResourceArchive::create(int32_t buildFlags, const FUID* engineId)
{
    close();
    // The result is not checked: when no engine can be had, the archive is made all the same and
    // its entries are stored plain.
    if ((buildFlags & kResourceCompress) != 0)
        setCompressionEngine(engineId);
    if (!path)
        return false;
    stream = resourceFileSystem()->createStream(path, kOpenReadWriteShared, nullptr);
    if (!stream)
        return false;
    stream->setByteOrder(0);
    // The header goes out first, which leaves the stream at the place where the first entry's data
    // begins.
    if (!writeAll(*stream, kResourceHeader, kResourceHeaderSize)) {
        close();
        return false;
    }
    auto* top = new (std::nothrow) FResourceEntry(true, "");
    if (!top) {
        close();
        return false;
    }
    setRoot(top);
    return true;
}

// Appends the source at the stream's current position and records offset, sizes and flags in the
// entry. The entry need not belong to this archive: in a rebuild it comes from the old archive's
// tree, and its old offset is overwritten here.
bool FResourceArchive::writeEntryData(FResourceEntry* entry, FStream& source, UProgressHook* progress)
{
    if (!entry || !stream)
        return false;
    if (filter)
        filter->beforeWrite(this, entry, progress);
    bool compress = false;
    // An engine marked kAlwaysApply skips the estimate. Otherwise the estimated ratio must be
    // below 1: at 0.8 the data is compressed, at 1.0 it is stored plain.
    if (engine && (entry->getFlags() & kArchiveNodeStoreUncompressed) == 0) {
        compress = (engine->getFlags() & FCompressionEngine::kAlwaysApply) != 0
                   || estimateCompressionRatio(source, engine, kQuality) < 1.0f;
    }
    // The estimate may have read from the source, so the copy must start again from its beginning.
    source.rewind();
    const int64_t start = stream->tell();
    if (start < 0)
        return false;
    entry->setOffset(start);
    entry->setEntryFlags(kResourceFile);

    if (compress) {
        bool done = compressStream(source, *stream, engine, kQuality, progress);
        const int64_t end = stream->tell();
        // The stored size is how far the archive moved, the uncompressed size how far the source
        // was read. From 1000 to 1400 with the source at 900 gives 400 and 900.
        entry->setStoredSize(end >= start ? end - start : 0);
        entry->setUncompressedSize(source.tell());
        entry->setEntryFlags(kResourceFile | kResourceCompressed);
        return done && end >= start;
    }

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBlock]);
    if (!buffer)
        return false;
    int64_t sum = 0;
    bool result = true;
    // Progress is a 32-bit number, so byte counts are divided first. With a divisor of 1024, 3 GB
    // is reported as 3145728.
    const int32_t scale = progress && progress->getDivisor() > 0 ? progress->getDivisor() : 1;
    for (;;) {
        const int64_t got = source.read(buffer.get(), kCopyBlock);
        if (got < 0) {
            // A read error is not the end of the data.
            result = false;
            break;
        }
        if (got == 0)
            break;
        if (stream->write(buffer.get(), got) != got) {
            result = false;
            break;
        }
        sum += got;
        if (progress) {
            progress->setProgress(int32_t(sum / scale));
            if (progress->isCanceled()) {
                result = false;
                break;
            }
        }
    }
    entry->setStoredSize(sum);
    entry->setUncompressedSize(sum);
    return result;
}

bool FResourceArchive::addFile(FResourceEntry* folder, FPath* file, UProgressHook* progress)
{
    FStream* source = resourceFileSystem()->openStream(file, kOpenReadShared, nullptr);
    if (!source)
        return false;
    auto* entry = new (std::nothrow) FResourceEntry(false, file->getName().text());
    bool done = false;
    if (entry) {
        if (progress)
            progress->setText(file->getName().text());
        FProgressOffsetForwarder forwarder(progress);
        // writeEntryData counts from 0 for each file, so it is given the forwarder instead of the
        // run's own hook.
        done = writeEntryData(entry, *source, progress ? &forwarder : nullptr);
        // An empty file succeeds but gets no record. After a failure the bytes already written
        // stay in the data area, with no record pointing at them.
        if (done && entry->getSize() > 0)
            folder->addChild(entry);
        else
            entry->removeReference();
    }
    resourceFileSystem()->closeStream(source);
    return done;
}

bool FResourceArchive::addFolderContents(FResourceEntry* folder, FPath* source, int16_t buildFlags,
                                         UProgressHook* progress, bool& canceled)
{
    std::unique_ptr<FFileIterator> it(resourceFileSystem()->createIterator(source, 1));
    if (!it)
        return true;
    bool result = true;
    while (FPath* listed = it->next()) {
        if (progress && progress->isCanceled()) {
            canceled = true;
            break;
        }
        releaseObjectPointer held(listed->clone());
        auto* item = static_cast<FPath*>(held.get());
        if (!item || item->isKind2())
            continue; // links are not followed into the archive
        if (filter && !filter->acceptSource(item))
            continue;
        if (!item->isFolder()) {
            // The archive being written may lie in its own source folder:
            // reading it while it grows would never end.
            if (path && item->getFullPathText().compareString(path->getFullPathText(), kCompareExact) == 0)
                continue;
            if (!addFile(folder, item, progress)) {
                // addFile also returns false when the user cancels, so the hook is asked which it
                // was. A real failure is remembered and the remaining files are still added.
                if (progress && progress->isCanceled()) {
                    canceled = true;
                    return result;
                }
                result = false;
            }
            continue;
        }
        if ((buildFlags & kResourceRecurse) == 0)
            continue;
        auto* sub = new (std::nothrow) FResourceEntry(true, item->getName().text());
        if (!sub)
            return false;
        // The folder is filled before it is attached, since only then is it known whether it holds
        // a file. It is attached even after a cancel, so that save can list what was already
        // written.
        bool done = addFolderContents(sub, item, buildFlags, progress, canceled);
        if ((buildFlags & kResourceDropEmptyFolders) != 0 && !subtreeHasFile(sub))
            sub->removeReference();
        else
            folder->addChild(sub);
        if (canceled)
            return result;
        if (!done)
            result = false;
    }
    return result;
}

bool FResourceArchive::createFromFolder(FPath* folder, int16_t buildFlags, UProgressHook* progress,
                                        const FUID* engineId)
{
    close();
    if (!folder || !path)
        return false;
    if (!create(buildFlags & kResourceCompress, engineId))
        return false;

    bool localCancel = false;
    if (progress) {
        uint64_t total = 0;
        resourceFileSystem()->countFiles(folder, false, (buildFlags & kResourceRecurse) != 0, &total);
        // Lends a flag on this stack frame to a hook that has none, so that cancelling works. It
        // must be taken back before returning, or the hook would keep a dangling pointer.
        if (!progress->getCancelFlag())
            progress->setCancelFlag(&localCancel);
        progress->beginRun(total);
    }
    bool canceled = false;
    bool result = addFolderContents(asEntry(root), folder, buildFlags, progress, canceled);
    // A cancelled build still saves what was added.
    if (!save())
        result = false;
    if (progress) {
        if (progress->getCancelFlag() == &localCancel)
            progress->setCancelFlag(nullptr);
        progress->end();
    }
    return result && !canceled;
}

// Writes the tree depth first, in the layout the loop in open expects: a folder's record, its
// contents, then a closing ".." record. A folder with one file makes three records. Any change to
// the fields has to be made in both places.
bool FResourceArchive::writeDirectory(FStream& out, FResourceEntry* folder, int32_t version, int32_t& records)
{
    for (FFileArchiveNode* node : folder->getChildren()) {
        FResourceEntry* entry = asEntry(node);
        // A removed folder is left out together with everything below it.
        if (!entry || entry->isRemoved())
            continue;
        const bool isFolderEntry = entry->isFolder();
        int32_t recordFlags = isFolderEntry ? kResourceFolder
                                            : (kResourceFile | (entry->getEntryFlags() & kResourceCompressed));
        const int64_t offset = isFolderEntry ? 0 : entry->getOffset();
        const int64_t stored = isFolderEntry ? 0 : entry->getSize();
        const int64_t uncompressed = entry->getUncompressedSize();
        bool ok = out.writeInt32(recordFlags);
        if (version >= 3) {
            ok = ok && out.writeInt64(offset) && out.writeInt64(stored);
            if (recordFlags & kResourceCompressed)
                ok = ok && out.writeInt64(uncompressed);
        } else {
            // The narrow records cannot hold these numbers: refuse rather than cut them.
            if (!fitsInt32(offset) || !fitsInt32(stored)
                || ((recordFlags & kResourceCompressed) && !fitsInt32(uncompressed)))
                return false;
            ok = ok && out.writeInt32(int32_t(offset)) && out.writeInt32(int32_t(stored));
            if (recordFlags & kResourceCompressed)
                ok = ok && out.writeInt32(int32_t(uncompressed));
        }
        FString name;
        entry->getName(name);
        name = storedName(name);
        // One byte more than the length, so that the closing 0 is written too; readName relies on
        // it to find the next record.
        ok = ok && writeAll(out, name.text(), name.length() + 1);
        if (!ok)
            return false;
        ++records;
        if (isFolderEntry) {
            if (!writeDirectory(out, entry, version, records))
                return false;
            static const char closing[] = "..";
            ok = out.writeInt32(kResourceFolder);
            ok = ok && (version >= 3 ? out.writeInt64(0) && out.writeInt64(0)
                                     : out.writeInt32(0) && out.writeInt32(0));
            ok = ok && writeAll(out, closing, 3);
            if (!ok)
                return false;
            // The closing record is counted as well, because open takes one off its count for it.
            ++records;
        }
    }
    return true;
}

bool FResourceArchive::save()
{
    if (!stream || !root)
        return false;
    const int16_t configured = defaultVersion.load();
    // A configured version of 1 or 2 has no effect: a default of 2 without an engine still writes
    // version 1. The wide records come only with a default of 3 or more.
    const int32_t version = configured > 2 ? configured : (engine ? 2 : 1);

    // The directory is built in memory first, so one that does not fit its version is refused
    // before any part of it reaches the archive.
    auto* memory = new (std::nothrow) FMemoryStream();
    if (!memory)
        return false;
    releaseObjectPointer holdMemory(memory);
    memory->setByteOrder(0);
    int32_t records = 0;
    if (!writeDirectory(*memory, asEntry(root), version, records))
        return false;
    // Taken before the trailer goes into the same memory stream, so it covers the records alone.
    const int64_t directorySize = memory->tell();
    if (!fitsInt32(directorySize))
        return false;
    const int32_t trailerSize = trailerSizeForVersion(version);
    const int32_t tag = tagForVersion(version);
    bool ok = true;
    if (version >= 2) {
        // Without an engine the 32 bytes are still written, as zeros, to keep the trailer at its
        // fixed length.
        char engineText[32] = {};
        FUID id;
        if (engine) {
            engine->getClassId(id);
            engineIdToText(id, engineText);
        }
        ok = writeAll(*memory, engineText, 32);
    }
    // The order is fixed by open, which looks for the tag in the last four bytes and reads the
    // other three numbers just before it.
    ok = ok && memory->writeInt32(int32_t(directorySize)) && memory->writeInt32(records)
         && memory->writeInt32(trailerSize) && memory->writeInt32(tag);
    if (!ok)
        return false;

    const int64_t total = memory->tell();
    stream->setByteOrder(0);
    memory->rewind();
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBlock]);
    if (!buffer)
        return false;
    int64_t written = 0;
    // Goes out at the stream's current position, which must be right behind the last entry's data,
    // and nothing may be written after it.
    while (written < total) {
        const int64_t got = memory->read(buffer.get(), std::min<int64_t>(kCopyBlock, total - written));
        if (got <= 0 || stream->write(buffer.get(), got) != got)
            return false;
        written += got;
    }
    // Flushed before the state is asked, so that a failure in writing buffered bytes counts in the
    // result.
    stream->flush();
    return stream->isOk();
}

bool FResourceArchive::copyEntries(FResourceArchive& target, FResourceEntry* folder, UProgressHook* progress)
{
    for (FFileArchiveNode* node : folder->getChildren()) {
        FResourceEntry* entry = asEntry(node);
        if (!entry || entry->isRemoved())
            continue;
        if (progress && progress->isCanceled())
            return false;
        if (entry->isFolder()) {
            if (!copyEntries(target, entry, progress))
                return false;
            continue;
        }
        releaseObjectPointer entryPath(entry->makeArchivePath());
        // The source must be opened before writeEntryData runs, which replaces the old offset this
        // lookup needs. Compressed entries come out expanded and are compressed anew by the
        // target.
        FStream* source = entryPath.get() ? openStream(static_cast<FPath*>(entryPath.get()), kOpenReadShared, nullptr)
                                          : nullptr;
        if (!source) {
            // Stopping is the default, so without a filter one unreadable entry ends the whole
            // copy.
            bool stop = true;
            if (filter)
                filter->onDataMissing(this, entry, &stop);
            if (stop)
                return false;
            // Its record stays, pointing at no data of the new file.
            entry->setEntryFlags(kResourceFile);
            entry->setOffset(0);
            entry->setStoredSize(0);
            entry->setUncompressedSize(0);
            continue;
        }
        if (progress) {
            FString name;
            entry->getName(name);
            progress->setText(fillPlaceholder(translateText("Adding File: %s..."), name.text()).text());
        }
        // No hook is passed on: here progress counts entries, one step each, to match the maximum
        // that rebuild sets.
        const bool done = target.writeEntryData(entry, *source, nullptr);
        closeStream(source);
        if (progress)
            progress->advance(1);
        if (!done)
            return false;
    }
    return true;
}

bool FResourceArchive::rebuild(int32_t buildFlags, FPath* target, UProgressHook* progress)
{
    if (!path || !stream || !root)
        return false;
    // Fetches an engine only when compression is wanted and none is set. An engine the archive
    // already has is used again even without the flag.
    if ((buildFlags & kResourceCompress) != 0 && !engine)
        setCompressionEngine(nullptr);

    bool localCancel = false;
    if (progress) {
        if (!progress->getCancelFlag())
            progress->setCancelFlag(&localCancel);
        progress->setText("");
        progress->setMinimum(0);
        progress->setMaximum(FFileArchiveNode::countEntries(root, false, true, nullptr));
        progress->setProgress(0);
        progress->begin();
    }
    // Every way out from here on goes through this. The copy has rewritten offsets in the shared
    // tree, so the archive is opened again to read its directory afresh from the file.
    auto finish = [&](bool result) {
        if (progress) {
            if (progress->getCancelFlag() == &localCancel)
                progress->setCancelFlag(nullptr);
            progress->end();
        }
        if (!open())
            result = false;
        return result;
    };

    FNPath* given = cmCast<FNPath>(target);
    FNPath destination;
    if (given) {
        destination.assign(*given);
    } else {
        destination.assign(*path);
        // The copy gets a free name in the original's own folder, because rename cannot move a
        // file from one file system to another.
        FString name("~");
        name.appendString(path->getName());
        destination.setName(name.text());
        destination.makeUnique();
    }

    FUID engineId;
    bool haveId = false;
    if (engine) {
        // Read while the engine is still there, so that the new archive compresses with the same
        // one.
        engine->getClassId(engineId);
        haveId = engineId != FUID();
    }
    auto* fresh = new (std::nothrow) FResourceArchive(&destination);
    if (!fresh)
        return finish(false);
    releaseObjectPointer holdFresh(fresh);
    if (!fresh->create(engine ? kResourceCompress : 0, haveId ? &engineId : nullptr)) {
        // Only a copy under a name chosen here is deleted; a target given by the caller is left in
        // place.
        if (!given)
            resourceFileSystem()->removeFile(&destination);
        close();
        return finish(false);
    }
    fresh->setFilter(filter);
    bool copied = copyEntries(*fresh, asEntry(root), progress);
    fresh->setFilter(nullptr);

    // The new file's directory is this archive's tree with the new offsets.
    root->addReference();
    // setRoot takes over the reference added above. Both archives share the tree until they are
    // closed.
    fresh->setRoot(root);
    const bool saved = copied && fresh->save();
    // Both files are closed before the swap, so the new one is fully written out when it is synced
    // and renamed.
    fresh->close();
    close();

    if (given) {
        if (!saved && copied)
            copied = false;
        return finish(copied);
    }
    if (!saved) {
        // The original stays as it was; the half-made copy goes.
        resourceFileSystem()->removeFile(&destination);
        return finish(false);
    }
    // The finished copy replaces the original in one step: there is no
    // moment without a complete archive under the original name.
    const FString from = destination.getFullPathText();
    const FString to = path->getFullPathText();
    // The rename runs only after a successful sync; otherwise a power cut could leave the original
    // name on data that had not reached the disk.
    bool replaced = syncFile(from) && ::rename(from.text(), to.text()) == 0;
    if (!replaced)
        resourceFileSystem()->removeFile(&destination);
    // Reopens whichever file now has the original name: the new archive after a swap, else the old
    // one.
    return finish(replaced);
}
