#include "sampler/browser/FileNode.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FUrl.h"
#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmContainer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UFormatedValue.h"
#include "framework/gui/draw/UIconCache.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/BrowserController.h"
#include "sampler/browser/FolderNode.h"
#include "sampler/browser/RootNode.h"
#include "sampler/content/FVstFileSystem.h"
#include "framework/persistence/FResourceArchive.h"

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
    FFileType("DLS File", "DLS ", "dls", "dls"),
    FFileType("Soundfont", "SF3 ", "sf3", "sf3"),
};

FFileType gSoundDesignerType("SoundDesigner II File", "Sd2f", "sd2", "sd2");
FFileType gUnknownType("", "???", "???");

FileNode::FileTypeDesc gKinds[FileNode::kMaxKinds];
// Published after the entry is written: the scan thread reads the list.
std::atomic<int32_t> gKindsUsed{0};
bool gListBuilt = false;

int32_t kindsUsed()
{
    return gKindsUsed.load(std::memory_order_acquire);
}

constexpr char kScriptTag[] = "vst samples";
constexpr size_t kScriptTagLength = sizeof kScriptTag - 1;

// Up to `size` bytes from the start of a regular file, without ever
// blocking on a FIFO or device: -1 when it cannot be opened, -2 when it is
// not a regular file.
ssize_t readFileHeader(const FPath& path, uint8_t* buffer, size_t size)
{
    FString text;
    if (!path.getFullPath(text) || text.isEmpty())
        return -1;
    int fd = ::open(text.text(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info {};
    ssize_t count = -2;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        count = 0;
        while (size_t(count) < size) {
            ssize_t got = ::read(fd, buffer + count, size - size_t(count));
            if (got <= 0)
                break;
            count += got;
        }
    }
    ::close(fd);
    return count;
}

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t fourCC(const char* text)
{
    return bigEndian32(reinterpret_cast<const uint8_t*>(text));
}

bool isNativePath(const FPath& path)
{
    return path.isTypeOf("FNPath");
}

// "CcnK", byte size, the kind, version, the plug-in id. Only a file that
// names another plug-in is left out: one too short or damaged to say whose it
// is (an empty file, random bytes, a kind of another name) is listed like
// any damaged file, and opened it says why it cannot be read.
bool isFxFileOfPlugin(const FPath& path)
{
    if (!isNativePath(path))
        return true;
    uint8_t header[20];
    const ssize_t count = readFileHeader(path, header, sizeof header);
    if (count < 0)
        return false; // gone or not a file
    if (count != ssize_t(sizeof header) || bigEndian32(header) != fourCC("CcnK"))
        return true;
    // Whatever its kind (a bank under a program's name, a damaged one), the
    // ids the plug-in takes as its own: its current one and the family of ids
    // its earlier versions wrote.
    const uint32_t id = bigEndian32(header + 16);
    return id == fourCC("Qz7k") || (id & 0xFFFFFF00u) == 0x56735300u;
}

const FFileType* detectSampleScript(const uint8_t* data, int32_t count)
{
    if (count >= int32_t(kScriptTagLength) && std::memcmp(data, kScriptTag, kScriptTagLength) == 0)
        return &gKindTypes[FileNode::kSampleScript];
    return nullptr;
}

bool buildFileKindList()
{
    if (gListBuilt)
        return true;
    gListBuilt = true;
    for (int32_t k = 0; k < FileNode::kKindCount; ++k)
        gKinds[k].fileType = &gKindTypes[k];
    gKinds[FileNode::kEffectBank].check = &FileNode::isBankFileOfPlugin;
    gKinds[FileNode::kEffectProgram].check = &FileNode::isProgramFileOfPlugin;
    gKinds[FileNode::kSampleScript].check = &FileNode::hasSampleScriptHeader;
    gKindsUsed.store(FileNode::kKindCount, std::memory_order_release);

    // The framework's types in the order the browser has always offered
    // them; the script type is found by its content instead.
    registerFileType(&gKindTypes[FileNode::kGigaFirstPart]);
    registerFileTypeDetector(&detectSampleScript);
    for (int32_t k : {FileNode::kEffectBank, FileNode::kEffectProgram, FileNode::kWave, FileNode::kAiff,
                      FileNode::kAifc, FileNode::kRex, FileNode::kRex2})
        registerFileType(&gKindTypes[k]);
    registerFileType(&gSoundDesignerType);
    registerFileType(&gKindTypes[FileNode::kZeroXGroove]);
    for (int32_t k = FileNode::kFirstForeign; k < FileNode::kKindCount; ++k)
        registerFileType(&gKindTypes[k]);
    return true;
}

bool startFileNodes()
{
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
    return kindsUsed();
}

const FileNode::FileTypeDesc* FileNode::getFileKind(int32_t index)
{
    buildFileKindList();
    return index >= 0 && index < kindsUsed() ? &gKinds[index] : nullptr;
}

int32_t FileNode::registerFileKind(const FFileType* fileType, FileTypeDesc::Factory factory,
                                   FileTypeDesc::ContentCheck check)
{
    buildFileKindList();
    const int32_t at = kindsUsed();
    if (!fileType || at >= kMaxKinds)
        return -1;
    gKinds[at] = {fileType, factory, check};
    gKindsUsed.store(at + 1, std::memory_order_release);
    return at;
}

FileNode::FileNode(BrowserNode* parent, FPath* path)
    : FileNodeBase<BrowserNode>(path, parent, path ? path->getName().text() : "")
{
    // A file has no children; the folder below makes itself expandable again.
    setChildState(kChildrenLeaf);
}

bool FileNode::setFileKindFactory(int32_t kind, FileTypeDesc::Factory factory, FileTypeDesc::ContentCheck check)
{
    buildFileKindList();
    if (kind < 0 || kind >= kindsUsed())
        return false;
    gKinds[kind].factory = factory;
    if (check)
        gKinds[kind].check = check;
    return true;
}

void FileNode::collectFileTypes(CmArray& types)
{
    buildFileKindList();
    for (int32_t k = 0, n = kindsUsed(); k < n; ++k)
        types.add(const_cast<FFileType*>(gKinds[k].fileType));
}

const FFileType& FileNode::getUnknownFileType()
{
    return gUnknownType;
}

namespace {

// The first kind of the path's type (and, when asked, whose check passes).
const FileNode::FileTypeDesc* findKind(FPath& path, bool checked)
{
    buildFileKindList();
    for (int32_t k = 0, n = kindsUsed(); k < n; ++k) {
        const FileNode::FileTypeDesc& kind = gKinds[k];
        if (!kind.fileType->matches(path.getFileType()))
            continue;
        if (checked && kind.check && !kind.check(path))
            continue;
        return &kind;
    }
    return nullptr;
}

BrowserNode* makeNode(BrowserNode* parent, const FPath& path, bool checked)
{
    if (path.getKind() != kPathFile)
        return nullptr;
    auto* copy = static_cast<FPath*>(path.clone());
    if (!copy)
        return nullptr;
    const FileNode::FileTypeDesc* kind = findKind(*copy, checked);
    if (!kind) {
        copy->removeReference();
        return nullptr;
    }
    return kind->factory ? kind->factory(parent, copy) : new FileNode(parent, copy);
}

} // namespace

BrowserNode* FileNode::createNodeForPath(BrowserNode* parent, const FPath& path)
{
    return makeNode(parent, path, true);
}

BrowserNode* FileNode::createNodeUnchecked(BrowserNode* parent, const FPath& path)
{
    return makeNode(parent, path, false);
}

bool FileNode::checkContent(const FPath& path)
{
    const FileTypeDesc* kind = findKind(const_cast<FPath&>(path), false);
    return !kind || !kind->check || kind->check(path);
}

bool FileNode::hasContentCheck(const FPath& path)
{
    const FileTypeDesc* kind = findKind(const_cast<FPath&>(path), false);
    return kind && kind->check;
}

void FileNode::registerFileKindIcons()
{
    UIconCache* icons = UIconCache::getInstance();
    if (!icons)
        return;
    buildFileKindList();
    for (int32_t k = 0, n = kindsUsed(); k < n; ++k) {
        const FFileType& type = *gKinds[k].fileType;
        std::string name = std::string("icon.") + type.getExtension().text();
        icons->setTypeSkinIcon(type, name.c_str(), UIconCache::kSmall);
    }
}

bool FileNode::isBankFileOfPlugin(const FPath& path)
{
    return isFxFileOfPlugin(path);
}

bool FileNode::isProgramFileOfPlugin(const FPath& path)
{
    return isFxFileOfPlugin(path);
}

bool FileNode::hasSampleScriptHeader(const FPath& path)
{
    uint8_t header[16];
    ssize_t count = readFileHeader(path, header, sizeof header);
    if (count == -1)
        return true;
    if (count >= 13 && std::memcmp(header, kScriptTag, kScriptTagLength) == 0)
        return true;
    const_cast<FPath&>(path).setFileType(gUnknownType);
    return false;
}

// ---- What every file node does ----

namespace {

// A name typed by the user names one entry of the folder, nothing else.
bool isPlainName(const FString& text)
{
    return !text.isEmpty() && text.compare(".", kCompareExact) != 0 && text.compare("..", kCompareExact) != 0 &&
           text.find("/", -1, kCompareExact) < 0;
}

// Creates the folder under the name, or the name numbered "-%02d" when
// another file or process has it by now.
bool createUniqueFolder(FNPath& folder)
{
    const FString base = folder.getName();
    for (int32_t number = 0; number < 100; ++number) {
        if (number > 0) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, "-%02d", int(number));
            FString name(base);
            name.append(suffix);
            folder.setName(name.text());
        }
        const FString text = folder.getFullPathText();
        if (::mkdir(text.text(), 0777) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Why a name typed for a file or folder cannot be used, from the error the
// file system left; null when there is nothing to add.
const char* nameFailureReason(const FString& name, int error)
{
    if (!isPlainName(name))
        return "A name may not be empty, \".\" or \"..\", nor contain \"/\".";
    switch (error) {
    case EEXIST:
    case ENOTEMPTY:
        return "A file or folder of that name exists already.";
    case EACCES:
    case EPERM:
    case EROFS:
        return "The folder may not be changed.";
    case ENOENT:
        return "It no longer exists.";
    case ENAMETOOLONG:
        return "The name is too long.";
    default:
        return nullptr;
    }
}

// The failure's text, its reason on a line of its own.
void showNameFailure(const char* failure, const FString& name, int error)
{
    FString message(translateText(failure));
    const char* reason = nameFailureReason(name, error);
    if (reason || error) {
        message.append("\n");
        message.append(reason ? translateText(reason) : std::strerror(error));
    }
    showAlert(message.text());
}

void newFolder(BrowserNode& node, FPath* path)
{
    BrowserController* controller = BrowserController::of(&node);
    if (!controller || !path || !path->isTypeOf("FNPath"))
        return;
    FNPath folder(*static_cast<FNPath*>(path));
    BrowserNode* parentNode = &node;
    // A row of the list stands in the folder the list shows: the new folder
    // goes beside it, as beside a file, not into a folder the user only focused.
    if (folder.getKind() != kPathFolder || (controller->contextMenuFromList() && node.getParent())) {
        folder.ascend();
        folder.setKind(kPathFolder);
        parentNode = node.getParent();
    }
    FNPath proposal(folder);
    proposal.descend(translateText("New Folder"), kPathFolder);
    proposal.makeUnique();
    FString entered;
    if (!UCommonDialog::askText(translateText("New Folder"), translateText("New Folder"),
                                proposal.getName().text(), entered))
        return;
    if (!isPlainName(entered)) {
        showNameFailure("Could not create folder.", entered, 0);
        return;
    }
    FNPath made(folder);
    made.descend(entered.text(), kPathFolder);
    made.makeUnique();
    errno = 0;
    if (!createUniqueFolder(made)) {
        showNameFailure("Could not create folder.", entered, errno ? errno : EIO);
        return;
    }
    auto* child = new FolderNode(parentNode, new FNPath(made));
    controller->addNodeEntry(parentNode, child, true);
    child->removeReference();
}

void renameNode(BrowserNode& node, FPath* path)
{
    if (!BrowserController::of(&node) || !FileNodeOps::canRename(&node))
        return;
    FString entered;
    if (!UCommonDialog::askText(translateText("Rename"), translateText("New Name:"), path->getName().text(),
                                entered))
        return;
    if (entered.compare(path->getName().text()) == 0)
        return;
    FileNodeOps::renameTo(node, entered);
}

// Why the file system refused to change a path, for the user.
const char* changeRefusal(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return translateText("The folder may not be changed.");
    case EXDEV:
        return translateText("Its volume has no trash.");
    default:
        return error ? std::strerror(error) : translateText("The trash did not take it.");
    }
}

// Deletes a path outright, or leaves it as it was and answers the error:
// a folder that may not be changed is not touched (the file system would
// make a read-only file writable to retry, and keep it so when the folder
// still refuses), nor are the contents of a folder that cannot go itself.
int removeForGood(FNFileSystem& system, FPath* path)
{
    const std::string text = FileNodeOps::pathTextOf(*path);
    const auto slash = text.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : text.substr(0, slash);
    struct stat info {};
    if (slash == std::string::npos || ::lstat(text.c_str(), &info) != 0)
        return errno ? errno : ENOENT;
    if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno;
    const bool folder = S_ISDIR(info.st_mode);
    if (folder && ::faccessat(AT_FDCWD, text.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno;
    errno = 0;
    if (folder ? system.removeFolder(path, true) : system.removeFile(path))
        return 0;
    const int error = errno ? errno : EIO;
    struct stat now {};
    if (!folder && ::lstat(text.c_str(), &now) == 0 && (now.st_mode & 07777) != (info.st_mode & 07777))
        ::chmod(text.c_str(), info.st_mode & 07777);
    return error;
}

} // namespace

UBitmap* FileNodeOps::iconOf(const FPath* path)
{
    if (UBitmap* icon = BrowserNode::lookupIcon(nullptr, path))
        return icon;
    UIconCache* icons = UIconCache::getInstance();
    if (!icons || !path || path->getKind() != kPathFile)
        return nullptr;
    UBitmap* icon = icons->getTypeIcon(const_cast<FPath*>(path)->getFileType(), UIconCache::kSmall);
    return icon && icon->isValid() ? icon : nullptr;
}

FPath* FileNodeOps::nativePathOf(const BrowserNode* node)
{
    FPath* path = node ? node->getPath() : nullptr;
    return path && path->isTypeOf("FNPath") ? path : nullptr;
}

std::string FileNodeOps::pathTextOf(const FPath& path)
{
    FString text;
    path.getFullPath(text);
    std::string out = text.text();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool FileNodeOps::isOnNativeDisk(const FPath* path)
{
    return path && path->isTypeOf("FNPath") && !path->isNonNative();
}

namespace {

// An entry of a mounted content archive: its name, and its size when the archive has the entry.
bool getArchiveEntryInfoText(const FUrl& url, FString& text)
{
    FVstFileSystem* fileSystem = FVstFileSystem::instance();
    ArchiveEntry* mount = fileSystem ? fileSystem->findEntry(url.getHost().text()) : nullptr;
    if (!mount)
        return false;
    FPath inner((std::string("/") + url.getPath().text()).c_str(), kPathFile);
    text = inner.getName();
    bool known = false;
    int64_t size = 0;
    {
        std::lock_guard<std::mutex> hold(mount->getStreamLock());
        FResourceArchive* archive = mount->getArchive();
        known = archive && archive->exists(&inner);
        if (known)
            size = archive->getFileSize(&inner);
    }
    mount->removeReference();
    if (known) {
        char formatted[64];
        text.append("\n");
        text.append(formatByteSize(formatted, double(size)));
    }
    return true;
}

} // namespace

bool FileNodeOps::getInfoText(const FPath* path, FString& text)
{
    if (!path || path->getKind() != kPathFile)
        return false;
    if (const auto* url = cmCast<FUrl>(const_cast<FPath*>(path)))
        return url->getProtocol().compare("archive") == 0 && getArchiveEntryInfoText(*url, text);
    if (!path->isTypeOf("FNPath"))
        return false;
    text = path->getName();
    FNFileSystem* system = FNFileSystem::instance();
    struct stat info {};
    const FString full = path->getFullPathText();
    if (system && ::stat(full.text(), &info) == 0) {
        char size[64];
        text.append("\n");
        text.append(formatByteSize(size, double(info.st_size)));
    }
    return true;
}

bool FileNodeOps::canRename(const BrowserNode* node)
{
    const FPath* path = node ? node->getPath() : nullptr;
    return path && path->isTypeOf("FNPath") && !FolderNode::isVolumeRoot(*path);
}

bool FileNodeOps::renameTo(BrowserNode& node, const FString& name)
{
    FPath* path = node.getPath();
    BrowserController* controller = BrowserController::of(&node);
    if (!controller || !canRename(&node))
        return false;
    FNPath before(*static_cast<FNPath*>(path));
    FNFileSystem* system = FNFileSystem::instance();
    // A node that shows its file without the extension (programs, banks) is
    // given a name without it: the file keeps it, or it would no longer be
    // known for what it is.
    FString fileName(name);
    FString shown(name);
    FString bare, extension;
    if (before.getKind() == kPathFile && before.getNameWithoutExtension(bare) && before.getExtension(extension) &&
        node.getName().compare(bare.text()) == 0 && node.getName().compare(before.getName().text()) != 0) {
        FString dotted(".");
        dotted.append(extension.text());
        const int32_t length = int32_t(std::strlen(name.text())), tail = int32_t(std::strlen(dotted.text()));
        if (length > tail && dotted.compare(name.text() + length - tail, kCompareNoCase) == 0)
            shown.assign(name.text(), length - tail);
        else
            fileName.append(dotted.text());
    }
    errno = 0;
    // The file system renames in place and never over an existing name.
    if (isPlainName(name) && system && system->rename(path, fileName.text())) {
        node.setName(shown.text());
        controller->refreshNode(&node);
        if (AutoBrowseDB* database = AutoBrowseDB::getInstance())
            database->moveEntry(before, *path);
        return true;
    }
    showNameFailure(before.getKind() == kPathFile ? "Could not rename file." : "Could not rename folder.", name, errno);
    return false;
}

void FileNodeOps::appendContextMenu(BrowserNode& node, const FPath* path, UContextMenu* menu)
{
    if (!menu || !path || !path->isTypeOf("FNPath"))
        return;
    menu->addItem(translateText("New Folder"), kNewFolder, &node);
    if (!FolderNode::isVolumeRoot(*path)) {
        menu->addItem(translateText("Delete from Disk"), kDeleteFromDisk, &node);
        menu->addItem(translateText("Rename"), kRename, &node);
    }
    menu->addItem("~-~", 0, &node);
}

int32_t FileNodeOps::menuCommand(BrowserNode& node, FPath* path, FMessage& message)
{
    if (!message.isNamed("MenuSelect"))
        return 0;
    switch (message.getIntAttribute("Tag")) {
    case kDeleteFromDisk:
        if (GCommandManager* manager = GCommandManager::getGlobal()) {
            GAction action("Edit", "Delete");
            manager->sendInterpret(&action);
        }
        return 1;
    case kNewFolder:
        newFolder(node, path);
        return 1;
    case kRename:
        renameNode(node, path);
        return 1;
    default:
        return 0;
    }
}

void FileNodeOps::deleteFromDisk(CmContainer& nodes, CmContainer& deleted, CmContainer& rest)
{
    CmLinkedList natives;
    natives.setOwnership(CmContainer::kShared);
    for (int32_t i = 0; i < nodes.count(); ++i) {
        auto* node = cmCast<BrowserNode>(nodes.at(i));
        if (nativePathOf(node))
            natives.add(node);
        else
            rest.add(nodes.at(i));
    }
    FNFileSystem* system = FNFileSystem::instance();
    if (natives.count() == 0 || !system)
        return;

    FString question;
    if (natives.count() == 1)
        question.printf(translateText("Do you really want to delete %s from disk?"),
                        static_cast<BrowserNode*>(natives.at(0))->getName().text());
    else
        question.printf(translateText("Do you really want delete %d items from disk?"), int(natives.count()));
    if (showQuestionAlert(question.text(), translateText("Remove"), translateText("Cancel")) != 1)
        return;

    AutoBrowseDB* database = AutoBrowseDB::getInstance();
    auto removed = [&](BrowserNode* node, const FPath& path) {
        deleted.add(node);
        if (database)
            database->removePath(path);
    };
    // Each item goes to its own volume's trash; what no trash takes is only
    // deleted for good when the user says so, once for all of them.
    CmLinkedList refused;
    refused.setOwnership(CmContainer::kShared);
    FString warning(translateText("These file(s) or folder(s) cannot be moved to the trash:\n\n"));
    for (int32_t i = 0; i < natives.count(); ++i) {
        auto* node = static_cast<BrowserNode*>(natives.at(i));
        FPath* path = node->getPath();
        FNPath before(*static_cast<FNPath*>(path));
        errno = 0;
        if (system->shellFileOperation(path)) {
            removed(node, before);
            continue;
        }
        const int error = errno;
        if (!system->exists(path) && !system->folderExists(path))
            continue;
        refused.add(node);
        // Each with why the trash refused it.
        warning.append(before.getFullPathText().text());
        warning.append("\n");
        warning.append(changeRefusal(error));
        warning.append("\n");
    }
    if (refused.count() == 0)
        return;
    warning.append(translateText("\nDelete them for good?"));
    // The first answer, which a headless run takes, loses nothing.
    if (showQuestionAlert(warning.text(), translateText("Keep"), translateText("Delete")) != 2)
        return;
    FString failures;
    for (int32_t i = 0; i < refused.count(); ++i) {
        auto* node = static_cast<BrowserNode*>(refused.at(i));
        FNPath before(*static_cast<FNPath*>(node->getPath()));
        if (const int error = removeForGood(*system, node->getPath())) {
            failures.append(before.getFullPathText().text());
            failures.append("\n");
            failures.append(changeRefusal(error));
            failures.append("\n");
        } else {
            removed(node, before);
        }
    }
    if (failures.length() > 0) {
        FString message(translateText("These file(s) or folder(s) could not be deleted:\n\n"));
        message.append(failures.text());
        showAlert(message.text());
    }
}
