#pragma once
// The part of every node that stands for one path: the path (one reference
// held), the icon the system shows for it and the type name of its file type.
// The file node's menu, information text and deletion come with the
// browser's file nodes.

#include <utility>

#include "framework/core/FFileType.h"
#include "framework/foundation/FPath.h"
#include "sampler/browser/BrowserNode.h"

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
    UBitmap* getIcon() override { return BrowserNode::lookupIcon(nullptr, path); }
    const char* getTypeName() const override
    {
        return path ? path->getFileType().getDescription().text() : "File";
    }

protected:
    FPath* path;
};
