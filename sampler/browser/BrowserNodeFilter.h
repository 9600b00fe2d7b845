#pragma once
// Which nodes a browser page shows: file nodes of the switched-on file types,
// and every node that is not a file (folders, drives, nodes without a path).
// A change announces itself to the dependents (the browser's controller)
// unless the filter is suspended.

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"

class BrowserNode;
class FFileType;

class BrowserNodeFilter : public CmObject
{
    CM_DECLARE_CLASS(BrowserNodeFilter, CmObject)

public:
    BrowserNodeFilter();
    BrowserNodeFilter(const BrowserNodeFilter& other);
    BrowserNodeFilter& operator=(const BrowserNodeFilter&) = delete;

    virtual bool acceptNode(BrowserNode* node);
    // Switches a file type on (added once) or off, then announces change 1.
    // The type is not owned: file types are the framework's statics.
    void setFileType(FFileType* type, bool on);
    bool hasFileType(const FFileType& type) const;
    int32_t getFileTypeCount() const { return fileTypes.count(); }
    const FFileType* getFileTypeAt(int32_t index) const;

    void changed(int32_t code = kChanged) override;
    int32_t getChangeCount() const { return changeCount; }
    void setChangeCount(int32_t value) { changeCount = value; }
    void setSuspended(bool state) { suspended = state; }
    bool isSuspended() const { return suspended; }

private:
    CmArray fileTypes{0, 10};
    int32_t changeCount = 0;
    bool suspended = false;
};
