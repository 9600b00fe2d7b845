#pragma once
// Remembered settings: named, versioned groups of typed values (FDefaults)
// held by one pool (FDefaultPool). Code anywhere asks the pool for a group by
// name and version, creating it on first use. The pool is read from the
// settings file "Defaults" in the application's settings folder when the
// application starts and written back when it stops; objects that keep their
// own state (auto-savers) are stored in the same file under their class
// names. An older registry layout can be imported. Other modules reach the
// pool through the IDefaults face (host classes).
//
// The settings file is an XML object archive, which lives in the persistence
// layer above; it installs the file functions (setDefaultsFileFunctions) when
// its module is loaded. Without them the pool reads and writes nothing.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributeList.h"
#include "framework/core/FString.h"

class FAttributes;

// ---- Value-list helpers (text-keyed, sorted FAttributeList holders) ----
// Each answers the failure result while the holder has no list yet.
bool isAttributeListEmpty(const FAttributeList& holder);
bool hasAttribute(const FAttributeList& holder, const char* name);
bool findInt64Attribute(const FAttributeList& holder, const char* name, int64_t& value);
bool getFloatAttribute(const FAttributeList& holder, const char* name, double& value);
// Ownership 1 takes over the caller's reference, 2 takes one of its own,
// anything else borrows. A null interface removes the entry. The two low bits
// of `extraFlags` mark a new entry transient (0x40) and not copied (0x80).
bool setInterfaceAttribute(FAttributeList& holder, const char* name, FUnknown* unknown, int32_t ownership,
                           int32_t extraFlags);
// The stored interface, else the stored object's interface root; null otherwise.
FUnknown* findInterfaceAttribute(const FAttributeList& holder, const char* name);
// False for values marked transient (0x40) or holding a plain pointer (0x200).
bool isStorableValue(const FAttributeValue& value);

// One group of settings. Groups are told apart by name ignoring case.
class FDefaults : public CmObject
{
    CM_DECLARE_CLASS(FDefaults, CmObject)

public:
    static constexpr const char* kGroup = "Group";
    static constexpr const char* kVersion = "Version";
    static constexpr const char* kValues = "Values";

    explicit FDefaults(const char* name = nullptr, int32_t version = 0);
    // Name, version and clones of every value not marked "not copied".
    FDefaults(const FDefaults& other);
    FDefaults& operator=(const FDefaults&) = delete;
    ~FDefaults() override;

    // Names ignoring case.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    // "Group", "Version" (when not 0), "Values" (when a value is storable).
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    const FString& getName() const { return name; }
    int32_t getVersion() const { return version; }
    FAttributeList& getValues() { return values; }
    const FAttributeList& getValues() const { return values; }
    bool isEmpty() const;

    // Setters answer false only when memory runs out.
    bool setInt(const char* key, int32_t value);
    bool setInt64(const char* key, int64_t value);
    // Floats truncated, texts parsed; 0 when absent.
    int32_t getInt(const char* key) const;
    int64_t getInt64(const char* key) const;
    // False (value untouched) when absent.
    bool findInt(const char* key, int32_t& value) const;
    bool findInt64(const char* key, int64_t& value) const;
    // Set only when absent; false when present.
    bool initInt(const char* key, int32_t value);
    bool initInt64(const char* key, int64_t value);

    bool setFloat(const char* key, double value);
    double getFloat(const char* key) const;
    bool findFloat(const char* key, double& value) const;
    bool initFloat(const char* key, double value);

    // The text is copied.
    bool setString(const char* key, const char* text);
    // Null when absent or not a text.
    const char* getString(const char* key) const;
    bool initString(const char* key, const char* text);

    // The group takes over the caller's reference (released when replaced or
    // removed, cloned when the group is copied); a null object removes the key.
    bool setObject(const char* key, CmObject* object);
    // No reference added; null when absent or not of the class named.
    CmObject* getObject(const char* key, const char* className = nullptr) const;
    bool removeValue(const char* key);

private:
    FString name;
    FAttributeList values{FAttributeList::kSorted};
    int32_t version;
};

// The access face other modules reach the pool through. Slot order is fixed
// and there is no virtual destructor, so its table matches across modules.
// Each operation finds or creates the group of that name with version 0;
// setters answer 0 done, 1 not done.
class IDefaults : public FUnknown
{
public:
    static constexpr FUID kIID{0x14960B00, 0xA15411D5, 0xBECC00A0, 0xC9A636BC};
    static constexpr FUID kIID2{0x6A534E7E, 0xFB5C424C, 0x8FA86035, 0x6CAA9C13};

    virtual tresult setInt(const char* group, const char* key, int32_t value) = 0;
    virtual bool findInt(const char* group, const char* key, int32_t* value) = 0;
    virtual tresult setFloat(const char* group, const char* key, double value) = 0;
    virtual bool findFloat(const char* group, const char* key, double* value) = 0;
    virtual tresult setString(const char* group, const char* key, const char* text) = 0;
    virtual const char* getString(const char* group, const char* key) = 0;
    // A framework object is stored as an object value (a reference of the
    // group's own), any other interface as an interface value; null removes.
    virtual tresult setObject(const char* group, const char* key, FUnknown* object) = 0;
    // No reference added.
    virtual FUnknown* getObject(const char* group, const char* key) = 0;

protected:
    ~IDefaults() = default;
};

// The file face of pools made through the host class registry. `fileName`
// names an object file of the settings folder. 0 done, 1 not done.
class IDefaultsFile : public FUnknown
{
public:
    static constexpr FUID kIID{0x16F53ECD, 0xF4CC455A, 0xB765DA9F, 0x70E53E53};

    virtual tresult loadFile(const char* fileName, const char* rootName) = 0;
    virtual tresult saveFile(const char* fileName, const char* rootName) = 0;

protected:
    ~IDefaultsFile() = default;
};

using FDefaultsCallback = void (*)();
// Reads (or writes) the object from (to) the object file of that name in the
// settings folder as an XML object archive with that root; true when done.
// A reader restores nothing unless the whole file was read.
using FDefaultsFileFunction = bool (*)(const char* fileName, const char* rootName, CmObject& object);

// Installed by the XML object archive when its module loads.
void setDefaultsFileFunctions(FDefaultsFileFunction load, FDefaultsFileFunction save);

class FDefaultPool : public CmObject
{
    CM_DECLARE_CLASS(FDefaultPool, CmObject)

public:
    static constexpr const char* kFileName = "Defaults";
    static constexpr const char* kRootName = "Defaults";
    static constexpr const char* kEntries = "Entries";
    static constexpr const char* kAutoSavers = "AutoSavers";

    FDefaultPool();
    // Copies of both lists, the flags and the registry number.
    FDefaultPool(const FDefaultPool& other);
    FDefaultPool& operator=(const FDefaultPool&) = delete;
    ~FDefaultPool() override;

    // Both IDefaults ids answer the access face.
    tresult queryInterface(const FUID& iid, void** object) override;
    // The pool is not reference counted.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    IDefaults* getIDefaults() { return &face; }

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // The group of that name and version, made when absent and `create` is
    // set. A stored group of another version is dropped with its values.
    // Null for a null or empty name and after clear. No reference added.
    FDefaults* getDefaults(const char* name, int32_t version = 0, bool create = true);
    // Removes the first group of that name and version.
    bool removeDefaults(const char* name, int32_t version = 0);
    // A copy of the group (the caller's reference), or null when there is
    // none. Other threads read settings from such a copy: a text a group
    // hands out lasts only until another thread changes the group.
    FDefaults* copyDefaults(const char* name, int32_t version = 0);

    // Find or create the group, then the group's operation.
    bool setObject(const char* group, const char* key, CmObject* object, int32_t version = 0);
    CmObject* getObject(const char* group, const char* key, const char* className = nullptr, int32_t version = 0);
    bool findInt(const char* group, const char* key, int32_t& value);
    bool setInt(const char* group, const char* key, int32_t value);
    bool findInt64(const char* group, const char* key, int64_t& value);
    bool findFloat(const char* group, const char* key, double& value);

    // The object stores itself in the pool's file under its class name; it is
    // not referenced and must live as long as the pool.
    bool addAutoSaver(CmObject* object);
    // Global lists, run by load and save in registration order.
    static bool addLoadCallback(FDefaultsCallback callback);
    static bool addSaveCallback(FDefaultsCallback callback);

    // Reads the settings file into the pool; true when read. A missing or
    // damaged file leaves the pool as it was.
    bool loadFromFile();
    // Hands out the auto-savers' state, runs the load callbacks, marks the pool loaded.
    bool load();
    // Writes the settings file (after the save callbacks when asked); false
    // before load and when the file could not be written (the old file then
    // stays as it was).
    bool save(bool runCallbacks = true);
    // Empties both lists and closes the pool: getDefaults answers null from then on.
    void clear();
    // Reads the legacy registry tree of that number; true when one was accepted.
    bool importFromRegistry(int32_t number);

    // The names the legacy registry tree is kept under ("Software\company\application\Defaults").
    static void setRegistryNames(const char* company, const char* application);

    bool isLoaded() const { return loaded; }
    bool isClosed() const { return closed; }
    int32_t getRegistryNumber() const { return registryNumber; }
    const CmLinkedList& getGroups() const { return groups; }
    const CmLinkedList& getAutoSavers() const { return autoSavers; }

    // The file operations on any file of the settings folder.
    bool loadFromFile(const char* fileName, const char* rootName);
    bool saveToFile(const char* fileName, const char* rootName);

protected:
    class Face final : public IDefaults
    {
    public:
        explicit Face(FDefaultPool* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult setInt(const char* group, const char* key, int32_t value) override;
        bool findInt(const char* group, const char* key, int32_t* value) override;
        tresult setFloat(const char* group, const char* key, double value) override;
        bool findFloat(const char* group, const char* key, double* value) override;
        tresult setString(const char* group, const char* key, const char* text) override;
        const char* getString(const char* group, const char* key) override;
        tresult setObject(const char* group, const char* key, FUnknown* object) override;
        FUnknown* getObject(const char* group, const char* key) override;

    private:
        FDefaultPool* owner;
    };

private:
    bool importGroupKey(const FString& prefix, const FString& relativeName, int32_t depth);
    FString registryTreeKey(int32_t number) const;

    Face face{this};
    CmLinkedList groups;     // FDefaults, owned
    CmLinkedList autoSavers; // not owned
    FAttributes* pendingAutoSavers = nullptr;
    bool loaded = false;
    bool closed = false;
    int32_t registryNumber = -1;
};

// A pool made on request through the host class registry: reference counted,
// with the IDefaultsFile face besides the access face.
class FDefaultPoolObject : public FDefaultPool
{
public:
    FDefaultPoolObject() = default;
    FDefaultPoolObject(const FDefaultPoolObject& other) : FDefaultPool(other) {}

    ::CmObject* clone() const override { return ::cmCloneObject<FDefaultPoolObject>(this); }
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    IDefaultsFile* getIDefaultsFile() { return &fileFace; }

private:
    class FileFace final : public IDefaultsFile
    {
    public:
        explicit FileFace(FDefaultPoolObject* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult loadFile(const char* fileName, const char* rootName) override;
        tresult saveFile(const char* fileName, const char* rootName) override;

    private:
        FDefaultPoolObject* owner;
    };

    FileFace fileFace{this};
};

// The module's pool; every convenience without a pool works on it.
FDefaultPool* getDefaultPool();
// The group of the module's pool (see FDefaultPool::getDefaults).
FDefaults* getDefaults(const char* name, int32_t version = 0, bool create = true);
// A copy of the group of the module's pool (see FDefaultPool::copyDefaults).
FDefaults* copyDefaults(const char* name, int32_t version = 0);
