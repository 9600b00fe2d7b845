#include "framework/foundation/FPath.h"

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FTranslationHook.h"
#include "platform/Text.h"

#include <cstring>
#include <string_view>

CM_REGISTER_CLASS(FPath);

namespace {

inline bool endsWithSeparator(const FString& text)
{
    int32_t length = text.length();
    return length > 0 && text.charAt(length - 1) == kPathSeparator;
}

inline int16_t kindOfType(int32_t type)
{
    return type == 1 || type == 2 || type == 3 ? int16_t(type) : kPathFile;
}

void copyOut(char* buffer, const char* text)
{
    if (buffer)
        platform::copyUtf8Field(buffer, IPath::kTextBufferSize, text ? text : "");
}

} // namespace

// ---- Construction ----

FPath::FPath() = default;

FPath::FPath(const char* name, const char* folder, int16_t kind) : name(name), kind(kind), folder(folder) {}

FPath::FPath(const char* fullPath, int16_t kind)
{
    setFullPath(fullPath, kind);
}

FPath::FPath(const char* name, const FPath& folderPath, int16_t kind) : name(name), kind(kind)
{
    folder = folderPath.folder;
    if (folderPath.isFolder()) {
        folder.appendString(folderPath.name);
        folder.appendChars(kPathSeparator, 1);
    }
}

FPath::FPath(const FPath& other)
    : CmObject(other), name(other.name), fileType(other.fileType), flags(other.flags), kind(other.kind),
      folder(other.folder)
{
}

FPath::~FPath() = default;

void FPath::assign(const FPath& other)
{
    if (&other == this)
        return;
    name = other.name;
    folder = other.folder;
    kind = other.kind;
    fileType.assign(other.fileType);
    flags = other.flags;
}

// ---- CmObject ----

tresult FPath::queryInterface(const FUID& iid, void** object)
{
    if (object && (iid == IPath::kIID || iid == IPath::kIID2)) {
        addReference();
        *object = static_cast<IPath*>(&face);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

bool FPath::isEqual(const CmObject* other) const
{
    const FPath* path = cmCast<FPath>(other);
    return path && isSameNameAndFolder(*path);
}

uint32_t FPath::hash(uint32_t tableSize) const
{
    if (tableSize == 0)
        return 0;
    uint32_t h = 0;
    for (const FString* text : {&folder, &name})
        for (const char* p = text->text(); *p; ++p)
            h = (h * 64u + uint32_t(int32_t(static_cast<signed char>(*p)))) % tableSize;
    return h;
}

bool FPath::load(FArchive&)
{
    return false;
}

bool FPath::save(FArchive&)
{
    return false;
}

// ---- Path operations ----

void FPath::setName(const char* text)
{
    name.assign(text);
}

const FString& FPath::getName() const
{
    return name;
}

int32_t FPath::getExtensionPosition(bool checkType) const
{
    int32_t dot = name.findLastChar('.', kCompareExact);
    if (dot < 0)
        return -1;
    const char* extension = name.text() + dot + 1;
    if (checkType && fileType.hasTypeInfo()) {
        if (fileType.getExtension().compare(extension, kCompareNoCase) != 0 &&
            fileType.getUnixType().compare(extension, kCompareNoCase) != 0)
            return -1;
    } else if (std::strchr(extension, ' ')) {
        return -1;
    }
    return dot + 1;
}

bool FPath::getExtension(FString& out) const
{
    int32_t position = getExtensionPosition(true);
    if (position < 0)
        return false;
    out.assign(name.text() + position);
    return true;
}

bool FPath::getNameWithoutExtension(FString& out, bool checkType) const
{
    int32_t position = getExtensionPosition(checkType);
    if (position < 0)
        out.assignString(name);
    else
        out.assign(name.text(), position - 1);
    return true;
}

bool FPath::makeUnique()
{
    return false;
}

void FPath::setFileType(const FFileType& type)
{
    fileType.assign(type);
}

void FPath::addExtension(bool) {}

void FPath::updateFileType(bool)
{
    FString extension;
    if (getExtension(extension)) {
        fileType.setExtension(extension.text());
        fileType.setUnixType(extension.text());
    } else {
        fileType.setExtension("???");
        fileType.setUnixType("???");
    }
}

void FPath::descend(const char* newName, int32_t newKind)
{
    if (!folder.isEmpty() && !endsWithSeparator(folder))
        folder.appendChars(kPathSeparator, 1);
    if (!name.isEmpty()) {
        folder.appendString(name);
        folder.appendChars(kPathSeparator, 1);
    }
    name.assign(newName);
    kind = int16_t(newKind);
}

bool FPath::ascend()
{
    kind = kPathFolder;
    if (isRootText(folder.text())) {
        if (name.isEmpty())
            return false;
        name.assign(nullptr);
        if (!folder.isEmpty() && endsWithSeparator(folder) && folder.charAt(0) != kPathSeparator)
            folder.remove(folder.length() - 1);
        return true;
    }
    if (folder.isEmpty())
        return false;
    while (folder.length() > 1 && endsWithSeparator(folder))
        folder.remove(folder.length() - 1);
    int32_t last = folder.findLastChar(kPathSeparator, kCompareExact);
    if (last < 0)
        return false;
    name.assign(folder.text() + last + 1);
    folder.remove(last + 1);
    return true;
}

bool FPath::isRoot() const
{
    return isRootText(getFullPathText().text());
}

bool FPath::isAbsolute() const
{
    return folder.isEmpty() || folder.charAt(0) == kPathSeparator;
}

bool FPath::isInside(const FPath& folderPath) const
{
    if (!folderPath.isFolder())
        return false;
    FString own, outer;
    getFullPath(own);
    folderPath.getFullPath(outer);
    int32_t n = outer.length();
    if (n == 0 || n > own.length())
        return false;
    if (isNonNative() != folderPath.isNonNative())
        return false;
    std::string_view a(own.text(), size_t(n));
    std::string_view b(outer.text(), size_t(n));
    if (!(isNonNative() ? a == b : platform::equalsNoCase(a, b)))
        return false;
    // The prefix must end on a whole component: "/a/bc" is not inside "/a/b".
    return n == own.length() || endsWithSeparator(outer) || own.charAt(n) == kPathSeparator;
}

bool FPath::getFolder(FString& out) const
{
    out.assignString(folder);
    return true;
}

const FString& FPath::getFolderString() const
{
    return folder;
}

void FPath::setFolder(const char* text)
{
    folder.assign(text);
    if (!folder.isEmpty() && !endsWithSeparator(folder))
        folder.appendChars(kPathSeparator, 1);
}

bool FPath::getFullPath(FString& out) const
{
    getFolder(out);
    out.appendString(name);
    return true;
}

bool FPath::setFullPath(const char* text, int16_t newKind)
{
    kind = newKind;
    folder.assign(text);
    if (isRootText(folder.text())) {
        kind = kPathFolder;
        return true;
    }
    if (folder.isEmpty())
        return true;
    if (endsWithSeparator(folder))
        folder.remove(folder.length() - 1);
    int32_t last = folder.findLastChar(kPathSeparator, kCompareExact);
    if (last < 0)
        return true;
    name.assign(folder.text() + last + 1);
    folder.remove(last + 1);
    return true;
}

bool FPath::isNonNative() const
{
    return true;
}

bool FPath::isRootText(const char* text) const
{
    return text && text[0] == kPathSeparator && text[1] == 0;
}

// ---- Plain operations ----

FString FPath::getFullPathText() const
{
    FString text;
    getFullPath(text);
    return text;
}

FFileType& FPath::getFileType()
{
    if (isFolder()) {
        if (fileType.getDescription().isEmpty())
            fileType.setDescription(translateText("Directory"));
    } else if (!fileType.hasTypeInfo()) {
        updateFileType(true);
    }
    return fileType;
}

bool FPath::isSameNameAndFolder(const FPath& other) const
{
    return name.compareString(other.name, kCompareDefault) == 0 &&
           folder.compareString(other.folder, kCompareDefault) == 0;
}

FPath* FPath::fromIPath(IPath* path)
{
    return cmCast<FPath>(cmObjectOf(path));
}

// ---- The IPath face ----

tresult FPath::Face::queryInterface(const FUID& iid, void** object)
{
    return owner->queryInterface(iid, object);
}

uint32_t FPath::Face::addRef()
{
    return owner->addRef();
}

uint32_t FPath::Face::release()
{
    return owner->release();
}

tresult FPath::Face::getPath(char* buffer)
{
    copyOut(buffer, owner->getFullPathText().text());
    return kResultOk;
}

tresult FPath::Face::setPath(const char* text, int32_t type)
{
    owner->setFullPath(text, kindOfType(type));
    return kResultOk;
}

tresult FPath::Face::setName(const char* text)
{
    owner->setName(text);
    return kResultOk;
}

tresult FPath::Face::getName(char* buffer)
{
    copyOut(buffer, owner->getName().text());
    return kResultOk;
}

tresult FPath::Face::getFolder(char* buffer)
{
    FString text;
    owner->getFolder(text);
    copyOut(buffer, text.text());
    return kResultOk;
}

tresult FPath::Face::getType(int32_t* type)
{
    if (!type)
        return kResultOk;
    if (owner->isKindNone())
        *type = 0;
    else if (owner->isFolder())
        *type = 1;
    else if (owner->isKind2())
        *type = 2;
    else if (owner->isKind3())
        *type = 3;
    return kResultOk;
}

tresult FPath::Face::descend(const char* text, int32_t type)
{
    owner->descend(text, kindOfType(type));
    return kResultOk;
}

tresult FPath::Face::ascend()
{
    owner->ascend();
    return kResultOk;
}

tresult FPath::Face::getFileType(FileTypeInfo* info)
{
    const FFileType& type = owner->getFileType();
    if (info) {
        info->type = type.getMacType();
        platform::copyUtf8Field(info->extension, sizeof(info->extension), type.getExtension().text());
        platform::copyUtf8Field(info->description, sizeof(info->description), type.getDescription().text());
    }
    return kResultOk;
}

tresult FPath::Face::setFileType(const FileTypeInfo* info)
{
    FFileType type;
    if (info) {
        char extension[sizeof(info->extension) + 1] = {};
        char description[sizeof(info->description) + 1] = {};
        // The record's fields need not be terminated.
        std::memcpy(extension, info->extension, sizeof(info->extension));
        std::memcpy(description, info->description, sizeof(info->description));
        type.setMacType(info->type);
        type.setExtension(extension);
        type.setDescription(description);
    }
    owner->setFileType(type);
    return kResultOk;
}

tresult FPath::Face::makeUnique()
{
    owner->makeUnique();
    return kResultOk;
}

tresult FPath::Face::clone(IPath** path)
{
    if (!path)
        return kResultOk;
    FPath* copy = cmCast<FPath>(owner->clone());
    *path = copy ? copy->getIPath() : nullptr;
    return kResultOk;
}

tresult FPath::Face::addExtension(bool replace)
{
    owner->addExtension(replace);
    return kResultOk;
}

tresult FPath::Face::getExtension(char* buffer)
{
    FString extension;
    if (!owner->getExtension(extension) || extension.length() >= 32)
        return kResultFalse;
    copyOut(buffer, extension.text());
    return kResultOk;
}

tresult FPath::Face::getNameWithoutExtension(char* buffer)
{
    FString text;
    owner->getNameWithoutExtension(text, false);
    copyOut(buffer, text.text());
    return kResultOk;
}
