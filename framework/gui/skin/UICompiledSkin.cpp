/*
 * Writes a parsed skin description to a binary cache file and rebuilds it from there. Saving
 * builds the sections, and after them a record of the skin file, in a memory stream that then goes
 * to disk in one step. Loading maps the file, checks the record at its end, rewinds, and takes the
 * four sections in the order they were written. The tree passes through writeNode and readNode,
 * which call each element's own save and load, so both sides must agree field by field. A null on
 * the load path means that the cache gives no description.
 */
#include "framework/gui/skin/UICompiledSkin.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdint>
#include <new>
#include <string_view>

#include "framework/core/FMemoryStream.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIDescriptionSkinSource.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FFileStream.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Paths.h"

namespace uicompiledskin {

constexpr const char* kCacheFolder = "Compiled Skins";
constexpr const char* kCacheExtension = ".compiled";

// writeCompiledSkin stores this text and readCompiledSkin compares it, so both must get it from
// here. A null from the table becomes a real string because both uses need one.
const char* currentLanguage()
{
    const char* language = UTranslationTable::instance().getLanguage();
    return language ? language : "";
}

// False means that the time could not be had. The callers treat that differently: includeIsNewer
// takes the include as unchanged, while sourceOf fails and so rules the cache out.
bool fileTime(const FNPath& path, CmTime& out)
{
    FNPath copy(path);
    return FNFileSystem::instance()->getFileTime(&copy, &out, nullptr);
}

// A missing or childless section is the single word 0. With asNode the section element itself is
// written, so its own fields survive; otherwise only its child count and children are, and the
// reader puts them into the section the new description already has.
bool writeSection(FStream& stream, int32_t tag, UIElement* section, bool asNode)
{
    if (!section || section->countChildren() == 0)
        return stream.writeInt32(0);
    if (!stream.writeInt32(tag))
        return false;
    if (asNode)
        return writeNode(stream, *section);
    if (!stream.writeInt32(section->countChildren()))
        return false;
    for (int32_t i = 0; i < section->countChildren(); ++i)
        if (!writeNode(stream, *section->getChild(i)))
            return false;
    return true;
}

// A section node of the kind the slot holds; anything else is damage.
UIElement* readSectionNode(UICompiledSkinReader& reader, int32_t tag)
{
    UIElement* node = readNode(reader);
    // A null node falls through to the return, so the caller sees the same result for a damaged
    // node and for one of another kind.
    if (node && node->getTag() != tag) {
        delete node;
        return nullptr;
    }
    return node;
}

// The counted nodes of the resources or templates section, inserted in order.
bool readSectionChildren(UICompiledSkinReader& reader, UIElement& section)
{
    int32_t count = 0;
    if (!readElementCount(reader.stream, count, kMinCompiledNodeBytes))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        UIElement* node = readNode(reader);
        if (!node)
            return false;
        // The section owns the node only after a successful insert, so a refused one is deleted
        // here. Nodes inserted earlier stay in the section.
        if (!section.insertChild(node)) {
            delete node;
            return false;
        }
    }
    return true;
}

// An include of the header that changed after the cache was written.
bool includeIsNewer(const UICompiledSkinReader& reader, UIElement& header)
{
    if (!reader.hasCacheTime || !reader.skinPath)
        return false;
    for (int32_t i = 0; i < header.countChildren(); ++i) {
        UIElement* include = header.getChild(i);
        if (include->getTag() != UITag::kInclude || include->getName().isEmpty())
            continue;
        // The name replaced: the include's file beside the skin file.
        FString text(reader.skinPath->getFolderString());
        FString name(include->getName());
        // Names may be written with backslashes, but the path is looked up with forward slashes:
        // a\b.xml becomes a/b.xml.
        for (char* p = name.getBuffer(); p && *p; ++p)
            if (*p == '\\')
                *p = '/';
        text.appendString(name);
        FNPath included(text.text(), kPathFile);
        CmTime changed;
        // Whole seconds are compared and only a later one counts: with a cache of second 100, an
        // include of second 100 is not newer and one of second 101 is.
        if (fileTime(included, changed) && changed.getSeconds() > reader.cacheTime.getSeconds())
            return true;
    }
    return false;
}

// What a cache was made from: the skin file's full path, time and size. The
// file name's folder hash collides easily and a file may come back with an
// older time: a cache serves only the very file it was written from.
struct SkinSource
{
    FString path;
    int64_t seconds = 0;
    int64_t size = -1;
};

// After the description: the source record, its length and the tag "SRCE".
constexpr int32_t kSourceTag = 0x45435253;
// Upper bound of 65536 bytes for the length read back from the file, tested before that length is
// used to seek.
constexpr int64_t kMaxSourceRecord = 1 << 16;

// Path, time and size must all be known. A skin file that cannot be examined therefore neither
// gets a cache nor is served from one.
bool sourceOf(const FNPath& skinPath, SkinSource& out)
{
    FNPath copy(skinPath);
    CmTime time;
    if (!copy.getFullPath(out.path) || out.path.isEmpty() || !fileTime(skinPath, time))
        return false;
    out.seconds = time.getSeconds();
    out.size = FNFileSystem::instance()->getFileSize(&copy);
    return out.size >= 0;
}

// The record is found from its end, so its length and tag come last. The operands of && run left
// to right, so tell() is taken after the three fields and before the length is written: with a
// path field of 34 bytes the length is 34 + 8 + 8 = 50, and the record takes 58 bytes.
bool writeSource(FStream& stream, const SkinSource& source)
{
    const int64_t start = stream.tell();
    return writeElementString(stream, source.path) && stream.writeInt64(source.seconds) &&
           stream.writeInt64(source.size) && stream.writeInt32(int32_t(stream.tell() - start)) &&
           stream.writeInt32(kSourceTag);
}

// The record at the stream's end names the same file; the stream is left at its start.
bool sourceMatches(FStream& stream, const SkinSource& expected)
{
    const int64_t end = stream.seek(0, FStream::kSeekEnd);
    int32_t length = 0, tag = 0;
    bool same = false;
    // In a stream of 1000 bytes with a length of 50, the last 8 bytes are read at 992 and the
    // record starts at 992 - 50 = 942. The smallest length, 20, is an empty path field of 4 bytes
    // and two 64-bit numbers.
    if (end >= 8 && stream.seek(end - 8, FStream::kSeekSet) == end - 8 && readElementInt32(stream, length) &&
        readElementInt32(stream, tag) && tag == kSourceTag && length >= 20 && length <= kMaxSourceRecord &&
        length <= end - 8 && stream.seek(end - 8 - length, FStream::kSeekSet) == end - 8 - length) {
        FString path;
        int64_t seconds = 0, size = 0;
        same = readElementString(stream, path) && stream.readInt64(&seconds) && stream.readInt64(&size) &&
               std::string_view(path.text()) == std::string_view(expected.path.text()) &&
               seconds == expected.seconds && size == expected.size;
    }
    // Rewound whatever the outcome, since readCompiledSkin expects the signature next.
    stream.seek(0, FStream::kSeekSet);
    return same;
}

// The cache file mapped whole: its records are read field by field, a few
// bytes each, which through the file would be a system call per field.
class MappedCache
{
public:
    // Any failure leaves data null, which the caller tests. Empty files are refused because mmap
    // takes no zero length, and a size above INT32_MAX would not fit what getSize returns.
    explicit MappedCache(FStream* stream)
    {
        auto* file = cmCast<FFileStream>(stream);
        struct stat info;
        if (!file || ::fstat(file->getHandle(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
            info.st_size > INT32_MAX)
            return;
        void* mapped = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, file->getHandle(), 0);
        if (mapped == MAP_FAILED)
            return;
        ::madvise(mapped, size_t(info.st_size), MADV_WILLNEED);
        // Stored only after mmap succeeded: MAP_FAILED is not null, so the destructor would
        // otherwise try to unmap it.
        data = mapped;
        size = size_t(info.st_size);
    }
    ~MappedCache()
    {
        if (data)
            ::munmap(data, size);
    }
    // The object owns the mapping; a copy would unmap the same pages a second time.
    MappedCache(const MappedCache&) = delete;
    MappedCache& operator=(const MappedCache&) = delete;

    // Null when the file could not be mapped.
    void* getData() const { return data; }
    int32_t getSize() const { return int32_t(size); }

private:
    void* data = nullptr;
    size_t size = 0;
};

} // namespace uicompiledskin

using namespace uicompiledskin;

// "a" gives 97 + 0 + 5000 = 5097, and "ab" gives 98 + 4 * 5097 + 5000 = 25486, or 0000638E in the
// file name. A byte above 127 counts as negative: 0xE9 adds -23. The result is part of names on
// disk, so with another formula existing caches would no longer be found.
uint32_t hashCompiledSkinFolder(const char* folderText)
{
    uint32_t hash = 0;
    for (const char* p = folderText ? folderText : ""; *p; ++p)
        hash = uint32_t(int32_t(static_cast<signed char>(*p))) + 4u * hash + 5000u;
    return hash;
}

// Skins of the same file name in different folders get different names as long as their hashes
// differ: main.xml in a folder with the text "ab" gives 0000638E_main.xml.compiled.
FNPath* getCompiledSkinPath(const FNPath& skinPath)
{
    FString name;
    name.printf("%08X_", static_cast<unsigned int>(hashCompiledSkinFolder(skinPath.getFolderString().text())));
    name.appendString(skinPath.getName());
    name.append(kCacheExtension);
    auto* path = new (std::nothrow) FNPath(kPathFile);
    if (!path)
        return nullptr;
    if (!path->setStandardFolder(kFolderUserData, kCacheFolder, false)) {
        path->release();
        return nullptr;
    }
    path->setName(name.text());
    return path;
}

// An element's fields come first, then its child count, then the children, each in the same form.
// If an element saves other fields or another order, kCompiledSkinVersion has to change too, or
// caches written before would pass the version check and be read wrongly.
bool writeNode(FStream& stream, UIElement& element)
{
    if (!stream.writeInt32(kCompiledSkinNodeTag) || !stream.writeInt32(element.getTag()) || !element.save(stream)
        || !stream.writeInt32(element.countChildren()))
        return false;
    for (int32_t i = 0; i < element.countChildren(); ++i)
        if (!writeNode(stream, *element.getChild(i)))
            return false;
    return true;
}

UIElement* readNode(UICompiledSkinReader& reader)
{
    // The depth is the number of nodes open above this one. A section's own nodes start at 0, so
    // depths 0 to 255 are read and 256 is refused, which bounds the recursion on damaged data.
    if (reader.depth >= kMaxCompiledSkinDepth)
        return nullptr;
    FStream& stream = reader.stream;
    int32_t tag = 0, kind = 0;
    // The root is never a node: below it, elements would find no description.
    if (!readElementInt32(stream, tag) || tag != kCompiledSkinNodeTag || !readElementTag(stream, kind)
        || kind == UITag::kSkin)
        return nullptr;
    UIElement* element = createElementForTag(kind);
    if (!element)
        return nullptr;
    int32_t count = 0;
    // The element's load must consume exactly what its save wrote, or the count is read from the
    // wrong place. At 20 bytes a node, 60 bytes left have room for three children at most, so a
    // damaged count fails here instead of driving the loop.
    if (!element->load(stream) || !readElementCount(stream, count, kMinCompiledNodeBytes)) {
        delete element;
        return nullptr;
    }
    ++reader.depth;
    for (int32_t i = 0; i < count; ++i) {
        UIElement* child = readNode(reader);
        // Leaves by break, not return, so that the depth is lowered again below. The child count
        // then falls short, and that is how the failure is noticed.
        if (!child)
            break;
        if (!element->addChild(child)) {
            delete child;
            break;
        }
    }
    --reader.depth;
    if (element->countChildren() != count) {
        delete element;
        return nullptr;
    }
    return element;
}

bool writeCompiledSkin(FStream& stream, UIDescription& description)
{
    if (!stream.writeInt32(kCompiledSkinSignature) || !stream.writeInt32(kCompiledSkinVersion)
        || !writeElementString(stream, FString(currentLanguage())))
        return false;
    // Must come before the sections, because save writes what an element holds at that moment.
    description.loadAllResources();
    // The reader finds the sections by position, so the order is fixed and an absent one still
    // takes its word 0.
    return writeSection(stream, kCompiledSkinHeaderTag, description.getHeader(), true)
           && writeSection(stream, kCompiledSkinResourcesTag, description.getResources(), false)
           && (description.hasSchemeEntries() ? writeSection(stream, kCompiledSkinSchemeTag, description.getScheme(), true)
                                               : stream.writeInt32(0))
           && writeSection(stream, kCompiledSkinTemplatesTag, description.getTemplates(), false);
}

// The do block runs once. Apart from the headerOnly exit, a break leaves it with read still false,
// and the single release below then covers what was read so far.
UIDescription* readCompiledSkin(UICompiledSkinReader& reader, bool headerOnly)
{
    FStream& stream = reader.stream;
    int32_t signature = 0, version = 0;
    FString language;
    if (!readElementInt32(stream, signature) || signature != kCompiledSkinSignature
        || !readElementInt32(stream, version) || version != kCompiledSkinVersion
        || !readElementString(stream, language) || language.compare(currentLanguage(), kCompareDefault) != 0)
        return nullptr;
    auto* description = new (std::nothrow) UIDescription;
    if (!description)
        return nullptr;
    bool read = false;
    do {
        int32_t tag = 0;
        if (!readElementInt32(stream, tag))
            break;
        if (tag == kCompiledSkinHeaderTag) {
            UIElement* header = readSectionNode(reader, UITag::kHeader);
            if (!header)
                break;
            // The description takes the header before the includes are checked, so a stale include
            // needs no delete of its own.
            description->setHeader(header);
            if (includeIsNewer(reader, *header))
                break;
        }
        if (headerOnly) {
            read = true;
            break;
        }
        if (!readElementInt32(stream, tag))
            break;
        if (tag == kCompiledSkinResourcesTag && !readSectionChildren(reader, *description->getResources()))
            break;
        if (!readElementInt32(stream, tag))
            break;
        if (tag == kCompiledSkinSchemeTag) {
            UIElement* scheme = readSectionNode(reader, UITag::kScheme);
            if (!scheme)
                break;
            description->setScheme(scheme);
            // A full read also acts outside the new description, on the default scheme. The system
            // update comes first so that the skin's entries have the last word; a headerOnly read
            // never gets here.
            if (UScheme* global = UScheme::getDefault()) {
                global->updateFromSystem();
                if (description->hasSchemeEntries()) {
                    UISchemeElementAdapter entries(*description->getScheme(), *description);
                    global->applySkinResources(&entries);
                }
            }
        }
        if (!readElementInt32(stream, tag))
            break;
        if (tag == kCompiledSkinTemplatesTag && !readSectionChildren(reader, *description->getTemplates()))
            break;
        read = true;
    } while (false);
    if (!read) {
        description->release();
        return nullptr;
    }
    return description;
}

bool saveCompiledSkin(UIDescription& description, const FNPath& skinPath)
{
    FMemoryStream buffer;
    SkinSource source;
    // Everything is built in memory first, so a failure in any part returns before the old cache
    // file is touched.
    if (!sourceOf(skinPath, source) || !writeCompiledSkin(buffer, description) || !writeSource(buffer, source))
        return false;
    FNPath* path = getCompiledSkinPath(skinPath);
    if (!path)
        return false;
    // Both texts are taken out while the path is still held, since it is released before either is
    // used.
    FString folder(path->getFolderString());
    FString fullPath;
    const bool named = path->getFullPath(fullPath) && !fullPath.isEmpty();
    path->release();
    if (!named || !platform::makeFolders(folder.text()))
        return false;
    return platform::writeFileAtomically(
        fullPath.text(),
        std::string_view(reinterpret_cast<const char*>(buffer.getData()), size_t(buffer.getSize())));
}

UIDescription* loadCompiledSkin(const FNPath& skinPath, bool headerOnly)
{
    FNPath* cachePath = getCompiledSkinPath(skinPath);
    if (!cachePath)
        return nullptr;
    CmTime cacheTime;
    SkinSource source;
    FStream* stream = nullptr;
    if (sourceOf(skinPath, source) && fileTime(*cachePath, cacheTime)) {
        int32_t error = 0;
        stream = FNFileSystem::instance()->openStream(cachePath, kOpenRead, &error);
    }
    cachePath->release();
    if (!stream)
        return nullptr;
    // The mapping outlives the descriptor.
    MappedCache mapped(stream);
    FNFileSystem::instance()->closeStream(stream);
    if (!mapped.getData())
        return nullptr;
    // Declared after the mapping and so destroyed before it: the stream must not outlive the
    // memory it reads.
    FMemoryStream cache(mapped.getData(), mapped.getSize());
    if (!sourceMatches(cache, source))
        return nullptr;
    UICompiledSkinReader reader(cache);
    if (UIWizard::isDescriptionFile(skinPath)) {
        reader.hasCacheTime = true;
        reader.cacheTime = cacheTime;
        reader.skinPath = &skinPath;
    }
    UIDescription* description = readCompiledSkin(reader, headerOnly);
    if (!description)
        return nullptr;
    // Bound to the skin's files like a description read from the XML: what
    // the cache keeps no copy of (cursors, presets, translations, the
    // sources of derived bitmaps) is read from there.
    FFileSystem* files = nullptr;
    FPath* descriptionPath = nullptr;
    // A skin whose files cannot be opened still gives its description, only without an archive.
    // The two references obtained here are given back once the description is bound.
    if (UIWizard::openSkinFileSystem(skinPath, files, descriptionPath)) {
        description->setArchive(files, descriptionPath);
        files->release();
        descriptionPath->release();
    }
    return description;
}
