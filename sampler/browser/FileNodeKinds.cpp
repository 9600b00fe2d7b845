#include "sampler/browser/FileNodeKinds.h"

#include <vector>

#include "framework/core/FFileType.h"
#include "framework/foundation/FPath.h"

namespace {
std::vector<FileTypeDesc>& kinds()
{
    static std::vector<FileTypeDesc> table;
    return table;
}
} // namespace

void appendFileKind(const FileTypeDesc& kind)
{
    if (kind.fileType && kind.factory)
        kinds().push_back(kind);
}

int32_t getFileKindCount()
{
    return int32_t(kinds().size());
}

const FileTypeDesc* getFileKind(int32_t index)
{
    return index >= 0 && index < getFileKindCount() ? &kinds()[size_t(index)] : nullptr;
}

BrowserNode* createNodeForPath(BrowserNode* parent, const FPath& path)
{
    if (path.getKind() != kPathFile)
        return nullptr;
    auto* copy = static_cast<FPath*>(path.clone());
    if (!copy)
        return nullptr;
    const FFileType& type = copy->getFileType();
    for (const FileTypeDesc& kind : kinds()) {
        if (!kind.fileType->matches(type))
            continue;
        if (kind.check && !kind.check(*copy))
            continue;
        return kind.factory(parent, copy);
    }
    copy->removeReference();
    return nullptr;
}
