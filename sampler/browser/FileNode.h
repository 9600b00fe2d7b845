#pragma once
// The node of one file on disk or in a content archive, and the browser's one
// ordered table of file kinds: for each kind its file type,
// the factory that makes the node of a path of that type, and an optional
// check of the file's content. The first kind whose type matches and whose
// check passes makes the node; a kind's position k gives its media-database
// code 2^k. The table's order is fixed here; the modules that own a node
// class install its factory at start-up, so the order never depends on link
// order. A kind whose node class is not installed gets a plain FileNode.

#include <cstdint>

#include "sampler/browser/FileNodeBase.h"

class BrowserNode;
class CmArray;
class FFileType;
class FPath;

class FileNode : public FileNodeBase<BrowserNode>
{
    CM_DECLARE_CLASS(FileNode, BrowserNode)

public:
    // Named after the path; takes over the caller's reference to it.
    FileNode(BrowserNode* parent, FPath* path);
    FileNode(const FileNode& other) = default;
    FileNode& operator=(const FileNode&) = delete;

    struct FileTypeDesc
    {
        // The factory takes over the reference to the path it is given.
        using Factory = BrowserNode* (*)(BrowserNode* parent, FPath* path);
        using ContentCheck = bool (*)(const FPath& path);

        const FFileType* fileType = nullptr;
        Factory factory = nullptr;
        ContentCheck check = nullptr; // null: every file of the type
    };

    // Positions in the table (counted from 0).
    enum Kind : int32_t
    {
        kContentFile = 0,
        kGigaFirstPart = 1,
        kEffectBank = 2,
        kEffectProgram = 3,
        kSampleScript = 4,
        kWave = 5,
        kAiff = 6,
        kAifc = 7,
        kRex = 8,
        kRex2 = 9,
        kZeroXGroove = 10,
        kFirstForeign = 11, // Kurzweil .krz
        kSoundFont = 14,
        kGiga = 15,
        kFirstDiskImage = 19, // .iso
        kLastKind = 22,       // .toast, the last disk image
        // Appended after the first table, so the media-database codes of
        // the kinds before them stay as stored files have them.
        kDls = 23,         // read by the Giga importer
        kSoundFont3 = 24,  // listed so the user learns why it does not import
        kKindCount = 25,   // the kinds the list starts with
    };
    // The media database gives each kind one bit of a 31-bit code.
    static constexpr int32_t kMaxKinds = 31;

    // The list, built by the "FileNode" start-up hook (or on first use).
    static int32_t getFileKindCount();
    static const FileTypeDesc* getFileKind(int32_t index);
    // Appends a kind (its type kept by the caller for the process's life) at
    // start-up, before the list is read elsewhere; its position, or -1 when
    // the type is null or the list is full.
    static int32_t registerFileKind(const FFileType* fileType, FileTypeDesc::Factory factory,
                                    FileTypeDesc::ContentCheck check);
    // Installs the node factory (and content check, null for none) of a kind
    // of the list; false for a position outside it.
    static bool setFileKindFactory(int32_t kind, FileTypeDesc::Factory factory, FileTypeDesc::ContentCheck check);
    // The kinds' file types in list order (not owned; they live for the process).
    static void collectFileTypes(CmArray& types);
    // The file type given to a file that a content check rejects.
    static const FFileType& getUnknownFileType();
    // A new node (a copy of the path given to the factory), or null for a
    // path of no known kind or whose content no kind of its type accepts.
    static BrowserNode* createNodeForPath(BrowserNode* parent, const FPath& path);
    static BrowserNode* createNode(BrowserNode* parent, const FPath& path) { return createNodeForPath(parent, path); }
    // The first kind of the path's type makes the node, without a content check.
    static BrowserNode* createNodeUnchecked(BrowserNode* parent, const FPath& path);
    // The first kind of the path's type decides; true for a path of no kind.
    static bool checkContent(const FPath& path);
    // Whether checkContent looks into the file at all (the kind of the
    // path's type has a check): decided by the type alone.
    static bool hasContentCheck(const FPath& path);

    // Each kind's file type shows the skin bitmap "icon." + its extension;
    // run when the default settings have been loaded.
    static void registerFileKindIcons();

    // The content checks of the table (also used by the factories' owners).
    // The bank or program file of this plug-in: "CcnK", size, the kind, version, an accepted id.
    static bool isBankFileOfPlugin(const FPath& path);
    static bool isProgramFileOfPlugin(const FPath& path);
    // The sample-script header "vst samples"; a file that cannot be opened passes.
    static bool hasSampleScriptHeader(const FPath& path);
};

// Kept for the callers of the earlier table.
inline BrowserNode* createNodeForPath(BrowserNode* parent, const FPath& path)
{
    return FileNode::createNodeForPath(parent, path);
}
