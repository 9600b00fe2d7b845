#pragma once
// A dragged file or folder path. A batch of them turns into the browser
// nodes of their file kinds, which then import themselves.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "sampler/browser/IImportItem.h"

class BrowserNode;
class FPath;

class PathImportItem : public CmObject, public IImportItem
{
    CM_DECLARE_CLASS(PathImportItem, CmObject)

public:
    // Takes over the caller's reference to the path.
    explicit PathImportItem(FPath* path);
    PathImportItem(const PathImportItem& other);
    PathImportItem& operator=(const PathImportItem&) = delete;
    ~PathImportItem() override;

    // The interface side keeps a count of its own; at 0 the item goes.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return uint32_t(++interfaceCount); }
    uint32_t release() override;

    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

    FPath* getPath() const { return path; }

    // The root node of the import page activated last: the parent of the
    // nodes that paths become. Set by the import page on the GUI thread.
    static void setNodeParent(BrowserNode* root);
    static BrowserNode* getNodeParent();

private:
    FPath* path;
    int32_t interfaceCount = 1;
};
