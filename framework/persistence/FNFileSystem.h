#pragma once
// The file system of the host: the one native file-system object of the
// module, reached through nativeFileSystem(). It works on native paths
// (FNPath) and hands out FFileStream objects; operations are POSIX calls on
// the path's text. System error codes are errno values; mapSystemError turns
// them into the framework's file error codes.

#include <cstdint>

#include "framework/persistence/FFileSystem.h"

class FFileType;
class FNPath;
class FString;
class IBStream;
class IPath;
struct FileTypeInfo;

// Framework file error codes.
inline constexpr int32_t kFileErrorOther = -2000;
inline constexpr int32_t kFileErrorDevice = -2001;
inline constexpr int32_t kFileErrorNotFound = -2002;
inline constexpr int32_t kFileErrorInvalidName = -2003;
inline constexpr int32_t kFileErrorDiskFull = -2004;
inline constexpr int32_t kFileErrorReadOnly = -2005;
inline constexpr int32_t kFileErrorAccessDenied = -2006;

// Kinds of change passed to notifyChange.
inline constexpr int32_t kFileChangeWritten = 1;
inline constexpr int32_t kFileChangeRemoved = 2;
inline constexpr int32_t kFileChangeRenamed = 4;

// 0 stays 0; errno values become the codes above.
int32_t mapSystemError(int32_t code);
// The system's text for the code; "No error occurred." (translated) for 0.
void formatSystemError(int32_t code, FString& out);

// The native file system for code that only knows interface pointers
// (loaded components). Slot order is fixed and there is no virtual
// destructor, so the table matches across modules. 0 done, 1 not done,
// kInvalidArgument for a missing pointer or an object of the wrong class.
class IFileSystem : public FUnknown
{
public:
    static constexpr FUID kIID{0xE75C4FCC, 0x3E32494D, 0x85F22763, 0x851CEED4};
    static constexpr FUID kIID2{0xA1EBF758, 0x29F542BB, 0x8C3F6165, 0xA2284D4B};

    // Modes are masked to read, write and the two sharing bits.
    virtual tresult createStream(IPath* path, int32_t mode, IBStream** stream) = 0;
    virtual tresult openStream(IPath* path, int32_t mode, IBStream** stream) = 0;
    virtual tresult closeStream(IBStream* stream) = 0;
    // A folder path is removed with its contents.
    virtual tresult remove(IPath* path) = 0;
    virtual tresult exists(IPath* path, bool* result) = 0;
    virtual tresult rename(IPath* path, const char* newName) = 0;
    virtual tresult move(IPath* path, IPath* destination, bool updateSource) = 0;
    // 0 when the name was changed (never longer), 1 when it was valid.
    virtual tresult makeValidFileName(char* name) = 0;
    virtual tresult createPath(const char* text, IPath** path) = 0;
    virtual tresult selectFile(bool save, const char* title, const FileTypeInfo* type, IPath** path) = 0;
    virtual tresult folderExists(IPath* path) = 0;
    virtual tresult createFolder(IPath* path) = 0;
    virtual tresult getVolumeSerial(IPath* path, int32_t* serial) = 0;
    virtual tresult selectFolder(bool mayCreate, const char* title, IPath* start, IPath** path) = 0;
    // Order 0 the creation time, 1 the modification time, into the time's ITime face.
    virtual tresult getFileTime(IPath* path, int32_t order, FUnknown* time) = 0;
    virtual tresult showFileDialog(const char* title, const FileTypeInfo* types, int32_t count, int16_t index,
                                   IPath* start, int32_t flags, FUnknown** result) = 0;

protected:
    ~IFileSystem() = default;
};

class FNFileSystem : public FFileSystem
{
    CM_DECLARE_REGISTERED_CLASS(FNFileSystem, FFileSystem)

public:
    FNFileSystem();
    ~FNFileSystem() override;

    // The module's instance; made on first use and kept for the process.
    static FNFileSystem* instance();

    // Both IFileSystem ids answer the face; it is never freed through them.
    tresult queryInterface(const FUID& iid, void** object) override;
    IFileSystem* getIFileSystem() { return &face; }

    // ---- FFileSystem ----
    // Makes the file's folder chain first; an existing file is truncated.
    FStream* createStream(FPath* path, int32_t mode, int32_t* error) override;
    FStream* openStream(FPath* path, int32_t mode, int32_t* error) override;
    // Closes and releases the stream. Always true.
    bool closeStream(FStream* stream) override;
    bool removeFile(FPath* path) override;
    bool exists(FPath* path) override;
    // A new name inside the same folder, or an absolute text naming the new
    // place. Never replaces an existing file; on failure the path is unchanged.
    bool rename(FPath* path, const char* newName) override;
    bool move(FPath* path, FPath* newPath, bool updateSource) override;
    // The destination may be an existing folder; the answer then is a new
    // path inside it that the caller releases.
    FPath* copy(FPath* source, FPath* destination, UProgressHook* progress, int32_t* error = nullptr) override;
    // A file path makes its folder; missing folders above are made first.
    bool createFolder(FPath* path) override;
    bool setCurrentFolder(FPath* path) override;
    bool removeFolder(FPath* path, bool withContents) override;
    int64_t getStreamSize(FStream* stream) override;
    int64_t getFileSize(FPath* path) override;

    // ---- Native operations ----
    // Moves the file or folder to the user's trash (the desktop's trash
    // folder, with the record that lets it be restored). True when moved.
    virtual bool shellFileOperation(FPath* path);
    // Gives the path the type and its extension and renames the file; when
    // the rename fails the path keeps its name and type and the answer is false.
    virtual bool changeFileType(FPath* path, const FFileType& type);
    virtual bool folderExists(FPath* path);
    virtual bool alwaysFalse() { return false; }
    virtual bool isWritable(FPath* path);
    // True when the permission was changed.
    virtual bool setWritable(FPath* path, bool writable);
    virtual bool alwaysTrue() { return true; }
    virtual bool isAbsolutePath(FPath* path);
    // Hook for watchers of file changes; nothing here.
    virtual void notifyChange(int32_t kind, FPath* path, FPath* oldPath);

    // Opens the path with the given program, or with the user's program for
    // it (xdg-open) when none is given. The program is started directly with
    // the path as its one argument, never through a shell. True when started.
    bool openWithProgram(const char* program, FPath* path);

    // The start folder of the folder dialogs when the caller gives none.
    FNPath* getGlobalDefaultFolder() const { return globalDefaultFolder; }

private:
    class Face final : public IFileSystem
    {
    public:
        explicit Face(FNFileSystem* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override;
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        tresult createStream(IPath* path, int32_t mode, IBStream** stream) override;
        tresult openStream(IPath* path, int32_t mode, IBStream** stream) override;
        tresult closeStream(IBStream* stream) override;
        tresult remove(IPath* path) override;
        tresult exists(IPath* path, bool* result) override;
        tresult rename(IPath* path, const char* newName) override;
        tresult move(IPath* path, IPath* destination, bool updateSource) override;
        tresult makeValidFileName(char* name) override;
        tresult createPath(const char* text, IPath** path) override;
        tresult selectFile(bool save, const char* title, const FileTypeInfo* type, IPath** path) override;
        tresult folderExists(IPath* path) override;
        tresult createFolder(IPath* path) override;
        tresult getVolumeSerial(IPath* path, int32_t* serial) override;
        tresult selectFolder(bool mayCreate, const char* title, IPath* start, IPath** path) override;
        tresult getFileTime(IPath* path, int32_t order, FUnknown* time) override;
        tresult showFileDialog(const char* title, const FileTypeInfo* types, int32_t count, int16_t index,
                               IPath* start, int32_t flags, FUnknown** result) override;

        FNFileSystem* owner;
    };

    Face face{this};
    FNPath* globalDefaultFolder = nullptr;
};

// The module's native file system.
inline FNFileSystem* nativeFileSystem() { return FNFileSystem::instance(); }
