#pragma once
// The file system of the host: the one native file-system object of the
// module, reached through nativeFileSystem(). It works on native paths
// (FNPath) and hands out FFileStream objects; operations are POSIX calls on
// the path's text. System error codes are errno values; mapSystemError turns
// them into the framework's file error codes.
//
// Paths of the form scheme://name/rest whose name is mounted in the archive
// manager lie in that file system: reading, testing and listing go there;
// operations that would change the host's files refuse them.

#include <cstdint>

#include "framework/persistence/FFileSystem.h"

class CmContainer;
class CmLinkedList;
class FFileType;
class FNPath;
class FString;
class FUrl;
class IBStream;
class IPath;
struct FileTypeInfo;
namespace platform {
struct MountChanges;
}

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
// The global default folder of the native file system and the settings
// entry "Global Default" of the "Default Paths" group: read after the
// settings are loaded, written before they are saved.
bool loadGlobalDefaultFolder();
void storeGlobalDefaultFolder();

// Drive flags: the kind of volume that holds a path. Volumes are mount
// points; the kind comes from the file-system type and the mount place.
inline constexpr int32_t kDriveUnknown = 0;  // also the system's own file systems
inline constexpr int32_t kDriveFixed = 2;
inline constexpr int32_t kDriveRemovable = 4;
inline constexpr int32_t kDriveCdRom = 8;
inline constexpr int32_t kDriveRamDisk = 16;
inline constexpr int32_t kDriveRemote = 32; // also a path that no volume holds
inline constexpr int32_t kDriveArchive = 64;
inline constexpr int32_t kDriveAll = 126;

// Largest units of formatSize.
inline constexpr int32_t kSizeBytes = 1;
inline constexpr int32_t kSizeKB = 2;
inline constexpr int32_t kSizeMB = 3;
inline constexpr int32_t kSizeGB = 4;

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

// Starts a program (argv[0], looked up in PATH) with these arguments,
// directly, never through a shell; a watcher collects its exit so no zombie
// stays. True when it started.
bool launchDetached(char* const argv[]);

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
    // The stream of the URL's handler after it opened the transfer (the
    // handler keeps it; closeStream hands it back); null on failure.
    virtual FStream* openUrlStream(FUrl* url);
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
    // A folder that is itself a symbolic link loses only the link. With
    // contents, links inside are removed as links: nothing outside the
    // folder is touched.
    bool removeFolder(FPath* path, bool withContents) override;
    // The last write and, where the file system keeps it, the creation
    // (else the last write again). Either may be null.
    bool getFileTime(FPath* path, CmTime* modified, CmTime* created) override;
    int64_t getStreamSize(FStream* stream) override;
    int64_t getFileSize(FPath* path) override;
    // The label of the volume (first character kept, the rest lower case),
    // else the name of its drive kind. False when neither is known. For a
    // path in a mounted file system: scheme://NAME.
    bool getVolumeName(FPath* path, FString& out) override;
    // Cuts the name to what a folder entry may hold and replaces the
    // characters Windows refuses (0: '_'). True when the name was changed.
    bool makeValidFileName(FString& name, char replacement) override;
    // A new iterator (the caller deletes it): an FNFileIterator, or the
    // archive manager's for a folder in a mounted file system.
    FFileIterator* createIterator(FPath* folder, int32_t mode) override;

    // ---- Native operations ----
    // Moves the file or folder to the user's trash (the desktop's trash
    // folder, with the record that lets it be restored). True when moved.
    virtual bool shellFileOperation(FPath* path);
    // Gives the path the type and its extension and renames the file; when
    // the rename fails the path keeps its name and type and the answer is false.
    virtual bool changeFileType(FPath* path, const FFileType& type);
    // Makes under the destination the folder tree of the source, without
    // files; a destination inside the source is not copied into itself.
    virtual bool copyFolderStructure(FPath* source, FPath* destination);
    // Copies the files of the source, and its folders down to the depth (-1
    // without limit), into an existing destination folder. Shortcuts are
    // skipped, and so is the destination when it lies inside the source.
    virtual void copyFolder(FPath* source, FPath* destination, int32_t depth);
    // Removes the empty folders below the folder (not the folder itself);
    // true when it held nothing but folders that could be emptied.
    virtual bool removeEmptyFolders(FPath* folder);
    // A folder that cannot be listed counts as empty.
    virtual bool isFolderEmpty(FPath* folder);
    // Sets the path's kind to folder when true (a path in a mounted file
    // system must already be a folder path).
    virtual bool folderExists(FPath* path);
    // Adds copies of the entries named `name` (exact bytes) in the folder
    // tree to the container, which owns them. Always false.
    virtual bool findFiles(const char* name, FPath* folder, CmContainer& found);
    virtual bool alwaysFalse() { return false; }
    // "1.500 KB": the size in the largest unit up to the given one that
    // keeps it above 1024; whole bytes in the byte unit. False for an empty
    // or missing file.
    virtual bool formatSize(FPath* path, FString& out, int32_t largestUnit);
    // The listener is sent "VolMount" and "VolUnmount" through the messenger
    // (attribute "kRootPath": the volume's folder) when removable media or
    // discs are mounted or unmounted. The list holds no references: a
    // listener stops before it is destroyed. The mount table is watched
    // while there is a listener.
    virtual bool startDeviceNotifications(CmObject* listener);
    virtual bool stopDeviceNotifications(CmObject* listener);
    // Adds a folder path for every volume whose drive flags meet the filter;
    // with kDriveArchive first the root of every mounted file system.
    virtual bool collectDrives(CmContainer& drives, int32_t filter);
    virtual int32_t getDriveFlags(FPath* path);
    // "Harddisk", "Removable Drive", "Compact Disc", "Network Drive"
    // (translated); null for other flags.
    virtual const char* getDriveTypeName(int32_t flags);
    // A new path of the volume's folder (mount point) that holds the path; a
    // relative path goes up as far as it can. Null for other paths.
    virtual FPath* getRootFolder(FPath* path);
    // Free bytes for the caller and, when asked, the total of the volume.
    virtual bool getFreeSpace(FPath* path, uint64_t* freeBytes, uint64_t* totalBytes);
    // The owner may write it, on a volume that is mounted for writing and is no disc.
    virtual bool isWritable(FPath* path);
    // True when the permission was changed.
    virtual bool setWritable(FPath* path, bool writable);
    // Names that begin with a dot; a path that cannot be read counts as hidden.
    virtual bool isHidden(FPath* path);
    virtual bool alwaysTrue() { return true; }
    virtual bool isAbsolutePath(FPath* path);
    // The native root test on a text.
    virtual bool isRootText(const char* text);
    // Hook for watchers of file changes; nothing here.
    virtual void notifyChange(int32_t kind, FPath* path, FPath* oldPath);

    // Posts a clone of the message "VolMount" or "VolUnmount" to every
    // volume listener; the message holds the root path (the caller's
    // reference is taken over in any case). False for other names.
    bool notifyVolumeChange(const char* name, FPath* rootPath);
    // Reads the mount table at once and announces what changed, as the
    // watcher does when the kernel signals a change.
    void checkVolumes();

    // A shortcut is a symbolic link: the path then names its final target
    // (and takes its kind). False for anything else or a broken link.
    bool resolveShortcut(FPath* path);
    // Makes a symbolic link to the target under the shortcut's name, made
    // unique first. True when made.
    bool createShortcut(FPath* target, FPath* shortcut);
    // Replaces in a folder text what the name clean-up replaces, keeping the
    // separators; 0 gives 'S' for '?', 'x' for '*', '_' for the others.
    static bool makeValidFolderText(FString& text, char replacement);
    // The number of the physical disk that holds the path, as text.
    bool getDeviceNumberText(FPath* path, FString& out);
    // The file system's id folded to 32 bits; 0 when unknown.
    uint32_t getVolumeSerial(FPath* path);

    // Opens the path with the given program, or with the user's program for
    // it (xdg-open) when none is given. The program is started directly with
    // the path as its one argument, never through a shell. True when started.
    bool openWithProgram(const char* program, FPath* path);
    // Shows the path in the user's file manager (a file selected in its
    // folder where the file manager can). Nothing for a path that does not
    // exist. Always false.
    bool revealInExplorer(FPath* path);

    // The start folder of the folder dialogs when the caller gives none.
    FNPath* getGlobalDefaultFolder() const { return globalDefaultFolder; }

    // ---- Dialogs ----
    // A folder to use (made when missing) or an existing one, starting in
    // `start` (the global default folder when none or not native), which then
    // names the choice. A new path for the caller, or null.
    FPath* selectFolder(const char* title, FPath* start) override;
    FPath* selectExistingFolder(const char* title, FPath* start) override;
    // The file dialogs. Without a start path they start in the folder last
    // used for the type at `typeIndex` and remember the chosen one there;
    // a start path given instead names the chosen file's folder afterwards.
    // The path answered is the caller's; the list passed in ends in ownership
    // mode 0. `handler` is the view the dialog tells of the user's moves.
    virtual FPath* selectFileToOpen(const char* title, CmLinkedList* fileTypes, int16_t typeIndex, FPath* start,
                                    CmObject* handler, void* handlerContext, CmObject* parentWindow);
    virtual FPath* selectFileToOpenOfType(const char* title, const FFileType& type, FPath* start, CmObject* handler,
                                          void* handlerContext);
    // The chosen paths go into `result` (ownership mode 2); their number.
    virtual int32_t selectFilesToOpen(const char* title, CmContainer& result, CmLinkedList* fileTypes,
                                      int16_t typeIndex, FPath* start, CmObject* handler, void* handlerContext,
                                      CmObject* parentWindow);
    virtual FPath* selectFileToSave(const char* title, CmLinkedList* fileTypes, int16_t typeIndex, FPath* start,
                                    CmObject* handler, void* handlerContext, CmObject* parentWindow);
    virtual FPath* selectFileToSaveOfType(const char* title, const FFileType& type, FPath* start, CmObject* handler,
                                          void* handlerContext, CmObject* parentWindow);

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

    struct Volumes;
    int32_t runFileDialog(int32_t kind, const char* title, CmLinkedList* fileTypes, int16_t typeIndex, FPath* start,
                          CmObject* handler, CmObject* parentWindow, CmLinkedList& chosen);
    FPath* selectFolderOfKind(int32_t kind, const char* title, FPath* start);
    void announceMountChanges(const platform::MountChanges& changes);
    void copyFolderGuarded(FNPath& source, FNPath& destination, int32_t depth, const FNPath& guard);

    Face face{this};
    FNPath* globalDefaultFolder = nullptr;
    Volumes* volumes = nullptr;
};

// The module's native file system.
inline FNFileSystem* nativeFileSystem() { return FNFileSystem::instance(); }
