#include "framework/foundation/FNPath.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FLanguage.h"
#include "framework/foundation/FTranslationHook.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

CM_REGISTER_CLASS(FNPath);

namespace {

// ---- Host classes: both ids make an empty file path and answer its IPath face ----

FUnknown* createNativePath()
{
    FNPath* path = new (std::nothrow) FNPath();
    return path ? path->getIPath() : nullptr;
}

void registerNativePathClasses()
{
    registerHostClass(IPath::kIID, &createNativePath);
    registerHostClass(IPath::kIID2, &createNativePath);
}

const char* const nativePathInit = registerInitFunction("FNPath", &registerNativePathClasses);

// ---- Standard folders ----

struct StandardFolders
{
    bool registered = false;
    std::string folders[4];
};

std::mutex standardFoldersLock;
StandardFolders standardFolders;

std::string parentFolderOf(const std::string& file)
{
    size_t slash = file.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

// ---- The disk ----

bool pathExists(const FString& text)
{
    struct stat info;
    return !text.isEmpty() && lstat(text.text(), &info) == 0;
}

bool folderExists(const FString& text)
{
    struct stat info;
    return !text.isEmpty() && stat(text.text(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> listFolder(const FString& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.isEmpty() ? "." : folder.text());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// A read-only stream over the first bytes of a file, for the type detectors.
class FileHeadStream final : public FStream
{
public:
    explicit FileHeadStream(int fd) : fd(fd) {}
    ~FileHeadStream() override
    {
        if (fd >= 0)
            close(fd);
    }

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    int64_t read(void* buffer, int64_t count) override
    {
        if (count <= 0)
            return 0;
        ssize_t got;
        do
            got = ::read(fd, buffer, size_t(count));
        while (got < 0 && errno == EINTR);
        return got < 0 ? 0 : got;
    }
    int64_t write(const void*, int64_t) override { return 0; }
    int64_t seek(int64_t offset, int32_t mode) override
    {
        int whence = mode == kSeekCurrent ? SEEK_CUR : mode == kSeekEnd ? SEEK_END : SEEK_SET;
        return lseek(fd, off_t(offset), whence);
    }
    int64_t tell() override { return lseek(fd, 0, SEEK_CUR); }
    void rewind() override { lseek(fd, 0, SEEK_SET); }

private:
    int fd;
};

// Characters that file names may not hold on Windows, where our files also travel.
bool isRefusedInName(char c)
{
    return std::strchr("\\*?/:<>|\"", c) != nullptr && c != 0;
}

char defaultReplacementFor(char c)
{
    return c == '?' ? 'S' : c == '*' ? 'x' : '_';
}

// The digits that end a text, as a number; -1 when it ends in none.
int64_t trailingNumber(std::string_view text)
{
    size_t start = text.size();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    if (start == text.size())
        return -1;
    int64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return value;
}

} // namespace

// ---- Standard folders ----

bool registerStandardFolders(const char* applicationName)
{
    std::string program = parentFolderOf(platform::ownModulePath());
    // A settings folder that cannot be made (a read-only home, a file in its
    // place) is still the one: settings are then read from the program's
    // folder and saved nowhere, never written beside the program, which is
    // shared by every user and every instance. Only with no home at all do
    // they live there.
    std::string userData = platform::settingsFolder(applicationName ? applicationName : "");
    if (userData.empty())
        userData = platform::settingsFolderName(applicationName ? applicationName : "");
    std::string system = parentFolderOf(platform::modulePathOf(reinterpret_cast<const void*>(&std::fopen)));
    if (system.empty())
        system = "/usr/lib";

    std::lock_guard<std::mutex> lock(standardFoldersLock);
    standardFolders.registered = true;
    standardFolders.folders[kFolderUserData - 1] = userData.empty() ? program : userData;
    standardFolders.folders[kFolderTemp - 1] = platform::tempFolder();
    standardFolders.folders[kFolderProgram - 1] = program;
    standardFolders.folders[kFolderSystem - 1] = system;
    return true;
}

void unregisterStandardFolders()
{
    std::lock_guard<std::mutex> lock(standardFoldersLock);
    standardFolders = StandardFolders();
}

bool getStandardFolderText(int32_t code, FString& out)
{
    std::lock_guard<std::mutex> lock(standardFoldersLock);
    if (!standardFolders.registered || code < kFolderUserData || code > kFolderSystem)
        return false;
    out.assign(standardFolders.folders[code - 1].c_str());
    return true;
}

FString convertForeignPathText(const char* text)
{
    FString result(text);
    if (result.isEmpty())
        return result;
    result.replaceChar('\\', kPathSeparator);
    const char* p = result.text();
    bool letter = (p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z');
    if (letter && p[1] == ':') {
        // "C:" names a drive's root; the rest of the text lies below it.
        result.remove(0, 2);
        if (result.charAt(0) != kPathSeparator)
            result.insertChars(0, kPathSeparator, 1);
    } else if (p[0] == kPathSeparator && p[1] == kPathSeparator) {
        result.remove(0, 1);
    }
    return result;
}

// ---- Construction ----

FNPath::FNPath(int16_t kind)
{
    this->kind = kind;
}

FNPath::FNPath(const char* name, const FPath& folderPath, int16_t kind)
{
    this->name.assign(name);
    this->kind = kind;
    folderPath.getFullPath(folder);
    // The root already ends in the separator.
    if (folder.isEmpty() || folder.charAt(folder.length() - 1) != kPathSeparator)
        folder.appendChars(kPathSeparator, 1);
}

FNPath::FNPath(const char* text, int16_t kind)
{
    this->kind = kind;
    setPath(text);
}

FNPath::FNPath(const char* name, int32_t standardFolder, int16_t kind, const char* subFolder, bool create)
{
    this->kind = kind;
    this->name.assign(name);
    setStandardFolder(standardFolder, subFolder, create);
}

FNPath::FNPath(const FNPath& other) : FPath(other), index(other.index) {}

void FNPath::assign(const FPath& other)
{
    if (&other == this)
        return;
    name = other.getName();
    kind = other.getKind();
    fileType.assign(other.peekFileType());
    folder = other.getFolderString();
}

// ---- CmObject ----

bool FNPath::isEqual(const CmObject* other) const
{
    const FNPath* path = cmCast<FNPath>(other);
    return path && name.compareString(path->name, kCompareNoCase) == 0 &&
           folder.compareString(path->folder, kCompareNoCase) == 0;
}

int32_t FNPath::compare(const CmObject* other) const
{
    const FNPath* path = cmCast<FNPath>(other);
    if (!path)
        return -1;
    int32_t result = folder.compareString(path->folder, kCompareNoCase);
    return result != 0 ? result : name.compareString(path->name, kCompareNoCase);
}

bool FNPath::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream) {
        archive.setStatus(FArchive::kStreamError);
        return false;
    }
    bool written = name.writeToStream(*stream) && fileType.save(archive) && stream->writeInt32(1) &&
                   stream->writeInt16(kind) && folder.writeToStream(*stream);
    if (!written && archive.getStatus() == FArchive::kOk)
        archive.setStatus(FArchive::kReadError);
    return archive.getStatus() == FArchive::kOk;
}

bool FNPath::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    bool complete = false;
    FString storedFolder;
    if (stream && name.readFromStream(*stream) && fileType.load(archive) &&
        archive.getStatus() == FArchive::kOk) {
        int32_t version = 0;
        int16_t storedKind = 0;
        if (stream->readInt32(&version) && stream->readInt16(&storedKind)) {
            kind = storedKind;
            if (version == 0) {
                // An old record whose fields no longer mean anything.
                int16_t a, c;
                int32_t b;
                uint8_t skipped[32];
                complete = stream->readInt16(&a) && stream->readInt32(&b) && stream->readInt16(&c) &&
                           stream->read(skipped, int64_t(sizeof(skipped))) == int64_t(sizeof(skipped));
            } else if (version == 1 || version == 2) {
                // Version 1 was written with backslashes, version 2 with slashes;
                // either may carry a drive letter when it was made on Windows.
                complete = storedFolder.readFromStream(*stream);
                if (complete)
                    storedFolder = convertForeignPathText(storedFolder.text());
                else
                    storedFolder.assign(nullptr);
            } else {
                complete = true;
            }
        }
    }
    folder = storedFolder;
    if (!folder.isEmpty() && !name.isEmpty() && folder.charAt(folder.length() - 1) != kPathSeparator)
        folder.appendChars(kPathSeparator, 1);
    // A record that ends early is a failure, not an empty path.
    if (!complete) {
        if (!stream)
            archive.setStatus(FArchive::kStreamError);
        else if (archive.getStatus() == FArchive::kOk)
            archive.setStatus(FArchive::kReadError);
        return false;
    }
    return true;
}

bool FNPath::storeAttributes(FAttributes& attributes)
{
    attributes.setFString("Name", name, true);
    if (!folder.isEmpty())
        attributes.setFString("Path", folder, true);
    if (kind != kPathFile)
        attributes.setInt("Type", kind);
    if (kind != kPathFolder && fileType.hasTypeInfo())
        attributes.storeMember("FileType", &fileType);
    return true;
}

bool FNPath::restoreAttributes(FAttributes& attributes)
{
    FString storedName;
    if (!attributes.getFString("Name", storedName))
        return true;
    name = storedName;
    int16_t storedKind = kPathFile;
    attributes.getInt16("Type", storedKind);
    kind = storedKind;
    if (kind != kPathFolder)
        attributes.restoreMember("FileType", &fileType);
    FString storedFolder;
    if (attributes.getFString("Path", storedFolder))
        storedFolder = convertForeignPathText(storedFolder.text());
    folder = storedFolder;
    if (!folder.isEmpty() && !name.isEmpty() && folder.charAt(folder.length() - 1) != kPathSeparator)
        folder.appendChars(kPathSeparator, 1);
    return true;
}

// ---- Path operations ----

bool FNPath::makeUnique()
{
    if (name.isEmpty())
        name.assign(translateText("Untitled"));

    const bool folderKind = isFolder();
    auto taken = [&]() {
        FString text = getFullPathText();
        return folderKind ? folderExists(text) : pathExists(text);
    };
    if (!taken())
        return true;

    FString base, extension;
    bool hasExtension = getExtension(extension);
    getNameWithoutExtension(base, true);
    if (base.isEmpty())
        base.assign("file");

    // A name that already ends in "-<number>" counts on from that number.
    int32_t counter = 1;
    int32_t dash = base.findLastChar('-', kCompareExact);
    if (dash >= 0) {
        std::string_view digits(base.text() + dash + 1);
        if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
            counter = int32_t(std::min<int64_t>(trailingNumber(digits) + 1, INT32_MAX));
            base.remove(dash);
        }
    }

    auto cutBase = [&](int32_t bytes) {
        size_t keep = platform::truncatedUtf8Length(std::string_view(base.text()), size_t(std::max(0, bytes)));
        if (int32_t(keep) < base.length())
            base.remove(int32_t(keep));
    };
    // Room for the number: two more digits above 100.
    int32_t limit = hasExtension ? 256 - extension.length() : 257;
    bool wide = counter > 100;
    cutBase(wide ? limit - 2 : limit);

    bool scanned = false;
    for (;;) {
        FString candidate;
        if (hasExtension)
            candidate.printf("%s-%02d.%s", base.text(), counter, extension.text());
        else
            candidate.printf("%s-%02d", base.text(), counter);
        name = candidate;
        if (!taken())
            return true;
        if (counter == INT32_MAX)
            return false;
        ++counter;
        if (scanned || folderKind)
            continue;
        // At the first collision, one look at the folder finds the highest number in use.
        scanned = true;
        int64_t proposal = -1;
        std::string_view stem(base.text());
        for (const std::string& entry : listFolder(folder)) {
            size_t i = 0;
            while (i < stem.size() && i < entry.size() &&
                   platform::toLowerChar(char32_t(static_cast<unsigned char>(stem[i]))) ==
                       platform::toLowerChar(char32_t(static_cast<unsigned char>(entry[i]))))
                ++i;
            bool agrees = i >= stem.size() || i >= entry.size() || i + 3 >= stem.size();
            if (!agrees)
                continue;
            std::string_view entryStem(entry);
            size_t dot = entryStem.find_last_of('.');
            if (dot != std::string_view::npos)
                entryStem = entryStem.substr(0, dot);
            int64_t number = trailingNumber(entryStem);
            if (number >= 0 && number + 1 > proposal)
                proposal = std::min<int64_t>(number + 1, INT32_MAX);
        }
        if (proposal >= 0) {
            counter = int32_t(proposal);
            if (counter > 100 && !wide) {
                wide = true;
                cutBase(limit - 2);
            }
        }
    }
}

void FNPath::appendTypeExtension(bool replace)
{
    const FString& typeExtension = fileType.getExtension();
    if (fileType.hasTypeInfo()) {
        for (const FString* candidate : {&typeExtension, &fileType.getUnixType()}) {
            if (candidate->isEmpty())
                continue;
            int32_t at = name.length() - candidate->length();
            if (at > 0 && name.charAt(at - 1) == '.' &&
                candidate->compare(name.text() + at, kCompareNoCase) == 0)
                return;
        }
    }
    // Nothing to name the file after.
    if (typeExtension.isEmpty())
        return;
    if (replace) {
        int32_t dot = name.findLastChar('.', kCompareExact);
        if (dot >= 0 && !std::strchr(name.text() + dot + 1, ' '))
            name.remove(dot);
    }
    size_t keep = platform::truncatedUtf8Length(std::string_view(name.text()),
                                                size_t(std::max(0, 259 - typeExtension.length())));
    if (int32_t(keep) < name.length())
        name.remove(int32_t(keep));
    name.appendChars('.', 1);
    name.appendString(typeExtension);
}

void FNPath::updateFileType(bool detect)
{
    fileType.clear();
    if (isFolder())
        return;
    FString extension;
    bool hasExtension = getExtension(extension);
    if (hasExtension) {
        if (const FFileType* known = findFileType(extension.text())) {
            fileType.assign(*known);
            return;
        }
    }
    if (detect) {
        FString text = getFullPathText();
        int fd = text.isEmpty() ? -1 : open(text.text(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            struct stat info;
            if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
                FileHeadStream* stream = new (std::nothrow) FileHeadStream(fd);
                if (stream) {
                    const FFileType* detected = detectFileType(*stream);
                    stream->release();
                    if (detected) {
                        fileType.assign(*detected);
                        return;
                    }
                } else {
                    close(fd);
                }
            } else {
                close(fd);
            }
        }
    }
    const char* text = hasExtension ? extension.text() : "???";
    fileType.setExtension(text);
    fileType.setUnixType(text);
}

bool FNPath::isAbsolute() const
{
    return folder.charAt(0) == kPathSeparator;
}

bool FNPath::getFullPath(FString& out) const
{
    return FPath::getFullPath(out);
}

bool FNPath::isNonNative() const
{
    return false;
}

bool FNPath::isRootText(const char* text) const
{
    if (!text || text[0] != kPathSeparator)
        return false;
    while (*text == kPathSeparator)
        ++text;
    return *text == 0;
}

// ---- Native operations ----

void FNPath::setPath(const char* text)
{
    if (!text)
        return;
    // The whole text is taken: a cut path would name another file.
    FString copy(text);
    if (copy.getBuffer())
        replaceCharSystem(copy.getBuffer(), '\\', kPathSeparator);
    if (copy.charAt(0) == '.' && copy.charAt(1) == kPathSeparator)
        copy.remove(0, 2);
    if (copy.length() > 1 && copy.charAt(copy.length() - 1) == kPathSeparator)
        copy.remove(copy.length() - 1);

    if (isRootText(copy.text())) {
        folder = copy;
        kind = kPathFolder;
        name.assign(nullptr);
        return;
    }
    const char* last = findLastCharSystem(copy.text(), kPathSeparator);
    if (!last) {
        name = copy;
        return;
    }
    int32_t split = int32_t(last - copy.text());
    name.assign(last + 1);
    folder.assign(copy.text(), split + 1);
}

namespace {
constexpr const char* kDefaultPathsGroup = "Default Paths";
} // namespace

void FNPath::storeDefaultPath(const char* key) const
{
    if (isEmptyText(key))
        return;
    if (FDefaults* group = getDefaults(kDefaultPathsGroup, 0, true))
        group->setString(key, getFullPathText().text());
}

bool FNPath::loadDefaultPath(const char* key)
{
    FDefaults* group = isEmptyText(key) ? nullptr : getDefaults(kDefaultPathsGroup, 0, false);
    const char* text = group ? group->getString(key) : nullptr;
    if (!text)
        return false;
    // The type of the kept file is found again from its name when asked for.
    FNPath kept(kind);
    kept.setPath(text);
    const int16_t ownKind = kind;
    assign(kept);
    kind = ownKind;
    return true;
}

bool FNPath::setPathWithKind(const char* text, int16_t newKind)
{
    kind = newKind;
    setPath(text);
    return true;
}

bool FNPath::makeValid(char replacement)
{
    if (char* p = name.getBuffer()) {
        for (; *p; ++p)
            if (isRefusedInName(*p))
                *p = replacement ? replacement : '_';
    }
    size_t keep = platform::truncatedUtf8Length(std::string_view(name.text()), 260);
    if (int32_t(keep) < name.length())
        name.remove(int32_t(keep));

    if (char* p = folder.getBuffer()) {
        for (; *p; ++p)
            if (*p != kPathSeparator && isRefusedInName(*p))
                *p = replacement ? replacement : defaultReplacementFor(*p);
    }
    return true;
}

void FNPath::getPathText(char* buffer) const
{
    if (!buffer)
        return;
    FString text = getFullPathText();
    if (text.length() < kMaxPathText)
        std::memcpy(buffer, text.text(), size_t(text.length()) + 1);
    else
        buffer[0] = 0;
}

bool FNPath::isEqualNoCase(const FNPath& other) const
{
    return name.compareString(other.name, kCompareNoCase) == 0 &&
           folder.compareString(other.folder, kCompareNoCase) == 0;
}

bool FNPath::setStandardFolder(int32_t code, const char* subFolder, bool create)
{
    FString standard;
    bool known = code >= kFolderUserData && code <= kFolderSystem;
    if (known) {
        if (!getStandardFolderText(code, standard))
            return false;
    } else {
        std::lock_guard<std::mutex> lock(standardFoldersLock);
        if (!standardFolders.registered)
            return false;
    }
    if (known) {
        folder = standard;
        if (folder.isEmpty() || folder.charAt(folder.length() - 1) != kPathSeparator)
            folder.appendChars(kPathSeparator, 1);
    }
    if (!folderExists(folder)) {
        if (!create || !platform::makeFolders(folder.text()))
            return false;
    }
    if (subFolder && *subFolder) {
        FString sub(subFolder);
        replaceCharSystem(sub.getBuffer(), '\\', kPathSeparator);
        folder.appendString(sub);
        if (create && !folderExists(folder) && !platform::makeFolders(folder.text()))
            return false;
        if (folder.charAt(folder.length() - 1) != kPathSeparator)
            folder.appendChars(kPathSeparator, 1);
    }
    return true;
}
