/*
 * Holds a path as one heap field of kTextSize bytes, or as a null pointer when there is no path,
 * and brings text from several sources into '/' form. setPath and the stream readers meet in
 * setPathBytes, which classifies the bytes, converts them and refills the field, while setText
 * stores text unconverted. The name operations edit that field in place after checking the length,
 * and questions about the disk go to the file system object. A null text and an empty one are
 * different states. The path map keeps copied keys and counted references to its targets.
 */
#include "sampler/files/VstPath.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "sampler/files/IVstFileSystem.h"
#include "sampler/files/VstFileStream.h"

namespace {

constexpr size_t kMaxText = size_t(VstPath::kTextSize) - 1;

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Repeated separators collapse to one.
void collapseSeparators(std::string& text)
{
    // The first separator of a run stays and other doubled characters are untouched: "a//b///cc"
    // becomes "a/b/cc".
    text.erase(std::unique(text.begin(), text.end(),
                           [](char a, char b) { return a == VstPath::kSeparator && b == VstPath::kSeparator; }),
               text.end());
}

// A path text made on Windows in native form.
std::string convertWindowsText(const char* text)
{
    std::string converted(convertForeignPathText(text).text());
    collapseSeparators(converted);
    return converted;
}

} // namespace

// ---------------------------------------------------------------------------
// VstPath

VstPath::VstPath(const char* initial)
{
    // During construction this virtual call runs VstPath's own setPath, whatever a derived class
    // overrides.
    setPath(initial);
}

VstPath::VstPath(const VstPath& other) : VstPlugObject(other)
{
    // The text is classified again here, not copied byte for byte; a null text stays null.
    setPath(other.text);
}

VstPath& VstPath::operator=(const VstPath& other)
{
    if (this != &other)
        setPath(other.text);
    return *this;
}

VstPath::~VstPath()
{
    std::free(text);
}

bool VstPath::isEqual(const CmObject* other) const
{
    const VstPath* path = cmCast<VstPath>(other);
    return path ? equalsPath(*path) : false;
}

bool VstPath::ensureText()
{
    // The field gets its full size at once and does not grow, so the editing operations need no
    // reallocation, just a check against kMaxText.
    if (!text)
        text = static_cast<char*>(std::calloc(1, kTextSize));
    return text != nullptr;
}

void VstPath::setText(const char* newText)
{
    if (!newText) {
        std::free(text);
        text = nullptr;
        return;
    }
    if (newText == text)
        return;
    // A cut path names another file: a text that does not fit leaves no path.
    if (std::strlen(newText) > kMaxText) {
        // 1023 bytes still fit; with 1024 the path held before is dropped too.
        setText(nullptr);
        return;
    }
    if (!ensureText())
        return;
    platform::copyUtf8Field(text, kTextSize, newText);
}

void VstPath::getText(char* buffer) const
{
    if (!buffer)
        return;
    if (text)
        std::memcpy(buffer, text, std::strlen(text) + 1);
    else
        buffer[0] = 0;
}

bool VstPath::setTextChecked(const char* newText)
{
    setText(newText);
    // False for a null text as well as for one too long or a failed allocation.
    return text != nullptr;
}

int32_t VstPath::classify(const char* value)
{
    if (!value)
        return kKindRecord;
    const size_t length = std::strlen(value);
    // The order of the tests matters: "/a/b.wav" has its dot four bytes from the end, so it counts
    // as native although it starts with '/'. The length test stands before the subtraction, which
    // would otherwise wrap for short texts.
    if ((value[0] == '\\' && value[1] == '\\') || (isLetter(value[0]) && value[1] == ':') ||
        std::strstr(value, "://") || (length >= 4 && length <= 35 && value[length - 4] == '.'))
        return kKindNative;
    if (value[0] == '/')
        return kKindPosix;
    // Everything else lands here, an empty text included; setPathBytes then decides by the number
    // of bytes whether a record can be there.
    return kKindRecord;
}

void VstPath::setPath(const char* newText)
{
    if (!newText) {
        setText(nullptr);
        return;
    }
    const size_t length = std::strlen(newText);
    // The length plus its 0 must fit the int32_t count passed below.
    if (length > size_t(INT32_MAX) - 1) {
        setText(nullptr);
        return;
    }
    setPathBytes(newText, int32_t(length + 1), true);
}

void VstPath::setPathBytes(const char* bytes, int32_t available, bool whole)
{
    if (available <= 0) {
        setText("");
        return;
    }
    // The text within the bytes that are there (a 0 may be missing).
    const std::string leading(bytes, strnlen(bytes, size_t(available)));
    std::string result;
    switch (classify(leading.c_str())) {
    case kKindNative:
        if (std::strstr(leading.c_str(), "://"))
            result = leading; // URLs stay as they are
        else
            result = convertWindowsText(leading.c_str());
        break;
    // A backslash is kept, being a legal character in a POSIX name.
    case kKindPosix:
        result = leading;
        collapseSeparators(result);
        break;
    default:
        // This looks at 71 bytes, the record and the first byte of the text behind it, which is
        // why more than kRecordSize bytes must be there.
        if (available > kRecordSize && std::all_of(bytes, bytes + kRecordSize + 1, [](char c) { return c == 0; })) {
            // A blank field, as a path without text is stored: still no path.
            result.clear();
        } else if (available > kRecordSize) {
            // An older program's file-location record: the path text
            // behind it lies below the system drive's root.
            const char* behind = bytes + kRecordSize;
            // "Samples\x.wav" behind the record is converted as "c:\Samples\x.wav".
            const std::string stored(behind, strnlen(behind, size_t(available - kRecordSize)));
            result = convertWindowsText(("c:\\" + stored).c_str());
        } else {
            // Too short for a record: a relative text.
            result = convertWindowsText(leading.c_str());
        }
        break;
    }
    // A whole text given by a caller is never cut (the cut name would be
    // another file); a stored field is read as far as it goes.
    if (whole && result.size() > kMaxText) {
        setText(nullptr);
        return;
    }
    if (!ensureText())
        return;
    // The result is a string of its own by now, so the bytes may have pointed into this very
    // field, as when assign() is given the path itself.
    std::memset(text, 0, kTextSize);
    platform::copyUtf8Field(text, kTextSize, result);
}

bool VstPath::equals(const char* other) const
{
    return text && other && std::strcmp(text, other) == 0;
}

bool VstPath::isEmpty() const
{
    return !text || !text[0];
}

bool VstPath::equalsPath(const VstPath& other) const
{
    // Without a text a path equals no other, not even itself.
    return text && other.text && std::strcmp(text, other.text) == 0;
}

bool VstPath::getFileName(char* buffer) const
{
    if (!buffer)
        return false;
    // Cleared first, so that a failure leaves an empty string. "/a/b.wav" gives "b.wav"; "/a/"
    // gives an empty name and false.
    buffer[0] = 0;
    if (!text)
        return false;
    const char* last = std::strrchr(text, kSeparator);
    if (!last)
        return false;
    std::strcpy(buffer, last + 1);
    return buffer[0] != 0;
}

bool VstPath::setFileName(const char* name)
{
    if (!text || !name)
        return false;
    char* last = std::strrchr(text, kSeparator);
    if (!last)
        return false;
    // Counts up to and including the separator: 3 for "/a/b.wav". An empty name thus leaves the
    // folder path "/a/".
    const size_t keep = size_t(last - text) + 1;
    if (keep + std::strlen(name) > kMaxText)
        return false;
    std::strcpy(text + keep, name);
    return true;
}

bool VstPath::append(const char* name)
{
    if (!text || !name)
        return false;
    const size_t length = std::strlen(text);
    // An empty text gets a separator as well: "" and "x" give "/x", while "/a/" and "x" give
    // "/a/x".
    const bool needsSeparator = length == 0 || text[length - 1] != kSeparator;
    if (length + (needsSeparator ? 1 : 0) + std::strlen(name) > kMaxText)
        return false;
    // The separator overwrites the closing 0, so a new one must be set before strcat looks for the
    // end.
    if (needsSeparator)
        text[length] = kSeparator, text[length + 1] = 0;
    std::strcat(text, name);
    return true;
}

bool VstPath::removeLastComponent()
{
    if (!text || std::strlen(text) < 3)
        return false;
    size_t length = std::strlen(text);
    // A folder path first loses its closing separator, so that the search below finds the one
    // before the name: "/a/b/" becomes "/a/b", then "/a/".
    if (text[length - 1] == kSeparator) {
        text[--length] = 0;
    } else {
        char* last = std::strrchr(text, kSeparator);
        if (!last)
            return false;
        *last = 0;
    }
    char* last = std::strrchr(text, kSeparator);
    if (!last)
        return false;
    last[1] = 0;
    return true;
}

bool VstPath::prepend(const char* folder)
{
    if (!folder)
        return false;
    if (isEmpty()) {
        setPath(folder);
        return true;
    }
    std::string joined(folder);
    if (joined.empty() || joined.back() != kSeparator)
        joined.push_back(kSeparator);
    // "/a" and "/b" give "/a//b" here; setPath makes that "/a/b".
    joined += text;
    if (joined.size() > kMaxText)
        return false;
    setPath(joined.c_str());
    return true;
}

bool VstPath::appendFolderAndCreate(const char* name)
{
    if (isEmpty() || !name || !name[0])
        return false;
    if (!append(name))
        return false;
    const size_t length = std::strlen(text);
    if (length + 1 > kMaxText)
        return false;
    // The closing separator marks a folder, as toFrameworkPath reads it. The name stays appended
    // even when creating the folder fails.
    text[length] = kSeparator;
    text[length + 1] = 0;
    return getVstFileSystem()->createFolder(*this);
}

bool VstPath::exists() const
{
    return !isEmpty() && getVstFileSystem()->exists(*this);
}

bool VstPath::makeUnique()
{
    if (!text)
        return false;
    if (!exists())
        return true;
    char name[kTextSize];
    if (!getFileName(name))
        return false;
    std::string base(name), extension;
    const size_t dot = base.rfind('.');
    // The extension starts at the last dot: "x.tar.gz" is tried as "x.tar1.gz".
    if (dot != std::string::npos) {
        extension = base.substr(dot);
        base.resize(dot);
    }
    for (int32_t n = 1; n < INT32_MAX; ++n) {
        char candidate[kTextSize];
        // Each number goes behind the original base, so "kick1.wav" is followed by "kick2.wav". A
        // candidate cut by snprintf has 1023 bytes, which setFileName refuses because the
        // separator before it needs room too.
        std::snprintf(candidate, sizeof candidate, "%s%d%s", base.c_str(), n, extension.c_str());
        if (!setFileName(candidate))
            return false;
        if (!exists())
            return true;
    }
    return false;
}

int32_t VstPath::getTextSize() const
{
    return text ? int32_t(std::strlen(text)) + 1 : kTextSize;
}

int64_t VstPath::getModificationTime() const
{
    return isEmpty() ? 0 : getVstFileSystem()->getModificationTime(*this);
}

bool VstPath::isNewerThan(const VstPath& other) const
{
    if (isEmpty() || other.isEmpty())
        return false;
    // An unknown time is 0 and so counts as older than a known one; equal times give false.
    return other.getModificationTime() < getModificationTime();
}

bool VstPath::writeToStream(VstFileStream& stream)
{
    // Must be taken before ensureText: afterwards a path without text has an empty one, and the
    // size would be 1 instead of kTextSize.
    const int32_t count = getTextSize();
    if (!ensureText())
        return false;
    stream.write(text, count);
    return true;
}

bool VstPath::readFromStream(VstFileStream& stream)
{
    char field[kTextSize] = {};
    // The read below may take in up to kTextSize bytes, well past the stored text, so the start is
    // kept for the seek back.
    const int64_t start = stream.tell();
    const int64_t got = stream.read(field, kTextSize);
    if (got <= 0) {
        setText("");
        return false;
    }
    setPathBytes(field, int32_t(got));
    // Behind the stored text and its 0 (behind the record's text for a record).
    int64_t used = int64_t(strnlen(field, size_t(got))) + 1;
    // The raw bytes are classified again, since the field now holds converted text of another
    // length. A record followed by 13 bytes of text uses 70 + 13 + 1 = 84 bytes.
    if (classify(std::string(field, strnlen(field, size_t(got))).c_str()) == kKindRecord && got > kRecordSize)
        used = kRecordSize + int64_t(strnlen(field + kRecordSize, size_t(got - kRecordSize))) + 1;
    // With the closing 0 missing, used is one more than was read; the smaller value keeps the
    // position within the bytes read.
    stream.seek(start + std::min(used, got), 0);
    return true;
}

bool VstPath::readFixed(VstFileStream& stream)
{
    char field[kTextSize] = {};
    const int64_t got = stream.read(field, kTextSize);
    // A short read is a failure here, unlike in readFromStream, and leaves an empty text.
    if (got != kTextSize) {
        setText("");
        return false;
    }
    setPathBytes(field, kTextSize);
    return true;
}

bool VstPath::isUrl() const
{
    return text && std::strstr(text, "://");
}

bool VstPath::getScheme(char* buffer) const
{
    if (!buffer)
        return false;
    buffer[0] = 0;
    const char* marker = text ? std::strstr(text, "://") : nullptr;
    if (!marker)
        return false;
    const size_t length = size_t(marker - text);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return length > 0;
}

bool VstPath::getHost(char* buffer) const
{
    if (!buffer)
        return false;
    buffer[0] = 0;
    const char* marker = text ? std::strstr(text, "://") : nullptr;
    if (!marker)
        return false;
    const char* host = marker + 3;
    const char* end = std::strchr(host, '/');
    const size_t length = end ? size_t(end - host) : std::strlen(host);
    std::memcpy(buffer, host, length);
    buffer[length] = 0;
    return length > 0;
}

bool VstPath::getUrlPath(char* buffer) const
{
    if (!buffer)
        return false;
    buffer[0] = 0;
    const char* marker = text ? std::strstr(text, "://") : nullptr;
    if (!marker)
        return false;
    // The search starts behind "://", whose own slashes would match. The path comes without its
    // leading '/', which makeUrl puts back.
    const char* slash = std::strchr(marker + 3, '/');
    if (!slash)
        return false;
    std::strcpy(buffer, slash + 1);
    return buffer[0] != 0;
}

bool VstPath::makeUrl(const char* host)
{
    char scheme[kTextSize], urlPath[kTextSize];
    if (!host || !getScheme(scheme) || !getUrlPath(urlPath))
        return false;
    const std::string joined = std::string(scheme) + "://" + host + "/" + urlPath;
    // Checked here because setText would drop the present path for a text too long.
    if (joined.size() > kMaxText)
        return false;
    setText(joined.c_str());
    return true;
}

bool VstPath::assignFrameworkPath(const FPath* path)
{
    if (!path)
        return false;
    FString full;
    // The class name test sends an FNPath to getFullPath even where the cast to FUrl succeeds.
    if (const FUrl* url = cmCast<FUrl>(path); url && !path->isTypeOf(FNPath::kClassName))
        full = url->getUrlText();
    else
        path->getFullPath(full);
    setPath(full.text());
    return true;
}

bool VstPath::toFrameworkPath(FPath* path) const
{
    if (!path || !text)
        return false;
    const size_t length = std::strlen(text);
    // The text alone decides and the disk is not asked: "/a/" is a folder, "/a" a file.
    const bool folder = length > 0 && text[length - 1] == kSeparator;
    return path->setFullPath(text, folder ? kPathFolder : kPathFile);
}

// ---------------------------------------------------------------------------
// VstUrl and VstPathFromFNPath

VstUrl::VstUrl(const char* initial) : VstPath(nullptr)
{
    // The base is given null and the text set afterwards, which avoids the conversion in setPath.
    setText(initial);
}

VstPathFromFNPath::VstPathFromFNPath(const FPath* path) : VstPath(nullptr)
{
    assignFrameworkPath(path);
}

// ---------------------------------------------------------------------------
// Path map

PathEntry::PathEntry(const VstPath& key, CmObject* target) : path(key), object(target)
{
    if (object)
        object->addReference();
}

PathEntry::PathEntry(const PathEntry& other) : CmILink(other), path(other.path), object(other.object)
{
    // A copied entry shares the target and holds a reference of its own, which its destructor
    // gives back.
    if (object)
        object->addReference();
}

PathEntry::~PathEntry()
{
    if (object)
        object->removeReference();
}

bool VstPathMap::addPath(const VstPath& path, const VstPath& target)
{
    VstPath* copy = new VstPath(target);
    if (!copy)
        return false;
    PathEntry* entry = new (std::nothrow) PathEntry(path, copy);
    // The entry took its own reference, so it is now the one holder; if no entry could be made,
    // this releases the copy.
    copy->removeReference();
    if (!entry)
        return false;
    // Equal keys are not looked for; as find stops at the first match, the earlier mapping keeps
    // winning.
    return list.append(entry);
}

CmObject* VstPathMap::find(const VstPath& path) const
{
    for (CmILink* link = list.getFirst(); link; link = link->getNext()) {
        // The cast holds because addPath puts nothing but PathEntry objects into this private
        // list. The object is returned without a new reference.
        auto* entry = static_cast<PathEntry*>(link);
        if (entry->getPath().equalsPath(path))
            return entry->getObject();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Helpers

bool makeLegalFileName(char* name)
{
    if (!name)
        return false;
    bool changed = false;
    for (char* p = name; *p; ++p) {
        // Unsigned, so that the bytes of UTF-8 characters from 128 up do not count as control
        // characters. Replacing byte for byte keeps the length: " a:b?.wav" becomes "_a_b_.wav".
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((p == name && c == ' ') || c < 32 || std::strchr("/\\:*?\">|<'", c)) {
            *p = '_';
            changed = true;
        }
    }
    return changed;
}

VstPath* getAppDataFolder(const char* effectName, const char* subFolder)
{
    // A sub-folder that is given but empty does not fall back to the effect name; the result is
    // then null.
    const char* name = subFolder ? subFolder : effectName;
    if (!name || !name[0])
        return nullptr;
    // The per-user folder stands for the system's application-data folder
    // with the company folder inside it.
    const std::string user = platform::userFolder();
    if (user.empty())
        return nullptr;
    VstPath* path = new VstPath(user.c_str());
    if (!path)
        return nullptr;
    if (!path->appendFolderAndCreate(name)) {
        path->removeReference();
        return nullptr;
    }
    return path;
}

VstPath* fromPlugInDirectory(const char* directory)
{
    if (!directory || !directory[0])
        return nullptr;
    VstPath* path = new VstPath(directory);
    if (!path)
        return nullptr;
    // The empty name cuts off the module's file name: "/usr/lib/x.so" becomes "/usr/lib/".
    path->setFileName("");
    return path;
}
