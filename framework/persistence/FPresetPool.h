#pragma once
// The preset pool: the one place where an application's preset lists live
// between runs. Lists come in three storage kinds: kept inside the pool file
// "RAMPresets.xml" (FPresetList), in a file of their own "<name>.pxml"
// (FPresetListOwnFile), or as a folder with one "<preset>.xml" per preset and
// a sub-folder per sub-list (FFilePresetList). All live in the folder
// "Presets" of the per-user folder; the program's own "Presets" folder is
// copied there on the first run, and the older "Presets2.bin" is read when
// neither holds a pool.
//
// Files are written whole and then put in place: a failed save keeps the old
// file and is reported. A pool or list file that could not be read is set
// aside as "<file name>_damaged" before the next save replaces it, and
// "Presets2.bin" is only ever read. Names that become file names must be one
// plain file name (no separator, not empty, no leading dot, no "..").

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FPreset.h"

class FFileType;
class FNPath;
class FPath;
class FStream;

// "Quillmark Preset File", "TEXT": "xml" for the pool file and the presets of
// a folder list, "pxml" for the file of an own-file list.
const FFileType& getPresetFileType();
const FFileType& getPresetListFileType();

// Whether a name can stand as one file or folder name of its own.
bool isPresetFileName(const char* name);

// The object "Preset" of a preset document of the list of that name (its
// element is the list name made an XML name, then "Preset"), with a reference
// for the caller; null when the document cannot be read or holds none.
CmObject* readPresetDocument(FStream* stream, const char* listName);

class FPresetListOwnFile : public FPresetList
{
    CM_DECLARE_REGISTERED_CLASS(FPresetListOwnFile, FPresetList)

public:
    explicit FPresetListOwnFile(const char* name = nullptr) : FPresetList(name) {}
    FPresetListOwnFile(const FPresetListOwnFile& other) = default;

    int32_t getStorageKind() const override { return kOwnFile; }
};

class FFilePresetList : public FPresetList
{
    CM_DECLARE_REGISTERED_CLASS(FFilePresetList, FPresetList)

public:
    // No folder, nothing to read.
    FFilePresetList();
    // A copy of the folder path; the list is named after its last component.
    // Without a prefix the element names of its files come from that name.
    FFilePresetList(const FNPath& folder, const char* prefix);
    FFilePresetList(const FFilePresetList& other);
    FFilePresetList& operator=(const FFilePresetList&) = delete;
    ~FFilePresetList() override;

    int32_t getPresetCount() override;
    const char* getPresetName(int32_t index) override;
    // Read from the preset's file: a new object the caller releases, or null.
    CmObject* getPresetObject(int32_t index) override;
    bool renamePreset(int32_t index, const char* newName) override;
    bool canModifyPreset(int32_t index) override;
    bool isPresetRenamed(int32_t index) override;
    void clearPresetRenamed(int32_t index) override;
    // Writes the preset's file; the caller keeps its reference on the object.
    // -1 for a name that is no plain file name or whose file is there already.
    int32_t addPreset(CmObject* object, const char* presetName, bool modifiable, int32_t index) override;
    bool removePreset(int32_t index) override;
    bool collectPresetObjects(CmContainer& container) override;
    void retainList() override;
    void releaseList() override;
    int32_t getSubListCount() override;
    FPresetList* getSubList(int32_t index) override;
    FPresetList* findSubList(const char* listName) override;
    FPresetList* addSubList(const char* listName) override;
    int32_t getStorageKind() const override { return kFolder; }

    FNPath* getFolder() const { return folder; }
    const FString& getRootPrefix() const { return rootPrefix; }
    // The element of the list's preset files: the prefix and "Preset".
    FString getElementName() const;

private:
    void scan();
    FNPath* presetPath(int32_t index) const;

    FNPath* folder = nullptr;
    bool scanned = true;
    FString rootPrefix;
};

class FPresetPool : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FPresetPool, CmObject)

public:
    using LoadedCallback = void (*)();

    FPresetPool();
    // Clones of the lists; the same folder lists, without references.
    FPresetPool(const FPresetPool& other);
    FPresetPool& operator=(const FPresetPool&) = delete;
    ~FPresetPool() override;

    // The application's pool, for the whole run.
    static FPresetPool& getGlobal();

    // Kinds 0 and 1: findOrCreateList. Kind 2: the folder list of that name
    // with a reference for the caller (give it back with releaseList), in the
    // folder "Presets" of `folder` or in the user presets folder. Null for a
    // name that cannot be a file name where the kind needs one.
    FPresetList* getList(const char* name, int32_t kind, FPath* folder = nullptr);
    // The first list of that name whatever its kind, else a new one; the pool
    // keeps it (no reference for the caller).
    FPresetList* findOrCreateList(const char* name, bool ownFile);
    void removeFolderList(FPresetList* list);
    bool holdsFolderList(const FPresetList* list) const;
    int32_t getListCount() const { return lists.count(); }
    FPresetList* getListAt(int32_t index) const;

    // Writes "RAMPresets.xml" and the own-file lists into the folder (made
    // when missing). Nothing for an empty pool. False when a file could not be
    // written; the file that was there then stays.
    bool saveToFolder(const FNPath& folder);
    // Whether the folder held a pool file or a list file that could be read.
    bool loadFromFolder(const FNPath& folder);

    // The start-up load from the given places: the factory folder is copied
    // to a missing user folder, the pool is read from the user folder, else
    // from the factory folder, else from the older binary file; then the
    // loaded callbacks run.
    void loadAtStartup(const FNPath& userFolder, const FNPath* factoryFolder, const FNPath* oldFile);
    // The same from the standard places; the save into the user presets folder.
    void loadFromStandardPlaces();
    bool saveToStandardPlace();

    static void addLoadedCallback(LoadedCallback callback);
    static void removeLoadedCallbacks();

    // The lists of kind 0 as nested sets in the sub-list "Lists".
    bool storeAttributes(FAttributes& attributes) override;
    // Each nested set of "Lists" merged into the list of its name.
    bool restoreAttributes(FAttributes& attributes) override;
    // The older binary form: a container of lists, merged by name.
    bool load(FArchive& archive) override;

private:
    // Reads one document file into the object through its root; false when
    // the file was there but could not be read (it is then marked damaged).
    enum class ReadResult { kMissing, kRead, kDamaged };
    ReadResult readDocument(const FNPath& file, const char* rootName, CmObject& object);
    void noteDamaged(const FNPath& file);
    void setDamagedAside(const FNPath& folder);

    CmLinkedList lists;       // kinds 0 and 1, owned
    CmLinkedList folderLists; // kind 2 in use, not owned
    CmLinkedList damaged;     // FNPath of files the last reads could not take, owned
};

// The user presets folder ("Presets" in the per-user folder) and the
// factory presets folder ("Presets" in the program's folder); false without
// standard folders.
bool getUserPresetsFolder(FNPath& out);
bool getFactoryPresetsFolder(FNPath& out);
