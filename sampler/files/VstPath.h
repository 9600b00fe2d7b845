#pragma once
// The sampler's path: one text of at most 1023 bytes naming a file or folder
// on disk, or a URL such as "archive://lib/x.wav" naming a file inside a
// mounted content archive. Native paths are POSIX paths; the Windows paths
// that older program files hold ("C:\Samples\x.wav", "\\server\share\x.wav")
// are converted when they are set and then resolve like any moved file.
// Name operations work on the raw text with '/' and never touch the disk,
// except the few that ask the sampler's file system.

#include <cstdint>

#include "framework/foundation/CmILinkedList.h"
#include "sampler/files/VstPlugObject.h"

class FPath;
class VstFileStream;

class VstPath : public VstPlugObject
{
    CM_DECLARE_CLASS(VstPath, VstPlugObject)

public:
    // Bytes of the text field (text and its 0); every text buffer handed to
    // the operations below must hold this many bytes.
    static constexpr int32_t kTextSize = 1024;
    // Bytes of the file-location record of older program files; the
    // path text stands behind it.
    static constexpr int32_t kRecordSize = 70;
    static constexpr char kSeparator = '/';

    // Kinds of path text (classify).
    static constexpr int32_t kKindNative = 1;
    static constexpr int32_t kKindRecord = 2;
    static constexpr int32_t kKindPosix = 3;

    explicit VstPath(const char* text = nullptr);
    // The text is taken; the user data is not.
    VstPath(const VstPath& other);
    VstPath& operator=(const VstPath& other);
    ~VstPath() override;

    // Paths with the same text are equal.
    bool isEqual(const CmObject* other) const override;

    // The text as it is (null frees it). A text longer than the field leaves
    // no path: cutting it would name another file.
    virtual void setText(const char* text);
    virtual void getText(char* buffer) const;
    // The text, or null when there is none.
    virtual const char* getTextPointer() const { return text; }
    // The text classified and converted to a native path (see classify); no
    // path when the result does not fit the field.
    virtual void setPath(const char* text);
    virtual bool equals(const char* other) const;
    virtual bool isEmpty() const;
    // The part behind the last separator; false when it is empty.
    virtual bool getFileName(char* buffer) const;
    // Replaces the part behind the last separator; false without one or when too long.
    virtual bool setFileName(const char* name);
    virtual void copyText(char* buffer) const { getText(buffer); }
    virtual bool setTextChecked(const char* newText);
    // Joins a name with one separator; false (unchanged) when the result would not fit.
    virtual bool append(const char* name);
    // Goes to the parent folder of the file or folder named, as a folder path
    // ending in the separator.
    virtual bool removeLastComponent();
    virtual bool prepend(const char* folder);
    // Appends name + separator and creates that folder (its parent must exist).
    virtual bool appendFolderAndCreate(const char* name);
    virtual bool exists() const;
    // base1.ext, base2.ext ... until the name is free; false without a text.
    virtual bool makeUnique();
    // Text length + 1, or kTextSize without a text.
    virtual int32_t getTextSize() const;
    // Seconds since 1 January 1601 (UTC); 0 when unknown.
    virtual int64_t getModificationTime() const;
    virtual bool isNewerThan(const VstPath& other) const;
    void* getUserData() const { return userData; }
    void setUserData(void* data) { userData = data; }

    // The text and its 0 (kTextSize zero bytes without a text).
    virtual bool writeToStream(VstFileStream& stream);
    // A text written by writeToStream, or a file-location record; the
    // stream is left just behind what was stored.
    virtual bool readFromStream(VstFileStream& stream);
    // A fixed field of kTextSize bytes.
    virtual bool readFixed(VstFileStream& stream);

    static int32_t classify(const char* text);

    virtual bool isUrl() const;
    bool getScheme(char* buffer) const;
    bool getHost(char* buffer) const;
    bool getUrlPath(char* buffer) const;
    // The same URL on another host (content archive); false when this is no URL with a path.
    bool makeUrl(const char* host);

    bool equalsPath(const VstPath& other) const;
    bool differsFrom(const VstPath& other) const { return !equalsPath(other); }
    void assign(const VstPath& other) { setPath(other.text); }

    // A framework native path gives its full path, a URL its URL text.
    bool assignFrameworkPath(const FPath* path);
    // The text into a framework path, a folder when it ends in the separator.
    bool toFrameworkPath(FPath* path) const;

    char getSeparator() const { return kSeparator; }

protected:
    // Classifies and converts `available` bytes (a text or a record read from a file).
    // `whole`: the bytes are a caller's complete text, which must fit uncut.
    void setPathBytes(const char* bytes, int32_t available, bool whole = false);
    bool ensureText();

private:
    char* text = nullptr;
    void* userData = nullptr;
};

// A URL stored as given.
class VstUrl : public VstPath
{
    CM_DECLARE_CLASS(VstUrl, VstPath)

public:
    explicit VstUrl(const char* text = nullptr);
    VstUrl(const VstUrl& other) = default;
    ~VstUrl() override = default;
    bool isUrl() const override { return true; }
};

// A path made from a framework path.
class VstPathFromFNPath : public VstPath
{
    CM_DECLARE_CLASS(VstPathFromFNPath, VstPath)

public:
    explicit VstPathFromFNPath(const FPath* path = nullptr);
    VstPathFromFNPath(const VstPathFromFNPath& other) = default;
};

// An entry of a path map: a key path and the object it maps to (one reference held).
// Entries answer the class names of a plain link.
class PathEntry : public CmILink
{
public:
    PathEntry(const VstPath& path, CmObject* object);
    PathEntry(const PathEntry& other);
    PathEntry& operator=(const PathEntry&) = delete;
    ~PathEntry() override;
    CmObject* clone() const override { return new (std::nothrow) PathEntry(*this); }

    const VstPath& getPath() const { return path; }
    CmObject* getObject() const { return object; }

private:
    VstPath path;
    CmObject* object;
};

// The owning list of a path map; it answers the class names of its base.
class VstPathHashMap : public CmILinkedList
{
public:
    VstPathHashMap() { setOwnership(kOwned); }
    VstPathHashMap(const VstPathHashMap& other) = default;
    CmObject* clone() const override { return new (std::nothrow) VstPathHashMap(*this); }
};

// Maps path texts (exactly, case matters) to objects.
class VstPathMap
{
public:
    VstPathMap() = default;
    VstPathMap(const VstPathMap&) = delete;
    VstPathMap& operator=(const VstPathMap&) = delete;

    // Maps a copy of `path` to a new copy of `target`.
    bool addPath(const VstPath& path, const VstPath& target);
    // The object of the first entry whose path text equals the text; null when none.
    CmObject* find(const VstPath& path) const;
    int32_t count() const { return list.count(); }

private:
    VstPathHashMap list;
};

// Replaces what a file name may not hold with '_': a blank in front, and
// / \ : * ? " > < | ' and control characters anywhere. True when changed.
bool makeLegalFileName(char* name);

// The sampler's folder of per-user data: <user folder>/<subFolder>, where the
// sub-folder defaults to the effect name; created when missing. A new path
// (the caller releases it) or null.
VstPath* getAppDataFolder(const char* effectName, const char* subFolder = nullptr);
// A new path of the folder that holds the module file named by `directory`
// (the full path of the plug-in's module); null without one.
VstPath* fromPlugInDirectory(const char* directory);
