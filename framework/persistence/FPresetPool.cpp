/*
 * Keeps named lists of presets and brings them back at startup. The pool holds lists in memory:
 * callbacks of the settings pool read and write one document for the plain lists together and one
 * for each list with its own file. Folder lists work on the disk instead: a folder is a list, a
 * file in it a preset, and adding, renaming or removing a preset changes the files at once. They
 * read their folder on first use and then keep what they found. Documents that cannot be read are
 * noted and moved aside before the next save to their folder.
 */
#include "framework/persistence/FPresetPool.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FXmlArchive.h"
#include "platform/Paths.h"

CM_REGISTER_CLASS(FPresetListOwnFile);
CM_REGISTER_CLASS(FFilePresetList);
CM_REGISTER_CLASS(FPresetPool);

namespace {

constexpr const char* kPresetsFolderName = "Presets";
constexpr const char* kPoolFileName = "RAMPresets";
constexpr const char* kPresetsDocument = "Presets";
constexpr const char* kPoolRoot = "Pool";
constexpr const char* kListRoot = "PresetList";
constexpr const char* kPoolLists = "Lists";
constexpr const char* kCanModify = "Can Modify";
constexpr const char* kPresetObject = "Preset";
constexpr const char* kOldPoolFileName = "Presets2.bin";
constexpr const char* kDamagedSuffix = "_damaged";
// Room for the extension, the "_damaged" suffix and the hidden name of a
// file being written beside it within one folder entry.
constexpr int32_t kMaxPresetFileName = 200;
// A preset or list file is a few kilobytes; beyond this it is not ours.
constexpr int64_t kMaxPresetDocumentSize = int64_t(256) << 20;

// A static inside the function exists as soon as it is first asked for, so start-up code of other
// source files can add callbacks whatever the order of initialization.
std::vector<FPresetPool::LoadedCallback>& loadedCallbacks()
{
    static std::vector<FPresetPool::LoadedCallback> callbacks;
    return callbacks;
}

// Bytes from 0x80 up pass, so the multi-byte characters of a UTF-8 name stay whole. Digits, '-'
// and '.' are refused only as the first byte.
bool isXmlNameByte(unsigned char c, bool first)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80)
        return true;
    return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

// The prefix of an element name: what an XML name may not hold becomes "_"
// (a blank too, so "My Kits" gives "My_Kits"), and a prefix that may not
// start a name gets a "_" in front.
FString makeElementPrefix(const char* text)
{
    FString out;
    if (isEmptyText(text))
        return out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // Only a byte that is valid later in a name but not at its start needs the extra "_": "9
    // Lives" gives "_9_Lives". A leading blank is replaced by "_" in the loop anyway, so " Kit"
    // gives "_Kit". A cleaned prefix comes out unchanged when it is cleaned again.
    if (!isXmlNameByte(bytes[0], true) && isXmlNameByte(bytes[0], false))
        out.append("_");
    for (size_t i = 0; bytes[i]; ++i) {
        const char c = isXmlNameByte(bytes[i], false) ? char(bytes[i]) : '_';
        out.appendChars(c, 1);
    }
    return out;
}

// A file of that name and type in the folder.
FNPath fileIn(const FNPath& folder, const char* name, const FFileType& type)
{
    FNPath file(name, folder, kPathFile);
    file.setFileType(type);
    file.appendTypeExtension(false);
    return file;
}

// Writes the bytes of a document as the file, whole or not at all.
bool writeWhole(const FNPath& file, const FMemoryStream& memory)
{
    FString text;
    if (!file.getFullPath(text) || text.isEmpty())
        return false;
    const auto* data = reinterpret_cast<const char*>(memory.getData());
    // A memory stream without data may answer null; the view then gets an empty text to point at.
    return platform::writeFileAtomically(text.text(), std::string_view(data ? data : "", size_t(memory.getSize())));
}

// The "Presets" document with one root block.
bool writeRootDocument(const FNPath& file, const char* rootName, CmObject& object)
{
    FMemoryStream memory;
    bool written = false;
    {
        FObjectArchiveContext context(&memory, true);
        written = context.addRoot(rootName, &object) && writeXmlDocument(context, kPresetsDocument);
    }
    return written && memory.isOk() && writeWhole(file, memory);
}

// The file for reading, or null: missing, a folder, or far too large.
FStream* openDocument(const FNPath& file)
{
    // The stream keeps a reference on its path.
    auto* path = new (std::nothrow) FNPath(file);
    if (!path)
        return nullptr;
    releaseObjectPointer hold(path);
    FNFileSystem* files = nativeFileSystem();
    if (files->folderExists(path))
        return nullptr;
    FStream* stream = files->openStream(path, kOpenRead, nullptr);
    // The size is known only once the file is open, so a stream refused here must be closed again.
    if (stream && files->getStreamSize(stream) > kMaxPresetDocumentSize) {
        files->closeStream(stream);
        return nullptr;
    }
    return stream;
}

bool folderIsThere(const FNPath& folder)
{
    // Works on a copy because folderExists may change the kind of the path it is given, and the
    // caller's path is const.
    FNPath path(folder);
    return nativeFileSystem()->folderExists(&path);
}

bool makeFolder(const FNPath& folder)
{
    FNPath path(folder);
    // The kind matters: createFolder makes the enclosing folder when it is given a file path.
    path.setKind(kPathFolder);
    FNFileSystem* files = nativeFileSystem();
    return files->folderExists(&path) || (files->createFolder(&path) && files->folderExists(&path));
}

bool sameFolder(const FPath& a, const FPath& b)
{
    FString left, right;
    a.getFullPath(left);
    b.getFullPath(right);
    // A path without a full text has no known place, so two of them do not count as the same
    // folder.
    return !left.isEmpty() && left.compareString(right, kCompareExact) == 0;
}

} // namespace

const FFileType& getPresetFileType()
{
    static const FFileType* type = new FFileType("Quillmark Preset File", "TEXT", "xml", nullptr, "xml");
    return *type;
}

const FFileType& getPresetListFileType()
{
    static const FFileType* type = new FFileType("Quillmark Preset File", "TEXT", "pxml", nullptr, "pxml");
    return *type;
}

// Guards the names that become one entry of a folder. The leading dot rules out "." and ".." as
// well as hidden files, the separators rule out any other folder. The length counts bytes: 200
// pass, 201 do not.
bool isPresetFileName(const char* name)
{
    if (isEmptyText(name) || name[0] == '.')
        return false;
    const size_t length = std::strlen(name);
    return length <= size_t(kMaxPresetFileName) && !std::strpbrk(name, "/\\");
}

// ---- FFilePresetList ---------------------------------------------------------------------------

FFilePresetList::FFilePresetList() = default;

// A null prefix takes the list's own name, so the folder "My Kits" gives "My_Kits"; a given prefix
// is used whatever the folder is called, which is how sub-lists keep that of their parent. Without
// memory for the folder path the list stays empty and refuses additions.
FFilePresetList::FFilePresetList(const FNPath& folderPath, const char* prefix)
    : FPresetList(folderPath.getName().text()), folder(new (std::nothrow) FNPath(folderPath)), scanned(false)
{
    if (folder)
        folder->setKind(kPathFolder);
    FString given(prefix ? prefix : "");
    if (!prefix) {
        given = name;
        given.replaceChar(' ', '_');
    }
    rootPrefix = makeElementPrefix(given.text());
}

FFilePresetList::FFilePresetList(const FFilePresetList& other)
    : FPresetList(other), folder(other.folder), scanned(other.scanned), rootPrefix(other.rootPrefix)
{
    // Both copies point at one path object and each destructor drops a reference, so the copy
    // needs its own.
    if (folder)
        folder->addReference();
}

FFilePresetList::~FFilePresetList()
{
    if (folder)
        folder->removeReference();
}

// Reads one preset file. The element name is the cleaned list name with "Preset" behind it, so "My
// Kits" and "My_Kits" both look for "My_KitsPreset". Null when there is no stream, the element
// does not match or the document cannot be read.
CmObject* readPresetDocument(FStream* stream, const char* listName)
{
    if (!stream)
        return nullptr;
    FObjectArchiveContext context(stream, false);
    auto* attributes = new (std::nothrow) FAttributes;
    releaseObjectPointer hold(attributes);
    FString element = makeElementPrefix(listName);
    element.append("Preset");
    if (!attributes || !readXmlArchive(context, element.text(), *attributes))
        return nullptr;
    return attributes->getObject(kPresetObject, CmObject::kClassName);
}

// Has to build the same name as readPresetDocument, or the list could not read back the files it
// wrote.
FString FFilePresetList::getElementName() const
{
    FString element(rootPrefix);
    element.append("Preset");
    return element;
}

// Fills presets and subLists from the folder, once. The public methods call it before they use an
// index, since the base class and presetPath look only at what is already in memory. Files that
// other programs add later are not seen by this list.
void FFilePresetList::scan()
{
    if (scanned)
        return;
    // Set before the work, so a folder that is missing or cannot be listed counts as empty and is
    // not tried again on each call.
    scanned = true;
    if (!folder)
        return;
    std::unique_ptr<FFileIterator> it(nativeFileSystem()->createIterator(folder, 1));
    if (!it)
        return;
    while (FPath* entry = it->next()) {
        // Hidden entries (files being written among them) and links are no presets.
        if (entry->isKind2() || !isPresetFileName(entry->getName().text()))
            continue;
        FNPath path;
        path.assign(*entry);
        if (entry->isFolder()) {
            // The sub-list reads its own folder only when it is first asked, so a deep tree costs
            // nothing here.
            auto* list = new (std::nothrow) FFilePresetList(path, rootPrefix.text());
            if (list && !subLists.add(list))
                list->removeReference();
            continue;
        }
        if (!path.getFileType().matches(getPresetFileType()))
            continue;
        FString presetName;
        path.getNameWithoutExtension(presetName);
        auto* held = new (std::nothrow) FNPath(path);
        // The preset takes over the reference on held. By hand it is given back only when no
        // preset was made; afterwards releasing the preset is enough.
        auto* preset = held ? new (std::nothrow) FPreset(presetName.text(), held, FPreset::kModifiable) : nullptr;
        if (!preset) {
            if (held)
                held->removeReference();
            continue;
        }
        if (!presets.add(preset))
            preset->removeReference();
    }
    presets.sort();
}

// The object of a file preset is the path of its file, not the preset's content. Null for an index
// without a preset.
FNPath* FFilePresetList::presetPath(int32_t index) const
{
    FPreset* preset = getPreset(index);
    return preset ? cmCast<FNPath>(preset->getObject()) : nullptr;
}

int32_t FFilePresetList::getPresetCount()
{
    scan();
    return FPresetList::getPresetCount();
}

const char* FFilePresetList::getPresetName(int32_t index)
{
    scan();
    return FPresetList::getPresetName(index);
}

// Opens and reads the file on each call; nothing is cached, so a changed file shows at the next
// call.
CmObject* FFilePresetList::getPresetObject(int32_t index)
{
    scan();
    FNPath* path = presetPath(index);
    FStream* stream = path ? openDocument(*path) : nullptr;
    if (!stream)
        return nullptr;
    CmObject* object = readPresetDocument(stream, rootPrefix.text());
    nativeFileSystem()->closeStream(stream);
    return object;
}

bool FFilePresetList::renamePreset(int32_t index, const char* newName)
{
    scan();
    FPreset* preset = getPreset(index);
    // The name check also keeps the file in its folder: rename would take an absolute text as a
    // new place.
    FNPath* path = presetPath(index);
    if (!preset || !path || !preset->isModifiable() || !isPresetFileName(newName))
        return false;
    FString fileName(newName);
    FString extension;
    // rename takes the whole entry name, so the old extension is put back: "Soft" for a preset
    // kept in Hard.xml gives "Soft.xml".
    if (path->getExtension(extension) && !extension.isEmpty())
        fileName.append(".").appendString(extension);
    // A successful rename also updates path, which the preset holds, so later reads find the file
    // under its new name. The shown name changes only after that.
    if (!nativeFileSystem()->rename(path, fileName.text()))
        return false;
    preset->setName(newName);
    return true;
}

bool FFilePresetList::canModifyPreset(int32_t index)
{
    scan();
    return FPresetList::canModifyPreset(index);
}

bool FFilePresetList::isPresetRenamed(int32_t index)
{
    scan();
    return FPresetList::isPresetRenamed(index);
}

void FFilePresetList::clearPresetRenamed(int32_t index)
{
    scan();
    FPresetList::clearPresetRenamed(index);
}

// Writes a new preset file and lists it; the answer is its index, or -1 when the name is unfit,
// the file exists or a step fails. An existing preset is not replaced: the caller has to remove it
// first.
int32_t FFilePresetList::addPreset(CmObject* object, const char* presetName, bool modifiable, int32_t)
{
    if (!folder || !isPresetFileName(presetName))
        return -1;
    FNPath file = fileIn(*folder, presetName, getPresetFileType());
    FNFileSystem* files = nativeFileSystem();
    if (files->exists(&file))
        return -1;
    // Must come before the file is written: a first scan after that would find the new file, and
    // the preset would be in the list twice.
    scan();
    // The folder of a list comes into being here, with its first preset.
    if (!makeFolder(*folder))
        return -1;

    FMemoryStream memory;
    bool written = false;
    {
        FObjectArchiveContext context(&memory, true);
        auto* attributes = new (std::nothrow) FAttributes;
        releaseObjectPointer hold(attributes);
        if (attributes) {
            attributes->setInt(kCanModify, modifiable ? 1 : 0);
            if (object)
                attributes->setObject(kPresetObject, object, false);
            const FString element = getElementName();
            written = writeXmlArchive(context, element.text(), *attributes);
        }
    }
    // Never over a file that appeared meanwhile.
    if (!written || !memory.isOk() || files->exists(&file) || !writeWhole(file, memory))
        return -1;

    FString shown;
    file.getNameWithoutExtension(shown);
    auto* held = new (std::nothrow) FNPath(file);
    auto* preset = held ? new (std::nothrow) FPreset(shown.text(), held, modifiable ? FPreset::kModifiable : 0)
                        : nullptr;
    if (!preset) {
        if (held)
            held->removeReference();
        return -1;
    }
    if (!presets.add(preset)) {
        preset->removeReference();
        return -1;
    }
    presets.sort();
    // Sorting may have moved the preset, so its index is looked up by identity after the sort.
    return presets.indexOfIdentical(preset);
}

bool FFilePresetList::removePreset(int32_t index)
{
    scan();
    FPreset* preset = getPreset(index);
    FNPath* path = presetPath(index);
    if (!preset || !path || !preset->isModifiable())
        return false;
    // The file goes first: when it cannot be removed, the entry stays and still matches the
    // folder.
    if (!nativeFileSystem()->removeFile(path))
        return false;
    return presets.removeAt(index);
}

bool FFilePresetList::collectPresetObjects(CmContainer&)
{
    return false;
}

void FFilePresetList::retainList()
{
    addReference();
}

// Gives back what getList handed out. At a count of 1 this is the last reference, and the list has
// to leave folderLists before it is destroyed, or the next getList of that name would come upon a
// dead pointer.
void FFilePresetList::releaseList()
{
    FPresetPool& pool = FPresetPool::getGlobal();
    if (getRefCount() == 1) {
        // A sub-list is held by its parent alone: the parent gives it back.
        if (!pool.holdsFolderList(this))
            return;
        pool.removeFolderList(this);
    }
    removeReference();
}

int32_t FFilePresetList::getSubListCount()
{
    scan();
    return FPresetList::getSubListCount();
}

FPresetList* FFilePresetList::getSubList(int32_t index)
{
    scan();
    return FPresetList::getSubList(index);
}

FPresetList* FFilePresetList::findSubList(const char* listName)
{
    scan();
    return FPresetList::findSubList(listName);
}

// Makes the list in memory only. Its folder appears on disk when addPreset is first called on it.
FPresetList* FFilePresetList::addSubList(const char* listName)
{
    scan();
    if (!folder || !isPresetFileName(listName))
        return nullptr;
    FNPath sub(listName, *folder, kPathFolder);
    // The parent's prefix, as a later scan of the folder gives it.
    auto* list = new (std::nothrow) FFilePresetList(sub, rootPrefix.text());
    if (!list)
        return nullptr;
    if (!subLists.add(list)) {
        list->removeReference();
        return nullptr;
    }
    return list;
}

// ---- FPresetPool -------------------------------------------------------------------------------

FPresetPool::FPresetPool()
{
    lists.setOwnership(CmContainer::kOwned);
    damaged.setOwnership(CmContainer::kOwned);
}

FPresetPool::FPresetPool(const FPresetPool& other) : CmObject(), lists(other.lists), folderLists(other.folderLists)
{
    // Notes about damaged files are not copied; they stay with the pool that read the files.
    damaged.setOwnership(CmContainer::kOwned);
}

FPresetPool::~FPresetPool() = default;

FPresetPool& FPresetPool::getGlobal()
{
    // Kept to the very end: lists and presets may be reached from other
    // objects' destructors at exit.
    static FPresetPool* pool = new FPresetPool;
    return *pool;
}

FPresetList* FPresetPool::getListAt(int32_t index) const
{
    return static_cast<FPresetList*>(lists.at(index));
}

// Tells a list that getList handed out from a sub-list, which a parent holds; releaseList depends
// on the difference.
bool FPresetPool::holdsFolderList(const FPresetList* list) const
{
    return folderLists.containsIdentical(const_cast<FPresetList*>(list));
}

// The name alone decides: a list that exists is returned whatever its storage kind, so ownFile
// counts only when a new one is made. A null name finds the list with the empty name. The pool
// owns the lists, so the pointer is not the caller's to release.
FPresetList* FPresetPool::findOrCreateList(const char* name, bool ownFile)
{
    std::unique_ptr<CmIterator> it(lists.newIterator());
    while (it && !it->done()) {
        auto* list = static_cast<FPresetList*>(it->next());
        if (list->getName().compare(name ? name : "") == 0)
            return list;
    }
    // An own file is named after the list.
    if (ownFile && !isPresetFileName(name))
        return nullptr;
    FPresetList* list = ownFile ? new (std::nothrow) FPresetListOwnFile(name) : new (std::nothrow) FPresetList(name);
    if (!list)
        return nullptr;
    if (!lists.append(list)) {
        list->removeReference();
        return nullptr;
    }
    return list;
}

// Lists of the two pool kinds belong to the pool. A folder list is counted instead: the first call
// hands over the reference from its creation, each later one adds another, and each has to be
// matched by a releaseList.
FPresetList* FPresetPool::getList(const char* name, int32_t kind, FPath* folder)
{
    if (kind == FPresetList::kInPool || kind == FPresetList::kOwnFile)
        return findOrCreateList(name, kind == FPresetList::kOwnFile);
    {
        std::unique_ptr<CmIterator> it(folderLists.newIterator());
        while (it && !it->done()) {
            auto* list = static_cast<FPresetList*>(it->next());
            if (list->getName().compare(name ? name : "") == 0) {
                list->retainList();
                return list;
            }
        }
    }
    if (!isPresetFileName(name))
        return nullptr;
    FNPath base;
    // With a folder given, the list lies at Presets/name below it and nothing is made on disk yet.
    // Without one the user's presets folder is used and made when missing.
    if (folder) {
        base = FNPath(kPresetsFolderName, *folder, kPathFolder);
    } else if (!getUserPresetsFolder(base) || !makeFolder(base)) {
        return nullptr;
    }
    FNPath listFolder(name, base, kPathFolder);
    auto* list = new (std::nothrow) FFilePresetList(listFolder, nullptr);
    if (!list)
        return nullptr;
    if (!folderLists.append(list)) {
        list->removeReference();
        return nullptr;
    }
    return list;
}

void FPresetPool::removeFolderList(FPresetList* list)
{
    if (list)
        folderLists.removeElement(list);
}

bool FPresetPool::storeAttributes(FAttributes& attributes)
{
    std::unique_ptr<CmIterator> it(lists.newIterator());
    while (it && !it->done()) {
        auto* list = static_cast<FPresetList*>(it->next());
        // Lists with their own file are left out here; saveToFolder writes each of them as a
        // separate document.
        if (list->getStorageKind() == FPresetList::kInPool)
            attributes.storeToSubList(kPoolLists, list);
    }
    return true;
}

// Merges the stored lists into those already in the pool, so a list that code fetched before
// loading keeps its address. A set that cannot be restored ends the loop; what was merged before
// it stays.
bool FPresetPool::restoreAttributes(FAttributes& attributes)
{
    while (FAttributes* set = attributes.nextFromSubList(kPoolLists)) {
        releaseObjectPointer holdSet(set);
        auto* read = new (std::nothrow) FPresetList;
        if (!read)
            break;
        releaseObjectPointer holdRead(read);
        if (!read->restoreAttributes(*set))
            break;
        if (FPresetList* list = findOrCreateList(read->getName().text(), false))
            list->mergeFrom(*read);
    }
    attributes.resetListCursor(kPoolLists);
    return true;
}

// Reads the older binary form: a 16-bit value that is read just to get past it, a 32-bit count,
// then the lists as objects. Each list is merged into the pool list of its name. A count of 0 or
// below reads no list.
bool FPresetPool::load(FArchive& archive)
{
    FStream* stream = archive.stream;
    int16_t mode = 0;
    int32_t count = 0;
    if (!stream || !stream->readInt16(&mode) || !stream->readInt32(&count)) {
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    // The count is only a bound: every list is read from the bytes.
    for (int32_t i = 0; i < count && archive.getStatus() == FArchive::kOk; ++i) {
        auto* read = static_cast<FPresetList*>(archive.readObject(FPresetList::kClassName));
        if (!read)
            continue;
        releaseObjectPointer holdRead(read);
        if (FPresetList* list = findOrCreateList(read->getName().text(), false); list && list != read)
            list->mergeFrom(*read);
    }
    return archive.getStatus() == FArchive::kOk;
}

// Remembers a file that was there but could not be read, once for each name and folder, until a
// save to that folder moves it aside.
void FPresetPool::noteDamaged(const FNPath& file)
{
    std::unique_ptr<CmIterator> it(damaged.newIterator());
    while (it && !it->done())
        if (static_cast<FNPath*>(it->next())->isSameNameAndFolder(file))
            return;
    if (auto* copy = new (std::nothrow) FNPath(file))
        if (!damaged.append(copy))
            copy->removeReference();
}

void FPresetPool::setDamagedAside(const FNPath& folder)
{
    FNFileSystem* files = nativeFileSystem();
    FString folderText;
    folder.getFullPath(folderText);
    // Goes from the end, as entries are removed on the way.
    for (int32_t i = damaged.count() - 1; i >= 0; --i) {
        auto* file = static_cast<FNPath*>(damaged.at(i));
        FNPath inside;
        inside.setFullPath(file->getFolderString().text(), kPathFolder);
        // A damaged file elsewhere, such as one in the factory folder, is left alone while the
        // user's folder is saved.
        if (!sameFolder(inside, folder))
            continue;
        FString asideName(file->getName());
        asideName.append(kDamagedSuffix);
        FNPath aside(asideName.text(), folder, kPathFile);
        if (files->exists(file)) {
            // rename does not replace an existing file, so a copy set aside earlier has to go
            // first. The newest damaged copy is the one that stays.
            if (files->exists(&aside))
                files->removeFile(&aside);
            // rename changes the path it is given; the copy keeps the entry in damaged as it was
            // noted.
            FNPath moving(*file);
            files->rename(&moving, asideName.text());
        }
        damaged.removeAt(i);
    }
}

// Separates a file that is not there from one that cannot be read, because loadFromFolder treats
// the two differently. A folder of that name or a file beyond the size limit counts as missing too
// and is not noted as damaged.
FPresetPool::ReadResult FPresetPool::readDocument(const FNPath& file, const char* rootName, CmObject& object)
{
    FStream* stream = openDocument(file);
    if (!stream)
        return ReadResult::kMissing;
    bool read = false;
    {
        FObjectArchiveContext context(stream, false);
        read = readXmlDocument(context, kPresetsDocument) && context.restoreRoot(rootName, &object);
    }
    nativeFileSystem()->closeStream(stream);
    if (!read) {
        noteDamaged(file);
        return ReadResult::kDamaged;
    }
    return ReadResult::kRead;
}

bool FPresetPool::saveToFolder(const FNPath& folder)
{
    // A pool without lists writes nothing and counts as saved, so files from an earlier run stay
    // untouched.
    if (lists.isEmpty())
        return true;
    if (!makeFolder(folder))
        return false;
    // Has to happen before the first write, which would otherwise replace the damaged file and
    // lose what could still be rescued from it.
    setDamagedAside(folder);
    bool saved = writeRootDocument(fileIn(folder, kPoolFileName, getPresetFileType()), kPoolRoot, *this);
    std::unique_ptr<CmIterator> it(lists.newIterator());
    while (it && !it->done()) {
        auto* list = static_cast<FPresetList*>(it->next());
        if (list->getStorageKind() != FPresetList::kOwnFile)
            continue;
        // A name read from a file may not lead the file anywhere else.
        if (!isPresetFileName(list->getName().text())) {
            saved = false;
            continue;
        }
        FNPath file = fileIn(folder, list->getName().text(), getPresetListFileType());
        // The write stands before the && so that an earlier failure does not keep the remaining
        // lists from being written.
        saved = writeRootDocument(file, kListRoot, *list) && saved;
    }
    return saved;
}

// Reads the pool document first, then the list files. True when the pool file was there or at
// least one list was merged; a list file that is damaged does not count by itself.
bool FPresetPool::loadFromFolder(const FNPath& folder)
{
    // A pool file that is there counts, read or not, so that a damaged one
    // does not bring back the factory presets.
    bool read = readDocument(fileIn(folder, kPoolFileName, getPresetFileType()), kPoolRoot, *this) !=
                ReadResult::kMissing;
    FNPath listing(folder);
    listing.setKind(kPathFolder);
    std::unique_ptr<FFileIterator> it(nativeFileSystem()->createIterator(&listing, 1));
    std::vector<FNPath> listFiles;
    while (FPath* entry = it ? it->next() : nullptr) {
        if (entry->isFolder() || entry->isKind2())
            continue;
        FNPath file;
        file.assign(*entry);
        if (file.getFileType().matches(getPresetListFileType()))
            listFiles.push_back(file);
    }
    for (const FNPath& file : listFiles) {
        auto* list = new (std::nothrow) FPresetListOwnFile;
        if (!list)
            break;
        releaseObjectPointer holdList(list);
        if (readDocument(file, kListRoot, *list) != ReadResult::kRead)
            continue;
        // The name comes from the document, not from the file name. One that is unfit for a file
        // gives null unless a list of that name exists, and the document is then passed over.
        if (FPresetList* target = findOrCreateList(list->getName().text(), true)) {
            target->mergeFrom(*list);
            read = true;
        }
    }
    return read;
}

// Tries the sources in order: the user's folder, the factory folder, the old binary file. Each is
// used only when those before it gave nothing. The callbacks run at the end in any case, also when
// no presets were found.
void FPresetPool::loadAtStartup(const FNPath& userFolder, const FNPath* factoryFolder, const FNPath* oldFile)
{
    FNFileSystem* files = nativeFileSystem();
    // The factory presets are copied only while the user has no presets folder at all, so presets
    // the user deleted later do not come back. copyFolder needs an existing destination, hence
    // makeFolder in the condition.
    if (!folderIsThere(userFolder) && factoryFolder && folderIsThere(*factoryFolder) && makeFolder(userFolder)) {
        FNPath source(*factoryFolder);
        FNPath destination(userFolder);
        source.setKind(kPathFolder);
        destination.setKind(kPathFolder);
        files->copyFolder(&source, &destination, -1);
    }
    bool read = loadFromFolder(userFolder);
    if (!read && factoryFolder)
        read = loadFromFolder(*factoryFolder);
    if (!read && oldFile) {
        // Read on every run that finds no pool, and never deleted: the user's
        // only copy of these presets until a pool file has been written.
        FNPath path(*oldFile);
        if (FStream* stream = openDocument(path)) {
            {
                FObjectArchive archive(stream, false);
                load(archive);
            }
            files->closeStream(stream);
        }
    }
    // Runs over a copy of the list, so a callback may add or clear callbacks without disturbing
    // the loop. Callbacks added meanwhile wait for the next load.
    for (LoadedCallback callback : std::vector<LoadedCallback>(loadedCallbacks()))
        if (callback)
            callback();
}

void FPresetPool::addLoadedCallback(LoadedCallback callback)
{
    if (callback)
        loadedCallbacks().push_back(callback);
}

void FPresetPool::removeLoadedCallbacks()
{
    loadedCallbacks().clear();
}

void FPresetPool::loadFromStandardPlaces()
{
    FNPath user, factory;
    // Without a user folder nothing is loaded and the loaded callbacks do not run.
    if (!getUserPresetsFolder(user))
        return;
    const bool haveFactory = getFactoryPresetsFolder(factory);
    // The old pool file lies directly in the program folder, not in the Presets folder below it.
    FNPath old(kPathFile);
    const bool haveOld = old.setStandardFolder(kFolderProgram, nullptr, false);
    if (haveOld)
        old.setName(kOldPoolFileName);
    loadAtStartup(user, haveFactory ? &factory : nullptr, haveOld ? &old : nullptr);
}

bool FPresetPool::saveToStandardPlace()
{
    FNPath user;
    return getUserPresetsFolder(user) && saveToFolder(user);
}

// Only names the folder; it may not exist yet. out is left as it was when the user data folder
// cannot be found.
bool getUserPresetsFolder(FNPath& out)
{
    FNPath folder(kPathFolder);
    if (!folder.setStandardFolder(kFolderUserData, nullptr, false))
        return false;
    folder.setName(kPresetsFolderName);
    out = folder;
    return true;
}

bool getFactoryPresetsFolder(FNPath& out)
{
    FNPath folder(kPathFolder);
    if (!folder.setStandardFolder(kFolderProgram, nullptr, false))
        return false;
    folder.setName(kPresetsFolderName);
    out = folder;
    return true;
}

namespace {

void loadPresetPool()
{
    FPresetPool::getGlobal().loadFromStandardPlaces();
}

void savePresetPool()
{
    FPresetPool::getGlobal().saveToStandardPlace();
}

// Ties the pool to the settings: it is loaded and saved from their callbacks, so the start-up hook
// itself touches no preset file.
bool registerPresetPool()
{
    FDefaultPool::addLoadCallback(&loadPresetPool);
    FDefaultPool::addSaveCallback(&savePresetPool);
    return true;
}

} // namespace

// Named by the persistence library's link interface, so every binary keeps
// this hook (see FDefaultsFileStartup.cpp).
extern "C" {
FInitializer tesselPresetPoolStartup(&registerPresetPool, "FPresetPool");
}
