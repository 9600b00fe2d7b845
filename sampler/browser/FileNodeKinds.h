#pragma once
// The browser's ordered table of file kinds: for each kind its file type,
// the factory that makes the node of a path of that type, and an optional
// check of the file's content. The first kind whose type matches and whose
// check passes makes the node.

#include <cstdint>

class BrowserNode;
class FFileType;
class FPath;

struct FileTypeDesc
{
    // The factory takes over the reference to the path it is given.
    using Factory = BrowserNode* (*)(BrowserNode* parent, FPath* path);
    using ContentCheck = bool (*)(const FPath& path);

    const FFileType* fileType;
    Factory factory;
    ContentCheck check; // null: every file of the type
};

// Kinds are registered once at start-up, on the GUI thread; the types live
// for the whole process.
void appendFileKind(const FileTypeDesc& kind);
int32_t getFileKindCount();
const FileTypeDesc* getFileKind(int32_t index);
// A new node (a copy of the path given to the factory), or null for a path of
// no known kind.
BrowserNode* createNodeForPath(BrowserNode* parent, const FPath& path);
