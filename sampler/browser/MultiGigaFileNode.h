#pragma once
// The node of a first part "<base>_H1.gi!" of a GigaStudio file split into
// parts. Its one menu command merges the parts, picked one after the other,
// into "<base>.gig" in a folder the user chooses, and shows the merged file
// in the import page.

#include <cstdint>

#include "sampler/browser/FileNode.h"

class FNPath;
class FPath;

class MultiGigaFileNode : public FileNode
{
    CM_DECLARE_CLASS(MultiGigaFileNode, FileNode)

public:
    static constexpr int32_t kMergeTag = 100;

    // Takes over the caller's reference to the path.
    MultiGigaFileNode(BrowserNode* parent, FPath* path);
    MultiGigaFileNode(const MultiGigaFileNode& other) = default;
    MultiGigaFileNode& operator=(const MultiGigaFileNode&) = delete;

    // Only the merge: the file node's own entries are not offered.
    void appendContextMenu(UContextMenu* menu) override;
    int32_t notify(FMessage& message) override;
};

// One merge's remembered paths (the import settings' own objects, changed in
// place) and its outcome.
struct GigaMergeContext
{
    FNPath* targetFolder = nullptr; // not referenced
    FNPath* sourcePath = nullptr;   // not referenced
    FPath* result = nullptr;        // one reference held; null until a merge succeeds
    ~GigaMergeContext();
};

// Merges the parts; answers the merged file's path (also kept as the
// context's result, not referenced for the caller) or null. Without a first
// part the user is asked for one.
FPath* mergeGigaParts(GigaMergeContext& context, FPath* firstPart);
// Asks the user for part `number`; the chosen path (referenced for the caller) or null.
FPath* chooseGigaPart(GigaMergeContext& context, int32_t number);

// Kind "Giga File _H1" of the file-kind list.
bool registerMultiGigaFileKind();
