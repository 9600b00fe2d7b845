#pragma once
// The path of a file or folder on the local disk. Native paths are POSIX
// paths: '/' separates, "/" is the one root, and a path is absolute when its
// folder text starts with '/'. Texts made on Windows are taken in: a
// backslash always counts as a separator, and stored paths read from
// archives lose their drive letter (they then resolve like any moved file).

#include <cstdint>

#include "framework/foundation/FPath.h"

// Standard folder codes.
inline constexpr int32_t kFolderUserData = 1; // $QUILLMARK_HOME/<application>
inline constexpr int32_t kFolderTemp = 2;     // $TMPDIR
inline constexpr int32_t kFolderProgram = 3;  // the folder of our own module
inline constexpr int32_t kFolderSystem = 4;   // the folder of the system's C library

// Longest path text that getPathText hands out (terminator included).
inline constexpr int32_t kMaxPathText = 260;

// The application object records its standard folders while it exists;
// without it setStandardFolder fails. The application name names its
// per-user folder.
bool registerStandardFolders(const char* applicationName);
void unregisterStandardFolders();
// The full text of a standard folder (no trailing separator); false when
// there is no application object or the code is unknown.
bool getStandardFolderText(int32_t code, FString& out);

// A path text made on Windows in native form: backslashes become '/', a drive
// letter with its colon is dropped (the rest is taken from the root) and a
// share root "\\server\share" becomes "/server/share".
FString convertForeignPathText(const char* text);

class FNPath : public FPath
{
    CM_DECLARE_REGISTERED_CLASS(FNPath, FPath)

public:
    // Flags 0 and index unset in every constructor.
    explicit FNPath(int16_t kind = kPathFile);
    // `name` inside the folder that `folderPath` names.
    FNPath(const char* name, const FPath& folderPath, int16_t kind);
    // The kind, then setPath(text).
    FNPath(const char* text, int16_t kind);
    // `name` inside a standard folder (setStandardFolder).
    FNPath(const char* name, int32_t standardFolder, int16_t kind, const char* subFolder, bool create);
    FNPath(const FNPath& other);
    FNPath& operator=(const FNPath& other)
    {
        assign(other);
        return *this;
    }

    // Name, kind, file type and folder; flags and index stay.
    void assign(const FPath& other);

    // ---- CmObject ----
    // An FNPath with the same name and folder, ignoring case.
    bool isEqual(const CmObject* other) const override;
    // -1 for anything but an FNPath, else the folders, then the names, ignoring case.
    int32_t compare(const CmObject* other) const override;
    // Name, file type, version 1, kind, folder.
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;
    // "Name", "Path" (when not empty), "Type" (when not a file) and, for a
    // path that is not a folder, the file type as the nested "FileType".
    bool storeAttributes(FAttributes& attributes) override;
    // Nothing changes without "Name". A folder text made on Windows is
    // converted as in load.
    bool restoreAttributes(FAttributes& attributes) override;

    // ---- Path operations ----
    bool makeUnique() override;
    void addExtension(bool replace) override { appendTypeExtension(replace); }
    void updateFileType(bool detect) override;
    bool isAbsolute() const override;
    bool getFullPath(FString& out) const override;
    bool setFullPath(const char* text, int16_t kind) override { return setPathWithKind(text, kind); }
    bool isNonNative() const override;
    // The text "/" (repeated separators included).
    bool isRootText(const char* text) const override;

    // ---- Native operations ----
    // Splits a path text (taken whole, however long): a leading "./" and one
    // trailing separator are dropped; the root becomes a folder path with an
    // empty name; otherwise the text after the last separator is the name and
    // the text up to it the folder. A text without separator is just the name.
    virtual void setPath(const char* text);
    bool setPathWithKind(const char* text, int16_t kind);
    void appendTypeExtension(bool replace);
    // Replaces what a file name may not hold: in the name every character that
    // Windows refuses, in the folder the same except the separator. A zero
    // replacement uses "S" for '?', "x" for '*' and "_" for the others. True.
    bool makeValid(char replacement = 0);
    // Folder and name into a caller buffer of kMaxPathText bytes; the empty
    // text when they do not fit.
    void getPathText(char* buffer) const;
    bool isEqualNoCase(const FNPath& other) const;
    bool differsNoCase(const FNPath& other) const { return !isEqualNoCase(other); }
    bool setStandardFolder(int32_t code, const char* subFolder, bool create);

    // The remembered paths of the settings pool (group "Default Paths").
    // Storing keeps the full text under the key; an empty key does nothing.
    void storeDefaultPath(const char* key) const;
    // False when nothing is kept under the key; otherwise the path takes the
    // name, file type and folder of the kept text and keeps its kind.
    bool loadDefaultPath(const char* key);

    // The owner's cached index; 0 while unset.
    int32_t getIndex() const { return index < 0 ? 0 : index; }
    void setIndex(int32_t value) { index = value; }

private:
    int32_t index = -1;
};
