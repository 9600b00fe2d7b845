/*
 * Builds one table of file kinds on first use and walks it to turn a path into a browser node.
 * Positions in the type array, the kind table and the FileNode::Kind enum must agree, because each
 * lookup goes by index. The start-up hook builds the table, and the functions that read it also
 * build it on demand, so either may come first. Factories arrive later from outside. The content
 * checks open the file and compare its leading bytes.
 */
#include "sampler/browser/FileNodeKinds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/draw/UIconCache.h"

namespace {

// The kinds in list order; their types live for the whole process.
FFileType gKindTypes[FileNode::kKindCount] = {
    FFileType("Tessel Content File", "KVB", "kvb", "kvb", "", ""),
    FFileType("Giga File _H1", ".gi!", "gi!", "gi!"),
    FFileType("Effect Bank", "AFxB", "fxb", "fxb", "application/x-vnd.Quillmark-vst-effect-bank"),
    FFileType("Effect Program", "AFxP", "fxp", "fxp", "application/x-vnd.Quillmark-vst-effect-program"),
    FFileType("Tamba4/Tamba9 File", nullptr, "txt", "txt", "text/plain", ""),
    FFileType("Wave File", "WAVE", "wav", "wav", "audio/wav", "audio/x-wav"),
    FFileType("AIFF File", "AIFF", "aif", "aiff", "audio/aiff", "audio/x-aiff"),
    FFileType("AIFC File", "AIFC", "aif", "aifc", "audio/aifc", "audio/x-aifc"),
    FFileType("REX File", "REX ", "rex", "rex", "audio/x-rex"),
    FFileType("REX2 File", "RX2 ", "rx2", "rx2", "audio/x-rx2"),
    FFileType("Zero-X Groove File", ".ZGR", "zgr", "zgr", "", ""),
    FFileType("Kurzweil", "KRZ", "krz", "krz"),
    FFileType("Kurzweil", "K25", "k25", "k25"),
    FFileType("Kurzweil", "K26", "k26", "k26"),
    FFileType("Soundfont", "SF2 ", "sf2", "sf2"),
    FFileType("Giga File", "gig", "gig", "gig"),
    FFileType("EXS 24 File", "EXS ", "exs", "exs"),
    FFileType("Kontakt File", "NKI ", "nki", "nki"),
    FFileType("Kontakt File", "NKB ", "nkb", "nkb"),
    FFileType("ISO Image File", ".iso", "iso", "iso"),
    FFileType("NRG File", ".nrg", "nrg", "nrg"),
    FFileType("BIN File", ".bin", "bin", "bin"),
    FFileType("TOAST File", ".toast", "toast", "toast"),
};

// Known to the framework only: it has no entry in gKinds, so no node is made through it.
FFileType gSoundDesignerType("SoundDesigner II File", "Sd2f", "sd2", "sd2");
// Given to a path whose sample-script check fails.
FFileType gUnknownType("", "???", "???");

// Entry k points at gKindTypes[k]; factories stay null until setFileKindFactory installs them.
FileNode::FileTypeDesc gKinds[FileNode::kKindCount];
bool gListBuilt = false;

constexpr char kScriptTag[] = "vst samples";
// Leaves out the terminating zero, so 11 bytes are compared, not 12.
constexpr size_t kScriptTagLength = sizeof kScriptTag - 1;

// Up to `size` bytes from the start of a regular file, without ever
// blocking on a FIFO or device: -1 when it cannot be opened, -2 when it is
// not a regular file.
ssize_t readFileHeader(const FPath& path, uint8_t* buffer, size_t size)
{
    FString text;
    if (!path.getFullPath(text) || text.isEmpty())
        return -1;
    // O_NONBLOCK matters before the fstat below: opening a FIFO for reading would otherwise wait
    // for a writer.
    int fd = ::open(text.text(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info {};
    ssize_t count = -2;
    // Tests the opened descriptor rather than the path, so the answer concerns the very file that
    // is read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        count = 0;
        while (size_t(count) < size) {
            // A read may deliver less than asked, so the loop goes on until the buffer is full.
            // End of file or an error ends it, and the caller sees a short count.
            ssize_t got = ::read(fd, buffer + count, size - size_t(count));
            if (got <= 0)
                break;
            count += got;
        }
    }
    ::close(fd);
    return count;
}

// Assembles the value byte by byte, so the result doesn't depend on the machine's byte order or on
// alignment.
uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Needs at least four characters. "CcnK" gives 0x43636E4B, the same value bigEndian32 reads from a
// file that starts with those letters.
uint32_t fourCC(const char* text)
{
    return bigEndian32(reinterpret_cast<const uint8_t*>(text));
}

bool isNativePath(const FPath& path)
{
    return path.isTypeOf("FNPath");
}

// "CcnK", byte size, the kind, version, the plug-in id.
bool isFxFileOfPlugin(const FPath& path, const char* kind)
{
    // Paths of other classes are accepted unread, since the header is read through the system's
    // open.
    if (!isNativePath(path))
        return true;
    uint8_t header[20];
    // All 20 bytes are needed, as the id fills bytes 16 to 19. A shorter file fails, and so does
    // one that can't be opened (-1) or isn't regular (-2).
    if (readFileHeader(path, header, sizeof header) != ssize_t(sizeof header))
        return false;
    if (bigEndian32(header) != fourCC("CcnK") || bigEndian32(header + 8) != fourCC(kind))
        return false;
    // The ids the plug-in takes as its own: its current one and the family
    // of ids its earlier versions wrote.
    const uint32_t id = bigEndian32(header + 16);
    // The mask ignores the last byte of the id, so 0x56735300 to 0x567353FF all pass.
    return id == fourCC("Qz7k") || (id & 0xFFFFFF00u) == 0x56735300u;
}

const FFileType* detectSampleScript(const uint8_t* data, int32_t count)
{
    // The length test comes first so that memcmp never reads past the data supplied.
    if (count >= int32_t(kScriptTagLength) && std::memcmp(data, kScriptTag, kScriptTagLength) == 0)
        return &gKindTypes[FileNode::kSampleScript];
    return nullptr;
}

bool buildFileKindList()
{
    if (gListBuilt)
        return true;
    // Set before the work, so a nested call returns at once and nothing is registered twice.
    gListBuilt = true;
    for (int32_t k = 0; k < FileNode::kKindCount; ++k)
        gKinds[k].fileType = &gKindTypes[k];
    gKinds[FileNode::kEffectBank].check = &FileNode::isBankFileOfPlugin;
    gKinds[FileNode::kEffectProgram].check = &FileNode::isProgramFileOfPlugin;
    gKinds[FileNode::kSampleScript].check = &FileNode::hasSampleScriptHeader;

    // The framework's types in the order the browser has always offered
    // them; the script type is found by its content instead.
    registerFileType(&gKindTypes[FileNode::kGigaFirstPart]);
    registerFileTypeDetector(&detectSampleScript);
    for (int32_t k : {FileNode::kEffectBank, FileNode::kEffectProgram, FileNode::kWave, FileNode::kAiff,
                      FileNode::kAifc, FileNode::kRex, FileNode::kRex2})
        registerFileType(&gKindTypes[k]);
    registerFileType(&gSoundDesignerType);
    registerFileType(&gKindTypes[FileNode::kZeroXGroove]);
    // Relies on the enum values from kFirstForeign to kLastKind (11 to 22) being contiguous.
    for (int32_t k = FileNode::kFirstForeign; k <= FileNode::kLastKind; ++k)
        registerFileType(&gKindTypes[k]);
    return true;
}

bool startFileNodes()
{
    // Done even without a default pool; only the icon callback depends on the pool.
    buildFileKindList();
    // The icons are skin bitmaps, so they are assigned once the settings
    // (and with them the skin) are loaded.
    if (getDefaultPool())
        FDefaultPool::addLoadCallback(&FileNode::registerFileKindIcons);
    return true;
}

FInitializer fileNodeHook(&startFileNodes, "FileNode");

} // namespace

int32_t FileNode::getFileKindCount()
{
    buildFileKindList();
    return kKindCount;
}

const FileNode::FileTypeDesc* FileNode::getFileKind(int32_t index)
{
    buildFileKindList();
    // Valid positions are 0 to kKindCount - 1; others give null.
    return index >= 0 && index < kKindCount ? &gKinds[index] : nullptr;
}

bool FileNode::setFileKindFactory(int32_t kind, FileTypeDesc::Factory factory, FileTypeDesc::ContentCheck check)
{
    buildFileKindList();
    if (kind < 0 || kind >= kKindCount)
        return false;
    gKinds[kind].factory = factory;
    // A null check leaves the one already in the table, such as those set by buildFileKindList.
    if (check)
        gKinds[kind].check = check;
    return true;
}

void FileNode::collectFileTypes(CmArray& types)
{
    buildFileKindList();
    for (const FileTypeDesc& kind : gKinds)
        types.add(const_cast<FFileType*>(kind.fileType));
}

const FFileType& FileNode::getUnknownFileType()
{
    return gUnknownType;
}

BrowserNode* FileNode::createNodeForPath(BrowserNode* parent, const FPath& path)
{
    buildFileKindList();
    if (path.getKind() != kPathFile)
        return nullptr;
    // The checks and the factory work on this clone, so a type change made by the script check
    // lands on it and not on the caller's path.
    auto* copy = static_cast<FPath*>(path.clone());
    if (!copy)
        return nullptr;
    for (const FileTypeDesc& kind : gKinds) {
        // Kinds without a factory are passed over. The type is read anew for each kind because an
        // earlier check may have replaced it.
        if (!kind.factory || !kind.fileType->matches(copy->getFileType()))
            continue;
        if (kind.check && !kind.check(*copy))
            continue;
        // The clone's reference passes to the factory here, so it is released below only when no
        // kind took it.
        return kind.factory(parent, copy);
    }
    copy->removeReference();
    return nullptr;
}

void FileNode::registerFileKindIcons()
{
    UIconCache* icons = UIconCache::getInstance();
    if (!icons)
        return;
    buildFileKindList();
    for (const FileTypeDesc& kind : gKinds) {
        // An extension of "wav" gives "icon.wav".
        std::string name = std::string("icon.") + kind.fileType->getExtension().text();
        icons->setTypeSkinIcon(*kind.fileType, name.c_str(), UIconCache::kSmall);
    }
}

bool FileNode::isBankFileOfPlugin(const FPath& path)
{
    return isFxFileOfPlugin(path, "FBCh");
}

bool FileNode::isProgramFileOfPlugin(const FPath& path)
{
    return isFxFileOfPlugin(path, "FPCh");
}

bool FileNode::hasSampleScriptHeader(const FPath& path)
{
    uint8_t header[16];
    ssize_t count = readFileHeader(path, header, sizeof header);
    // Only -1 passes unread; a non-regular file (-2) falls through to the rejection below.
    if (count == -1)
        return true;
    if (count >= 13 && std::memcmp(header, kScriptTag, kScriptTagLength) == 0)
        return true;
    // Changes the path despite the const reference, so a caller sees the new type after a false
    // result.
    const_cast<FPath&>(path).setFileType(gUnknownType);
    return false;
}
