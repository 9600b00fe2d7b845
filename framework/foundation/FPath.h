#pragma once
// The framework's path value: a folder text, a name, a kind, a small flag set
// and an embedded file type. A path does no input or output of its own; it
// only handles the texts. The native path (FNPath) and the paths of other
// file systems build on it.
//
// The separator is the platform's '/'. The folder text ends with one whenever
// it is not empty and the path has a name. Texts are UTF-8, and a separator,
// dot or space byte never occurs inside a multi-byte character, so scanning
// bytes for them never takes a character apart.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FFileType.h"
#include "framework/core/FString.h"

inline constexpr char kPathSeparator = '/';

// Path kinds.
inline constexpr int16_t kPathFile = 0;
inline constexpr int16_t kPathFolder = 1;
inline constexpr int16_t kPathShortcut = 2;
inline constexpr int16_t kPathKind3 = 3;

// Flag bits: the folder iterator marks hidden entries.
inline constexpr int16_t kPathHidden = 0x0001;

class FPath;

// The plain interface face of a path for code that holds paths through
// interface pointers. Its slot order is fixed and it has no virtual
// destructor, so its table matches across modules. Text results go into the
// caller's buffers of kTextBufferSize bytes, cut at a character boundary
// (longer paths never overrun them); results are 0 unless stated.
class IPath : public FUnknown
{
public:
    static constexpr FUID kIID{0xA1C994FE, 0x749E4BFD, 0xAE8F5A05, 0x5AFE8B5E};
    static constexpr FUID kIID2{0x6A5B5808, 0x6DF24D23, 0x9BE7B86E, 0x0540D4BC};
    // The longest native path and its terminator.
    static constexpr size_t kTextBufferSize = 4096;

    virtual tresult getPath(char* buffer) = 0;
    // Kind = type for 1, 2 and 3, else a file.
    virtual tresult setPath(const char* text, int32_t type) = 0;
    virtual tresult setName(const char* text) = 0;
    virtual tresult getName(char* buffer) = 0;
    virtual tresult getFolder(char* buffer) = 0;
    virtual tresult getType(int32_t* type) = 0;
    virtual tresult descend(const char* text, int32_t type) = 0;
    virtual tresult ascend() = 0;
    virtual tresult getFileType(FileTypeInfo* info) = 0;
    virtual tresult setFileType(const FileTypeInfo* info) = 0;
    virtual tresult makeUnique() = 0;
    virtual tresult clone(IPath** path) = 0;
    virtual tresult addExtension(bool replace) = 0;
    // 1 when there is none or it has 32 bytes or more; never writes more than 32 bytes.
    virtual tresult getExtension(char* buffer) = 0;
    virtual tresult getNameWithoutExtension(char* buffer) = 0;

protected:
    ~IPath() = default;
};

class FPath : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FPath, CmObject)

public:
    // An empty file path.
    FPath();
    // Texts copied as given (null is empty); nothing is normalised.
    FPath(const char* name, const char* folder, int16_t kind);
    // Starts empty and runs setFullPath.
    FPath(const char* fullPath, int16_t kind);
    // The item `name` inside the folder that `folderPath` names.
    FPath(const char* name, const FPath& folderPath, int16_t kind);
    FPath(const FPath& other);
    FPath& operator=(const FPath& other)
    {
        assign(other);
        return *this;
    }
    ~FPath() override;

    // Name, folder, kind, the whole file type and the flags.
    void assign(const FPath& other);

    // ---- CmObject ----
    // The two path ids answer the IPath face with a reference added.
    tresult queryInterface(const FUID& iid, void** object) override;
    // An FPath with an equal name and folder text (default comparison).
    bool isEqual(const CmObject* other) const override;
    // Bucket of the folder text and the name: h = h * 64 + signed byte, modulo the size.
    uint32_t hash(uint32_t tableSize) const override;
    // A plain path has no archive form.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;

    // ---- Path operations ----
    virtual void setName(const char* text);
    virtual const FString& getName() const;
    // The text behind the last dot of the name (see getExtensionPosition).
    virtual bool getExtension(FString& out) const;
    // The name cut at its extension dot; the whole name without one. True.
    virtual bool getNameWithoutExtension(FString& out, bool checkType = true) const;
    // Finds a free name; a plain path cannot, and answers false.
    virtual bool makeUnique();
    virtual void setFileType(const FFileType& type);
    // Names the file after its type's extension; nothing for a plain path.
    virtual void addExtension(bool replace);
    // Both extension fields become the name's extension (lower case), or "???".
    virtual void updateFileType(bool detect);
    virtual bool isKindNone() const { return kind == kPathFile; }
    virtual bool isFolder() const { return kind == kPathFolder; }
    virtual bool isKind2() const { return kind == kPathShortcut; }
    virtual bool isKind3() const { return kind == kPathKind3; }
    virtual bool isFlag0Clear() const { return (flags & kPathHidden) == 0; }
    // One level down: the current name joins the folder text, `name` becomes the name.
    virtual void descend(const char* name, int32_t kind);
    // One level up; the kind becomes folder in every case.
    virtual bool ascend();
    virtual bool isRoot() const;
    virtual bool isAbsolute() const;
    // The folder's full text is a prefix of this one ending on a whole
    // component; the path itself counts as inside. Case matters for plain paths.
    virtual bool isInside(const FPath& folderPath) const;
    virtual bool getFolder(FString& out) const;
    virtual const FString& getFolderString() const;
    // Appends the separator to a non-empty text that lacks it.
    virtual void setFolder(const char* text);
    virtual bool getFullPath(FString& out) const;
    virtual bool setFullPath(const char* text, int16_t kind);
    virtual bool isNonNative() const;
    // The root of this kind of path: the text "/".
    virtual bool isRootText(const char* text) const;

    // ---- Plain operations ----
    bool getPathString(FString& out) const { return getFullPath(out); }
    FString getFullPathText() const;
    // The embedded type, completed first: a folder gets the description
    // "Directory", a file without type information runs updateFileType(true).
    FFileType& getFileType();
    // The embedded type as it is.
    const FFileType& peekFileType() const { return fileType; }
    bool isSameNameAndFolder(const FPath& other) const;
    // Index just behind the extension dot of the name, or -1. With checkType and
    // a type that has type information, the extension must be the type's
    // DosType or UnixType (ignoring case); otherwise it must hold no space.
    int32_t getExtensionPosition(bool checkType) const;

    int16_t getKind() const { return kind; }
    void setKind(int16_t value) { kind = value; }
    int16_t getFlags() const { return flags; }
    void setFlags(int16_t value) { flags = value; }

    IPath* getIPath() { return &face; }
    // The path behind a face made by a path; null for any other face.
    static FPath* fromIPath(IPath* path);

protected:
    FString name;
    FFileType fileType;
    int16_t flags = 0;
    int16_t kind = kPathFile;
    FString folder;

private:
    class Face final : public IPath
    {
    public:
        explicit Face(FPath* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override;
        uint32_t addRef() override;
        uint32_t release() override;
        tresult getPath(char* buffer) override;
        tresult setPath(const char* text, int32_t type) override;
        tresult setName(const char* text) override;
        tresult getName(char* buffer) override;
        tresult getFolder(char* buffer) override;
        tresult getType(int32_t* type) override;
        tresult descend(const char* text, int32_t type) override;
        tresult ascend() override;
        tresult getFileType(FileTypeInfo* info) override;
        tresult setFileType(const FileTypeInfo* info) override;
        tresult makeUnique() override;
        tresult clone(IPath** path) override;
        tresult addExtension(bool replace) override;
        tresult getExtension(char* buffer) override;
        tresult getNameWithoutExtension(char* buffer) override;

        FPath* owner;
    };

    Face face{this};
};
