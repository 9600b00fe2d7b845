#pragma once
// The part of every node that stands for one path: the path (one reference
// held), the icon the system shows for it, the type name of its file type,
// the information text (name and size), the context-menu commands New
// Folder, Rename and Delete from Disk, and the deletion of files and folders
// from disk (to the trash of their volume).

#include <string>
#include <utility>

#include "framework/core/FFileType.h"
#include "framework/foundation/FPath.h"
#include "sampler/browser/BrowserNode.h"

class CmContainer;
class FMessage;
class FString;
class UContextMenu;

// What every file node does the same way, whatever node class it extends.
struct FileNodeOps
{
    // The menu entries' numbers.
    enum : int32_t
    {
        kDeleteFromDisk = 100,
        kNewFolder = 101,
        kRename = 102,
    };

    static bool getInfoText(const FPath* path, FString& text);
    static void appendContextMenu(BrowserNode& node, const FPath* path, UContextMenu* menu);
    // "MenuSelect" with the entry's number in "Tag"; 1 when it was one of them.
    static int32_t menuCommand(BrowserNode& node, FPath* path, FMessage& message);
    static void deleteFromDisk(CmContainer& nodes, CmContainer& deleted, CmContainer& rest);
    // Whether the node's file or folder may be renamed (a native path, not a volume's root).
    static bool canRename(const BrowserNode* node);
    // Renames the node's file or folder on disk, never over another one; a
    // failure is told to the user with its reason. True when renamed.
    static bool renameTo(BrowserNode& node, const FString& name);
    // The icon the skin gives the path's file type (folders have none of their own).
    static UBitmap* iconOf(const FPath* path);
    // A node's native path, or null.
    static FPath* nativePathOf(const BrowserNode* node);
    // A path's full text without a trailing separator (the root keeps its own).
    static std::string pathTextOf(const FPath& path);
    // A native path on a disk of this machine, not inside a mounted archive.
    static bool isOnNativeDisk(const FPath* path);
};

template <class Base>
class FileNodeBase : public Base
{
public:
    // Takes over the caller's reference to the path.
    template <class... BaseArgs>
    explicit FileNodeBase(FPath* path, BaseArgs&&... baseArgs) : Base(std::forward<BaseArgs>(baseArgs)...), path(path)
    {
    }
    FileNodeBase(const FileNodeBase& other) : Base(other), path(other.path)
    {
        if (path)
            path->addReference();
    }
    FileNodeBase& operator=(const FileNodeBase&) = delete;
    ~FileNodeBase() override
    {
        if (path)
            path->removeReference();
    }

    FPath* getPath() const override { return path; }
    UBitmap* getIcon() override { return FileNodeOps::iconOf(path); }
    const char* getTypeName() const override
    {
        return path ? path->getFileType().getDescription().text() : "File";
    }
    bool getInfoText(FString& text) override { return FileNodeOps::getInfoText(path, text); }
    void appendContextMenu(UContextMenu* menu) override { FileNodeOps::appendContextMenu(*this, path, menu); }
    int32_t notify(FMessage& message) override
    {
        if (int32_t answer = FileNodeOps::menuCommand(*this, path, message))
            return answer;
        return Base::notify(message);
    }
    void deleteFromDisk(CmContainer& nodes, CmContainer& deleted, CmContainer& rest) override
    {
        FileNodeOps::deleteFromDisk(nodes, deleted, rest);
    }

protected:
    FPath* path;
};
