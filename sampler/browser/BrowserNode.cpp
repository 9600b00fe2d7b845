#include "sampler/browser/BrowserNode.h"

#include "framework/core/CmContainer.h"
#include "framework/foundation/FPath.h"
#include "sampler/browser/BrowserBitmaps.h"
#include "sampler/browser/BrowserNodeFilter.h"

namespace {
BrowserNode::IconLookup iconLookup = nullptr;
}

BrowserNode::BrowserNode(BrowserNode* parent, const char* name) : parent(parent), name(name ? name : "") {}

BrowserNode::BrowserNode(const BrowserNode& other)
    : CmObject(other), parent(other.parent), name(other.name), childState(other.childState)
{
}

BrowserNode::~BrowserNode() = default;

uint32_t BrowserNode::release()
{
    if (--ownCount == 0) {
        delete this;
        return 0;
    }
    return uint32_t(ownCount);
}

bool BrowserNode::isFolderNode() const
{
    const FPath* path = getPath();
    return path && path->getKind() == kPathFolder;
}

int32_t BrowserNode::compare(const CmObject* other) const
{
    const BrowserNode* node = cmCast<BrowserNode>(other);
    if (!node)
        return CmObject::compare(other);
    const bool folder = isFolderNode();
    if (folder == node->isFolderNode()) {
        // Case twins keep one order: the exact comparison breaks the tie.
        int32_t result = name.compare(node->name.text(), kCompareNoCase);
        if (result == 0)
            result = name.compare(node->name.text(), kCompareExact);
        return result < 0 ? -1 : result > 0 ? 1 : 0;
    }
    return folder ? -1 : 1;
}

void BrowserNode::getSubNodes(CmContainer& list) {}

bool BrowserNode::hasSubNodes(bool several) const
{
    return several ? childState > 1 : childState > 0;
}

bool BrowserNode::isExpandable() const
{
    return childState > kChildrenLeaf;
}

BrowserNode* BrowserNode::getRoot()
{
    return parent ? parent->getRoot() : nullptr;
}

void BrowserNode::deleteFromDisk(CmContainer& nodes, CmContainer& deleted, CmContainer& rest)
{
    for (int32_t i = 0; i < nodes.count(); ++i)
        rest.add(nodes.at(i));
}

bool BrowserNode::accept(BrowserNodeFilter* filter)
{
    return !filter || filter->acceptNode(this);
}

void BrowserNode::setIconLookup(IconLookup lookup)
{
    iconLookup = lookup;
}

UBitmap* BrowserNode::lookupIcon(const char* name, const FPath* path)
{
    if (iconLookup)
        return iconLookup(name, path);
    return name ? BrowserBitmaps::icon(name) : nullptr;
}

void BrowserNode::appendNew(CmContainer& list, BrowserNode* node)
{
    if (!node)
        return;
    list.add(node);
    if (list.getOwnership() == CmContainer::kShared)
        node->removeReference();
}
